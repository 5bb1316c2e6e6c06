#include "LorenzModel.h"

#include <stdexcept>

namespace {

constexpr auto SIZES = TLorenzWheel::LORENZ_WHEEL_SIZES;
constexpr auto FIRST_PIN = TLorenzWheel::LORENZ_WHEEL_START_POSITIONS;
constexpr quint8 CODE_MASK = (1 << IMPULSES) - 1;
constexpr int PLAIN5_SHIFT = IMPULSES - 1;
// Characters are worked in blocks of this many: the key of the wheels that move every
// character comes out of one vectorised pass over the block, the rest in one tight loop.
constexpr int BLOCK = 2048;
// The key sequences of a block are worked out in whole chunks of this many, a loop of fixed
// length that the compiler vectorises; the tables run on far enough for the last chunk.
constexpr int CHUNK = 64;
constexpr int RUN = BLOCK + CHUNK;

template <class F> inline void InChunks(int ACount, F AOp) {
    // A few characters, as the window's worker sends one at a time: a whole chunk would cost
    // more than they do.
    if (ACount < CHUNK / 4) {
        for (int k = 0; k < ACount; ++k)
            AOp(k);
        return;
    }
    for (int c = 0; c < ACount; c += CHUNK)
        for (int k = c; k < c + CHUNK; ++k)
            AOp(k);
}

constexpr int Wrap(int APosition, int ASize) {
    return APosition >= ASize ? APosition - ASize : APosition;
}

// A wheel's position after ASteps more: a division only when it wraps, as a block of one
// character (the window's worker sends such blocks) rarely does.
constexpr int Advance(int APosition, int ASteps, int ASize) {
    const int Position = APosition + ASteps;
    return Position < ASize ? Position : Position % ASize;
}

constexpr int ImpulseOf(int AIndex) {
    return AIndex < M37_INDEX ? AIndex - PSI1_INDEX : AIndex - X1_INDEX;
}

struct TModelName {
    TLorenzModel Model;
    const char16_t* Name;
};
constexpr std::array<TModelName, 4> MODEL_NAMES{{{TLorenzModel::Skellmar, u"skellmar"},
                                                 {TLorenzModel::SZ40, u"sz40"},
                                                 {TLorenzModel::SZ42A, u"sz42a"},
                                                 {TLorenzModel::SZ42B, u"sz42b"}}};

void CheckStart(const std::array<int, WHEEL_COUNT>& AStart) {
    for (int w = 0; w < WHEEL_COUNT; ++w)
        if (AStart[w] < 1 || AStart[w] > SIZES[w])
            throw std::invalid_argument("a start position lies outside its wheel");
}

void CheckSettings(const TPinArray& APins, const TLorenzMachineSettings& ASettings) {
    if (APins.size() < TLorenzWheel::PIN_COUNT)
        throw std::invalid_argument("the pin array holds fewer than the 501 pins of the wheels");
    CheckModelSettings(ASettings);
}

} // namespace

void CheckModelSettings(const TLorenzMachineSettings& ASettings) {
    CheckStart(ASettings.Start);
    if (ASettings.P5 && !HasLimitation(ASettings.Model))
        throw std::invalid_argument("P5 needs a model with a limitation, SZ42A or SZ42B");
}

std::optional<TLorenzModel> ModelFromName(QStringView AName) {
    for (const TModelName& Entry : MODEL_NAMES)
        if (AName.compare(QStringView(Entry.Name), Qt::CaseInsensitive) == 0)
            return Entry.Model;
    return std::nullopt;
}

QString ModelName(TLorenzModel AModel) {
    for (const TModelName& Entry : MODEL_NAMES)
        if (Entry.Model == AModel)
            return QString::fromUtf16(Entry.Name);
    return {};
}

QStringList ModelNames() {
    QStringList Names;
    for (const TModelName& Entry : MODEL_NAMES)
        Names.append(QString::fromUtf16(Entry.Name));
    return Names;
}

