#pragma once

#include "ReplacedFile.h"

#include <cstddef>
#include <string>
#include <vector>

// Files written all or none. Each file's bytes are written beside it first, and only when
// every one is whole on the disk do they take their names, so that a file that cannot be
// written leaves none of the others written either. A file written directly (a device) cannot
// be taken back: those get their bytes last, once every other file is whole.
//
//   TOutputSet Set;
//   Set.Add(Found, Text);  Set.Add(Plot, Picture);
//   if (!Set.Write())    report Set.Failed()'s Error(); nothing has its name
//   ... standard output ...
//   if (!Set.Publish())  report Set.Failed()'s Error()
class TOutputSet {
public:
    // AFile, already opened, and the bytes it gets. The file must outlive the set.
    void Add(TReplacedFile& AFile, std::string ABytes);
    bool Write();
    bool Publish();
    // The index, in the order added, of the file that failed.
    size_t Failed() const { return FFailed; }
    TReplacedFile& File(size_t AIndex) const { return *FFiles[AIndex].File; }

private:
    struct TEntry {
        TReplacedFile* File;
        std::string Bytes;
    };
    std::vector<TEntry> FFiles;
    size_t FFailed = 0;
};
