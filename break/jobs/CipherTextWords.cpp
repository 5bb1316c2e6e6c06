#include "CipherTextWords.h"

#include "PinCheck.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

QString Thousands(qsizetype ACount) {
    return QLocale(QLocale::English).toString(ACount);
}

// The R wheels by their own letter: X under the SZ machines, Ψ under the window's machine.
QString RegularLetter(TLorenzModel AModel) {
    return AModel == TLorenzModel::Skellmar ? QStringLiteral("Ψ") : QStringLiteral("X");
}

// What moves the Ψ wheels under the chained search's model.
QString Motion(TLorenzModel AModel) {
    return HasLimitation(AModel) ? QStringLiteral("limitation") : QStringLiteral("motion");
}

QString RectangleSummary(const TRegularPatterns& APatterns) {
    if (APatterns.Refusal == TRectangleRefusal::TooShort)
        return {};
    const auto Wheels = TLorenzRectangler::RegularWheels(APatterns.Model);
    QStringList Falls;
    for (int j = 0; j < IMPULSES; ++j)
        Falls << QStringLiteral("%1 %2")
                     .arg(WheelName(Wheels[size_t(j)]))
                     .arg(APatterns.Fall[size_t(j)], 0, 'f', 1);
    return QStringLiteral("%1 patterns from %2 characters: likelihood %3 over chance, "
                          "reached from %4 of %5 starts; each wheel's fall to its "
                          "nearest rival: %6")
        .arg(WheelName(Wheels[0]).left(1))
        .arg(APatterns.Characters)
        .arg(APatterns.Likelihood, 0, 'f', 1)
        .arg(APatterns.Agreeing)
        .arg(APatterns.Starts)
        .arg(Falls.join(QStringLiteral(", ")));
}

QString RectangleReason(const TRegularPatterns& APatterns) {
    switch (APatterns.Refusal) {
    case TRectangleRefusal::TooShort:
        return QStringLiteral("%1 characters of ciphertext are too few to read the "
                              "%2 patterns from: the method needs %3 at the very "
                              "least, and about 10,000 to be sure")
            .arg(APatterns.Characters)
            .arg(RegularLetter(APatterns.Model))
            .arg(TLorenzRectangler::MINIMUM_CHARACTERS);
    case TRectangleRefusal::Unfitted: {
        const size_t m = size_t(std::find(APatterns.Fitted.begin(), APatterns.Fitted.end(), false) -
                                APatterns.Fitted.begin());
        return QStringLiteral("message %1 does not fit the patterns of the others: "
                              "its weakest wheel's best offset stands only %2σ "
                              "above the rest")
            .arg(m + 1)
            .arg(m < APatterns.OffsetSigma.size() ? APatterns.OffsetSigma[m] : 0.0, 0, 'f', 1);
    }
    case TRectangleRefusal::FewAgreeing:
        return QStringLiteral("no pattern stands out: the best was reached from only "
                              "%1 of %2 starts")
            .arg(APatterns.Agreeing)
            .arg(APatterns.Starts);
    case TRectangleRefusal::NotSure:
        return QStringLiteral("the patterns are not sure: a rival to one wheel's "
                              "pattern scores only %1 below it")
            .arg(*std::min_element(APatterns.Fall.begin(), APatterns.Fall.end()), 0, 'f', 1);
    case TRectangleRefusal::None:
        break;
    }
    return {};
}

// The chained search's answer, carried as R patterns.
QString ChainedSummary(const TRegularPatterns& APatterns) {
    if (APatterns.ChainedRefusal == TLimitedChiRefusal::NotLimited ||
        APatterns.ChainedRefusal == TLimitedChiRefusal::TooShort)
        return {};
    return QStringLiteral("X patterns under the %1's %2 from %3 ΔZ characters: "
                          "%4 natural units over uniform text, %5 of %6 starts agreeing")
        .arg(ModelName(APatterns.Model).toUpper())
        .arg(Motion(APatterns.Model))
        .arg(APatterns.Characters)
        .arg(APatterns.Likelihood, 0, 'f', 1)
        .arg(APatterns.Agreeing)
        .arg(APatterns.Starts);
}

