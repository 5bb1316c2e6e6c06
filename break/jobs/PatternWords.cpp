#include "PatternWords.h"

#include "LorenzKeys.h"

#include <QLocale>
#include <cmath>

namespace {

QString Percent(double AShare) {
    return QString::number(100 * AShare, 'f', 1) + QLatin1Char('%');
}

QString Characters(qint64 ACount) {
    return CountOf(ACount, QStringLiteral("character"), QStringLiteral("characters"));
}

QString Rounds(int ACount) {
    return CountOf(ACount, QStringLiteral("round"), QStringLiteral("rounds"));
}

QString OpenList(const std::vector<TOpenPins>& AOpen) {
    QStringList Each;
    for (const TOpenPins& Pins : AOpen)
        Each << OpenPinsText(Pins);
    return Each.join(QStringLiteral(", "));
}

// What the key came from: a crib, or a key read with errors.
QString KeySource(bool AReadKey) {
    return AReadKey ? QStringLiteral("the key read") : QStringLiteral("the crib");
}

// The model as a sentence's subject names it.
QString ModelTitle(TLorenzModel AModel) {
    return AModel == TLorenzModel::Skellmar ? QStringLiteral("window's machine")
                                            : ModelName(AModel).toUpper();
}

QString Thousands(qsizetype ACount) {
    return QLocale(QLocale::English).toString(ACount);
}

// "412-413, 700, 951-953" (counted from 1), the first few runs.
QString RunsText(const std::vector<std::pair<qsizetype, qsizetype>>& ARuns) {
    constexpr size_t SHOWN = 6;
    QStringList Parts;
    for (size_t k = 0; k < std::min(ARuns.size(), SHOWN); ++k) {
        const auto [From, To] = ARuns[k];
        Parts << (To - From == 1 ? QString::number(From + 1)
                                 : QStringLiteral("%1-%2").arg(From + 1).arg(To));
    }
    if (ARuns.size() > SHOWN)
        Parts << QStringLiteral("%1 more").arg(ARuns.size() - SHOWN);
    return Parts.join(QStringLiteral(", "));
}

qsizetype CountOfRuns(const std::vector<std::pair<qsizetype, qsizetype>>& ARuns) {
    qsizetype Count = 0;
    for (const auto& [From, To] : ARuns)
        Count += To - From;
    return Count;
}

// The refusals of a key no break can start from.
QString UnbreakableText(const TPatternBreakResult& AResult) {
    switch (AResult.Refusal) {
    case TPatternRefusal::TooShort:
        return QStringLiteral("%1 of %2 is too short to break the patterns; it needs at least %3")
            .arg(AResult.ReadKey ? QStringLiteral("a key read") : QStringLiteral("a crib"))
            .arg(Characters(AResult.KeyLength))
            .arg(TLorenzPatternBreaker::SHORTEST_KEY);
    case TPatternRefusal::NotFiveBit:
        return QStringLiteral("the key holds a character that is no five-bit code");
    case TPatternRefusal::KnownOtherLength:
        return QStringLiteral("the key read has %1 but its trusted bits cover %2")
            .arg(Characters(AResult.KeyLength))
            .arg(AResult.Covered);
    case TPatternRefusal::KnownNotFiveBit:
        return QStringLiteral("the key read's trusted bits hold a mask that is no five-bit code");
    case TPatternRefusal::TooFewTrusted:
        return QStringLiteral("the key read trusts only %1, too few to break the patterns; it "
                              "needs at least %2")
            .arg(CountOf(AResult.Trusted, QStringLiteral("bit"), QStringLiteral("bits")))
            .arg(TLorenzPatternBreaker::SHORTEST_KEY * IMPULSES);
    default:
        return {};
    }
}

// The refusals of a crib under P5 before any break.
QString P5RefusalText(const TCribBreakResult& AResult) {
    switch (AResult.Refusal) {
    case TCribRefusal::P5NoLimitation:
        return QStringLiteral("the %1 has no limitation to take the plain text into (P5)")
            .arg(ModelTitle(AResult.Model));
    case TCribRefusal::P5TooFar:
        return QStringLiteral("a message sent with the P5 limitation is broken from a crib at "
                              "character %1 at the farthest: the motor's count before a crib at "
                              "character %2 is sought by deciphering the message to it once for "
                              "each count, too long a search")
            .arg(Thousands(TCribBreaker::P5_FARTHEST_CRIB + 1), Thousands(AResult.At + 1));
    case TCribRefusal::P5Unknown:
        return QStringLiteral("a message sent with the P5 limitation is broken only from a crib "
                              "known in every character: the limitation takes in the plain text "
                              "under each ? as well");
    case TCribRefusal::P5TooShort:
        return QStringLiteral("the crib of %1 is too short for the %2 under P5: it needs %3 or "
                              "more, as a shorter one can fit a machine with motor pins it never "
                              "showed")
            .arg(CountOf(AResult.Letters, QStringLiteral("letter"), QStringLiteral("letters")),
                 ModelTitle(AResult.Model), Thousands(TCribBreaker::CribNeeded(AResult.Model)));
    default:
        return {};
    }
}

// The crib breaker's own refusal, before what a short crib adds.
QString CribRefusalAlone(const TCribBreakResult& AResult) {
    switch (AResult.Refusal) {
    case TCribRefusal::None:
        return {};
    case TCribRefusal::Patterns: {
        QString Text = PatternRefusalText(AResult.Broken);
        if (AResult.P5RightLetters)
            Text += QStringLiteral("; under P5 a crib must be right in every letter, as the "
                                   "limitation takes in its plain text, so wrong letters in it "
                                   "are not sought");
        if (!AResult.Parted.empty())
            Text += QStringLiteral(", at characters %1").arg(RunsText(AResult.Parted));
        return Text;
    }
    case TCribRefusal::NoStartLeads:
        return QStringLiteral("the crib fits, but no start at character 1 leads to it at "
                              "character %1")
            .arg(AResult.At + 1);
    case TCribRefusal::TooManyUnfit:
        return QStringLiteral("the crib does not fit: the best %1 machine found differs from it "
                              "at %2 of %3 characters, too many to be wrong letters (at "
                              "characters %4)")
            .arg(ModelName(AResult.Model))
            .arg(CountOfRuns(AResult.Parted))
            .arg(AResult.Letters)
            .arg(RunsText(AResult.Parted));
    case TCribRefusal::RandomBeyond:
        return QStringLiteral("the crib fits, but the %1 machine found deciphers the message "
                              "beyond it into codes like random ones (from about character %2 "
                              "on): the crib leaves motor pins wrong that a longer one would fix")
            .arg(ModelName(AResult.Model))
            .arg(AResult.RandomFrom);
    default:
        return P5RefusalText(AResult);
    }
}

} // namespace

