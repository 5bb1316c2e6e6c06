// skellmar-cipher: the machines on standard input and output.
#include "LorenzInput.h"
#include "LorenzKeys.h"
#include "LorenzMachine.h"
#include "LorenzModel.h"
#include "LorenzNotation.h"
#include "RereadableInput.h"
#include "StandardStreams.h"
#include "Utf8.h"

#include <QCommandLineParser>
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

constexpr const char* USAGE = R"(Usage: skellmar-cipher [OPTIONS] < INPUT > OUTPUT
       skellmar-cipher --generate-wheels [--seed N] > KEY

Enciphers standard input with a Lorenz machine and writes the result to standard output,
adding nothing. Without options it runs the window's machine from position 1 on UTF-8 text
through the configuration's code table: running the output through again gives back the
input, lower-cased. Characters without a row pass through; the wheels still step for them.

Machine:
  --model M        skellmar (the window's machine, the default), sz40, sz42a or sz42b
  --p5             (sz42a, sz42b) the limitation also takes impulse 5 of the plain
                   character two back; deciphering then needs --receive
  --receive        decipher: the plain text is the output (matters with --p5 only)
  --start LIST     start positions: 12 numbers in wheel order Psi1-Psi5, M37, M61, X1-X5,
                   or NAME=N pairs (others stay at 1), e.g. --start X1=5,psi3=40,M61=2
  --wheels FILE    the wheel patterns from FILE (one wheel a line, "X1 x.xx..."),
                   in place of the configuration's pins
  --config FILE    the configuration (pins and code table) instead of
                   LorenzMachineConfig.xml, which is looked for in the working directory,
                   then in skellmar/ in the XDG data folders (~/.local/share,
                   /usr/local/share, /usr/share); read only when --wheels is missing or
                   a notation is text

Notation (--in for standard input, --out for standard output):
  text             UTF-8 through the configuration's code table (the default)
  bletchley        one character per code: / 9 3 4 5 8 and A-Z, as Bletchley Park wrote
                   them; spaces and line breaks in the input are skipped
  ita2             readable text as a teleprinter sends it (letters, figures, space, line
                   breaks; ae oe ue ss for the umlauts), and the teleprinter's printout

Other:
  --trace          instead of the result, one line per character: its number, P, X, Psi,
                   K and Z in Bletchley notation, the wheel positions, and BM, L and TM
  --generate-wheels  print a --wheels file of random patterns that keep the German
                   operators' rules, with a --start line as a comment
  --seed N         with --generate-wheels: the same N gives the same file
  -h, --help       show this text and exit
  --version        show the version and exit

Examples:
  echo 'Hello world' | skellmar-cipher | skellmar-cipher
  echo 9DIE9SCHOENE9JUN | skellmar-cipher --model sz40 --wheels key.txt \
      --start 3,1,1,1,1,5,1,1,1,1,1,1 --in bletchley --out bletchley
  echo 'Angriff 0500.' | skellmar-cipher --model sz42a --in ita2 --out bletchley > z.txt
  skellmar-cipher --model sz42a --in bletchley --out ita2 < z.txt
  skellmar-cipher --generate-wheels --seed 1944 > key.txt

Exit status: 0 on success; 1 when the configuration or the wheel file cannot be used, or
the input cannot be read in its notation (the error names the line and column, or the byte
offset of invalid UTF-8; the output so far stays written), or a text character has no code
to write in bletchley or ita2 (nothing is written), or reading or writing fails; 2 on a
usage error. Nothing is written to standard output on a usage, key or configuration error.
)";

constexpr size_t BLOCK = 1 << 20;

int Fail(const QString& AMessage) {
    std::fprintf(stderr, "skellmar-cipher: %s\n",
                 PrintableMessage(AMessage).toLocal8Bit().constData());
    return 1;
}

int UsageError(const QString& AMessage) {
    std::fprintf(stderr, "skellmar-cipher: %s\nTry 'skellmar-cipher --help'.\n",
                 PrintableMessage(AMessage).toLocal8Bit().constData());
    return 2;
}

// The configuration read when no --config names one, asked only when a configuration is
// needed; may throw an ESkellmarError naming what it looked for.
QString DefaultConfigFile() {
    return TLorenzMachine::FindConfigFile();
}

struct TOptions {
    TLorenzMachineSettings Settings;
    TNotation In = TNotation::Text;
    TNotation Out = TNotation::Text;
    QString ConfigFile; // empty: the default
    QString WheelsFile;
    bool Trace = false;
};

QString NotationName(TNotation ANotation) {
    switch (ANotation) {
    case TNotation::Text:
        return QStringLiteral("text");
    case TNotation::Bletchley:
        return QStringLiteral("bletchley");
    case TNotation::Ita2:
        return QStringLiteral("ita2");
    }
    return {};
}

