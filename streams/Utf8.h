#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// UTF-8 to UTF-16 in pieces, for input that arrives in blocks of any size. Strict: overlong
// forms, encoded surrogates and values past U+10FFFF are errors, as is a sequence cut off by
// the end of the input.
class TUtf8Decoder {
public:
    // Appends the UTF-16 of the complete sequences in AData to AOutput and keeps an
    // incomplete tail for the next call. Returns false at the first invalid byte; ErrorOffset
    // then says where it stands, counted from the first byte ever fed.
    bool Feed(const char* AData, size_t ASize, std::vector<char16_t>& AOutput);
    // The end of the input: false when a sequence was left incomplete.
    bool Finish();
    uint64_t ErrorOffset() const { return FErrorOffset; }

private:
    bool DecodeOne(const unsigned char* AData, size_t ASize, size_t& AUsed, char32_t& ACode,
                   bool& AIncomplete);
    std::string FTail;
    uint64_t FConsumed = 0;
    uint64_t FErrorOffset = 0;
};

// UTF-16 to UTF-8 in pieces. A high surrogate at the end of a piece waits for the next one.
class TUtf8Encoder {
public:
    // Returns false at an unpaired surrogate; ErrorUnit then says which unit, counted from
    // the first unit ever fed, and ErrorValue what it was.
    bool Feed(const char16_t* AData, size_t ASize, std::string& AOutput);
    bool Finish();
    uint64_t ErrorUnit() const { return FErrorUnit; }
    char16_t ErrorValue() const { return FErrorValue; }

private:
    std::optional<char16_t> FPendingHigh;
    uint64_t FFed = 0;
    uint64_t FErrorUnit = 0;
    char16_t FErrorValue = 0;
};

// The first sequence of a text that is not UTF-8: its bytes (a lead byte and those of its
// continuation bytes that came before the fault) and the number of the character it stands
// at, from 1. A text from outside that Qt would decode with U+FFFD in its place is told
// this way instead, by its bytes. Nothing when the whole text is UTF-8.
struct TUtf8Fault {
    std::string Bytes;
    uint64_t Character = 0;
};
std::optional<TUtf8Fault> FirstUtf8Fault(const char* AData, size_t ASize);