QString OpenPinsText(const TOpenPins& APins) {
    if (!APins.Pair)
        return QStringLiteral("%1 pin %2").arg(WheelName(APins.Wheel)).arg(APins.Pin);
    const int Size = TLorenzWheel::LORENZ_WHEEL_SIZES[size_t(APins.Wheel)];
    return QStringLiteral("%1 pins %2 and %3")
        .arg(WheelName(APins.Wheel))
        .arg(APins.Pin)
        .arg(APins.Pin % Size + 1);
}

QString PatternStepName(const TPatternStep& AStep) {
    // The wheels by their own names: the X wheels move every character under the SZ machines,
    // the Ψ wheels under the window's machine.
    const bool Window = AStep.Model == TLorenzModel::Skellmar;
    switch (AStep.Kind) {
    case TPatternStepKind::RegularFromPeriods:
        return (Window ? QStringLiteral("Ψ") : QStringLiteral("X")) +
               QStringLiteral(" patterns from their periods");
    case TPatternStepKind::MotorsFromMoves:
        return QStringLiteral("motors from the moves and holds of D = K + %1")
            .arg(Window ? QStringLiteral("Ψ") : QStringLiteral("X"));
    case TPatternStepKind::MotoredFromD:
        return Window ? QStringLiteral("X patterns from D") : QStringLiteral("Ψ patterns from D");
    case TPatternStepKind::X2ByLimitation:
        return QStringLiteral("X2 as the limitation reads it");
    case TPatternStepKind::CheckByMachine:
    case TPatternStepKind::CheckReadByMachine:
        return QStringLiteral("check by the machine");
    case TPatternStepKind::OpenPinsByRules:
        return QStringLiteral("pins %1 leaves open").arg(KeySource(AStep.ReadKey));
    case TPatternStepKind::OpenPinsByText:
        return QStringLiteral("pins the crib leaves open");
    }
    return {};
}

