#include "BreakRefusals.h"

#include "LorenzKeys.h"
#include "LorenzNotation.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The order --model auto tries the models in: the historical machines first, as a message
// of the war most likely came from one of them.
constexpr std::array<TLorenzModel, 4> ALL_MODELS{TLorenzModel::SZ40, TLorenzModel::SZ42A,
                                                 TLorenzModel::SZ42B, TLorenzModel::Skellmar};

// The cases the tool breaks. Setting works on every model; so does a crib. The break from a
// depth does not yet take the SZ42B's faults of reading (the limitation reads Ψ1 through the
// de-chi, and one wrong character puts every later count wrong); the break from the ciphertext
// alone breaks the SZ40 and the SZ42A (its X patterns from one message, under the limitation),
// not yet the SZ42B, whose motion hangs on Ψ1 too (bench/break-eval.py --cipher-only: the X
// patterns of 40,000 letters found, the motors and Ψ never), nor the window's machine, whose
// motor moves the X wheels. Under P5 the limitation takes in the plain text, which only a crib
// gives: the crib breaks the SZ42A and the SZ42B so; a depth or the ciphertext alone does not.
bool Breaks(TBreakWay AWay, TLorenzModel AModel, bool AP5) {
    if (AWay == TBreakWay::Setting)
        return true;
    if (AP5)
        return AWay == TBreakWay::Crib && HasLimitation(AModel);
    switch (AWay) {
    case TBreakWay::Depth:
        return AModel != TLorenzModel::SZ42B;
    case TBreakWay::CipherText:
        return AModel == TLorenzModel::SZ40 || AModel == TLorenzModel::SZ42A;
    default:
        return true;
    }
}

QString MachineName(TLorenzModel AModel) {
    switch (AModel) {
    case TLorenzModel::SZ40:
        return QStringLiteral("the SZ40");
    case TLorenzModel::SZ42A:
        return QStringLiteral("the SZ42A");
    case TLorenzModel::SZ42B:
        return QStringLiteral("the SZ42B");
    case TLorenzModel::Skellmar:
        break;
    }
    return QStringLiteral("the window's machine (skellmar)");
}

QString WayName(TBreakWay AWay) {
    switch (AWay) {
    case TBreakWay::Crib:
        return QStringLiteral("from a crib");
    case TBreakWay::Depth:
        return QStringLiteral("from a depth");
    case TBreakWay::CipherText:
        return QStringLiteral("from the ciphertext alone");
    case TBreakWay::Setting:
        break;
    }
    return QStringLiteral("from known patterns");
}

// "a, b or c".
QString Either(const QStringList& AItems) {
    if (AItems.size() < 2)
        return AItems.join(QString());
    return AItems.mid(0, AItems.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") +
           AItems.last();
}

// A code this common in a text of FEWEST_JUDGED letters or more is no machine's ciphertext. A
// machine's key spreads the 32 codes almost evenly: the first 3,000 characters of the test
// prose and of the held-out letter, sent as a teleprinter sends them under every model, on
// generated patterns and on the configuration's, had 3.6 to 4.0 % of their ciphertext in the
// commonest code; a quarter is far outside what any key gives, even over 200 letters.
constexpr qsizetype FEWEST_JUDGED = 200;
constexpr double MOST_COMMON_SHARE = 0.25;

} // namespace