QString ChainedReason(const TRegularPatterns& APatterns) {
    switch (APatterns.ChainedRefusal) {
    case TLimitedChiRefusal::NotLimited:
        return QStringLiteral("the %1 has no limitation; its X patterns are broken "
                              "without one")
            .arg(ModelName(APatterns.Model).toUpper());
    case TLimitedChiRefusal::TooShort:
        return QStringLiteral("%1 ΔZ characters are too few for the X patterns under "
                              "the %2's %3; it needs at least %4")
            .arg(Thousands(APatterns.Characters))
            .arg(ModelName(APatterns.Model).toUpper())
            .arg(Motion(APatterns.Model))
            .arg(Thousands(TLorenzLimitedChiBreaker::MinimumCharacters(APatterns.Model)));
    case TLimitedChiRefusal::WeakScore:
        return QStringLiteral("the best X patterns found score %1 natural units over "
                              "uniform text, below the %2 a claim needs")
            .arg(APatterns.Likelihood, 0, 'f', 1)
            .arg(TLorenzLimitedChiBreaker::SCORE_TO_CLAIM, 0, 'f', 0);
    case TLimitedChiRefusal::WeakWheel: {
        const auto Weakest = std::min_element(APatterns.Fall.begin(), APatterns.Fall.end());
        return QStringLiteral("X%1's pattern stands only %2 natural units above its best "
                              "rival, below the %3 a claim needs")
            .arg(Weakest - APatterns.Fall.begin() + 1)
            .arg(*Weakest, 0, 'f', 1)
            .arg(TLorenzLimitedChiBreaker::FALL_TO_CLAIM, 0, 'f', 1);
    }
    case TLimitedChiRefusal::None:
        break;
    }
    return {};
}

// What a refusal of the de-chi adds of how much text the method needs. Under the SZ42B the
// motion hangs on Ψ1 too, which the search has not found (bench_cipher_only, given the true X
// patterns: none at 10,000 or 20,000 letters; break-eval.py --cipher-only: none of 20 messages
// of 40,000 letters of held-out prose, 15 of them with X patterns claimed): it is tried, and
// the checks refuse what does not read.
QString NeededText(TLorenzModel AModel) {
    if (AModel == TLorenzModel::SZ42B)
        return QStringLiteral("the de-chi does not find the SZ42B's motors yet, whose motion "
                              "hangs on Ψ1 too, even from 40,000 letters");
    return QStringLiteral("the method needs about %1 letters of German on this machine")
        .arg(Thousands(TLorenzDechiBreaker::LettersNeeded(AModel)));
}

// Why a decipherment does not read as German.
QString UnreadText(const TPlainReading& AReading) {
    const TPlainEnds& Ends = AReading.Ends;
    if (AReading.WeakestSigma < TLorenzBreaker::IMPULSE_SIGMA)
        return QStringLiteral("an impulse fits no better than a coin");
    if (!Ends.OpeningReads())
        return QStringLiteral("its opening reads like random codes (index of coincidence %1) up "
                              "to character %2")
            .arg(Ends.OpeningCoincidence, 0, 'f', 3)
            .arg(Ends.OpeningTo);
    return QStringLiteral("its ending reads like random codes (index of coincidence %1) from "
                          "character %2 on")
        .arg(Ends.EndingCoincidence, 0, 'f', 3)
        .arg(Ends.EndingFrom + 1);
}

// Why the setting tool set no start of a message on the patterns found.
QString UnsetText(TBreakVerdict AVerdict, const TPlainReading& AReading) {
    if (AVerdict == TBreakVerdict::OpeningUnread)
        return QStringLiteral("its best setting opens with random codes, up to character %1")
            .arg(AReading.Ends.OpeningTo);
    if (AVerdict == TBreakVerdict::EndingUnread)
        return QStringLiteral("its best setting ends in random codes, from character %1 on")
            .arg(AReading.Ends.EndingFrom + 1);
    return QStringLiteral("no setting's impulses all fit (the weakest %1σ where %2σ is needed)")
        .arg(AReading.WeakestSigma, 0, 'f', 1)
        .arg(TLorenzBreaker::IMPULSE_SIGMA, 0, 'f', 0);
}