QString PatternStepFound(const TPatternStep& AStep) {
    const bool Window = AStep.Model == TLorenzModel::Skellmar;
    switch (AStep.Kind) {
    case TPatternStepKind::RegularFromPeriods:
        return QStringLiteral("holds of the motored wheels at %1 of the characters; %2 of %3 "
                              "columns clear, the weakest at %4 of the mean")
            .arg(Percent(AStep.Holds))
            .arg(AStep.Clear)
            .arg(AStep.Columns)
            .arg(Percent(AStep.Weakest));
    case TPatternStepKind::MotorsFromMoves:
        return QStringLiteral("M37 and M61 agree with %1 of the %2 characters that tell about "
                              "M37; the %3 wheels move %4 times")
            .arg(Percent(AStep.Sureness))
            .arg(AStep.Telling)
            .arg(Window ? QStringLiteral("X") : QStringLiteral("Ψ"))
            .arg(AStep.Moves);
    case TPatternStepKind::MotoredFromD:
        return QStringLiteral("the least agreeing pin has %1 of its reads; %2 never read")
            .arg(Percent(AStep.Sureness))
            .arg(CountOf(AStep.Unread, QStringLiteral("pin"), QStringLiteral("pins")));
    case TPatternStepKind::X2ByLimitation:
        return AStep.Complemented ? QStringLiteral("complemented")
                                  : QStringLiteral("as first read");
    case TPatternStepKind::CheckByMachine:
        return QStringLiteral("the %1 machine from the pins and starts found gives %2 of the %3 "
                              "characters of key, after %4")
            .arg(ModelName(AStep.Model), Percent(AStep.Sureness))
            .arg(AStep.Characters)
            .arg(Rounds(AStep.Rounds));
    case TPatternStepKind::CheckReadByMachine:
        return QStringLiteral("the %1 machine from the pins and starts found agrees with %2 of "
                              "the %3 trusted bits of the key read (a wrong one with about half), "
                              "after %4")
            .arg(ModelName(AStep.Model), Percent(AStep.Sureness))
            .arg(AStep.Trusted)
            .arg(Rounds(AStep.Rounds));
    case TPatternStepKind::OpenPinsByRules:
        return QStringLiteral("%1 give %2's key either way; the only way that keeps the rules of "
                              "the patterns (half crosses, no more than four like pins in a row) "
                              "is written")
            .arg(OpenList(AStep.Open), KeySource(AStep.ReadKey));
    case TPatternStepKind::OpenPinsByText:
        return QStringLiteral("%1 give the crib's key either way; beyond the crib the way written "
                              "reads %2 nats likelier as language, over %3 where the ways differ")
            .arg(OpenList(AStep.Open))
            .arg(AStep.Nats, 0, 'f', 1)
            .arg(Characters(AStep.Characters));
    }
    return {};
}

QString PatternStepLine(const TPatternStep& AStep) {
    // Rounded half to even, as the C library prints a whole percent.
    return QStringLiteral("%1: %2 (%3 % sure)")
        .arg(PatternStepName(AStep), PatternStepFound(AStep))
        .arg(std::nearbyint(100 * AStep.Sureness), 0, 'f', 0);
}

