// skellmar-cipher: the window's machine on standard input and output.
#include "LorenzMachine.h"
#include "Utf8.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* USAGE = R"(Usage: skellmar-cipher [--config FILE]

Enciphers UTF-8 text from standard input with the Lorenz SZ40 machine of Skellmar and writes
the result as UTF-8 to standard output, adding nothing. Every wheel starts at position 1, so
running the output through again gives back the input, lower-cased. Characters that have no
row in the configuration's code table pass through unchanged; the wheels still step for them.

Options:
  --config FILE  read the machine from FILE instead of LorenzMachineConfig.xml, which
                 is looked for in the working directory, then in skellmar/ in the
                 XDG data folders (~/.local/share, /usr/local/share, /usr/share)
  -h, --help     show this text and exit

Exit status: 0 on success; 1 when the configuration cannot be read (nothing is written to
standard output), when the input is not valid UTF-8 (the output so far stays written), or
when reading or writing fails; 2 on a usage error.
)";

int Fail(const std::string& AMessage) {
    std::fprintf(stderr, "skellmar-cipher: %s\n", AMessage.c_str());
    return 1;
}

int UsageError(const std::string& AMessage) {
    std::fprintf(stderr, "skellmar-cipher: %s\nTry 'skellmar-cipher --help'.\n", AMessage.c_str());
    return 2;
}

// The configuration read when --config names none; throws EConfigError naming every place
// looked in.
QString DefaultConfigFile() {
    return TLorenzMachine::FindConfigFile();
}

bool WriteAll(const std::string& AData) {
    size_t Done = 0;
    while (Done < AData.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, AData.data() + Done, AData.size() - Done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        Done += size_t(n);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::optional<QString> ConfigFile;
    for (int i = 1; i < argc; ++i) {
        const std::string Arg = argv[i];
        if (Arg == "-h" || Arg == "--help") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (Arg == "--config") {
            if (i + 1 >= argc)
                return UsageError("--config needs a file name");
            ConfigFile = QString::fromLocal8Bit(argv[++i]);
        } else if (Arg.rfind("--config=", 0) == 0) {
            ConfigFile = QString::fromLocal8Bit(Arg.substr(9));
        } else {
            return UsageError("unknown argument '" + Arg + "'");
        }
    }
    if (ConfigFile && ConfigFile->isEmpty())
        return UsageError("--config needs a file name");

    std::unique_ptr<TLorenzMachine> Machine;
    try {
        if (!ConfigFile)
            ConfigFile = DefaultConfigFile();
        Machine = std::make_unique<TLorenzMachine>(TLorenzMachine::LoadConfigDocument(*ConfigFile));
    } catch (const ESkellmarError& E) {
        return Fail(E.Message().toStdString());
    } catch (const std::bad_alloc&) {
        // A configuration of millions of rows can need more memory than the process may have.
        return Fail("not enough memory to load the configuration \"" + ConfigFile->toStdString() +
                    "\"");
    }

    // Blocks of a fixed size keep the memory flat however long the input is.
    constexpr size_t BLOCK = 1 << 20;
    std::vector<char> In(BLOCK);
    std::vector<char16_t> Units;
    std::string Out;
    Units.reserve(BLOCK + 4);
    Out.reserve(3 * BLOCK + 8);
    TUtf8Decoder Decoder;
    TUtf8Encoder Encoder;
    uint64_t UnitsDone = 0;

    auto Flush = [&](bool ALast) -> int {
        Machine->EncryptDecrypt(Units.data(), Units.data(), qsizetype(Units.size()));
        Out.clear();
        bool Ok = Encoder.Feed(Units.data(), Units.size(), Out) && (!ALast || Encoder.Finish());
        UnitsDone += Units.size();
        Units.clear();
        if (!WriteAll(Out))
            return Fail(std::string("cannot write the output: ") + std::strerror(errno));
        if (!Ok)
            return Fail("the result holds an unpaired surrogate (U+" +
                        QString::number(Encoder.ErrorValue(), 16).toUpper().toStdString() +
                        ") at character " + std::to_string(Encoder.ErrorUnit() + 1) +
                        ", which UTF-8 cannot carry: the code table maps characters outside the "
                        "Basic Multilingual Plane");
        return 0;
    };

    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, In.data(), In.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(std::string("cannot read the input: ") + std::strerror(errno));
        if (n == 0)
            break;
        const bool Valid = Decoder.Feed(In.data(), size_t(n), Units);
        if (int Status = Flush(false))
            return Status;
        if (!Valid)
            return Fail("the input is not valid UTF-8 at byte offset " +
                        std::to_string(Decoder.ErrorOffset()));
    }
    const bool Complete = Decoder.Finish();
    if (int Status = Flush(true))
        return Status;
    if (!Complete)
        return Fail("the input is not valid UTF-8 at byte offset " +
                    std::to_string(Decoder.ErrorOffset()) + ": a sequence is cut off by the end");
    return 0;
}