// The de-chi of one message, as first read.
QString ReadingText(const TDechiReading& AReading) {
    return QStringLiteral("de-chi of message %1 (%2 characters): M61 with %3 crosses and M37 "
                          "with %4, fitting the motion %5 nats better than no motor; the "
                          "decipherment's weakest impulse %6σ (%7σ needed), its opening and "
                          "ending %8 and %9 nats a letter above random codes")
        .arg(AReading.Message + 1)
        .arg(Thousands(AReading.Length))
        .arg(AReading.M61Crosses)
        .arg(AReading.M37Crosses)
        .arg(AReading.MotorFit, 0, 'f', 0)
        .arg(AReading.WeakestSigma, 0, 'f', 1)
        .arg(TLorenzBreaker::IMPULSE_SIGMA, 0, 'f', 0)
        .arg(AReading.OpeningNats, 0, 'f', 2)
        .arg(AReading.EndingNats, 0, 'f', 2);
}

QString PinUnsureText(const TDechiOutcome& AOutcome) {
    // A flip may read better still (mended only under the SZ40): said as it is.
    const bool Better = AOutcome.PinFall < 0;
    return QStringLiteral("the de-chi of message %1 reads as German, but pin %2 "
                          "of %3 is not sure: flipped, the decipherment reads "
                          "%4 %5 nats %6 (%7 worse needed)")
        .arg(AOutcome.Reading.Message + 1)
        .arg(AOutcome.Pin + 1)
        .arg(WheelName(AOutcome.PinWheel))
        .arg(Better ? QString() : QStringLiteral("only"))
        .arg(std::abs(AOutcome.PinFall), 0, 'f', 1)
        .arg(Better ? QStringLiteral("better") : QStringLiteral("worse"))
        .arg(TPinCheck::PIN_FALL, 0, 'f', 0)
        .simplified();
}

// The de-chi stage's own sentences, given the patterns it started from.
QString StageSummary(const TDechiOutcome& AOutcome) {
    const TDechiReading& Reading = AOutcome.Reading;
    if (!Reading.Made)
        return {};
    QString Summary = ReadingText(Reading);
    if (Reading.Mended > 0)
        Summary += QStringLiteral("; %1 pins flipped, each reading better").arg(Reading.Mended);
    if (Reading.Earned)
        Summary += QStringLiteral("; every pin earned, the weakest costing %1 nats "
                                  "flipped")
                       .arg(Reading.WeakestFall, 0, 'f', 0);
    return Summary;
}

QString StageReason(const TDechiOutcome& AOutcome, TLorenzModel AModel,
                    const TRegularPatterns& ARegular) {
    const QString Needed = QStringLiteral("; ") + NeededText(AModel);
    switch (AOutcome.Refusal) {
    case TDechiRefusal::NotHistorical:
        return QStringLiteral("the patterns are broken from ciphertext alone only for the "
                              "historical machines (sz40, sz42a, sz42b)");
    case TDechiRefusal::NoPatterns:
        return RegularReason(ARegular);
    case TDechiRefusal::NoMessage:
        return QStringLiteral("no message to break");
    case TDechiRefusal::PatternSizes:
        return QStringLiteral("the X patterns are not of their wheels' sizes");
    case TDechiRefusal::NothingTried:
        return QStringLiteral("nothing found") + Needed;
    case TDechiRefusal::TooShort:
        return QStringLiteral("the longest message holds %1 characters, fewer "
                              "than the %2 the de-chi needs at the least")
                   .arg(Thousands(AOutcome.ShortLength))
                   .arg(Thousands(TLorenzDechiBreaker::SHORTEST)) +
               Needed;
    case TDechiRefusal::Unread:
        return QStringLiteral("no motor and Ψ patterns found make the de-chi of "
                              "message %1 read as German, %2: %3")
                   .arg(AOutcome.Reading.Message + 1)
                   .arg(UnreadText(AOutcome.Unread), ReadingText(AOutcome.Reading)) +
               Needed;
    case TDechiRefusal::PinUnsure:
        return PinUnsureText(AOutcome) + Needed;
    case TDechiRefusal::Unset:
        return QStringLiteral("the patterns found from message %1 set no start of "
                              "message %2, which does not read as German on them: "
                              "%3")
            .arg(AOutcome.Reading.Message + 1)
            .arg(AOutcome.UnsetMessage + 1)
            .arg(UnsetText(AOutcome.UnsetVerdict, AOutcome.Unset));
    case TDechiRefusal::None:
        break;
    }
    return {};
}