std::optional<int> WheelIndexFromName(QStringView AName) {
    // Case folding makes Ψ ψ, Χ χ, Μ and the micro sign μ, so each spelling is listed once.
    const QString Name = AName.trimmed().toString().toCaseFolded();
    struct TFamily {
        QStringList Prefixes;
        int FirstIndex;
        QList<int> Numbers;
    };
    static const std::array<TFamily, 3> FAMILIES{
        {{{QStringLiteral("psi"), QStringLiteral("ψ")}, PSI1_INDEX, {1, 2, 3, 4, 5}},
         {{QStringLiteral("mu"), QStringLiteral("m"), QStringLiteral("μ")}, M37_INDEX, {37, 61}},
         {{QStringLiteral("chi"), QStringLiteral("x"), QStringLiteral("χ")},
          X1_INDEX,
          {1, 2, 3, 4, 5}}}};
    for (const TFamily& Family : FAMILIES)
        for (const QString& Prefix : Family.Prefixes) {
            if (!Name.startsWith(Prefix))
                continue;
            const QStringView Digits = QStringView(Name).mid(Prefix.size());
            bool Ok = false;
            const int Number = Digits.toInt(&Ok);
            if (Ok && !Digits.startsWith(u'+') && !Digits.startsWith(u'0'))
                if (const int k = Family.Numbers.indexOf(Number); k >= 0)
                    return Family.FirstIndex + k;
        }
    return std::nullopt;
}

QString WheelName(int AIndex) {
    static const QStringList NAMES{
        QStringLiteral("Ψ1"), QStringLiteral("Ψ2"),  QStringLiteral("Ψ3"),  QStringLiteral("Ψ4"),
        QStringLiteral("Ψ5"), QStringLiteral("M37"), QStringLiteral("M61"), QStringLiteral("X1"),
        QStringLiteral("X2"), QStringLiteral("X3"),  QStringLiteral("X4"),  QStringLiteral("X5")};
    return NAMES.value(AIndex);
}

// ---- the fast machine ----

TLorenzCodeMachine::TLorenzCodeMachine(const TPinArray& APins,
                                       const TLorenzMachineSettings& ASettings)
    : FSettings(ASettings) {
    CheckSettings(APins, ASettings);
    const bool Skellmar = ASettings.Model == TLorenzModel::Skellmar;
    for (int w = 0; w < WHEEL_COUNT; ++w) {
        const int Size = SIZES[w];
        FSizes[w] = Size;
        std::vector<qint32> Pins(APins.begin() + FIRST_PIN[w], APins.begin() + FIRST_PIN[w] + Size);
        auto Set = [&](int APosition) { return quint8(Pins[APosition % Size] == 1); };
        if (w == M37_INDEX || w == M61_INDEX) {
            auto& Now = FMotorSet[w - M37_INDEX];
            auto& Back = FMotorBackSet[w - M37_INDEX];
            for (int p = 0; p < Size + RUN; ++p) {
                Now.push_back(Set(p));
                Back.push_back(Set(p + Size - 1));
            }
            continue;
        }
        // Under the historical models a pin of 2 to 9 is a plain 0; under the Skellmar model
        // it blocks its impulse, as the window's machine compares every value with 1.
        const int Bit = ImpulseOf(w);
        for (int p = 0; p < Size + RUN; ++p) {
            const qint32 Pin = Pins[p % Size];
            const bool Binary = Pin == 0 || Pin == 1;
            FAllBinary = FAllBinary && Binary;
            FBits[w].push_back(quint8(Set(p) << Bit));
            FKeep[w].push_back(quint8((Skellmar && !Binary ? 0 : 1) << Bit));
        }
        if (w == X2_INDEX)
            for (int p = 0; p < Size + RUN; ++p)
                FX2Back.push_back(Set(p + Size - 1));
    }
    Reset();
}

