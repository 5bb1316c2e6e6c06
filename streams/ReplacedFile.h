#pragma once

#include <cstddef>
#include <string>

// A file written whole or not at all. Open makes a temporary file beside it at once, so that a
// place that cannot be written is known before any work; Commit writes the bytes there, puts
// them on the disk and only then gives the file its name, so that a full disk or a crash never
// leaves half a file, and an older file of that name stays whole until then. A name that is
// not a regular file (a device, a pipe) cannot be replaced and is written directly. The
// temporary file is in the list of PendingFiles.h until it is gone or has its name.
class TReplacedFile {
public:
    TReplacedFile() = default;
    // Removes the temporary file of a file never committed.
    ~TReplacedFile();
    TReplacedFile(const TReplacedFile&) = delete;
    TReplacedFile& operator=(const TReplacedFile&) = delete;

    // False when the file cannot be made; Error() says why.
    bool Open(const std::string& APath);
    // Write and Publish in one.
    bool Commit(const char* AData, size_t ASize);
    // The bytes written and on the disk, under the temporary name; a device gets them now.
    bool Write(const char* AData, size_t ASize);
    // The file written takes its name.
    bool Publish();
    // Written directly, as a device is: Write cannot be taken back.
    bool Direct() const { return FTemporary.empty(); }
    // The system's words for what failed, e.g. "No space left on device".
    const std::string& Error() const { return FError; }

private:
    bool Fail(int AError);

    std::string FPath;      // the name the file takes, a link's target for a link
    std::string FTemporary; // empty when written directly
    int FFd = -1;
    std::string FError;
};