// The R patterns' verdict with each wheel's sureness: "X patterns found (X1 97 %, ...)".
QString SurenessText(const TDechiBreakResult& AResult) {
    QStringList Sureness;
    for (int j = 0; j < IMPULSES; ++j)
        Sureness << QStringLiteral("%1 %2 %")
                        .arg(WheelName(AResult.Model == TLorenzModel::Skellmar ? PSI1_INDEX + j
                                                                               : X1_INDEX + j))
                        .arg(100 * AResult.Regular.Sureness[size_t(j)], 0, 'f', 0);
    return Sureness.join(QStringLiteral(", "));
}

QString FoundText(const TDechiBreakResult& AResult) {
    return QStringLiteral("%1 patterns %2 (%3 sure)")
        .arg(RegularLetter(AResult.Model),
             AResult.Regular.Found ? QStringLiteral("found") : QStringLiteral("not found"),
             SurenessText(AResult));
}

// One way of the break, from the R patterns of one search.
QString OneWaySummary(const TDechiBreakResult& AResult) {
    const QString Found = FoundText(AResult);
    if (AResult.Regular.Found)
        return Found + QStringLiteral("; ") + StageSummary(AResult.Dechi);
    if (AResult.Found)
        return QStringLiteral("%1 patterns found: alone they stood below a claim "
                              "(%2 sure), and the whole machine confirmed them; ")
                   .arg(RegularLetter(AResult.Model), SurenessText(AResult)) +
               StageSummary(AResult.Dechi);
    const QString Regular = RegularSummary(AResult.Regular);
    return Regular.isEmpty() ? Found : Found + QStringLiteral(": ") + Regular;
}

QString OneWayReason(const TDechiBreakResult& AResult) {
    const QString Found = FoundText(AResult);
    if (AResult.Regular.Found)
        return Found + QStringLiteral(", but ") +
               StageReason(AResult.Dechi, AResult.Model, AResult.Regular);
    const QString Tried = AResult.Tried
                              ? QStringLiteral(" (its best answer tried: %1)")
                                    .arg(StageReason(AResult.Dechi, AResult.Model, AResult.Regular))
                              : QString();
    // A text long enough on which no pattern stands out is no ciphertext of German on this
    // machine: more of it would not help.
    const QString Needed = Thousands(TLorenzDechiBreaker::LettersNeeded(AResult.Model));
    return AResult.Regular.Characters >= TLorenzDechiBreaker::LettersNeeded(AResult.Model)
               ? QStringLiteral("%1: %2, though the text is long enough for the method (about %3 "
                                "letters of German on this machine); likely causes: no "
                                "ciphertext of German (random letters), or another model")
                     .arg(Found, RegularReason(AResult.Regular) + Tried, Needed)
               : QStringLiteral("%1: %2; the method needs about %3 letters of German on this "
                                "machine")
                     .arg(Found, RegularReason(AResult.Regular) + Tried, Needed);
}

} // namespace