QString PatternRefusalText(const TPatternBreakResult& AResult) {
    switch (AResult.Refusal) {
    case TPatternRefusal::None:
        return {};
    case TPatternRefusal::CribUnfit:
        return QStringLiteral("the crib does not fit: no %1 machine was found that gives its key "
                              "(the best found differs at %2 of %3 characters)")
            .arg(ModelName(AResult.Model))
            .arg(AResult.Mismatches)
            .arg(AResult.KeyLength);
    case TPatternRefusal::ReadUnfit:
        return QStringLiteral("the key read does not fit: the best %1 machine found agrees with "
                              "%2 of its %3 trusted bits, where a right one agrees with %4 or "
                              "more")
            .arg(ModelName(AResult.Model), Percent(AResult.Agreement))
            .arg(AResult.Trusted)
            .arg(Percent(TLorenzPatternBreaker::FITTING_AGREEMENT));
    case TPatternRefusal::PinsOpen: {
        const qsizetype Others = qsizetype(AResult.Open.size());
        return QStringLiteral("%1 is too short to fix every pin: %2 its key as well (for instance "
                              "with %3 changed)%4")
            .arg(KeySource(AResult.ReadKey))
            .arg(Others == 1 ? QStringLiteral("another answer gives")
                             : QStringLiteral("%1 other answers give").arg(Others))
            .arg(AResult.Open.empty() ? QString() : OpenPinsText(AResult.Open.front()))
            .arg(AResult.RuleKeeping > 1
                     ? QStringLiteral(", and %1 of them keep the rules of the patterns")
                           .arg(AResult.RuleKeeping)
                     : QString());
    }
    default:
        return UnbreakableText(AResult);
    }
}

QString CribBreakRefusalText(const TCribBreakResult& AResult) {
    const QString Alone = CribRefusalAlone(AResult);
    if (!AResult.TooShort)
        return Alone;
    const QString Short =
        QStringLiteral("the crib of %1 is too short for the %2: it needs about %3")
            .arg(CountOf(AResult.Letters, QStringLiteral("letter"), QStringLiteral("letters")),
                 ModelTitle(AResult.Model), Thousands(TCribBreaker::CribNeeded(AResult.Model)));
    // Below the breaker's least, its own refusal says less than this.
    return AResult.Letters < TLorenzPatternBreaker::SHORTEST_KEY || Alone.isEmpty()
               ? Short
               : Alone + QStringLiteral("; ") + Short;
}

QStringList CribBreakNotes(const TCribBreakResult& AResult) {
    QStringList Notes;
    for (const TOtherStart& Other : AResult.OtherStarts)
        Notes << QStringLiteral("%1 gives the same text but for its first %2, which read %3 nats "
                                "less likely that way")
                     .arg(StartListText(Other.Start))
                     .arg(Characters(Other.Characters))
                     .arg(Other.Nats, 0, 'f', 1);
    if (AResult.FarStarts > 0)
        Notes << QStringLiteral("%1 meet the one chosen before the crib; their text before it "
                                "reads %2 nats or more less likely")
                     .arg(CountOf(AResult.FarStarts, QStringLiteral("other start"),
                                  QStringLiteral("other starts")))
                     .arg(AResult.FarNats, 0, 'f', 1);
    return Notes;
}

QString CribBrokenText(const std::array<int, WHEEL_COUNT>& AStart, qsizetype AKeyLength) {
    return QStringLiteral("broken: every pin and %1 from %2 of key")
        .arg(StartListText(AStart), Characters(AKeyLength));
}

QString DepthBrokenText(const std::array<int, WHEEL_COUNT>& AStart, qsizetype ACommon) {
    return QStringLiteral("broken: every pin and %1 from a depth of %2")
        .arg(StartListText(AStart), Characters(ACommon));
}

QString DepthBrokenSummary(const std::array<int, WHEEL_COUNT>& AStart, const QString& AReading) {
    return QStringLiteral("broken: every pin and %1 from the depth (%2)")
        .arg(StartListText(AStart), AReading);
}
