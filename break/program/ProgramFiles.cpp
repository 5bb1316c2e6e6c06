// What the modes of skellmar-break share: their messages, files, ciphertext and progress.
#include "ProgramFiles.h"

namespace SkellmarBreak {

int Fail(const QString& AMessage) {
    return ReportError(PROGRAM, AMessage);
}

int UsageError(const QString& AMessage) {
    return ReportUsageError(PROGRAM, AMessage);
}

// Refuses, before any work, an output that would write over an input, over standard output or
// over another output, by whatever names they go by (a link, /dev/stdout, "./"): the input or
// one of the outputs would be lost. 0 when none does.
int RefuseFileClashes(const TNamedFiles& AOutputs, const TNamedFiles& AInputs) {
    std::vector<std::string> Outputs, Inputs;
    for (const auto& [Option, Name] : AOutputs)
        Outputs.push_back(QFile::encodeName(Name).toStdString());
    for (const auto& [Option, Name] : AInputs)
        Inputs.push_back(QFile::encodeName(Name).toStdString());
    const TFileClash Clash = FindFileClash(Outputs, Inputs);
    const auto& [Option, Name] = AOutputs.value(qsizetype(Clash.OutputIndex));
    switch (Clash.Kind) {
    case TFileClash::None:
        break;
    case TFileClash::StandardInput:
        return UsageError(QStringLiteral("%1 %2 names the file that standard input reads: "
                                         "writing it would destroy the input")
                              .arg(Option, QuotedText(Name)));
    case TFileClash::Input:
        return UsageError(
            QStringLiteral("%1 %2 names the file that %3 reads: writing it would "
                           "destroy the input")
                .arg(Option, QuotedText(Name), AInputs[qsizetype(Clash.OtherIndex)].first));
    case TFileClash::StandardOutput:
        return UsageError(QStringLiteral("%1 %2 names the file that standard output writes: one "
                                         "would overwrite the other")
                              .arg(Option, QuotedText(Name)));
    case TFileClash::Output:
        return UsageError(
            QStringLiteral("two files would be written to %1 (%2 and %3): give "
                           "them different names")
                .arg(QuotedText(Name), Option, AOutputs[qsizetype(Clash.OtherIndex)].first));
    }
    return 0;
}

// The files of a break that stands, all or none. Each is written beside its name first, then
// the decipherment goes to standard output, and only then do the files take their names: a
// file or standard output that cannot be written leaves none of the files written. AWhat
// names each file for a message: "the plot \"runs.png\"".
int WriteOutputs(TOutputSet& AFiles, const QStringList& AWhat,
                 const std::function<int()>& AStandardOutput) {
    if (!AFiles.Write())
        return Fail(QStringLiteral("cannot write %1: %2")
                        .arg(AWhat[qsizetype(AFiles.Failed())],
                             QString::fromLocal8Bit(AFiles.File(AFiles.Failed()).Error())));
    if (const int Status = AStandardOutput())
        return Status;
    if (!AFiles.Publish())
        return Fail(QStringLiteral("cannot write %1: %2")
                        .arg(AWhat[qsizetype(AFiles.Failed())],
                             QString::fromLocal8Bit(AFiles.File(AFiles.Failed()).Error())));
    return 0;
}

// Reads AInput's next block and feeds it to AReader, which gives its codes in ACodes; false
// at the end of the input. Throws ESkellmarError when the input cannot be read.
bool FeedNextBlock(TRereadableInput& AInput, std::vector<char>& ABlock, TCipherReader& AReader,
                   std::vector<quint8>& ACodes, std::vector<char16_t>& AUnits) {
    const ssize_t n = AInput.Read(ABlock.data(), ABlock.size());
    if (n < 0)
        throw ESkellmarError(QString::fromLocal8Bit(AInput.Error()));
    if (n == 0)
        return false;
    AReader.Feed(ABlock.data(), size_t(n), ACodes, AUnits);
    return true;
}

// Reads the whole ciphertext once, checking it, and keeps its first codes for the runs.
// ATotal, when given, gets the number of codes in the whole text.
std::vector<quint8> ReadCipherText(TRereadableInput& AInput, TNotation ANotation, TNotation AOut,
                                   const TLorenzMachine* AMachine, qint64* ATotal) {
    std::vector<quint8> Kept;
    std::vector<char> Block(BLOCK);
    std::vector<quint8> Codes;
    std::vector<char16_t> Units;
    TCipherReader Reader(ANotation, AMachine);
    size_t Length = 0;
    while (FeedNextBlock(AInput, Block, Reader, Codes, Units)) {
        Length += Codes.size();
        Kept.insert(Kept.end(), Codes.begin(),
                    Codes.begin() + qsizetype(std::min(Codes.size(), KEPT_CODES - Kept.size())));
    }
    Reader.Finish();
    if (AOut != TNotation::Text && Reader.Uncoded().Found())
        throw ENotationError(Reader.Uncoded().Refusal(NotationName(AOut)));
    if (!AInput.Rewind())
        throw ESkellmarError(QString::fromLocal8Bit(AInput.Error()));
    if (ATotal)
        *ATotal = qint64(Length);
    return Kept;
}

// The crib's bytes as the command line gave them, which it decodes with U+FFFD for what is not
// UTF-8: a fault is named by its bytes instead. Throws ENotationError.
void CheckCribBytes(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return;
        const char* Raw = std::strcmp(argv[i], "--crib") == 0 && i + 1 < argc ? argv[i + 1]
                          : std::strncmp(argv[i], "--crib=", 7) == 0          ? argv[i] + 7
                                                                              : nullptr;
        if (!Raw)
            continue;
        if (const std::optional<TUtf8Fault> Fault = FirstUtf8Fault(Raw, std::strlen(Raw))) {
            QStringList Bytes;
            for (const unsigned char Byte : Fault->Bytes)
                Bytes << QStringLiteral("0x") +
                             QString::number(Byte, 16).toUpper().rightJustified(2, u'0');
            throw ENotationError(
                QStringLiteral("the crib is not UTF-8: %1 %2 at character %3")
                    .arg(Bytes.size() == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"),
                         Bytes.join(u' '))
                    .arg(Fault->Character));
        }
        return;
    }
}

