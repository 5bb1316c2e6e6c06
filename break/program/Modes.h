// The ways skellmar-break comes to the key, one file each; main.cpp chooses among them.
#pragma once

#include "ProgramFiles.h"

namespace SkellmarBreak {

// What --break-wheels has read from its options and made ready before the break: the way to the
// key, the models to try, the files it writes and the configuration's code table.
struct TWheelsJob {
    QString FileName;
    bool Depth = false;
    bool WithCrib = false;
    bool CipherOnly = false;
    qsizetype CribAt = 1;
    QString PlotFile;
    std::optional<TPlotFormat> PlotFormat;
    TBreakWay Way = TBreakWay::Crib;
    bool Auto = false;
    bool P5 = false;
    std::vector<TLorenzModel> Models;
    TNotation In = TNotation::Text;
    TNotation Out = TNotation::Text;
    TReplacedFile Found;
    TReplacedFile Plot;
    std::unique_ptr<TLorenzMachine> Configuration;
};

// Without --break-wheels: the setting of wheels whose patterns are known.
int SetWheels(TCommandLine& ACommandLine, int argc, char** argv);

// --break-wheels FILE: its options read and files opened, then one of the modes below.
int BreakWheels(const TCommandLine& ACommandLine, int argc, char** argv);

// --break-wheels FILE with no crib: the patterns from the ciphertext alone (and the --also
// ciphertexts on the same patterns), FILE and every --also file's decipherment written whole,
// then the decipherment on standard output.
int BreakFromCipherText(const TCommandLine& ACommandLine, const std::vector<TLorenzModel>& AModels,
                        TReplacedFile& AFound, const QString& AFileName,
                        const TLorenzMachine* AConfiguration, TReplacedFile& APlot,
                        std::optional<TPlotFormat> APlotFormat, int argc, char** argv);

// --break-wheels FILE --depth CIPHER2 [--depth-out PLAIN2]: the key read from the depth, the
// patterns broken from it, both messages deciphered by the machine found. Nothing is written
// unless both decipherments read as language along their whole length.
int BreakDepth(const TCommandLine& ACommandLine, const std::vector<TLorenzModel>& AModels,
               TReplacedFile& AFound, const QString& AFileName,
               const TLorenzMachine* AConfiguration);

// --break-wheels FILE --crib PLAIN once the options are read and FILE is open.
int BreakFromCrib(const TCommandLine& ACommandLine, TWheelsJob& AJob, int argc, char** argv);

} // namespace SkellmarBreak
