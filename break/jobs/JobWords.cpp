#include "JobWords.h"

#include "BreakRefusals.h"
#include "CipherTextWords.h"
#include "LorenzInput.h"
#include "LorenzKeys.h"
#include "LorenzMachine.h"
#include "PatternWords.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <string>

namespace {

// Codes as the crib's notation shows them one by one: Bletchley codes for the teleprinter's
// notations and the code table's characters for text.
QString CodesShown(const std::vector<quint8>& ACodes, TNotation AOut,
                   const TLorenzMachine* AConfiguration) {
    if (AOut == TNotation::Text) {
        QString Text;
        for (quint8 Code : ACodes)
            Text += QChar(AConfiguration->UnitOfCode(Code));
        return Text;
    }
    std::string Text;
    TBletchleyWriter Writer;
    Writer.Feed(ACodes.data(), ACodes.size(), Text);
    return QString::fromStdString(Text);
}

// The crib's characters whose key the machine found does not give, as the message reads them
// and as the crib has them.
QString UnfitCharacters(const TCribBreakResult& AResult, const std::vector<quint8>& ACipher,
                        const std::vector<quint8>& ACrib, qsizetype AAt, TNotation AOut,
                        const TLorenzMachine* AConfiguration) {
    constexpr size_t SHOWN = 8;
    QStringList Places, Readings;
    qsizetype Count = 0;
    for (const auto& [From, To] : AResult.Unfit) {
        Count += To - From;
        if (size_t(Places.size()) == SHOWN)
            continue;
        std::vector<quint8> Read, Given;
        for (qsizetype i = From; i < To; ++i) {
            Read.push_back(ACipher[size_t(AAt + i)] ^ AResult.MachineKey[size_t(i)]);
            Given.push_back(ACrib[size_t(i)]);
        }
        Places << (To - From == 1 ? QStringLiteral("%1").arg(From + 1)
                                  : QStringLiteral("%1-%2").arg(From + 1).arg(To));
        Readings << QStringLiteral("read as %1 where the crib says %2")
                        .arg(QuotedText(CodesShown(Read, AOut, AConfiguration)),
                             QuotedText(CodesShown(Given, AOut, AConfiguration)));
    }
    QString Text;
    if (AResult.Unfit.size() == 1) {
        Text = QStringLiteral("the crib's %1 %2 did not fit: %3")
                   .arg(Count == 1 ? QStringLiteral("character") : QStringLiteral("characters"),
                        Places.front(), Readings.front());
    } else {
        QStringList Each;
        for (qsizetype k = 0; k < Places.size(); ++k)
            Each << Places[k] + QLatin1Char(' ') + Readings[k];
        if (AResult.Unfit.size() > SHOWN)
            Each << QStringLiteral("and %1 more").arg(AResult.Unfit.size() - SHOWN);
        Text = QStringLiteral("the crib's characters %1 (%2 in all) did not fit: %3")
                   .arg(Places.join(QStringLiteral(", ")))
                   .arg(Count)
                   .arg(Each.join(QStringLiteral("; ")));
    }
    if (AAt > 0)
        Text += QStringLiteral(" (the crib's character 1 is the message's %1)").arg(AAt + 1);
    // The printout of a teleprinter hides spaces and shifts: the codes are shown as Bletchley
    // wrote them.
    if (AOut == TNotation::Ita2)
        Text += QStringLiteral(", in Bletchley notation");
    return Text;
}

// The refusal of a job that tried the models in turn: under --model auto the models tried and
// the last one's reason, else the reason alone.
QString UnderModels(bool AAuto, TBreakWay AWay, const std::vector<TLorenzModel>& AModels, bool AP5,
                    TLorenzModel ALast, const QString& AReason) {
    if (!AAuto)
        return AReason;
    return NoModelFits(AWay, AModels, AP5) +
           QStringLiteral("; under %1: %2").arg(ModelName(ALast), AReason);
}

} // namespace