void TLorenzCodeMachine::Reset() {
    for (int w = 0; w < WHEEL_COUNT; ++w)
        FPos[w] = FSettings.Start[w] - 1;
    // Before the first character, "the previous one" is the pin before the start position.
    const int Psi1Before = FPos[PSI1_INDEX] == 0 ? FSizes[PSI1_INDEX] - 1 : FPos[PSI1_INDEX] - 1;
    FPsi1Back = FBits[PSI1_INDEX][Psi1Before] >> ImpulseOf(PSI1_INDEX);
    FPlain5Back2 = FSettings.Plain5Before[0] & 1;
    FPlain5Back1 = FSettings.Plain5Before[1] & 1;
}

void TLorenzCodeMachine::SetStart(const std::array<int, WHEEL_COUNT>& AStart) {
    CheckStart(AStart);
    FSettings.Start = AStart;
    Reset();
}

void TLorenzCodeMachine::Process(const quint8* AIn, quint8* AOut, qsizetype ACount) {
    Run(AIn, AOut, nullptr, ACount);
}

void TLorenzCodeMachine::Motion(const quint8* AIn, quint8* AMoved, qsizetype ACount) {
    Run(AIn, nullptr, AMoved, ACount);
}

void TLorenzCodeMachine::Run(const quint8* AIn, quint8* AOut, quint8* AMoved, qsizetype ACount) {
    const bool P5 = FSettings.P5, Receive = FSettings.Receive;
    switch (FSettings.Model) {
    case TLorenzModel::Skellmar:
        if (FAllBinary)
            return ProcessSkellmar<true>(AIn, AOut, AMoved, ACount);
        return ProcessSkellmar<false>(AIn, AOut, AMoved, ACount);
    case TLorenzModel::SZ40:
        return ProcessHistorical<TLorenzModel::SZ40, false, false>(AIn, AOut, AMoved, ACount);
    case TLorenzModel::SZ42A:
        if (!P5)
            return ProcessHistorical<TLorenzModel::SZ42A, false, false>(AIn, AOut, AMoved, ACount);
        if (Receive)
            return ProcessHistorical<TLorenzModel::SZ42A, true, true>(AIn, AOut, AMoved, ACount);
        return ProcessHistorical<TLorenzModel::SZ42A, true, false>(AIn, AOut, AMoved, ACount);
    case TLorenzModel::SZ42B:
        if (!P5)
            return ProcessHistorical<TLorenzModel::SZ42B, false, false>(AIn, AOut, AMoved, ACount);
        if (Receive)
            return ProcessHistorical<TLorenzModel::SZ42B, true, true>(AIn, AOut, AMoved, ACount);
        return ProcessHistorical<TLorenzModel::SZ42B, true, false>(AIn, AOut, AMoved, ACount);
    }
}