QString RegularSummary(const TRegularPatterns& APatterns) {
    switch (APatterns.Search) {
    case TRegularSearch::Rectangle:
        return RectangleSummary(APatterns);
    case TRegularSearch::Chained:
        return ChainedSummary(APatterns);
    case TRegularSearch::None:
        break;
    }
    return {};
}

QString RegularReason(const TRegularPatterns& APatterns) {
    switch (APatterns.Search) {
    case TRegularSearch::Rectangle:
        return RectangleReason(APatterns);
    case TRegularSearch::Chained: {
        QString Reason = ChainedReason(APatterns);
        // Under a limitation the X patterns come from the longest message alone, the only one
        // fitted: the others are not pooled for them.
        const auto Base = std::find(APatterns.Fitted.begin(), APatterns.Fitted.end(), true);
        if (APatterns.Fitted.size() > 1 && Base != APatterns.Fitted.end() &&
            APatterns.ChainedRefusal == TLimitedChiRefusal::TooShort)
            Reason += QStringLiteral("; under the limitation the X patterns are read from the "
                                     "longest message alone (message %1): the --also "
                                     "messages are not pooled for them yet")
                          .arg(Base - APatterns.Fitted.begin() + 1);
        return Reason;
    }
    case TRegularSearch::None:
        break;
    }
    return {};
}

QString LimitedChiSummary(const TLimitedChiResult& AResult) {
    return ChainedSummary(AResult.Regular());
}

QString LimitedChiReason(const TLimitedChiResult& AResult) {
    return ChainedReason(AResult.Regular());
}

QString DechiSummary(const TDechiBreakResult& AResult) {
    return StageSummary(AResult.Dechi);
}

QString DechiReason(const TDechiBreakResult& AResult) {
    return StageReason(AResult.Dechi, AResult.Model, AResult.Regular);
}

QString CipherTextSummary(const TDechiBreakResult& AResult) {
    if (!AResult.Ran)
        return {};
    if (AResult.ByRectangle)
        return QStringLiteral("rectangle: %1; chained search: %2")
            .arg(OneWaySummary(*AResult.ByRectangle), OneWaySummary(AResult));
    return OneWaySummary(AResult);
}

QString CipherTextReason(const TDechiBreakResult& AResult) {
    if (!AResult.Ran || AResult.Found)
        return {};
    if (AResult.ByRectangle)
        return QStringLiteral("by the rectangle, %1; by the chained search, %2")
            .arg(OneWayReason(*AResult.ByRectangle), OneWayReason(AResult));
    return OneWayReason(AResult);
}

QString DepthReadingText(const TDepthReading& AReading) {
    switch (AReading.Finding) {
    case TDepthFinding::KeyedAgain:
        return QStringLiteral("one message keyed again: %1 % of it read as a copy of the "
                              "other, at %2 nats a character (%3 or less reads so); %4 % "
                              "of the key's impulses trusted")
            .arg(100 * AReading.CopyShare, 0, 'f', 0)
            .arg(AReading.Cost, 0, 'f', 2)
            .arg(TLorenzDepthReader::SAME_COST, 0, 'f', 1)
            .arg(100 * AReading.ReadShare, 0, 'f', 0);
    case TDepthFinding::TwoMessages:
        return QStringLiteral("two different messages, read at %1 nats a character of the "
                              "pair (%2 or less reads as a depth); the key trusted only "
                              "where the two texts agree, %3 % of its impulses")
            .arg(AReading.Cost, 0, 'f', 2)
            .arg(TLorenzDepthReader::DEPTH_COST, 0, 'f', 2)
            .arg(100 * AReading.ReadShare, 0, 'f', 0);
    case TDepthFinding::NotADepth:
        return QStringLiteral("not a depth: the sum of the two ciphertexts reads as two "
                              "texts at best at %1 nats a character, where a depth reads "
                              "at %2 or less")
            .arg(AReading.Cost, 0, 'f', 2)
            .arg(TLorenzDepthReader::DEPTH_COST, 0, 'f', 2);
    case TDepthFinding::None:
        break;
    }
    return {};
}