QString GarbledEnd(const TPlainEnds& AEnds) {
    const QString Figures =
        QStringLiteral("%1 nats a letter above random codes, index of coincidence %2, where a "
                       "garbled end reads %3 or less with %4 or less")
            .arg(QString::number(AEnds.OpeningReads() ? AEnds.EndingNats : AEnds.OpeningNats, 'f',
                                 2),
                 QString::number(AEnds.OpeningReads() ? AEnds.EndingCoincidence
                                                      : AEnds.OpeningCoincidence,
                                 'f', 3),
                 QString::number(TPlainEnds::END_NATS, 'f', 1),
                 QString::number(TPlainEnds::END_COINCIDENCE, 'f', 3));
    const qsizetype Window = std::min(AEnds.Letters, TPlainEnds::END);
    if (!AEnds.OpeningReads())
        return QStringLiteral("it opens with random codes, up to character %1 (its first %2: %3)")
            .arg(AEnds.OpeningTo)
            .arg(CountOf(Window, QStringLiteral("letter"), QStringLiteral("letters")), Figures);
    if (!AEnds.EndingReads())
        return QStringLiteral("it ends in random codes, from character %1 on (its last %2: %3)")
            .arg(AEnds.EndingFrom + 1)
            .arg(CountOf(Window, QStringLiteral("letter"), QStringLiteral("letters")), Figures);
    return {};
}

QString FailureText(const TBreakResult& AResult, TLorenzModel AModel, bool AP5) {
    const QLocale English(QLocale::English);
    const int Needed = TLorenzBreaker::LettersNeeded(AModel);
    const QString Method =
        QStringLiteral("the method needs about %1 letters of ordinary language on this machine")
            .arg(English.toString(Needed));
    if (AResult.Verdict == TBreakVerdict::NoLetters)
        return QStringLiteral("the ciphertext holds no letters; %1").arg(Method);
    const QString Letters =
        CountOf(AResult.LettersUsed, QStringLiteral("letter"), QStringLiteral("letters"));
    QString Causes = QStringLiteral("the wrong wheel patterns, the wrong model (--model)");
    Causes += AP5 ? QStringLiteral(", or a message sent without P5 (drop --p5)")
                  : QStringLiteral(", or a message sent with the P5 limitation (--p5)");
    if (AResult.Verdict == TBreakVerdict::OpeningUnread ||
        AResult.Verdict == TBreakVerdict::EndingUnread)
        return QStringLiteral("no setting holds over the whole text: the best, %1, passes the "
                              "impulse check (its weakest impulse %2σ where %3σ is needed), but "
                              "%4, so it is not printed; likely causes: %5")
            .arg(StartListText(AResult.Start))
            .arg(AResult.WeakestSigma, 0, 'f', 1)
            .arg(TLorenzBreaker::IMPULSE_SIGMA, 0, 'f', 0)
            .arg(GarbledEnd(AResult.Ends), Causes);
    const QString Score = QStringLiteral("the best decipherment scores %1σ over %2, its weakest "
                                         "impulse %3σ where %4σ is needed")
                              .arg(AResult.Sigma, 0, 'f', 1)
                              .arg(Letters)
                              .arg(AResult.WeakestSigma, 0, 'f', 1)
                              .arg(TLorenzBreaker::IMPULSE_SIGMA, 0, 'f', 0);
    if (AResult.Letters < Needed)
        return QStringLiteral("no setting stands out: %1; the text is shorter than the method "
                              "needs: %2")
            .arg(Score, Method);
    return QStringLiteral("no setting stands out: %1, though the text is long enough for the "
                          "method; likely causes: %2")
        .arg(Score, Causes);
}

QString NoModelSets(const TBreakResult& ALast, const std::vector<TLorenzModel>& AModels, bool AP5) {
    const QLocale English(QLocale::English);
    int Fewest = TLorenzBreaker::LettersNeeded(AModels.front());
    for (TLorenzModel Model : AModels)
        Fewest = std::min(Fewest, TLorenzBreaker::LettersNeeded(Model));
    QString Text = NoModelFits(TBreakWay::Setting, AModels, AP5) +
                   QStringLiteral(", and under none does a setting stand out");
    if (ALast.Letters < Fewest)
        return Text + QStringLiteral("; the text is shorter than the method needs: about %1 "
                                     "letters of ordinary language on the SZ40, more on the "
                                     "others")
                          .arg(English.toString(Fewest));
    return Text + (AP5 ? QStringLiteral("; likely causes: the wrong wheel patterns, or a message "
                                        "sent without P5 (drop --p5)")
                       : QStringLiteral("; likely causes: the wrong wheel patterns, or a message "
                                        "sent with the P5 limitation (--p5)"));
}

