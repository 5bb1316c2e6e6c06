#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

// Which file a name stands for, so that an output never overwrites an input or another output
// however the two are spelt: through links, "./", "..", /dev/stdout or /proc/self/fd/1. A file
// that is there is its device and inode (links followed); one not yet made is its folder's
// device and inode and its own name in it.
struct TFileIdentity {
    bool Known = false;           // false: the name's folder cannot be looked at either
    bool Exists = false;          // the file is there; else Device and Inode are its folder's
    bool CharacterDevice = false; // a character device such as /dev/null or a terminal
    dev_t Device = 0;
    ino_t Inode = 0;
    std::string Name; // for a file not yet there, its name in its folder
};

TFileIdentity IdentityOfPath(const std::string& APath);
// What an open descriptor is: standard input or output.
TFileIdentity IdentityOfDescriptor(int AFd);

// Whether writing A would write B. A character device (/dev/null, a terminal) takes any
// number of writers and is never one file with anything; nor is a name that cannot be looked
// at, which its own open then refuses.
bool SameFile(const TFileIdentity& A, const TFileIdentity& B);

// The first output that would write over an input, standard output or another output.
struct TFileClash {
    enum TKind { None, Input, StandardInput, StandardOutput, Output };
    TKind Kind = None;
    size_t OutputIndex = 0; // in AOutputs
    size_t OtherIndex = 0;  // in AInputs for Input, in AOutputs for Output
};
TFileClash FindFileClash(const std::vector<std::string>& AOutputs,
                         const std::vector<std::string>& AInputs);
