// skellmar-cipher: the machines on standard input and output.
#include "LorenzInput.h"
#include "LorenzKeys.h"
#include "LorenzMachine.h"
#include "LorenzModel.h"
#include "LorenzNotation.h"
#include "MachineOptions.h"
#include "RereadableInput.h"
#include "StandardStreams.h"
#include "Utf8.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const QString PROGRAM = QStringLiteral("skellmar-cipher");

TProgramInfo CipherProgram() {
    TProgramInfo Program;
    Program.Name = PROGRAM;
    Program.Synopsis = {QStringLiteral("[OPTIONS] < INPUT > OUTPUT"),
                        QStringLiteral("--generate-wheels [--seed N] > KEY")};
    Program.About = QStringLiteral(R"(
Enciphers standard input with a Lorenz machine and writes the result to standard output,
adding nothing. Without options it runs the window's machine from position 1 on UTF-8 text
through the configuration's code table: running the output through again gives back the
input, lower-cased. Characters without a row pass through; the wheels still step for them.)");
    Program.Shared = MODEL_OPTION | P5_OPTION | RECEIVE_OPTION | START_OPTION | WHEELS_OPTION |
                     CONFIG_OPTION | IN_OPTION | OUT_OPTION;
    Program.Own = {
        {QStringLiteral("trace"), QString(),
         QStringLiteral("instead of the result, a table of one line per character under a "
                        "header: its number, P, X, Psi, K and Z in Bletchley notation, where "
                        "each wheel stood, and BM, L and TM; --out is ignored")},
        {QStringLiteral("generate-wheels"), QString(),
         QStringLiteral("print a --wheels file of random patterns that keep the German "
                        "operators' rules, with a start line")},
        {QStringLiteral("seed"), QStringLiteral("N"),
         QStringLiteral("with --generate-wheels: the same N gives the same file")},
    };
    Program.NoArguments = QStringLiteral("the input is read from standard input");
    Program.Epilogue = QStringLiteral(R"(
Examples:
  echo 'Hello world' | skellmar-cipher | skellmar-cipher
  echo 9DIE9SCHOENE9JUN | skellmar-cipher --model sz40 --wheels key.txt \
      --start 3,1,1,1,1,5,1,1,1,1,1,1 --in bletchley --out bletchley
  skellmar-cipher --generate-wheels --seed 1944 > key.txt
  echo 'Angriff 0500.' | skellmar-cipher --model sz42a --wheels key.txt \
      --in ita2 --out bletchley > z.txt
  skellmar-cipher --model sz42a --wheels key.txt --in bletchley --out ita2 < z.txt

Exit status: 0 on success; 1 when the configuration or the wheel file cannot be used, or
the input cannot be read in its notation (the error names the line and column, or the byte
offset of invalid UTF-8; the output so far stays written), or a text character has no code
to write in bletchley or ita2 (nothing is written), or reading or writing fails; 2 on a
usage error. Nothing is written to standard output on a usage, key or configuration error.)");
    return Program;
}

constexpr size_t BLOCK = 1 << 20;
// The trace goes out in pieces of about this size, so that its memory stays flat.
constexpr size_t TRACE_FLUSH = 1 << 16;

int Fail(const QString& AMessage) {
    return ReportError(PROGRAM, AMessage);
}

int UsageError(const QString& AMessage) {
    return ReportUsageError(PROGRAM, AMessage);
}

struct TOptions {
    TLorenzMachineSettings Settings;
    TNotation In = TNotation::Text;
    TNotation Out = TNotation::Text;
    QString ConfigFile; // empty: the default
    QString WheelsFile;
    bool Trace = false;
};

// The trace, as a reader of GRT 11B lays out the work by hand: a header naming the columns,
// then one line per character: its number, its codes, where each wheel stood, and under the
// historical models the motor's three bits. Each column keeps the width of its title, so every
// line is as wide as the header; when the count outgrows its column, the column widens and the
// header comes again.
class TTraceTable {
public:
    explicit TTraceTable(bool AHistorical) : FHistorical(AHistorical) {
        for (int w = 0; w < WHEEL_COUNT; ++w)
            FPositionWidth[w] = std::max(int(WheelName(w).size()), 2); // no wheel has 100 pins
    }

    // The header, before any character is read.
    void Begin(std::string& AOut) const { AOut += Header().toStdString(); }

