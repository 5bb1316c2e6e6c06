#include "DeskJob.h"

#include "BreakRefusals.h"
#include "LorenzKeys.h"
#include "LorenzMachine.h"

#include <QLocale>
#include <string>

namespace {

// Thrown from an engine's progress hook once a stop was asked for; engines let it through.
struct TStopped {};

TLorenzModel ModelOfResult(const TDeskJobInput& AInput, const TLorenzBreaker& ABreaker,
                           const TBreakResult& AResult) {
    (void)AInput;
    return ABreaker.Settings(AResult.Start).Model;
}

TDeskOutcome RunSet(const TDeskJobInput& AInput, const TDeskJobControl& AControl) {
    TDeskOutcome Outcome;
    Outcome.P5 = AInput.P5;
    Outcome.Pins = AInput.Pins;
    if (const QString NoCipher = NoMachineSends(AInput.Cipher); !NoCipher.isEmpty()) {
        Outcome.Words = NoCipher;
        return Outcome;
    }
    TBreakResult Last;
    for (TLorenzModel Model : AInput.Models) {
        Outcome.Model = Model;
        TLorenzBreaker Breaker(AInput.Pins, Model, AInput.Stats, AInput.P5);
        const QString Stage = QStringLiteral("setting the wheels (%1)").arg(ModelName(Model));
        Last = Breaker.Break(AInput.Cipher.data(), qsizetype(AInput.Cipher.size()),
                             [&](double AFraction) {
                                 if (AControl.Stop.stop_requested())
                                     throw TStopped();
                                 if (AControl.Progress)
                                     AControl.Progress(Stage, AFraction);
                             });
        if (AControl.Evidence) {
            TDeskEvidence Evidence;
            Evidence.Model = Model;
            Evidence.Runs = Last;
            AControl.Evidence(Evidence);
        }
        if (Last.Found()) {
            Outcome.Verdict = TDeskVerdict::Done;
            Outcome.Model = ModelOfResult(AInput, Breaker, Last);
            Outcome.Start = Last.Start;
            Outcome.Summary =
                QStringLiteral("set: %1, the decipherment scoring %2σ over %3, its weakest "
                               "impulse %4σ")
                    .arg(StartListText(Last.Start))
                    .arg(Last.Sigma, 0, 'f', 1)
                    .arg(CountOf(Last.LettersUsed, QStringLiteral("letter"),
                                 QStringLiteral("letters")))
                    .arg(Last.WeakestSigma, 0, 'f', 1);
            return Outcome;
        }
    }
    const QLocale English(QLocale::English);
    if (AInput.Auto)
        Outcome.Words = NoModelFits(TBreakWay::Setting, AInput.Models, AInput.P5) +
                        QStringLiteral(", and under none does a setting stand out");
    else
        Outcome.Words =
            QStringLiteral("no setting stands out: the best decipherment scores %1σ over %2, "
                           "its weakest impulse %3σ where %4σ is needed")
                .arg(Last.Sigma, 0, 'f', 1)
                .arg(CountOf(Last.LettersUsed, QStringLiteral("letter"), QStringLiteral("letters")))
                .arg(Last.WeakestSigma, 0, 'f', 1)
                .arg(TLorenzBreaker::IMPULSE_SIGMA, 0, 'f', 0);
    Outcome.Words +=
        QStringLiteral(". Try: a longer message (about %1 letters on this machine), the wheel "
                       "file of the right month, another model or notation, or P5.")
            .arg(English.toString(TLorenzBreaker::LettersNeeded(Outcome.Model)));
    return Outcome;
}

} // namespace

TDeskOutcome RunDeskJob(const TDeskJobInput& AInput, const TDeskJobControl& AControl) {
    try {
        switch (AInput.Kind) {
        case TDeskJobKind::Set:
            return RunSet(AInput, AControl);
        case TDeskJobKind::Crib:
        case TDeskJobKind::Depth:
        case TDeskJobKind::CipherText:
            break;
        }
        TDeskOutcome Outcome;
        Outcome.Words = QStringLiteral("this job is not in the desk yet: use skellmar-break "
                                       "--break-wheels for it.");
        return Outcome;
    } catch (const TStopped&) {
        TDeskOutcome Outcome;
        Outcome.Verdict = TDeskVerdict::Cancelled;
        Outcome.Words = QStringLiteral("cancelled");
        return Outcome;
    } catch (const ESkellmarError& E) {
        TDeskOutcome Outcome;
        Outcome.Words = E.Message();
        return Outcome;
    } catch (const std::bad_alloc&) {
        TDeskOutcome Outcome;
        Outcome.Words = QStringLiteral("not enough memory");
        return Outcome;
    } catch (const std::exception& E) {
        TDeskOutcome Outcome;
        Outcome.Words = QString::fromLocal8Bit(E.what());
        return Outcome;
    }
}

