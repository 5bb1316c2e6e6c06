#pragma once

// The command lines of skellmar-cipher, skellmar-break and the window, read one way: the
// machine options they share, each program's own options beside them, one help layout, and
// one wording for every refusal. Usage errors are EUsageError (exit status 2): the parser's
// own text for an unknown option or a missing value, ours for the rest.
//
//   TCommandLine CommandLine(CIPHER, Arguments);   // throws EUsageError
//   if (CommandLine.HelpAsked())  print CommandLine.HelpText(), exit 0
//   if (CommandLine.VersionAsked()) print CommandLine.VersionText(), exit 0
//   CommandLine.Settings(), .In(), .Out(), .Value("plot") ...
//   CommandLine.LoadWheels();                      // throws EKeyError (exit status 1)

#include "LorenzErrors.h"
#include "LorenzModel.h"
#include "LorenzNotation.h"

#include <QCommandLineParser>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// The machine options the programs share; a program takes those it names.
enum TSharedOption : unsigned {
    MODEL_OPTION = 1 << 0,
    P5_OPTION = 1 << 1,
    RECEIVE_OPTION = 1 << 2,
    START_OPTION = 1 << 3,
    WHEELS_OPTION = 1 << 4,
    CONFIG_OPTION = 1 << 5,
    IN_OPTION = 1 << 6,
    OUT_OPTION = 1 << 7,
};

// One option as the parser takes it and the help lists it.
struct TOptionEntry {
    QString Name;            // "trace"; the long form, after "--"
    QString ValueName;       // "FILE"; empty for a switch
    QString Help;            // one sentence or two, wrapped when printed
    bool Repeatable = false; // may be given more than once, each time with its own value
};

// What a program says about itself, and the options it takes.
struct TProgramInfo {
    QString Name;         // "skellmar-cipher"
    QStringList Synopsis; // each line after the name: "[OPTIONS] < INPUT > OUTPUT"
    QString About;        // paragraphs after the usage lines, already wrapped
    unsigned Shared = 0;  // TSharedOption flags
    // A shared option's help where this program reads it its own way, by option name.
    QMap<QString, QString> SharedHelp;
    QList<TOptionEntry> Own; // listed under "Other:", before --help and --version
    QString Epilogue;        // examples and exit status, already wrapped
    // Said after an argument that is no option: what the program takes instead.
    QString NoArguments;
    // --model auto is taken: the program tries each model itself (skellmar-break); the others
    // need a real machine.
    bool ModelAuto = false;
};

class TCommandLine {
public:
    // AArguments as the program got them, its name first. Throws EUsageError for an option the
    // program does not take, a missing or wrong value, an option given twice, a stray argument.
    // Asked for help or the version, it checks nothing more.
    TCommandLine(const TProgramInfo& AProgram, const QStringList& AArguments);

    bool HelpAsked() const { return FHelp; }
    bool VersionAsked() const { return FVersion; }
    QString HelpText() const;
    QString VersionText() const;

    // The shared options. Start positions from --start, or 1 on every wheel until LoadWheels
    // reads a start line.
    const TLorenzMachineSettings& Settings() const { return FSettings; }
    bool StartGiven() const { return FStartGiven; }
    // --model auto was given (only where the program takes it): Settings().Model is then the
    // default, and the program picks the model.
    bool ModelAuto() const { return FModelAuto; }
    TNotation In() const { return FIn; }
    TNotation Out() const { return FOut; }
    QString ConfigFile() const { return FConfigFile; } // empty: look for the default
    QString WheelsFile() const { return FWheelsFile; } // empty: none given

    // The --wheels file's pins, none without --wheels. The file's start line gives the start
    // positions unless --start gave them. Throws EKeyError naming the file and the line.
    std::optional<TPinArray> LoadWheels();

    // A program's own options, by name.
    bool IsSet(const QString& AName) const { return FParser.isSet(AName); }
    QString Value(const QString& AName) const { return FParser.value(AName); }
    QStringList Values(const QString& AName) const { return FParser.values(AName); }
    // The options given, in order, by their long names.
    QStringList Given() const;

private:
    void ReadShared();

    TProgramInfo FProgram;
    QCommandLineParser FParser;
    bool FHelp = false;
    bool FVersion = false;
    TLorenzMachineSettings FSettings;
    bool FStartGiven = false;
    bool FModelAuto = false;
    TNotation FIn = TNotation::Text;
    TNotation FOut = TNotation::Text;
    QString FConfigFile;
    QString FWheelsFile;
};

// The refusals as every program prints them on standard error: "PROGRAM: MESSAGE", a usage
// error followed by a pointer to --help. They return the exit status, 2 and 1.
int ReportUsageError(const QString& AProgram, const QString& AMessage);
int ReportError(const QString& AProgram, const QString& AMessage);

// The help or the version on standard output: 0 once it is all out, else the write error
// reported as ReportError does, and 1, so that "--help > /dev/full" is not taken for success.
int PrintText(const QString& AProgram, const QString& AText);
