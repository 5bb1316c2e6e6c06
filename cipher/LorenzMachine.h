#pragma once

#include "LorenzErrors.h"
#include "LorenzModel.h"
#include "LorenzTools.h"
#include "LorenzWheelCollection.h"

#include <QByteArray>
#include <QDomDocument>
#include <array>
#include <memory>

// What a configuration file holds: the pin array and the rows of the code table.
struct TLorenzConfiguration {
    TPinArray PinData;
    std::vector<TLorenzCharacter> Characters;
};

// The cipher attachment: twelve wheels and the code table. EncryptDecrypt adds the key of the
// X and Ψ wheels to each character's code modulo 2, so the same call from the same start state
// both enciphers and deciphers.
class TLorenzMachine {
public:
    static inline const QString CONFIG_FILE_NAME = QStringLiteral("LorenzMachineConfig.xml");
    // The largest configuration file read; the shipped one holds under 3 KB.
    static constexpr qint64 MAX_CONFIG_FILE_SIZE = 8 * 1024 * 1024;

    // Reads the configuration file that FindConfigFile names. Throws EConfigError or
    // EConvertError with the text the user is shown.
    TLorenzMachine();
    explicit TLorenzMachine(const QDomDocument& Doc);
    explicit TLorenzMachine(TLorenzConfiguration AConfiguration);
    virtual ~TLorenzMachine();
    TLorenzMachine(const TLorenzMachine&) = delete;
    TLorenzMachine& operator=(const TLorenzMachine&) = delete;

    // Enciphers from the current wheel positions, one step per character. A character with no
    // row in the code table passes through unchanged; the wheels still step for it.
    QString EncryptDecrypt(const QString& EMessage);
    // The same over a buffer; AOutput may be AInput.
    void EncryptDecrypt(const char16_t* AInput, char16_t* AOutput, qsizetype ACount);
    // Back to the start positions: every wheel at 1 unless the settings say otherwise.
    void Reset();

    // The model and start positions the machine runs with: the window's own machine from
    // position 1 unless set. Setting them resets the machine. Under a historical model the
    // text goes through the code table as codes; a character without a row passes through.
    // Throws std::invalid_argument for settings no machine can take.
    void SetMachineSettings(const TLorenzMachineSettings& ASettings);
    const TLorenzMachineSettings& MachineSettings() const { return FSettings; }

    // The text path as five-bit codes (impulse j in bit j-1): the code of a UTF-16 unit as
    // EncryptDecrypt finds it (lower-cased, last row wins, a code digit of 2 to 9 counting as
    // 0), or TLorenzCodeMachine::NO_CODE when no row holds it; and the character of a code, 'n'
    // for none.
    quint8 CodeOfUnit(char16_t AUnit) const;
    char16_t UnitOfCode(quint8 ACode) const;

    TLorenzWheelCollection* WheelCollection() const { return FWheelCollection.get(); }
    const TLorenzTools& ConvertionTools() const { return *FConvertionTools; }

    // Opening and parsing are separate so that the reading of the tree can be tried on text
    // held in memory. Both throw EConfigError.
    static QDomDocument LoadConfigDocument(const QString& AFileName);
    // The file's bytes; throws EConfigError naming the file when it cannot be read.
    static QByteArray ReadConfigFile(const QString& AFileName);
    static QDomDocument ParseConfigDocument(const QByteArray& AContent);
    // The absolute path of the configuration file that a machine is read from by default: the
    // first of DataFilePlaces(CONFIG_FILE_NAME) that exists (LorenzDataFiles.h). Throws
    // EConfigError naming every place looked in when there is none.
    static QString FindConfigFile();
    static TLorenzConfiguration ReadConfiguration(const QDomDocument& Doc);

private:
    struct TCodeTables;
    void BuildCodeTables();
    // The machine on five-bit codes that steps the wheels for every model, where the wheels
    // stand and with their pins.
    TLorenzCodeMachine& CodeMachine();
    void EncryptByValue(TLorenzCodeMachine& AMachine, const char16_t* AInput, char16_t* AOutput,
                        int ACount);

    std::unique_ptr<TLorenzWheelCollection> FWheelCollection;
    std::unique_ptr<TLorenzTools> FConvertionTools;
    std::unique_ptr<TCodeTables> FCodeTables;
    TLorenzMachineSettings FSettings;
    // Made afresh when the wheels' pins or positions were changed from outside; it keeps what
    // the positions alone do not (under a historical model, the pins read last).
    std::unique_ptr<TLorenzCodeMachine> FCodeMachine;
    std::array<int, WHEEL_COUNT> FCodeMachinePositions{};
    std::array<quint64, WHEEL_COUNT> FCodeMachineStamps{};
};