QString NotBrokenYet(TBreakWay AWay, TLorenzModel AModel, bool AP5) {
    if (Breaks(AWay, AModel, AP5))
        return {};
    if (AP5 && !HasLimitation(AModel))
        return QStringLiteral("%1 has no limitation to take the plain text into (P5); the SZ42A "
                              "and the SZ42B have")
            .arg(MachineName(AModel));
    if (AP5)
        return QStringLiteral("skellmar-break does not break the patterns of a message sent with "
                              "the P5 limitation %1 yet; it does from a crib, and given its "
                              "patterns (--wheels) it sets its wheels")
            .arg(WayName(AWay));
    QStringList OtherWays;
    for (TBreakWay Way : {TBreakWay::Crib, TBreakWay::Depth, TBreakWay::CipherText})
        if (Way != AWay && Breaks(Way, AModel, false))
            OtherWays << WayName(Way);
    QStringList OtherModels;
    for (TLorenzModel Model : ModelsToTry(AWay, false))
        OtherModels << QStringLiteral("%1 (--model %2)").arg(MachineName(Model), ModelName(Model));
    QString Text = QStringLiteral("skellmar-break does not break the patterns of %1 %2 yet")
                       .arg(MachineName(AModel), WayName(AWay));
    if (!OtherWays.isEmpty())
        Text += QStringLiteral("; it does %1").arg(Either(OtherWays));
    if (!OtherModels.isEmpty())
        Text +=
            QStringLiteral("; %1 it breaks those of %2").arg(WayName(AWay), Either(OtherModels));
    return Text;
}

std::vector<TLorenzModel> ModelsToTry(TBreakWay AWay, bool AP5) {
    std::vector<TLorenzModel> Models;
    for (TLorenzModel Model : ALL_MODELS)
        if ((!AP5 || HasLimitation(Model)) && Breaks(AWay, Model, AP5))
            Models.push_back(Model);
    return Models;
}

std::vector<TLorenzModel> ModelsNotBroken(TBreakWay AWay, bool AP5) {
    std::vector<TLorenzModel> Models;
    for (TLorenzModel Model : ALL_MODELS)
        if ((!AP5 || HasLimitation(Model)) && !Breaks(AWay, Model, AP5))
            Models.push_back(Model);
    return Models;
}

QString ModelList(const std::vector<TLorenzModel>& AModels) {
    QStringList Names;
    for (TLorenzModel Model : AModels)
        Names << ModelName(Model);
    if (Names.size() < 2)
        return Names.join(QString());
    return Names.mid(0, Names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           Names.last();
}

QString NoModelFits(TBreakWay AWay, const std::vector<TLorenzModel>& ATried, bool AP5) {
    return QStringLiteral("no model fits: ") + ModelsTried(AWay, ATried, AP5);
}

QString ModelsTried(TBreakWay AWay, const std::vector<TLorenzModel>& ATried, bool AP5) {
    QString Text = QStringLiteral("tried %1").arg(ModelList(ATried));
    const std::vector<TLorenzModel> NotBroken = ModelsNotBroken(AWay, AP5);
    if (!NotBroken.empty())
        Text += QStringLiteral("; %1 it does not break %2 yet")
                    .arg(ModelList(NotBroken), WayName(AWay));
    return Text;
}

QString NoMachineSends(const std::vector<quint8>& ACodes) {
    std::array<qsizetype, 32> Count{};
    qsizetype Letters = 0;
    for (quint8 Code : ACodes)
        if (Code < 32) {
            ++Count[Code];
            ++Letters;
        }
    if (Letters < FEWEST_JUDGED)
        return {};
    const auto Commonest = std::max_element(Count.begin(), Count.end());
    const double Share = double(*Commonest) / double(Letters);
    if (Share <= MOST_COMMON_SHARE)
        return {};
    const quint8 Code = quint8(Commonest - Count.begin());
    return QStringLiteral("the input is no machine's ciphertext: %1 % of its %2 letters are the "
                          "one code "
                          "%3, where a machine's key spreads the 32 codes almost evenly "
                          "(about 3 % each)")
        .arg(100 * Share, 0, 'f', 0)
        .arg(QLocale(QLocale::English).toString(Letters))
        .arg(QString::fromStdString(CodesToBletchley({Code})));
}

double MeanNats(const TLanguageStats& AStats, const std::vector<quint8>& APlain) {
    double Sum = 0;
    qsizetype Letters = 0;
    int Before = -1;
    for (quint8 Code : APlain) {
        if (Code >= 32) {
            Before = -1;
            continue;
        }
        Sum += Before >= 0 ? AStats.PairNats(Before, Code) : std::log(AStats.Code[Code] * 32);
        Before = Code;
        ++Letters;
    }
    return Letters > 0 ? Sum / double(Letters) : 0;
}