template <TLorenzModel Model, bool P5, bool Receive>
void TLorenzCodeMachine::ProcessHistorical(const quint8* AIn, quint8* AOut, quint8* AMoved,
                                           qsizetype ACount) {
    // The X wheels move every character, so their key for a block is known at once; the Ψ
    // wheels move together, so the Ψ key is a sequence indexed by how often they have moved.
    alignas(64) std::array<quint8, RUN> XKey;
    alignas(64) std::array<quint8, RUN> PsiKey;
    const quint8* M37Set = FMotorSet[0].data();
    const quint8* M61Set = FMotorSet[1].data();
    const int M37Size = FSizes[M37_INDEX];

    for (qsizetype Start = 0; Start < ACount; Start += BLOCK) {
        const int N = int(std::min<qsizetype>(BLOCK, ACount - Start));
        // M61 and X2 move every character: their pins for the block are runs of the tables.
        const quint8* M61Now = M61Set + FPos[M61_INDEX];
        const quint8* X2Back = FX2Back.data() + FPos[X2_INDEX];
        {
            const quint8* X1 = FBits[X1_INDEX].data() + FPos[X1_INDEX];
            const quint8* X2 = FBits[X1_INDEX + 1].data() + FPos[X1_INDEX + 1];
            const quint8* X3 = FBits[X1_INDEX + 2].data() + FPos[X1_INDEX + 2];
            const quint8* X4 = FBits[X1_INDEX + 3].data() + FPos[X1_INDEX + 3];
            const quint8* X5 = FBits[X1_INDEX + 4].data() + FPos[X1_INDEX + 4];
            InChunks(N, [&](int t) { XKey[t] = X1[t] | X2[t] | X3[t] | X4[t] | X5[t]; });
            const quint8* Psi1 = FBits[PSI1_INDEX].data() + FPos[PSI1_INDEX];
            const quint8* Psi2 = FBits[PSI1_INDEX + 1].data() + FPos[PSI1_INDEX + 1];
            const quint8* Psi3 = FBits[PSI1_INDEX + 2].data() + FPos[PSI1_INDEX + 2];
            const quint8* Psi4 = FBits[PSI1_INDEX + 3].data() + FPos[PSI1_INDEX + 3];
            const quint8* Psi5 = FBits[PSI1_INDEX + 4].data() + FPos[PSI1_INDEX + 4];
            InChunks(N + 1,
                     [&](int k) { PsiKey[k] = Psi1[k] | Psi2[k] | Psi3[k] | Psi4[k] | Psi5[k]; });
        }

        const quint8* In = AIn + Start;
        quint8* Out = AOut ? AOut + Start : nullptr;
        quint8* Moved = AMoved ? AMoved + Start : nullptr;
        int M37 = FPos[M37_INDEX];
        int Moves = 0;
        int Psi1Back = FPsi1Back, Back1 = FPlain5Back1, Back2 = FPlain5Back2;
        // One step of the motor after character t, whose plain impulse 5 is APlain5.
        auto Motor = [&](int t, int APlain5) {
            const int BasicMotor = M37Set[M37];
            M37 = Wrap(M37 + M61Now[t], M37Size);
            const int L = Limitation(Model, P5, X2Back[t], Psi1Back, Back2);
            Psi1Back = PsiKey[Moves] & 1;
            Back2 = Back1;
            Back1 = APlain5;
            const int Total = TotalMotor(Model, BasicMotor, L);
            if (Moved)
                Moved[t] = quint8(Total);
            Moves += Total;
        };
        if constexpr (P5 && Receive) {
            // The plain text is the output: each character waits for the one before.
            for (int t = 0; t < N; ++t) {
                const quint8 Code = In[t];
                const bool Valid = Code != NO_CODE;
                const quint8 Cipher = quint8((Code ^ XKey[t] ^ PsiKey[Moves]) & CODE_MASK);
                if (Out)
                    Out[t] = Valid ? Cipher : NO_CODE;
                Motor(t, Valid ? (Cipher >> PLAIN5_SHIFT) & 1 : 0);
            }
        } else {
            // The motor alone first, then every character at once from where Ψ stood.
            alignas(64) std::array<quint16, BLOCK> MovesAt;
            for (int t = 0; t < N; ++t) {
                MovesAt[t] = quint16(Moves);
                const quint8 Code = In[t];
                Motor(t, P5 && Code != NO_CODE ? (Code >> PLAIN5_SHIFT) & 1 : 0);
            }
            for (int t = 0; Out && t < N; ++t) {
                const quint8 Code = In[t];
                const quint8 Cipher = quint8((Code ^ XKey[t] ^ PsiKey[MovesAt[t]]) & CODE_MASK);
                Out[t] = Code != NO_CODE ? Cipher : NO_CODE;
            }
        }
        FPos[M37_INDEX] = M37;
        FPos[M61_INDEX] = Advance(FPos[M61_INDEX], N, FSizes[M61_INDEX]);
        FPsi1Back = Psi1Back;
        FPlain5Back1 = Back1;
        FPlain5Back2 = Back2;
        for (int w = X1_INDEX; w < X1_INDEX + IMPULSES; ++w)
            FPos[w] = Advance(FPos[w], N, FSizes[w]);
        for (int w = PSI1_INDEX; w < PSI1_INDEX + IMPULSES; ++w)
            FPos[w] = Advance(FPos[w], Moves, FSizes[w]);
    }
}