QString OneBit(int ABit) {
    return ABit < 0 ? QStringLiteral("-") : ABit ? QStringLiteral("x") : QStringLiteral(".");
}

// One line of the trace, as a reader of GRT 11B lays out the work by hand.
std::string TraceLine(quint64 ANumber, const TLorenzStep& AStep, bool AHistorical) {
    auto Char = [](quint8 ACode) {
        return ACode == TLorenzCodeMachine::NO_CODE ? QChar(u'-') : QChar(BletchleyChar(ACode));
    };
    QString Line = QStringLiteral("%1  P %2  X %3  Ψ %4  K %5  Z %6  %7")
                       .arg(ANumber, 6)
                       .arg(Char(AStep.Plain), Char(AStep.Chi), Char(AStep.Psi), Char(AStep.Key),
                            Char(AStep.Cipher), StartListText(AStep.Positions));
    if (AHistorical)
        Line += QStringLiteral("  BM %1  L %2  TM %3")
                    .arg(OneBit(AStep.BasicMotor), OneBit(AStep.Limit), OneBit(AStep.TotalMotor));
    return (Line + u'\n').toStdString();
}

// Where a text input's characters stand, for the error of one without a code.
class TTextScan {
public:
    // The place of the first unit in AUnits without a code, if there is one.
    bool FindUncoded(const TLorenzMachine& AMachine, const std::vector<char16_t>& AUnits,
                     char16_t& AUnit) {
        for (char16_t Unit : AUnits) {
            if (AMachine.CodeOfUnit(Unit) == TLorenzMachine::NO_UNIT_CODE) {
                AUnit = Unit;
                return true;
            }
            if (Unit == u'\n')
                FPlace.NextLine();
            else if (Unit < 0xDC00 || Unit > 0xDFFF) // a pair's second half is no column
                FPlace.NextColumn();
        }
        return false;
    }
    QString Place() const { return FPlace.Text(); }

private:
    TTextPlace FPlace;
};

// Text to be written in bletchley or ita2 must have a code for every character: the whole
// input is checked before anything is written, then read again for the run.
int CheckTextHasCodes(const TLorenzMachine& AMachine, const TOptions& AOptions,
                      TRereadableInput& AInput) {
    std::vector<char> In(BLOCK);
    std::vector<char16_t> Units;
    TUtf8Decoder Decoder;
    TTextScan Scan;
    for (;;) {
        const ssize_t n = AInput.Read(In.data(), In.size());
        if (n < 0)
            return Fail(QString::fromLocal8Bit(AInput.Error()));
        if (n == 0)
            break;
        Units.clear();
        const bool Valid = Decoder.Feed(In.data(), size_t(n), Units);
        char16_t Unit;
        if (Scan.FindUncoded(AMachine, Units, Unit))
            return Fail(
                QStringLiteral("%1: %2 has no row in the configuration's code table, "
                               "so it has no code to write in %3 notation")
                    .arg(Scan.Place(), DescribeCharacter(Unit), NotationName(AOptions.Out)));
        if (!Valid)
            break; // the run proper reports it, after the output before it
    }
    if (!AInput.Rewind())
        return Fail(QString::fromLocal8Bit(AInput.Error()));
    return 0;
}

int GenerateWheels(const QCommandLineParser& AParser) {
    quint64 Seed = QRandomGenerator::system()->generate64() >> 1;
    if (AParser.isSet(QStringLiteral("seed"))) {
        bool Ok = false;
        Seed = AParser.value(QStringLiteral("seed")).toULongLong(&Ok);
        if (!Ok)
            return UsageError(QStringLiteral("--seed needs a whole number from 0 to %1, not %2")
                                  .arg(std::numeric_limits<quint64>::max())
                                  .arg(QuotedText(AParser.value(QStringLiteral("seed")))));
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
        } else {
            FCodes = std::make_unique<TLorenzCodeMachine>(APins, AOptions.Settings);
        }
    }

    // Reads standard input, or AInput when it was read before to be checked.
    int Go(TRereadableInput* AInput) {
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
            for (quint8 Code : FCodeBuffer) {
                TLorenzStep Step;
                FReference->Step(Code, &Step);
                FOut +=
                    TraceLine(++FCount, Step, FOptions.Settings.Model != TLorenzModel::Skellmar);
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
    TUtf8Decoder FDecoder;
    TUtf8Encoder FEncoder;
    TBletchleyReader FBletchleyIn;
    TIta2Reader FIta2In;
    TBletchleyWriter FBletchleyOut;
    TIta2Writer FIta2Out;
    std::vector<char16_t> FUnits;
    std::vector<quint8> FCodeBuffer;
    std::string FOut;
    quint64 FCount = 0;
};

} // namespace