QString WeakMiddleText(const TPlainEnds& AEnds, const QString& AWhose) {
    if (!AEnds.WeakMiddle())
        return {};
    return QStringLiteral("characters %1 to %2%3 read unlike German (%4 nats a letter above random "
                          "codes): figures, symbols or another language?")
        .arg(QString::number(qint64(AEnds.WeakestFrom + 1)),
             QString::number(qint64(AEnds.WeakestTo)),
             AWhose.isEmpty() ? QString() : QStringLiteral(" of ") + AWhose,
             QString::number(AEnds.WeakestNats, 'f', 2));
}

QStringList SettingNotes(const TBreakResult& AResult) {
    QStringList Notes;
    for (const TBreakAlternative& Other : AResult.Alternatives)
        Notes << (Other.Differing == 0
                      ? QStringLiteral("%1 gives the same key from the first character on: no "
                                       "ciphertext tells it from the setting below")
                            .arg(StartListText(Other.Start))
                      : QStringLiteral("%1 gives the same text but for its first %2, which read "
                                       "%3 times less likely that way")
                            .arg(StartListText(Other.Start),
                                 CountOf(Other.Differing, QStringLiteral("character"),
                                         QStringLiteral("characters")),
                                 QString::asprintf("%.3g", Other.Odds)));
    if (const QString Weak = WeakMiddleText(AResult.Ends); !Weak.isEmpty())
        Notes << Weak;
    return Notes;
}

QString SettingText(const TSetJobResult& AResult) {
    const TBreakResult& Result = AResult.Result;
    return QStringLiteral("%1, the decipherment scoring %2σ over %3, its weakest impulse %4σ, its "
                          "opening and ending %5 and %6 nats a letter above random codes; %7 s")
        .arg(StartListText(Result.Start), QString::asprintf("%.1f", Result.Sigma),
             CountOf(Result.LettersUsed, QStringLiteral("letter"), QStringLiteral("letters")),
             QString::asprintf("%.1f", Result.WeakestSigma),
             QString::asprintf("%.2f", Result.Ends.OpeningNats),
             QString::asprintf("%.2f", Result.Ends.EndingNats),
             QString::asprintf("%.2f", AResult.Seconds));
}

QString SetRefusalText(const TSetJob& AJob, const TSetJobResult& AResult) {
    const TBreakResult& Result = AResult.Result;
    const TLorenzModel Model = AJob.Models.front();
    switch (AResult.Verdict == TJobVerdict::Refused ? AResult.Refusal : TJobRefusal::None) {
    case TJobRefusal::NoModelSets:
        return NoModelSets(Result, AJob.Models, AJob.P5);
    case TJobRefusal::OtherNotation:
        return QStringLiteral("the setting %1 stands out, and its decipherment reads as German "
                              "under %2 (%3 nats a letter above random codes, %4 in the notation "
                              "asked), so it is not printed: ask for that notation")
            .arg(StartListText(Result.Start),
                 AJob.OtherTyped ? QStringLiteral("--out text") : QStringLiteral("--out ita2"))
            .arg(AResult.OtherNats, 0, 'f', 2)
            .arg(AResult.HereNats, 0, 'f', 2);
    case TJobRefusal::OtherModelSets:
        return QStringLiteral("no setting stands out under --model %1, but the setting stands "
                              "out under --model %2 (%3): run again with --model %2")
            .arg(ModelName(Model), ModelName(AResult.OtherModel),
                 StartListText(AResult.OtherStart));
    case TJobRefusal::NotSet: {
        if (Result.Verdict == TBreakVerdict::NoLetters)
            return FailureText(Result, Model, AJob.P5);
        std::vector<TLorenzModel> Others = ModelsToTry(TBreakWay::Setting, AJob.P5);
        Others.erase(std::remove(Others.begin(), Others.end(), Model), Others.end());
        return FailureText(Result, Model, AJob.P5) +
               QStringLiteral("; no other model sets it either (tried %1)").arg(ModelList(Others));
    }
    default:
        return {};
    }
}

