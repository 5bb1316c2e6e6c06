#pragma once

#include "LorenzWheel.h"
#include "LorenzWheelCollection.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <memory>
#include <optional>
#include <vector>

// The machines Skellmar runs. Skellmar: the window's own machine, Ψ wheels every character and
// the X wheels under the motor. SZ40, SZ42A, SZ42B: the machines of 1941-45, X wheels every
// character and the Ψ wheels under the total motor, which the SZ42s limit through X2 (and Ψ1).
enum class TLorenzModel { Skellmar, SZ40, SZ42A, SZ42B };

// "skellmar", "sz40", "sz42a", "sz42b", any letter case.
std::optional<TLorenzModel> ModelFromName(QStringView AName);
QString ModelName(TLorenzModel AModel);
// Every model's name, the default's first.
QStringList ModelNames();
// The SZ42s have a limitation, and only they can take the plain text into it (P5).
constexpr bool HasLimitation(TLorenzModel AModel) {
    return AModel == TLorenzModel::SZ42A || AModel == TLorenzModel::SZ42B;
}

// List indices of the wheels that the stepping rules name.
constexpr int WHEEL_COUNT = 12;
constexpr int PSI1_INDEX = 0;
constexpr int M37_INDEX = 5;
constexpr int M61_INDEX = 6;
constexpr int X1_INDEX = 7;
constexpr int X2_INDEX = 8;
constexpr int IMPULSES = 5; // five bits a code; impulse j meets Ψj and Xj

// The wheel of impulse AImpulse (0-4) that moves every character, and the one the motor moves:
// X and Ψ on the historical machines, the other way round on the window's machine, whose motor
// drives the X wheels.
constexpr int RegularWheel(TLorenzModel AModel, int AImpulse) {
    return (AModel == TLorenzModel::Skellmar ? PSI1_INDEX : X1_INDEX) + AImpulse;
}
constexpr int MotoredWheel(TLorenzModel AModel, int AImpulse) {
    return (AModel == TLorenzModel::Skellmar ? X1_INDEX : PSI1_INDEX) + AImpulse;
}

// The wheel's list index (0-11) for any of its names: Ψ1, psi1, M37, mu37, μ37, m37, X1, chi1,
// Χ1, x1 and so on, in any letter case.
std::optional<int> WheelIndexFromName(QStringView AName);
// The name the program prints: Ψ1 ... Ψ5, M37, M61, X1 ... X5.
QString WheelName(int AIndex);

// The limitation of the SZ42s, from the pins X2 and Ψ1 read for the previous character and
// bit 5 of the plain character two before (with P5 only). Every path of the machine asks here.
constexpr int Limitation(TLorenzModel AModel, bool AP5, int AX2Back, int APsi1Back,
                         int APlain5TwoBack) {
    int L = AX2Back;
    if (AModel == TLorenzModel::SZ42B)
        L ^= APsi1Back;
    if (AP5)
        L ^= APlain5TwoBack;
    return L;
}

// Whether the Ψ wheels move after a character under a historical model: the basic motor (the
// pin M37 read for the character, 1 = GO), which a limitation of 0 overrides to GO.
constexpr int TotalMotor(TLorenzModel AModel, int ABasicMotor, int ALimitation) {
    return HasLimitation(AModel) ? (ABasicMotor | (ALimitation ^ 1)) : ABasicMotor;
}

struct TLorenzMachineSettings {
    TLorenzModel Model = TLorenzModel::Skellmar;
    bool P5 = false;      // SZ42A and SZ42B only
    bool Receive = false; // deciphering: the plain text for P5 is the output
    // Under P5, impulse 5 of the plain two characters and one character before the start (0 or
    // 1): 0 at a message's first character; a machine set up within a message takes it from there.
    std::array<int, 2> Plain5Before{0, 0};
    std::array<int, WHEEL_COUNT> Start{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}; // 1-based, wheel order
};

// Throws std::invalid_argument for settings no machine can take: a start position outside its
// wheel, or P5 under a model without a limitation.
void CheckModelSettings(const TLorenzMachineSettings& ASettings);

// The machine on five-bit codes (value 0-31, impulse j in bit j-1), fast: it enciphers blocks
// of characters from tables of the pins. The Skellmar model is the window's machine bit for
// bit, pins of 2 to 9 included; the historical models count such a pin as 0. A code NO_CODE
// passes through unchanged and the wheels step for it (its plain bit 5 counts as 0).
// Throws std::invalid_argument for fewer than 501 pins, a start position outside a wheel, or
// P5 under a model without a limitation.
class TLorenzCodeMachine {
public:
    static constexpr quint8 NO_CODE = 0xFF;