int main(int argc, char** argv) {
    QStringList Arguments;
    for (int i = 0; i < argc; ++i)
        Arguments.append(QString::fromLocal8Bit(argv[i]));

    QCommandLineParser Parser;
    Parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    auto Valued = [](const char* AName, const char* AValue) {
        return QCommandLineOption(QString::fromLatin1(AName), QString(),
                                  QString::fromLatin1(AValue));
    };
    Parser.addOptions({
        {{QStringLiteral("h"), QStringLiteral("help")}, QString()},
        {QStringLiteral("version"), QString()},
        Valued("config", "FILE"),
        Valued("model", "M"),
        {QStringLiteral("p5"), QString()},
        {QStringLiteral("receive"), QString()},
        Valued("start", "LIST"),
        Valued("wheels", "FILE"),
        Valued("in", "FORMAT"),
        Valued("out", "FORMAT"),
        {QStringLiteral("trace"), QString()},
        {QStringLiteral("generate-wheels"), QString()},
        Valued("seed", "N"),
    });
    if (!Parser.parse(Arguments))
        return UsageError(Parser.errorText());
    if (Parser.isSet(QStringLiteral("help"))) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (Parser.isSet(QStringLiteral("version"))) {
        std::puts("skellmar-cipher " SKELLMAR_VERSION);
        return 0;
    }
    if (!Parser.positionalArguments().isEmpty())
        return UsageError(QStringLiteral("unknown argument '%1'; the input is read from standard "
                                         "input")
                              .arg(Parser.positionalArguments().first()));
    // A repeated option is most likely a slip: say so rather than pick one.
    for (const QString& Name : Parser.optionNames())
        if (Parser.optionNames().count(Name) > 1)
            return UsageError(QStringLiteral("--%1 is given more than once").arg(Name));

    if (Parser.isSet(QStringLiteral("generate-wheels"))) {
        for (const QString& Name : Parser.optionNames())
            if (Name != u"generate-wheels" && Name != u"seed")
                return UsageError(
                    QStringLiteral("--generate-wheels takes only --seed, not --%1").arg(Name));
        return GenerateWheels(Parser);
    }
    if (Parser.isSet(QStringLiteral("seed")))
        return UsageError(QStringLiteral("--seed goes with --generate-wheels"));

    TOptions Options;
    try {
        if (Parser.isSet(QStringLiteral("model")))
            Options.Settings.Model = ParseModelName(Parser.value(QStringLiteral("model")));
        Options.Settings.P5 = Parser.isSet(QStringLiteral("p5"));
        Options.Settings.Receive = Parser.isSet(QStringLiteral("receive"));
        CheckMachineSettings(Options.Settings);
        if (Parser.isSet(QStringLiteral("start")))
            Options.Settings.Start = ParseStartList(Parser.value(QStringLiteral("start")));
        for (const char* Which : {"in", "out"}) {
            const QString Name = QString::fromLatin1(Which);
            if (!Parser.isSet(Name))
                continue;
            const auto Notation = NotationFromName(Parser.value(Name));
            if (!Notation)
                throw EUsageError(QStringLiteral("unknown notation \"%1\" for --%2; the "
                                                 "notations are text, bletchley and ita2")
                                      .arg(Parser.value(Name), Name));
            (Name == u"in" ? Options.In : Options.Out) = *Notation;
        }
        Options.Trace = Parser.isSet(QStringLiteral("trace"));
        Options.ConfigFile = Parser.value(QStringLiteral("config"));
        if (Parser.isSet(QStringLiteral("config")) && Options.ConfigFile.isEmpty())
            throw EUsageError(QStringLiteral("--config needs a file name"));
        Options.WheelsFile = Parser.value(QStringLiteral("wheels"));
        if (Parser.isSet(QStringLiteral("wheels")) && Options.WheelsFile.isEmpty())
            throw EUsageError(QStringLiteral("--wheels needs a file name"));
    } catch (const EUsageError& E) {
        return UsageError(E.Message());
    }

    std::unique_ptr<TLorenzMachine> Machine;
    TPinArray Pins;
    try {
        if (!Options.WheelsFile.isEmpty())
            Pins = LoadWheelFile(Options.WheelsFile);
        const bool NeedsTable =
            Options.In == TNotation::Text || (Options.Out == TNotation::Text && !Options.Trace);
        if (NeedsTable || Options.WheelsFile.isEmpty()) {
            if (Options.ConfigFile.isEmpty())
                Options.ConfigFile = DefaultConfigFile();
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
