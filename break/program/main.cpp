// skellmar-break: sets the twelve wheels of a ciphertext whose pin patterns are known, then
// deciphers it. The method is in LorenzBreak.h.
#include "Modes.h"

#include <QStringList>

namespace {

using namespace SkellmarBreak;

// The help's paragraph on cribs as people have them, with the lengths each machine needs.
QString CribParagraph() {
    const QLocale English(QLocale::English);
    return QStringLiteral(R"(

A crib may start further on: with --crib-at N its first character is the ciphertext's N-th.
It may come from a file (--crib-file), give ? for a character not known (so a question mark
cannot be given in a crib, in any notation), and hold a few wrong letters: a crib that no
machine gives exactly is broken again with each character able to be outvoted, and standard
error names the characters that did not fit, as the message reads them and as the crib has
them. A crib that does not fit and is shorter than its machine needs is refused as too short:
about %1 letters are needed on the SZ40, %2 on the SZ42A, %3 on the SZ42B and %4 on the
window's machine.)")
        .arg(English.toString(TCribBreaker::SZ40_CRIB), English.toString(TCribBreaker::SZ42A_CRIB),
             English.toString(TCribBreaker::SZ42B_CRIB),
             English.toString(TCribBreaker::SKELLMAR_CRIB));
}

// The help's opening: the setting from known patterns, and what it needs.
QString SettingParagraphs() {
    return QStringLiteral(R"(
Finds the start positions of all twelve wheels of a ciphertext read on standard input, from
the wheels' known pin patterns alone, then deciphers it. Standard output gets the start list
(in wheel order, as skellmar-cipher --start takes it) on its first line, then the plain text.
Standard error gets every run: the wheels tried, the setting chosen, its score in standard
deviations above the mean of the other settings, and its time.

The method wants a few thousand letters of ordinary language: about 1,500 letters of German
prose on the SZ40, 2,500 on the window's machine, 6,000 on the SZ42A and 9,000 on the SZ42B.
A decipherment is printed only when every stretch of it reads as language. When no setting
stands out, nothing is written to standard output, the message names the likely causes (too
short a text; else the wrong wheel patterns, the wrong model, or P5), and the exit status is 1.)");
}

// The help on the break of the patterns from a crib.
QString CribWayParagraph() {
    return QStringLiteral(R"(

With --break-wheels FILE and --crib PLAIN it finds the patterns too: PLAIN is the plain text
of the message from its first character (the whole or a stretch of it, in the --out notation),
which gives the key over it; from that key come every pin of the twelve wheels and their start
positions. FILE gets the patterns in the --wheels format with a start line, standard output
the start list and the decipherment, standard error what each step found. When the crib does
not fit (no machine of the model gives its key), leaves pins open or is longer than the
ciphertext, nothing is written and the exit status is 1.)");
}

// The help on the break from the ciphertext alone.
QString CipherOnlyParagraph() {
    return QStringLiteral(R"(

With --break-wheels FILE and no --crib it finds the patterns from the ciphertext alone, as the
Newmanry did: the X patterns first, then the motor and Ψ patterns from the de-chi, then every
pin checked by flipping it. It wants about 10,000 letters of German prose on the SZ40, in one
message or pooled from several with --also, and 20,000 in one message on the SZ42A, whose X
patterns a search that follows the limitation finds (the SZ42B's it does not find yet).
Each --also ciphertext gets its own start and its decipherment in CIPHER.plain (or in the
--also-out folder). Nothing is written and the exit status is 1 unless every decipherment
reads as language along its whole length; standard error then says how far the break came.)");
}

// The help on the break from a depth, which follows the last without a blank line.
QString DepthParagraph() {
    return QStringLiteral(R"(
With --break-wheels FILE and --depth CIPHER2 the key comes from a depth instead: CIPHER2 (in
the --in notation) was sent on the same key from the same start. The sum of the two
ciphertexts, the sum of the two plain texts, is read into both texts with the statistics of
German: as one message keyed again with small changes (words dropped, shortened, doubled,
letters swapped), or else as two different messages, which reads far less of the key. The
patterns are broken from the key read, and both messages deciphered by the machine found:
the first on standard output, the second into PLAIN2. When the two are not a depth, the
patterns do not fit, or a decipherment does not read as language along its whole length,
nothing is written and the exit status is 1. Ciphertexts of different lengths are read over
their common part.)");
}

// The help's words on the options skellmar-cipher shares.
decltype(TProgramInfo::SharedHelp) SharedOptionsHelp() {
    return {
        {QStringLiteral("model"),
         QStringLiteral("the machine: skellmar (the window's machine, the default), sz40, sz42a, "
                        "sz42b, or auto: each that this way of breaking takes, in turn, standard "
                        "error saying which fits, or that none does and which were tried")},
        {QStringLiteral("wheels"),
         QStringLiteral("the twelve pin patterns from FILE, as skellmar-cipher reads them; a "
                        "start line in it is taken and not used, the start being what this "
                        "program finds")},
        {QStringLiteral("p5"),
         QStringLiteral("the message was sent with the P5 limitation (sz42a, sz42b): the plain "
                        "text two characters back took part in the motor")},
        {QStringLiteral("in"), QStringLiteral("the ciphertext's notation")},
        {QStringLiteral("out"), QStringLiteral("the plain text's notation")},
    };
}

// The help's words on this program's own options.
decltype(TProgramInfo::Own) OwnOptionsHelp() {
    return {
        {QStringLiteral("plot"), QStringLiteral("FILE"),
         QStringLiteral("draw every run's scores into FILE, a .png or .svg picture, whether or "
                        "not a setting stands out; with --break-wheels, ΔK in rows of each "
                        "wheel's period with the patterns read under them, or from the "
                        "ciphertext alone the search for the X patterns")},
        {QStringLiteral("break-wheels"), QStringLiteral("FILE"),
         QStringLiteral("find the twelve pin patterns too, from the key that --crib gives or "
                        "from the ciphertext alone, and write them to FILE with their start "
                        "line, as --wheels reads them; takes no --wheels, and --p5 only with "
                        "a crib right in every letter that starts at character %1 or before")
             .arg(QLocale(QLocale::English).toString(TCribBreaker::P5_FARTHEST_CRIB + 1))},
        {QStringLiteral("crib"), QStringLiteral("PLAIN"),
         QStringLiteral("the plain text from the message's first character (or from --crib-at), "
                        "in the --out notation, for --break-wheels; ? stands for a character "
                        "not known, so a question mark cannot be given in a crib")},
        {QStringLiteral("crib-file"), QStringLiteral("FILE"),
         QStringLiteral("as --crib, the crib read from FILE; a line break at its very end is "
                        "not part of it")},
        {QStringLiteral("crib-at"), QStringLiteral("N"),
         QStringLiteral("the crib starts at character N of the ciphertext, counted from 1")},
        {QStringLiteral("also"), QStringLiteral("CIPHER"),
         QStringLiteral("with --break-wheels and no --crib: a further ciphertext on the same "
                        "patterns, from its own start, in the --in notation, pooled for the X "
                        "patterns, set once all are known and deciphered into CIPHER.plain; "
                        "may be given more than once"),
         true},
        {QStringLiteral("also-out"), QStringLiteral("DIR"),
         QStringLiteral("write each --also decipherment into the folder DIR, as its file's "
                        "name with .plain added, instead of beside it")},
        {QStringLiteral("depth"), QStringLiteral("CIPHER2"),
         QStringLiteral("a second ciphertext on the same key from the same start, in the --in "
                        "notation, for --break-wheels")},
        {QStringLiteral("depth-out"), QStringLiteral("PLAIN2"),
         QStringLiteral("write the second message's decipherment to PLAIN2, in the --out "
                        "notation, for --depth")},
    };
}

// The help's closing: the figures on standard error.
QString FiguresParagraph() {
    return QStringLiteral(R"(
The figures on standard error:
  σ: standard deviations: how far a score stands above the mean of the scores that random
     settings get (at random, 1σ or so; 4σ or more is seldom chance, and a right setting of a
     few thousand letters stands far higher).
  nats: how much likelier a stretch of plain text is as German than as random codes, in
     natural logarithm units a letter: German prose reads about 1.2 nats a letter above random
     codes on the whole and its weakest stretch seldom below 0.1; garbage reads below 0.
  sure: the share of the evidence that agrees with what a step found, 0 to 100 %; a pattern
     that no two of the search's starts agree on is 0 % sure.
A refusal names its cause where it can: a text too short for the method on that model, the
notation (--out) or the model (--model) it fits instead, or a case not broken yet.)");
}

// The help's closing: the exit status.
QString ExitStatusParagraph() {
    return QStringLiteral(R"(

Exit status: 0 when the wheels are set (or broken); 1 when no setting stands out, the crib does
not fit, the two ciphertexts are not a depth, the input cannot be read in its notation, a
key or configuration file is wrong, or the case is not broken yet; 2 on a usage error.)");
}

// The help's closing: examples.
QString ExamplesParagraph() {
    return QStringLiteral(R"(

Examples:
  skellmar-cipher --model sz40 --wheels month.txt --start 3,17,5,40,22,9,50,1,30,2,11,8 \
      --in ita2 --out bletchley < message.txt > cipher.txt
  skellmar-break --model sz40 --wheels month.txt --in bletchley --out ita2 < cipher.txt
  skellmar-break --model sz40 --wheels month.txt --in bletchley --out ita2 \
      --plot runs.png < cipher.txt
  skellmar-break --model sz40 --break-wheels found.txt --crib "$PLAIN" \
      --in bletchley --out bletchley < cipher.txt
  skellmar-break --model sz40 --break-wheels found.txt --also second.txt \
      --in bletchley --out ita2 < cipher.txt
  skellmar-break --model sz40 --break-wheels found.txt --depth cipher2.txt \
      --depth-out plain2.txt --in bletchley --out ita2 < cipher1.txt)");
}

TProgramInfo BreakProgram() {
    TProgramInfo Program;
    Program.Name = PROGRAM;
    Program.Synopsis = {QStringLiteral("[OPTIONS] < CIPHERTEXT > PLAIN-TEXT"),
                        QStringLiteral("--break-wheels FILE --crib PLAIN [--crib-at N] [OPTIONS] "
                                       "< CIPHERTEXT > PLAIN-TEXT"),
                        QStringLiteral("--break-wheels FILE [--also CIPHER]... [--also-out DIR] "
                                       "[OPTIONS] < CIPHERTEXT > PLAIN-TEXT"),
                        QStringLiteral("--break-wheels FILE --depth CIPHER2 [--depth-out PLAIN2] "
                                       "[OPTIONS] < CIPHERTEXT > PLAIN-TEXT")};
    Program.About = SettingParagraphs() + CribWayParagraph() + CribParagraph() +
                    CipherOnlyParagraph() + DepthParagraph();
    Program.Shared =
        MODEL_OPTION | P5_OPTION | WHEELS_OPTION | CONFIG_OPTION | IN_OPTION | OUT_OPTION;
    Program.ModelAuto = true;
    Program.SharedHelp = SharedOptionsHelp();
    Program.Own = OwnOptionsHelp();
    Program.NoArguments = QStringLiteral("the input is read from standard input");
    Program.Epilogue = FiguresParagraph() + ExitStatusParagraph() + ExamplesParagraph();
    return Program;
}

int Run(const QStringList& AArguments, int argc, char** argv) {
    TCommandLine CommandLine(BreakProgram(), AArguments);
    if (CommandLine.HelpAsked())
        return PrintText(PROGRAM, CommandLine.HelpText());
    if (CommandLine.VersionAsked())
        return PrintText(PROGRAM, CommandLine.VersionText());
    if (CommandLine.IsSet(QStringLiteral("break-wheels")) ||
        CommandLine.IsSet(QStringLiteral("crib")) ||
        CommandLine.IsSet(QStringLiteral("crib-file")) ||
        CommandLine.IsSet(QStringLiteral("crib-at")) ||
        CommandLine.IsSet(QStringLiteral("depth")) ||
        CommandLine.IsSet(QStringLiteral("depth-out")) ||
        CommandLine.IsSet(QStringLiteral("also")) || CommandLine.IsSet(QStringLiteral("also-out")))
        return BreakWheels(CommandLine, argc, argv);
    return SetWheels(CommandLine, argc, argv);
}

} // namespace

int main(int argc, char** argv) {
    RemovePendingFilesOnSignals();
    QStringList Arguments;
    for (int i = 0; i < argc; ++i)
        Arguments << QString::fromLocal8Bit(argv[i]);
    try {
        return Run(Arguments, argc, argv);
    } catch (const EUsageError& E) {
        return UsageError(E.Message());
    } catch (const ESkellmarError& E) {
        return Fail(E.Message());
    } catch (const std::bad_alloc&) {
        return Fail(QStringLiteral("not enough memory"));
    }
}