QString CribRefusalText(const TCribJob& AJob, const TCribJobResult& AResult) {
    const auto Characters = [](qsizetype ACount) {
        return CountOf(qint64(ACount), QStringLiteral("character"), QStringLiteral("characters"));
    };
    switch (AResult.Verdict == TJobVerdict::Refused ? AResult.Refusal : TJobRefusal::None) {
    case TJobRefusal::CribBeyondCipher:
        return AJob.At == 0
                   ? QStringLiteral("the crib holds %1, more than the %2 of the ciphertext")
                         .arg(Characters(qsizetype(AJob.Crib.size())))
                         .arg(AJob.Cipher.size())
                   : QStringLiteral("the crib holds %1 from character %2 on, beyond the end of "
                                    "the %3 of the ciphertext")
                         .arg(Characters(qsizetype(AJob.Crib.size())))
                         .arg(AJob.At + 1)
                         .arg(AJob.Cipher.size());
    case TJobRefusal::CribOverNoCode:
        return QStringLiteral("character %1 of the ciphertext, under the crib, has no row in the "
                              "configuration's code table, so the key there is not known")
            .arg(AResult.Character);
    case TJobRefusal::CribTooFarSz42b:
        return QStringLiteral("under the SZ42B a crib from beyond character %1 is not broken yet: "
                              "finding the start before it takes too long")
            .arg(TCribBreaker::SZ42B_FARTHEST_CRIB + 1);
    case TJobRefusal::CribUnfit:
        return UnderModels(AJob.Auto, TBreakWay::Crib, AJob.Models, AJob.P5, AResult.Model,
                           CribBreakRefusalText(AResult.Result));
    default:
        return {};
    }
}

QString DepthRefusalText(const TDepthJob& AJob, const TDepthJobResult& AResult) {
    const QString Common =
        CountOf(qint64(AResult.Common), QStringLiteral("character"), QStringLiteral("characters"));
    switch (AResult.Verdict == TJobVerdict::Refused ? AResult.Refusal : TJobRefusal::None) {
    case TJobRefusal::DepthTooShort:
        return QStringLiteral("the depth holds %1 in common, fewer than the %2 that breaking the "
                              "patterns needs")
            .arg(Common)
            .arg(TLorenzPatternBreaker::SHORTEST_KEY);
    case TJobRefusal::NotADepth:
        return QStringLiteral("the two ciphertexts are not a depth: their sum does not read as "
                              "the sum of two texts");
    case TJobRefusal::DepthLittleKey:
        return QStringLiteral("the depth gives too little of the key to break the patterns (%1 % "
                              "of %2): the two texts run in step almost throughout")
            .arg(100 * AResult.Reading.ReadShare, 0, 'f', 0)
            .arg(Common);
    case TJobRefusal::DepthUnfit:
        return UnderModels(AJob.Auto, TBreakWay::Depth, AJob.Models, false, AResult.Model,
                           PatternRefusalText(AResult.Broken));
    case TJobRefusal::DepthUnreadable:
        return UnderModels(
            AJob.Auto, TBreakWay::Depth, AJob.Models, false, AResult.Model,
            QStringLiteral("the patterns found do not decipher message %1 into language: %2")
                .arg(AResult.UnreadMessage)
                .arg(
                    GarbledEnd(AResult.Ends[size_t(std::clamp(AResult.UnreadMessage, 1, 2) - 1)])));
    default:
        return {};
    }
}

QString CipherTextRefusalText(const TCipherTextJob& AJob, const TCipherTextJobResult& AResult) {
    if (AResult.Verdict != TJobVerdict::Refused)
        return {};
    // A refusal's reason holds what was found.
    if (AJob.Auto)
        return UnderModels(true, TBreakWay::CipherText, AJob.Models, false, AResult.Model,
                           CipherTextReason(AResult.Broken));
    return CipherTextReason(AResult.Broken) + QStringLiteral("; ") +
           ModelsTried(TBreakWay::CipherText, {AResult.Model}, false);
}

QString UnfitText(const TCribJob& AJob, const TCribJobResult& AResult, TNotation AOut,
                  const TLorenzMachine* AConfiguration) {
    return UnfitCharacters(AResult.Result, AJob.Cipher, AJob.Crib, AJob.At, AOut, AConfiguration);
}
