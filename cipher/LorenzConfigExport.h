#pragma once

#include "LorenzMachine.h"

// Pins to and from the configuration file, leaving the code table alone.

// The pins of LorenzMachineConfig.xml (or AFileName), read with the same rules as at start.
TPinArray ImportPindata(const QString& AFileName = TLorenzMachine::CONFIG_FILE_NAME);

// The text of the last "pindata" element of AContent replaced by APinText; every other byte as
// it was. Throws EConfigError when AContent is not a configuration.
QByteArray ReplacePindataText(const QByteArray& AContent, const QString& APinText);

// Writes APinData, one digit per pin, into the file's last "pindata" element, replacing the file
// atomically. Throws EConfigError when the file cannot be read, is not a configuration, or
// cannot be written; the file is then as it was.
void ExportPindata(const TPinArray& APinData,
                   const QString& AFileName = TLorenzMachine::CONFIG_FILE_NAME);