    // Plain bytes, not QStrings: a trace runs to millions of lines.
    void Add(const TLorenzStep& AStep, std::string& AOut) {
        const std::string Number = std::to_string(++FCount);
        if (int(Number.size()) > FNumberWidth) {
            FNumberWidth = int(Number.size());
            AOut += Header().toStdString();
        }
        AOut.append(size_t(FNumberWidth) - Number.size(), ' ').append(Number);
        for (quint8 Code : {AStep.Plain, AStep.Chi, AStep.Psi, AStep.Key, AStep.Cipher})
            AOut.append("  ").push_back(Code == TLorenzCodeMachine::NO_CODE ? '-'
                                                                            : BletchleyChar(Code));
        AOut.push_back(' ');
        for (int w = 0; w < WHEEL_COUNT; ++w) {
            const std::string Position = std::to_string(AStep.Positions[w]);
            AOut.append(size_t(FPositionWidth[w]) + 1 - Position.size(), ' ').append(Position);
        }
        if (FHistorical)
            for (int Bit : {AStep.BasicMotor, AStep.Limit, AStep.TotalMotor})
                AOut.append("   ").push_back(Bit < 0 ? '-' : Bit ? 'x' : '.');
        AOut.push_back('\n');
    }

private:
    QString Header() const {
        QString Line = QStringLiteral("char").rightJustified(FNumberWidth);
        for (const char16_t* Title : {u"P", u"X", u"Ψ", u"K", u"Z"})
            Line += QStringLiteral("  ") + QString::fromUtf16(Title);
        Line += u' ';
        for (int w = 0; w < WHEEL_COUNT; ++w)
            Line += u' ' + WheelName(w).rightJustified(FPositionWidth[w]);
        if (FHistorical)
            Line += QStringLiteral("  BM   L  TM");
        return Line + u'\n';
    }

    bool FHistorical;
    std::array<int, WHEEL_COUNT> FPositionWidth{};
    quint64 FCount = 0;
    int FNumberWidth = 6;
};

// Text to be written in bletchley or ita2 must have a code for every character: the whole
// input is checked before anything is written, then read again for the run.
int CheckTextHasCodes(const TLorenzMachine& AMachine, const TOptions& AOptions,
                      TRereadableInput& AInput) {
    std::vector<char> In(BLOCK);
    std::vector<char16_t> Units;
    TUtf8Decoder Decoder;
    TUncodedScan Scan;
    for (;;) {
        const ssize_t n = AInput.Read(In.data(), In.size());
        if (n < 0)
            return Fail(QString::fromLocal8Bit(AInput.Error()));
        if (n == 0)
            break;
        Units.clear();
        const bool Valid = Decoder.Feed(In.data(), size_t(n), Units);
        if (Scan.Scan(Units, [&](char16_t AUnit) {
                return AMachine.CodeOfUnit(AUnit) != TLorenzCodeMachine::NO_CODE;
            }))
            return Fail(Scan.Refusal(NotationName(AOptions.Out)));
        if (!Valid)
            break; // the run proper reports it, after the output before it
    }
    if (!AInput.Rewind())
        return Fail(QString::fromLocal8Bit(AInput.Error()));
    return 0;
}

