#include "LanguageStats.h"

#include "LorenzErrors.h"
#include "LorenzMachine.h"
#include "LorenzNotation.h"

#include <QFile>
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

namespace {

constexpr int CODES = 32;
constexpr quint8 NO_CODE = TLorenzCodeMachine::NO_CODE;
constexpr const char* COUNTS_RESOURCE = ":/skellmar/german-ngrams.txt";
// How many counts of a first code its pairs' share falls back on the single codes' shares
// with: enough that a pair seen once after a rare code does not decide it alone.
constexpr double PAIR_BACKOFF = 1.0;
// Added to each code's count before its share is taken.
constexpr double CODE_PRIOR = 0.5;

// Character n-grams of German prose, as the build script counted them: Order code units a
// gram, one after the other in Units, with their counts.
struct TCharacterCounts {
    int Order = 0;
    std::vector<char16_t> Units;
    std::vector<double> Counts;
};

TCharacterCounts LoadCharacterCounts() {
    QFile File(QString::fromLatin1(COUNTS_RESOURCE));
    if (!File.open(QIODevice::ReadOnly))
        throw ESkellmarError(QStringLiteral("the language statistics built into the program "
                                            "cannot be read: %1")
                                 .arg(File.errorString()));
    const QString Text = QString::fromUtf8(File.readAll());
    TCharacterCounts Result;
    Result.Units.reserve(size_t(Text.size()) / 2);
    auto Refuse = [](qsizetype ALine) {
        throw ESkellmarError(QStringLiteral("the language statistics built into the program "
                                            "are damaged at line %1")
                                 .arg(ALine));
    };
    qsizetype Line = 0;
    for (qsizetype At = 0; At < Text.size();) {
        qsizetype End = Text.indexOf(u'\n', At);
        if (End < 0)
            End = Text.size();
        ++Line;
        const QStringView Row = QStringView(Text).mid(At, End - At);
        At = End + 1;
        if (Row.isEmpty() || Row[0] == u'#')
            continue;
        if (Row.startsWith(u"order ")) {
            Result.Order = Row.mid(6).toInt();
            if (Result.Order < 2 || Result.Order > 8)
                Refuse(Line);
            continue;
        }
        // A count in decimal digits, then a tab: read by hand, which is many times faster
        // than a locale-aware conversion over forty thousand lines.
        qsizetype Tab = 0;
        double Count = 0;
        while (Tab < Row.size() && Row[Tab] >= u'0' && Row[Tab] <= u'9')
            Count = 10 * Count + (Row[Tab++].unicode() - u'0');
        if (Tab == 0 || Tab >= Row.size() || Row[Tab] != u'\t' || Result.Order == 0)
            Refuse(Line);
        int Units = 0;
        for (qsizetype k = Tab + 1; k < Row.size(); ++k, ++Units) {
            char16_t Unit = Row[k].unicode();
            if (Unit == u'\\' && k + 1 < Row.size()) {
                ++k;
                Unit = Row[k] == u'n' ? u'\n' : Row[k].unicode();
            }
            Result.Units.push_back(Unit);
        }
        if (Units != Result.Order)
            Refuse(Line);
        Result.Counts.push_back(Count);
    }
    if (Result.Counts.empty())
        Refuse(Line);
    return Result;
}

// Read once, on first use; the statistics for a notation are made from it in a few ms.
const TCharacterCounts& CharacterCounts() {
    static const TCharacterCounts Counts = LoadCharacterCounts();
    return Counts;
}

// What one character puts on the line: the codes sent for it while the teleprinter is in
// letter shift and in figure shift, and the shift it leaves (-1: the one it found).
struct TSending {
    struct TCodes {
        quint8 Count = 0;
        std::array<quint8, 3> Codes{};
    };
    TCodes InLetters;
    TCodes InFigures;
    int LeavesFigures = -1;
};

// Pair counts of the codes that the character n-grams give, each character sent as ASend
// says. A pair is counted from the gram whose second character sends its first code; the
// first character only sets the shift, the ones after the second supply the next code.
std::array<double, CODES * CODES> PairCounts(const std::function<TSending(char16_t)>& ASend) {
    const TCharacterCounts& Counts = CharacterCounts();
    std::vector<int> IndexOfUnit(0x10000, -1);
    std::vector<TSending> Sendings;
    for (char16_t Unit : Counts.Units)
        if (IndexOfUnit[Unit] < 0) {
            IndexOfUnit[Unit] = int(Sendings.size());
            Sendings.push_back(ASend(Unit));
        }

    std::array<double, CODES * CODES> Pairs{};
    const int Order = Counts.Order;
    std::vector<quint8> Line(size_t(3 * Order));
    for (size_t g = 0; g < Counts.Counts.size(); ++g) {
        const char16_t* Gram = &Counts.Units[g * size_t(Order)];
        bool Figures = Sendings[size_t(IndexOfUnit[Gram[0]])].LeavesFigures == 1;
        size_t Length = 0, FromSecond = 0;
        for (int k = 1; k < Order; ++k) {
            const TSending& S = Sendings[size_t(IndexOfUnit[Gram[k]])];
            const TSending::TCodes& Sent = Figures ? S.InFigures : S.InLetters;
            for (int c = 0; c < Sent.Count; ++c)
                Line[Length++] = Sent.Codes[size_t(c)];
            if (S.LeavesFigures >= 0)
                Figures = S.LeavesFigures == 1;
            if (k == 1)
                FromSecond = Length;
        }
        for (size_t i = 0; i < FromSecond && i + 1 < Length; ++i)
            Pairs[size_t(Line[i] * CODES + Line[i + 1])] += Counts.Counts[g];
    }
    return Pairs;
}

// The codes a teleprinter sends for a text, or none when it cannot send it.
std::optional<std::vector<quint8>> Sent(const QString& AText) {
    const QByteArray Utf8 = AText.toUtf8();
    std::vector<quint8> Codes;
    try {
        TIta2Reader Reader;
        Reader.Feed(Utf8.constData(), size_t(Utf8.size()), Codes);
        Reader.Finish();
    } catch (const ENotationError&) {
        return std::nullopt;
    }
    return Codes;
}

// A character as the ita2 notation sends it, taken from the notation's own reader: alone
// (the reader starts in letter shift), and after a figure, which leaves figure shift.
TSending TeleprinterSending(char16_t AUnit) {
    TSending Result;
    const QString Character(QChar{AUnit});
    const auto Alone = Sent(Character);
    if (!Alone)
        return Result;
    auto Take = [](const std::vector<quint8>& ACodes, size_t AFrom, TSending::TCodes& AInto) {
        for (size_t i = AFrom; i < ACodes.size() && AInto.Count < 3; ++i)
            AInto.Codes[AInto.Count++] = ACodes[i];
    };
    Take(*Alone, 0, Result.InLetters);
    const QString Figure = QStringLiteral("1");
    const auto AfterFigure = Sent(Figure + Character);
    Take(*AfterFigure, Sent(Figure)->size(), Result.InFigures);
    // A character leaves figure shift when a figure after it needs a figure shift again.
    const auto ThenFigure = Sent(Character + Figure);
    Result.LeavesFigures = ThenFigure->size() == Alone->size() + 1 ? 1 : 0;
    return Result;
}

// Every gram of the counts sent whole, each character as ASend says.
void VisitSentGrams(const std::function<TSending(char16_t)>& ASend,
                    const TLanguageStats::TGramVisitor& AVisit) {
    const TCharacterCounts& Counts = CharacterCounts();
    std::vector<int> IndexOfUnit(0x10000, -1);
    std::vector<TSending> Sendings;
    for (char16_t Unit : Counts.Units)
        if (IndexOfUnit[Unit] < 0) {
            IndexOfUnit[Unit] = int(Sendings.size());
            Sendings.push_back(ASend(Unit));
        }
    const int Order = Counts.Order;
    std::vector<quint8> Line(size_t(3 * Order));
    for (size_t g = 0; g < Counts.Counts.size(); ++g) {
        const char16_t* Gram = &Counts.Units[g * size_t(Order)];
        bool Figures = Sendings[size_t(IndexOfUnit[Gram[0]])].LeavesFigures == 1;
        int Length = 0, LastFrom = 0;
        for (int k = 0; k < Order; ++k) {
            const TSending& S = Sendings[size_t(IndexOfUnit[Gram[k]])];
            const TSending::TCodes& Sent = Figures ? S.InFigures : S.InLetters;
            if (k == Order - 1)
                LastFrom = Length;
            for (int c = 0; c < Sent.Count; ++c)
                Line[size_t(Length++)] = Sent.Codes[size_t(c)];
            if (S.LeavesFigures >= 0)
                Figures = S.LeavesFigures == 1;
        }
        AVisit(Line.data(), Length, LastFrom, Counts.Counts[g]);
    }
}

} // namespace

