#include "CribText.h"

#include "LorenzErrors.h"
#include "LorenzInput.h"
#include "LorenzMachine.h"

TCribText CribCodes(const QString& APlain, TNotation ANotation, const TLorenzMachine* AMachine) {
    constexpr char16_t UNKNOWN = u'?';
    TCribText Crib;
    auto AddUnknown = [&] {
        Crib.Codes.push_back(0);
        Crib.Known.push_back(0);
    };
    try {
        switch (ANotation) {
        case TNotation::Text:
            for (qsizetype i = 0; i < APlain.size(); ++i) {
                const char16_t Unit = APlain[i].unicode();
                if (Unit == UNKNOWN) {
                    AddUnknown();
                    continue;
                }
                const quint8 Code = AMachine->CodeOfUnit(Unit);
                if (Code == TLorenzCodeMachine::NO_CODE) {
                    const char32_t Character =
                        QChar::isHighSurrogate(Unit) && i + 1 < APlain.size() &&
                                APlain[i + 1].isLowSurrogate()
                            ? QChar::surrogateToUcs4(Unit, APlain[i + 1].unicode())
                            : Unit;
                    throw ENotationError(QStringLiteral("character %1: %2 has no row in the "
                                                        "configuration's code table, so the key "
                                                        "under it is not known")
                                             .arg(i + 1)
                                             .arg(DescribeCharacter(Character)));
                }
                Crib.Codes.push_back(Code);
                Crib.Known.push_back(TCribText::CRIB_KNOWN);
            }
            break;
        case TNotation::Bletchley:
        case TNotation::Ita2: {
            // First the whole crib with a letter for each ?, so that an error names its place
            // as the crib is written; then piece by piece, a code not known for each ?. The
            // teleprinter's shift is taken to be as it was before the ?.
            auto Read = [&](const QByteArray& ABytes, std::vector<quint8>* ACodes,
                            std::vector<qsizetype>* AUnknown) {
                std::vector<quint8> Codes;
                TBletchleyReader Bletchley;
                TIta2Reader Ita2;
                auto Feed = [&](const char* AData, qsizetype ASize) {
                    if (ANotation == TNotation::Bletchley)
                        Bletchley.Feed(AData, size_t(ASize), Codes);
                    else
                        Ita2.Feed(AData, size_t(ASize), Codes);
                };
                qsizetype From = 0;
                for (qsizetype i = 0; AUnknown && i <= ABytes.size(); ++i)
                    if (i == ABytes.size() || ABytes[i] == '?') {
                        Feed(ABytes.constData() + From, i - From);
                        if (i < ABytes.size())
                            AUnknown->push_back(qsizetype(Codes.size()));
                        From = i + 1;
                    }
                if (!AUnknown)
                    Feed(ABytes.constData(), ABytes.size());
                if (ANotation == TNotation::Bletchley)
                    Bletchley.Finish();
                else
                    Ita2.Finish();
                if (ACodes)
                    *ACodes = std::move(Codes);
            };
            QByteArray Bytes = APlain.toUtf8();
            Read(QByteArray(Bytes).replace('?', 'A'), nullptr, nullptr);
            std::vector<quint8> Codes;
            std::vector<qsizetype> Unknown;
            Read(Bytes, &Codes, &Unknown);
            size_t Next = 0;
            for (qsizetype k = 0; k <= qsizetype(Codes.size()); ++k) {
                while (Next < Unknown.size() && Unknown[Next] == k) {
                    AddUnknown();
                    ++Next;
                }
                if (k < qsizetype(Codes.size())) {
                    Crib.Codes.push_back(Codes[size_t(k)]);
                    Crib.Known.push_back(TCribText::CRIB_KNOWN);
                }
            }
            break;
        }
        }
    } catch (const ENotationError& E) {
        throw ENotationError(QStringLiteral("the crib: %1").arg(E.Message()));
    }
    return Crib;
}
