#include "OutputSet.h"

void TOutputSet::Add(TReplacedFile& AFile, std::string ABytes) {
    FFiles.push_back({&AFile, std::move(ABytes)});
}

bool TOutputSet::Write() {
    for (const bool Direct : {false, true})
        for (size_t k = 0; k < FFiles.size(); ++k) {
            TEntry& Entry = FFiles[k];
            if (Entry.File->Direct() != Direct)
                continue;
            if (!Entry.File->Write(Entry.Bytes.data(), Entry.Bytes.size())) {
                FFailed = k;
                return false;
            }
            Entry.Bytes = std::string();
        }
    return true;
}

bool TOutputSet::Publish() {
    for (size_t k = 0; k < FFiles.size(); ++k)
        if (!FFiles[k].File->Publish()) {
            FFailed = k;
            return false;
        }
    return true;
}