int GenerateWheels(const TCommandLine& ACommandLine) {
    quint64 Seed = QRandomGenerator::system()->generate64() >> 1;
    if (ACommandLine.IsSet(QStringLiteral("seed"))) {
        bool Ok = false;
        Seed = ACommandLine.Value(QStringLiteral("seed")).toULongLong(&Ok);
        if (!Ok)
            return UsageError(QStringLiteral("--seed needs a whole number from 0 to %1, not %2")
                                  .arg(std::numeric_limits<quint64>::max())
                                  .arg(QuotedText(ACommandLine.Value(QStringLiteral("seed")))));
    }
    const QByteArray File = GenerateWheelFile(Seed);
    if (!WriteAll(File.constData(), size_t(File.size())))
        return Fail(QStringLiteral("cannot write the output: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
    return 0;
}

// The run proper: read, encipher, write, block by block.
class TRun {
public:
    TRun(const TOptions& AOptions, TLorenzMachine* AMachine, const TPinArray& APins)
        : FOptions(AOptions), FMachine(AMachine) {
        const bool WindowPath = AOptions.Settings.Model == TLorenzModel::Skellmar &&
                                AOptions.In == TNotation::Text && AOptions.Out == TNotation::Text &&
                                !AOptions.Trace;
        if (WindowPath) {
            // Exactly the window's machine, code values of 2 to 9 in the table included.
            FMachine->WheelCollection()->ApplyPindata(APins);
            for (int w = 0; w < WHEEL_COUNT; ++w)
                FMachine->WheelCollection()->Wheel(w + 1)->SetWheelPosition(
                    AOptions.Settings.Start[w]);
            FWindowPath = true;
        } else if (AOptions.Trace) {
            FReference = std::make_unique<TLorenzReferenceMachine>(APins, AOptions.Settings);
            FTrace =
                std::make_unique<TTraceTable>(AOptions.Settings.Model != TLorenzModel::Skellmar);
        } else {
            FCodes = std::make_unique<TLorenzCodeMachine>(APins, AOptions.Settings);
        }
    }

    // Reads standard input, or AInput when it was read before to be checked.
    int Go(TRereadableInput* AInput) {
        if (FTrace) {
            FTrace->Begin(FOut);
            if (!WriteAll(FOut.data(), FOut.size()))
                return Fail(QStringLiteral("cannot write the output: %1")
                                .arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        std::vector<char> In(BLOCK);
        for (;;) {
            const ssize_t n =
                AInput ? AInput->Read(In.data(), In.size()) : ReadInput(In.data(), In.size());
            if (n < 0 && AInput)
                return Fail(QString::fromLocal8Bit(AInput->Error()));
            if (n < 0)
                return Fail(QStringLiteral("cannot read the input: %1")
                                .arg(QString::fromLocal8Bit(std::strerror(errno))));
            if (n == 0)
                break;
            if (const int Status = Block(In.data(), size_t(n)))
                return Status;
        }
        return Finish();
    }

private:
    int Block(const char* AData, size_t ASize) {
        FCodeBuffer.clear();
        FUnits.clear();
        bool ValidUtf8 = true;
        try {
            switch (FOptions.In) {
            case TNotation::Text:
                ValidUtf8 = FDecoder.Feed(AData, ASize, FUnits);
                if (!FWindowPath) {
                    FCodeBuffer.resize(FUnits.size());
                    for (size_t i = 0; i < FUnits.size(); ++i)
                        FCodeBuffer[i] = FMachine->CodeOfUnit(FUnits[i]);
                }
                break;
            case TNotation::Bletchley:
                FBletchleyIn.Feed(AData, ASize, FCodeBuffer);
                break;
            case TNotation::Ita2:
                FIta2In.Feed(AData, ASize, FCodeBuffer);
                break;
            }
        } catch (const ENotationError& E) {
            // What was read before the fault is still enciphered and written.
            if (const int Status = Emit(false))
                return Status;
            return Fail(E.Message());
        }
        if (const int Status = Emit(false))
            return Status;
        if (!ValidUtf8)
            return Fail(QStringLiteral("the input is not valid UTF-8 at byte offset %1")
                            .arg(FDecoder.ErrorOffset()));
        return 0;
    }

    int Finish() {
        FCodeBuffer.clear();
        FUnits.clear();
        try {
            if (FOptions.In == TNotation::Bletchley)
                FBletchleyIn.Finish();
            if (FOptions.In == TNotation::Ita2)
                FIta2In.Finish();
        } catch (const ENotationError& E) {
            if (const int Status = Emit(true))
                return Status;
            return Fail(E.Message());
        }
        if (const int Status = Emit(true))
            return Status;
        if (FOptions.In == TNotation::Text && !FDecoder.Finish())
            return Fail(QStringLiteral("the input is not valid UTF-8 at byte offset %1: a "
                                       "sequence is cut off by the end")
                            .arg(FDecoder.ErrorOffset()));
        return 0;
    }

    // Enciphers what the block gave and writes it.
    int Emit(bool ALast) {
        FOut.clear();
        bool Encoded = true;
        if (FWindowPath) {
            FMachine->EncryptDecrypt(FUnits.data(), FUnits.data(), qsizetype(FUnits.size()));
            Encoded = FEncoder.Feed(FUnits.data(), FUnits.size(), FOut);
        } else if (FReference) {
            // Written as it goes: a trace is some eighty times its input.
            for (quint8 Code : FCodeBuffer) {
                TLorenzStep Step;
                FReference->Step(Code, &Step);
                FTrace->Add(Step, FOut);
                if (FOut.size() >= TRACE_FLUSH) {
                    if (!WriteAll(FOut.data(), FOut.size()))
                        return Fail(QStringLiteral("cannot write the output: %1")
                                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
                    FOut.clear();
                }
            }
        } else {
            FCodes->Process(FCodeBuffer.data(), FCodeBuffer.data(), qsizetype(FCodeBuffer.size()));
            switch (FOptions.Out) {
            case TNotation::Text:
                if (FOptions.In != TNotation::Text)
                    FUnits.resize(FCodeBuffer.size());
                for (size_t i = 0; i < FCodeBuffer.size(); ++i)
                    if (FCodeBuffer[i] != TLorenzCodeMachine::NO_CODE)
                        FUnits[i] = FMachine->UnitOfCode(FCodeBuffer[i]);
                Encoded = FEncoder.Feed(FUnits.data(), FUnits.size(), FOut);
                break;
            case TNotation::Bletchley:
                FBletchleyOut.Feed(FCodeBuffer.data(), FCodeBuffer.size(), FOut);
                if (ALast)
                    FBletchleyOut.Finish(FOut);
                break;
            case TNotation::Ita2:
                FIta2Out.Feed(FCodeBuffer.data(), FCodeBuffer.size(), FOut);
                if (ALast)
                    FIta2Out.Finish(FOut);
                break;
            }
        }
        if (ALast && FOptions.Out == TNotation::Text && !FReference)
            Encoded = Encoded && FEncoder.Finish();
        if (!WriteAll(FOut.data(), FOut.size()))
            return Fail(QStringLiteral("cannot write the output: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(errno))));
        if (!Encoded)
            return Fail(QStringLiteral("the result holds an unpaired surrogate (U+%1) at "
                                       "character %2, which UTF-8 cannot carry: the code table "
                                       "maps characters outside the Basic Multilingual Plane")
                            .arg(QString::number(FEncoder.ErrorValue(), 16).toUpper())
                            .arg(FEncoder.ErrorUnit() + 1));
        return 0;
    }

    const TOptions& FOptions;
    TLorenzMachine* FMachine;
    bool FWindowPath = false;
    std::unique_ptr<TLorenzCodeMachine> FCodes;
    std::unique_ptr<TLorenzReferenceMachine> FReference;
    std::unique_ptr<TTraceTable> FTrace;
    TUtf8Decoder FDecoder;
    TUtf8Encoder FEncoder;
    TBletchleyReader FBletchleyIn;
    TIta2Reader FIta2In;
    TBletchleyWriter FBletchleyOut;
    TIta2Writer FIta2Out;
    std::vector<char16_t> FUnits;
    std::vector<quint8> FCodeBuffer;
    std::string FOut;
};

} // namespace

int main(int argc, char** argv) {
    QStringList Arguments;
    for (int i = 0; i < argc; ++i)
        Arguments.append(QString::fromLocal8Bit(argv[i]));

    std::unique_ptr<TCommandLine> CommandLine;
    try {
        CommandLine = std::make_unique<TCommandLine>(CipherProgram(), Arguments);
    } catch (const EUsageError& E) {
        return UsageError(E.Message());
    }
    if (CommandLine->HelpAsked())
        return PrintText(PROGRAM, CommandLine->HelpText());
    if (CommandLine->VersionAsked())
        return PrintText(PROGRAM, CommandLine->VersionText());

    if (CommandLine->IsSet(QStringLiteral("generate-wheels"))) {
        for (const QString& Name : CommandLine->Given())
            if (Name != u"generate-wheels" && Name != u"seed")
                return UsageError(
                    QStringLiteral("--generate-wheels takes only --seed, not --%1").arg(Name));
        return GenerateWheels(*CommandLine);
    }
    if (CommandLine->IsSet(QStringLiteral("seed")))
        return UsageError(QStringLiteral("--seed goes with --generate-wheels"));

    TOptions Options;
    Options.In = CommandLine->In();
    Options.Out = CommandLine->Out();
    Options.Trace = CommandLine->IsSet(QStringLiteral("trace"));
    Options.ConfigFile = CommandLine->ConfigFile();
    Options.WheelsFile = CommandLine->WheelsFile();
    if (Options.Trace && CommandLine->IsSet(QStringLiteral("out")))
        std::fprintf(stderr, "skellmar-cipher: --out is ignored: --trace writes its table in "
                             "Bletchley notation\n");

    std::unique_ptr<TLorenzMachine> Machine;
    TPinArray Pins;
    try {
        // The wheel file's start line counts unless --start was given.
        if (const auto WheelPins = CommandLine->LoadWheels())
            Pins = *WheelPins;
        Options.Settings = CommandLine->Settings();
        const bool NeedsTable =
            Options.In == TNotation::Text || (Options.Out == TNotation::Text && !Options.Trace);
        if (NeedsTable || Options.WheelsFile.isEmpty()) {
            if (Options.ConfigFile.isEmpty())
                Options.ConfigFile = TLorenzMachine::FindConfigFile();
            Machine = std::make_unique<TLorenzMachine>(
                TLorenzMachine::LoadConfigDocument(Options.ConfigFile));
            if (Options.WheelsFile.isEmpty())
                Pins = Machine->WheelCollection()->Pindata();
        }
    } catch (const ESkellmarError& E) {
        return Fail(E.Message());
    } catch (const std::bad_alloc&) {
        // A configuration of millions of rows can need more memory than the process may have.
        return Fail(QStringLiteral("not enough memory to load the configuration \"%1\"")
                        .arg(Options.ConfigFile));
    }

    std::unique_ptr<TRereadableInput> Checked;
    if (Options.In == TNotation::Text && Options.Out != TNotation::Text && !Options.Trace) {
        Checked = std::make_unique<TRereadableInput>();
        if (const int Status = CheckTextHasCodes(*Machine, Options, *Checked))
            return Status;
    }
    TRun Run(Options, Machine.get(), Pins);
    return Run.Go(Checked.get());
}