// The start list, then the ciphertext read a second time and deciphered block by block, on
// standard output. Throws ESkellmarError.
int WriteDecipherment(TRereadableInput& AInput, const TPinArray& APins,
                      const TLorenzMachineSettings& ASettings, TNotation AIn, TNotation AOut,
                      const TLorenzMachine* AConfiguration) {
    TLorenzCodeMachine Machine(APins, ASettings);
    std::string Output = StartListText(ASettings.Start).toStdString() + "\n";
    TTeleprinterWriter TeleprinterOut(AOut);
    TUtf8Encoder Utf8Out;
    TCipherReader Reader(AIn, AConfiguration);
    std::vector<char> Block(BLOCK);
    std::vector<quint8> Plain;
    std::vector<char16_t> Units;
    while (FeedNextBlock(AInput, Block, Reader, Plain, Units)) {
        Machine.Process(Plain.data(), Plain.data(), qsizetype(Plain.size()));
        switch (AOut) {
        case TNotation::Text:
            UnitsOfCodes(Plain.data(), Plain.size(), *AConfiguration, Units);
            if (!Utf8Out.Feed(Units.data(), Units.size(), Output))
                throw ENotationError(QStringLiteral("the decipherment holds an unpaired surrogate, "
                                                    "which UTF-8 cannot carry"));
            break;
        case TNotation::Bletchley:
        case TNotation::Ita2:
            TeleprinterOut.Feed(Plain.data(), Plain.size(), Output);
            break;
        }
        if (!WriteAll(Output.data(), Output.size()))
            return Fail(QStringLiteral("cannot write the output: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(errno))));
        Output.clear();
    }
    Reader.Finish();
    if (AOut != TNotation::Text)
        TeleprinterOut.Finish(Output);
    else if (!Utf8Out.Finish())
        throw ENotationError(QStringLiteral("the decipherment ends in an unpaired surrogate"));
    if (!WriteAll(Output.data(), Output.size()))
        return Fail(QStringLiteral("cannot write the output: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
    return 0;
}

// Qt's note that it made up a runtime folder is no business of this program's user.
void QuietMessages(QtMsgType AType, const QMessageLogContext&, const QString& AMessage) {
    if (AType == QtDebugMsg || AType == QtInfoMsg ||
        AMessage.startsWith(QStringLiteral("QStandardPaths:")))
        return;
    std::fprintf(stderr, "skellmar-break: %s\n", AMessage.toUtf8().constData());
}

// The picture of a break, drawn by ADraw. It is written also when the break is refused, to
// show how far it came: then alone, at once; when the break stands, with the break's other files
// in AFiles, all or none. 0 when it is drawn.
int WritePlot(TReplacedFile& APlot, const QString& AFile, bool AStands, TOutputSet& AFiles,
              QStringList& AWhat, const std::function<QByteArray()>& ADraw, int argc, char** argv) {
    // Fonts need a GUI application, though nothing is shown: never one that needs a display,
    // whatever the environment asks for.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
    QGuiApplication App(argc, argv);
    const QByteArray Picture = ADraw();
    const QString PlotName = QStringLiteral("the plot %1").arg(QuotedText(AFile));
    if (AStands) {
        AFiles.Add(APlot, Picture.toStdString());
        AWhat << PlotName;
    } else if (!APlot.Commit(Picture.constData(), size_t(Picture.size()))) {
        return Fail(QStringLiteral("cannot write %1: %2")
                        .arg(PlotName, QString::fromLocal8Bit(APlot.Error())));
    }
    return 0;
}

QString RunLine(const TBreakRun& ARun) {
    return QStringLiteral("run %1: %2 of %3 settings, %4σ, %5 s")
        .arg(RunTitle(ARun), RunChoice(ARun))
        .arg(ARun.Sigma.size())
        .arg(ARun.BestSigma(), 0, 'f', 1)
        .arg(ARun.Seconds, 0, 'f', 3);
}

// A stretch in the middle that reads badly is the text's, not the key's: named, not refused.
void NoteWeakMiddle(const TPlainEnds& AEnds, const QString& AWhose) {
    if (const QString Note = WeakMiddleText(AEnds, AWhose); !Note.isEmpty())
        std::fprintf(stderr, "note: %s\n", Note.toUtf8().constData());
}

// The statistics of German as the other way of writing it down gives them: teleprinter text
// for typed text and the other way round. None when the typed way has no code table to go
// through.
void SetOtherNotation(TSetJob& AJob, TNotation AIn, TNotation AOut,
                      const TLorenzMachine* AConfiguration) {
    const bool Typed = PlainTextTyped(AIn, AOut);
    AJob.OtherTyped = !Typed;
    if (Typed) {
        AJob.OtherStats = TLanguageStats::Teleprinter();
    } else if (AConfiguration) {
        AJob.OtherStats = TLanguageStats::FromCodeTable(*AConfiguration);
    } else {
        try {
            const TLorenzMachine Loaded(
                TLorenzMachine::LoadConfigDocument(TLorenzMachine::FindConfigFile()));
            AJob.OtherStats = TLanguageStats::FromCodeTable(Loaded);
        } catch (const ESkellmarError&) {
        }
    }
}

// A --also file's decipherment beside it, or in the --also-out folder.
QString AlsoPlainName(const QString& ACipher, const QString& AFolder) {
    if (AFolder.isEmpty())
        return ACipher + QStringLiteral(".plain");
    return QDir(AFolder).filePath(QFileInfo(ACipher).fileName() + QStringLiteral(".plain"));
}

// A further ciphertext, read whole in the --in notation: its codes and, in the text notation,
// its characters. Such files are held in memory, so they are bound: AAllowed is how many codes
// the file may give. Throws ESkellmarError worded by AWords.
void ReadFurtherCipherText(const QString& AName, const TFurtherWords& AWords, TNotation AIn,
                           TNotation AOut, const TLorenzMachine* AConfiguration,
                           std::vector<quint8>& ACodes, std::vector<char16_t>& AUnits,
                           size_t AAllowed) try {
    QFile File(AName);
    if (!File.open(QIODevice::ReadOnly))
        throw ESkellmarError(
            QStringLiteral("cannot read %1: %2").arg(AWords.Unreadable, File.errorString()));
    ACodes.clear();
    AUnits.clear();
    TCipherReader Reader(AIn, AConfiguration);
    std::vector<char> Block(BLOCK);
    std::vector<quint8> Codes;
    std::vector<char16_t> Units;
    try {
        for (;;) {
            const qint64 n = File.read(Block.data(), qint64(Block.size()));
            if (n < 0)
                throw ESkellmarError(QStringLiteral("cannot read %1: %2")
                                         .arg(AWords.Unreadable, File.errorString()));
            if (n == 0)
                break;
            Reader.Feed(Block.data(), size_t(n), Codes, Units);
            if (Codes.size() > AAllowed - ACodes.size())
                throw ESkellmarError(AWords.TooLong);
            ACodes.insert(ACodes.end(), Codes.begin(), Codes.end());
            AUnits.insert(AUnits.end(), Units.begin(), Units.end());
        }
        Reader.Finish();
        if (AOut != TNotation::Text && Reader.Uncoded().Found())
            throw ENotationError(Reader.Uncoded().Refusal(NotationName(AOut)));
    } catch (const ENotationError& E) {
        throw ENotationError(QStringLiteral("%1: %2").arg(AWords.Whose, E.Message()));
    }
} catch (const std::bad_alloc&) {
    if (AWords.OutOfMemory.isEmpty())
        throw;
    throw ESkellmarError(AWords.OutOfMemory);
}

// A --also file, bound as standard input's part for the runs is: the --also files together are
// held in memory, and AAllowed is what the files before it left of that. Throws ESkellmarError
// naming the file.
void ReadAlso(const QString& AName, TNotation AIn, TNotation AOut,
              const TLorenzMachine* AConfiguration, std::vector<quint8>& ACodes,
              std::vector<char16_t>& AUnits, size_t AAllowed) {
    TFurtherWords Words;
    Words.Unreadable = QStringLiteral("the --also file %1").arg(QuotedText(AName));
    Words.Whose = Words.Unreadable;
    Words.TooLong = QStringLiteral("the --also file %1 takes the --also files past %2 "
                                   "characters together, as many as the break reads from "
                                   "standard input")
                        .arg(QuotedText(AName))
                        .arg(KEPT_CODES);
    Words.OutOfMemory =
        QStringLiteral("not enough memory to read the --also file %1").arg(QuotedText(AName));
    ReadFurtherCipherText(AName, Words, AIn, AOut, AConfiguration, ACodes, AUnits, AAllowed);
}

// Codes as the --out notation writes them, AUnits giving the characters without a code in the
// text notation. Throws ENotationError.
std::string WrittenText(const std::vector<quint8>& APlain, std::vector<char16_t> AUnits,
                        TNotation AOut, const TLorenzMachine* AConfiguration) {
    std::string Output;
    switch (AOut) {
    case TNotation::Text: {
        UnitsOfCodes(APlain.data(), APlain.size(), *AConfiguration, AUnits);
        TUtf8Encoder Utf8Out;
        if (!Utf8Out.Feed(AUnits.data(), AUnits.size(), Output) || !Utf8Out.Finish())
            throw ENotationError(QStringLiteral("the decipherment holds an unpaired surrogate, "
                                                "which UTF-8 cannot carry"));
        break;
    }
    case TNotation::Bletchley:
    case TNotation::Ita2:
        Output = TeleprinterText(APlain, AOut);
        break;
    }
    return Output;
}

// A ciphertext deciphered whole, in the --out notation. Throws ENotationError.
std::string DecipheredText(std::vector<quint8> ACodes, const std::vector<char16_t>& AUnits,
                           const TPinArray& APins, const TLorenzMachineSettings& ASettings,
                           TNotation AOut, const TLorenzMachine* AConfiguration) {
    TLorenzCodeMachine Machine(APins, ASettings);
    Machine.Process(ACodes.data(), ACodes.data(), qsizetype(ACodes.size()));
    return WrittenText(ACodes, AUnits, AOut, AConfiguration);
}

} // namespace SkellmarBreak
