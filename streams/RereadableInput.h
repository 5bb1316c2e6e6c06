#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

// Standard input read twice: once to check it, then again to use it. A regular file is read
// again from where it stood. Other input (a pipe, a terminal) is kept as it is read: in memory
// up to a bound, past it in a temporary file in $TMPDIR (else /tmp) that no other process can
// open, removed as soon as it is made, so that memory stays flat however long the input.
class TRereadableInput {
public:
    explicit TRereadableInput(size_t AMemoryBound = size_t(1) << 22);
    ~TRereadableInput();
    TRereadableInput(const TRereadableInput&) = delete;
    TRereadableInput& operator=(const TRereadableInput&) = delete;

    // One read, as ReadInput: the bytes read, 0 at the end, -1 on an error that Error() names.
    // Before Rewind from standard input, keeping what it reads; after it, the same bytes again.
    ssize_t Read(char* AData, size_t ASize);
    // Back to the first byte for the second reading; false on an error that Error() names.
    bool Rewind();
    const std::string& Error() const { return FError; }

private:
    bool Keep(const char* AData, size_t ASize);
    bool Fail(const std::string& AWhat, int AError);

    size_t FMemoryBound;
    bool FSeekable = false;
    off_t FOrigin = 0;
    bool FSecond = false;
    std::string FKept;    // the input so far, while it fits the bound
    size_t FKeptRead = 0; // of which the second reading has had
    int FSpool = -1;
    std::string FError;
};

// The folder for temporary files: $TMPDIR when set, else /tmp.
std::string TemporaryFolder();