    TLorenzCodeMachine(const TPinArray& APins, const TLorenzMachineSettings& ASettings);

    // Carries on from where the last call left the wheels. AOut may be AIn.
    void Process(const quint8* AIn, quint8* AOut, qsizetype ACount);
    // As Process, but writes for each character, instead of its output, whether the wheels the
    // motor drives moved after it (1) or stood (0): the total motor of the historical models,
    // the X wheels' motor of the window's. AIn is read as by Process; only under P5 does it
    // change the motion.
    void Motion(const quint8* AIn, quint8* AMoved, qsizetype ACount);
    // Back to the start positions.
    void Reset();
    // New start positions, and back to them: cheaper than a new machine for a search that
    // tries thousands. Throws std::invalid_argument for a position outside its wheel.
    void SetStart(const std::array<int, WHEEL_COUNT>& AStart);
    // Where each wheel stands now, 1-based, in wheel order.
    std::array<int, WHEEL_COUNT> Positions() const {
        std::array<int, WHEEL_COUNT> Result;
        for (int w = 0; w < WHEEL_COUNT; ++w)
            Result[w] = FPos[w] + 1;
        return Result;
    }
    const TLorenzMachineSettings& Settings() const { return FSettings; }

private:
    // AOut or AMoved may be null: that output is not written.
    void Run(const quint8* AIn, quint8* AOut, quint8* AMoved, qsizetype ACount);
    template <TLorenzModel Model, bool P5, bool Receive>
    void ProcessHistorical(const quint8* AIn, quint8* AOut, quint8* AMoved, qsizetype ACount);
    template <bool AllBinary>
    void ProcessSkellmar(const quint8* AIn, quint8* AOut, quint8* AMoved, qsizetype ACount);

    TLorenzMachineSettings FSettings;
    std::array<int, WHEEL_COUNT> FSizes{};
    // Per wheel, by position (0-based) and then on past the end for a whole block, so that a
    // block reads without wrapping: the pin as its impulse's bit (Ψ and X wheels), and for
    // the Skellmar model whether the pin is 0 or 1 at all (a pin of 2 to 9 makes the bit 0).
    std::array<std::vector<quint8>, WHEEL_COUNT> FBits;
    std::array<std::vector<quint8>, WHEEL_COUNT> FKeep;
    std::vector<quint8> FX2Back; // X2's pin before the position, by position, run on
    std::array<std::vector<quint8>, 2> FMotorSet;     // M37, M61: pin is 1, by position
    std::array<std::vector<quint8>, 2> FMotorBackSet; // M37, M61: the pin before is 1
    bool FAllBinary = true;

    std::array<int, WHEEL_COUNT> FPos{}; // 0-based
    int FPsi1Back = 0;                   // the pin Ψ1 read for the previous character
    int FPlain5Back1 = 0;                // bit 5 of the plain character one before
    int FPlain5Back2 = 0;                // and two before
};

// What one character did, for a reader who follows the machine by hand.
struct TLorenzStep {
    quint8 Plain = 0, Chi = 0, Psi = 0, Key = 0, Cipher = 0; // five-bit codes or NO_CODE
    std::array<int, WHEEL_COUNT> Positions{};                // 1-based, as read
    int BasicMotor = -1, Limit = -1, TotalMotor = -1;        // -1 where the model has none
};

// The same machine, one character at a time over the wheel set, written as plainly as the
// rules read. It is the yardstick of the fast machine, and it tells each step for a trace.
class TLorenzReferenceMachine {
public:
    TLorenzReferenceMachine(const TPinArray& APins, const TLorenzMachineSettings& ASettings);
    ~TLorenzReferenceMachine();

    quint8 Step(quint8 ACode, TLorenzStep* AStep = nullptr);
    void Reset();
    std::array<int, WHEEL_COUNT> Positions() const;

private:
    int Pin(int AIndex) const; // the current pin as the model counts it
    TLorenzMachineSettings FSettings;
    std::unique_ptr<TLorenzWheelCollection> FWheels;
    int FX2Back = 0, FPsi1Back = 0, FPlain5Back1 = 0, FPlain5Back2 = 0;
};