void TLanguageStats::VisitTeleprinterGrams(const TGramVisitor& AVisit) {
    VisitSentGrams(TeleprinterSending, AVisit);
}

void TLanguageStats::VisitGrams(const std::function<quint8(char16_t)>& ACodeOf,
                                const TGramVisitor& AVisit) {
    VisitSentGrams(
        [&](char16_t AUnit) {
            TSending Result;
            const quint8 Code = ACodeOf(AUnit);
            if (Code < CODES) {
                Result.InLetters = {1, {Code, 0, 0}};
                Result.InFigures = Result.InLetters;
            }
            return Result;
        },
        AVisit);
}

TLanguageStats TLanguageStats::FromPairCounts(const std::array<double, CODES * CODES>& APairs) {
    std::array<double, CODES> Firsts{};
    double Total = 0;
    for (int a = 0; a < CODES; ++a)
        for (int b = 0; b < CODES; ++b) {
            Firsts[size_t(a)] += APairs[size_t(a * CODES + b)];
            Total += APairs[size_t(a * CODES + b)];
        }
    // Each share is mixed with an even share of UNSEEN_SHARE, so nothing is impossible.
    auto Mixed = [](double AShare) { return (1 - UNSEEN_SHARE) * AShare + UNSEEN_SHARE / CODES; };
    std::array<double, CODES> Single{};
    for (int a = 0; a < CODES; ++a)
        Single[size_t(a)] = (Firsts[size_t(a)] + CODE_PRIOR) / (Total + CODES * CODE_PRIOR);

    TLanguageStats Result;
    for (int a = 0; a < CODES; ++a) {
        Result.Code[size_t(a)] = Mixed(Single[size_t(a)]);
        for (int b = 0; b < CODES; ++b) {
            const double Next = (APairs[size_t(a * CODES + b)] + PAIR_BACKOFF * Single[size_t(b)]) /
                                (Firsts[size_t(a)] + PAIR_BACKOFF);
            const double p = Result.Code[size_t(a)] * Mixed(Next);
            Result.Pair[size_t(a * CODES + b)] = p;
            Result.Delta[size_t(a ^ b)] += p;
        }
    }
    return Result;
}

TLanguageStats TLanguageStats::FromCodes(const std::function<quint8(char16_t)>& ACodeOf) {
    return FromPairCounts(PairCounts([&](char16_t AUnit) {
        TSending Result;
        const quint8 Code = ACodeOf(AUnit);
        if (Code < CODES) {
            Result.InLetters = {1, {Code, 0, 0}};
            Result.InFigures = Result.InLetters;
        }
        return Result;
    }));
}

TLanguageStats TLanguageStats::FromCodeTable(const TLorenzMachine& AMachine) {
    return FromCodes([&](char16_t AUnit) { return AMachine.CodeOfUnit(AUnit); });
}

TLanguageStats TLanguageStats::Teleprinter() {
    return FromPairCounts(PairCounts(TeleprinterSending));
}