template <bool AllBinary>
void TLorenzCodeMachine::ProcessSkellmar(const quint8* AIn, quint8* AOut, quint8* AMoved,
                                         qsizetype ACount) {
    // The window's rule the other way round: the Ψ key is known for a block at once, the X
    // key is a sequence indexed by how often the X wheels have moved. With a pin of 2 to 9
    // anywhere, the keep masks say which impulses such pins block.
    alignas(64) std::array<quint8, RUN> PsiKey, PsiKeep, XKey, XKeep;
    const quint8* M61BackSet = FMotorBackSet[1].data();
    const quint8* M37BackSet = FMotorBackSet[0].data();
    const int M37Size = FSizes[M37_INDEX], M61Size = FSizes[M61_INDEX];

    for (qsizetype Start = 0; Start < ACount; Start += BLOCK) {
        const int N = int(std::min<qsizetype>(BLOCK, ACount - Start));
        const auto Run = [&](const auto& ATables, int AFirst, int AImpulse) {
            return ATables[AFirst + AImpulse].data() + FPos[AFirst + AImpulse];
        };
        const auto Combine = [&](const auto& ATables, int AFirst, std::array<quint8, RUN>& AKey,
                                 int ACount) {
            const quint8 *W1 = Run(ATables, AFirst, 0), *W2 = Run(ATables, AFirst, 1),
                         *W3 = Run(ATables, AFirst, 2), *W4 = Run(ATables, AFirst, 3),
                         *W5 = Run(ATables, AFirst, 4);
            InChunks(ACount, [&](int k) { AKey[k] = W1[k] | W2[k] | W3[k] | W4[k] | W5[k]; });
        };
        Combine(FBits, PSI1_INDEX, PsiKey, N);
        Combine(FBits, X1_INDEX, XKey, N + 1);
        if constexpr (!AllBinary) {
            Combine(FKeep, PSI1_INDEX, PsiKeep, N);
            Combine(FKeep, X1_INDEX, XKeep, N + 1);
        }

        const quint8* In = AIn + Start;
        quint8* Out = AOut ? AOut + Start : nullptr;
        quint8* Moved = AMoved ? AMoved + Start : nullptr;
        int M37 = FPos[M37_INDEX], M61 = FPos[M61_INDEX];
        int Moves = 0;
        for (int t = 0; t < N; ++t) {
            if (Out) {
                const quint8 Code = In[t];
                quint8 Cipher;
                if constexpr (AllBinary)
                    Cipher = quint8((Code ^ XKey[Moves] ^ PsiKey[t]) & CODE_MASK);
                else
                    Cipher =
                        quint8(((((Code ^ XKey[Moves]) & XKeep[Moves]) ^ PsiKey[t]) & PsiKeep[t]) &
                               CODE_MASK);
                Out[t] = Code == NO_CODE ? NO_CODE : Cipher;
            }
            M37 = Wrap(M37 + M61BackSet[M61], M37Size);
            M61 = Wrap(M61 + 1, M61Size);
            const int Step = M37BackSet[M37];
            if (Moved)
                Moved[t] = quint8(Step);
            Moves += Step;
        }
        FPos[M37_INDEX] = M37;
        FPos[M61_INDEX] = M61;
        for (int w = PSI1_INDEX; w < PSI1_INDEX + IMPULSES; ++w)
            FPos[w] = Advance(FPos[w], N, FSizes[w]);
        for (int w = X1_INDEX; w < X1_INDEX + IMPULSES; ++w)
            FPos[w] = Advance(FPos[w], Moves, FSizes[w]);
    }
}

// ---- the reference machine ----

TLorenzReferenceMachine::TLorenzReferenceMachine(const TPinArray& APins,
                                                 const TLorenzMachineSettings& ASettings)
    : FSettings(ASettings) {
    CheckSettings(APins, ASettings);
    FWheels = std::make_unique<TLorenzWheelCollection>(APins);
    Reset();
}

TLorenzReferenceMachine::~TLorenzReferenceMachine() = default;