std::vector<quint8> CodesOfText(const QString& AText, TNotation ANotation,
                                const TLorenzMachine& AMachine) {
    std::vector<quint8> Codes;
    if (ANotation == TNotation::Text) {
        Codes.reserve(size_t(AText.size()));
        for (QChar Unit : AText)
            Codes.push_back(AMachine.CodeOfUnit(Unit.unicode()));
        return Codes;
    }
    const QByteArray Bytes = AText.toUtf8();
    if (ANotation == TNotation::Bletchley) {
        TBletchleyReader Reader;
        Reader.Feed(Bytes.constData(), size_t(Bytes.size()), Codes);
        Reader.Finish();
    } else {
        TIta2Reader Reader;
        Reader.Feed(Bytes.constData(), size_t(Bytes.size()), Codes);
        Reader.Finish();
    }
    return Codes;
}

QString TextOfCodes(const std::vector<quint8>& ACodes, TNotation ANotation,
                    const TLorenzMachine& AMachine) {
    if (ANotation == TNotation::Text) {
        QString Text;
        Text.reserve(qsizetype(ACodes.size()));
        for (quint8 Code : ACodes)
            Text.append(QChar(AMachine.UnitOfCode(Code)));
        return Text;
    }
    std::string Bytes;
    if (ANotation == TNotation::Bletchley) {
        TBletchleyWriter Writer;
        Writer.Feed(ACodes.data(), ACodes.size(), Bytes);
        Writer.Finish(Bytes);
    } else {
        TIta2Writer Writer;
        Writer.Feed(ACodes.data(), ACodes.size(), Bytes);
        Writer.Finish(Bytes);
    }
    return QString::fromStdString(Bytes);
}

TLanguageStats PlainTextStats(TNotation AIn, TNotation AOut, const TLorenzMachine& AMachine) {
    const bool Typed =
        AOut == TNotation::Text || (AOut == TNotation::Bletchley && AIn == TNotation::Text);
    return Typed ? TLanguageStats::FromCodeTable(AMachine) : TLanguageStats::Teleprinter();
}

void CribCodesOfText(const QString& AText, TNotation ANotation, const TLorenzMachine& AMachine,
                     std::vector<quint8>& ACodes, std::vector<quint8>& AKnown) {
    constexpr quint8 KNOWN = 0x1F;
    ACodes.clear();
    AKnown.clear();
    // Piece by piece between the question marks; a teleprinter's shift carries over a "?".
    const QStringList Pieces = AText.split(QLatin1Char('?'));
    TBletchleyReader Bletchley;
    TIta2Reader Ita2;
    for (qsizetype p = 0; p < Pieces.size(); ++p) {
        if (p > 0) {
            ACodes.push_back(0);
            AKnown.push_back(0);
        }
        std::vector<quint8> Codes;
        if (ANotation == TNotation::Text) {
            for (QChar Unit : Pieces[p]) {
                const quint8 Code = AMachine.CodeOfUnit(Unit.unicode());
                if (Code == TLorenzCodeMachine::NO_CODE)
                    throw ENotationError(
                        QStringLiteral("the crib: \"%1\" has no row in the configuration's code "
                                       "table, so the key under it is not known")
                            .arg(Unit));
                Codes.push_back(Code);
            }
        } else {
            const QByteArray Bytes = Pieces[p].toUtf8();
            if (ANotation == TNotation::Bletchley)
                Bletchley.Feed(Bytes.constData(), size_t(Bytes.size()), Codes);
            else
                Ita2.Feed(Bytes.constData(), size_t(Bytes.size()), Codes);
        }
        ACodes.insert(ACodes.end(), Codes.begin(), Codes.end());
        AKnown.insert(AKnown.end(), Codes.size(), KNOWN);
    }
    if (ANotation == TNotation::Bletchley)
        Bletchley.Finish();
    else if (ANotation == TNotation::Ita2)
        Ita2.Finish();
}