void TLorenzReferenceMachine::Reset() {
    for (int w = 0; w < WHEEL_COUNT; ++w)
        FWheels->Wheel(w + 1)->SetWheelPosition(FSettings.Start[w]);
    FX2Back = FWheels->Wheel(X2_INDEX + 1)->PreviousWheelValue() == 1;
    FPsi1Back = FWheels->Wheel(PSI1_INDEX + 1)->PreviousWheelValue() == 1;
    FPlain5Back2 = FSettings.Plain5Before[0] & 1;
    FPlain5Back1 = FSettings.Plain5Before[1] & 1;
}

std::array<int, WHEEL_COUNT> TLorenzReferenceMachine::Positions() const {
    std::array<int, WHEEL_COUNT> Result;
    for (int w = 0; w < WHEEL_COUNT; ++w)
        Result[w] = FWheels->Wheel(w + 1)->WheelPosition();
    return Result;
}

int TLorenzReferenceMachine::Pin(int AIndex) const {
    return FWheels->Wheel(AIndex + 1)->CurrentWheelValue() == 1;
}

quint8 TLorenzReferenceMachine::Step(quint8 ACode, TLorenzStep* AStep) {
    const bool Valid = ACode != TLorenzCodeMachine::NO_CODE;
    const quint8 Code = ACode & CODE_MASK;
    quint8 Chi = 0, Psi = 0;
    for (int j = 0; j < IMPULSES; ++j) {
        Chi |= quint8(Pin(X1_INDEX + j) << j);
        Psi |= quint8(Pin(PSI1_INDEX + j) << j);
    }
    TLorenzStep Step;
    Step.Positions = Positions();
    quint8 Cipher = quint8(Code ^ Chi ^ Psi);

    if (FSettings.Model == TLorenzModel::Skellmar) {
        // The window's machine compares every pin and code value with 1 exactly.
        Cipher = 0;
        for (int j = 0; j < IMPULSES; ++j) {
            const int Bit = (Code >> j) & 1;
            const int Key = (FWheels->Wheel(X1_INDEX + j + 1)->CurrentWheelValue() ^ Bit) == 1;
            Cipher |=
                quint8(((FWheels->Wheel(PSI1_INDEX + j + 1)->CurrentWheelValue() ^ Key) == 1) << j);
        }
        FWheels->Update(true);
    } else {
        const int BasicMotor = Pin(M37_INDEX);
        const int Plain = Valid ? (FSettings.Receive ? Cipher : Code) : 0;
        const int L = Limitation(FSettings.Model, FSettings.P5, FX2Back, FPsi1Back, FPlain5Back2);
        const int Total = TotalMotor(FSettings.Model, BasicMotor, L);
        FX2Back = Pin(X2_INDEX);
        FPsi1Back = Pin(PSI1_INDEX);
        FPlain5Back2 = FPlain5Back1;
        FPlain5Back1 = (Plain >> PLAIN5_SHIFT) & 1;

        if (Pin(M61_INDEX))
            FWheels->Wheel(M37_INDEX + 1)->Rotate();
        FWheels->Wheel(M61_INDEX + 1)->Rotate();
        for (int j = 0; j < IMPULSES; ++j)
            FWheels->Wheel(X1_INDEX + j + 1)->Rotate();
        if (Total)
            for (int j = 0; j < IMPULSES; ++j)
                FWheels->Wheel(PSI1_INDEX + j + 1)->Rotate();
        Step.BasicMotor = BasicMotor;
        Step.Limit = HasLimitation(FSettings.Model) ? L : -1;
        Step.TotalMotor = Total;
    }

    const quint8 Result = Valid ? Cipher : TLorenzCodeMachine::NO_CODE;
    if (AStep) {
        Step.Plain = Valid ? (FSettings.Receive ? Result : Code) : TLorenzCodeMachine::NO_CODE;
        Step.Chi = Chi;
        Step.Psi = Psi;
        Step.Key = quint8(Chi ^ Psi);
        Step.Cipher = Valid ? (FSettings.Receive ? Code : Result) : TLorenzCodeMachine::NO_CODE;
        *AStep = Step;
    }
    return Result;
}
