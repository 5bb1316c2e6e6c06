#pragma once

// What the notation fuzz targets share: any bytes read by a notation reader whole and in
// blocks cut anywhere, the two readings required to agree.
#include "FuzzSupport.h"
#include "LorenzNotation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The codes of AData fed to a TReader in blocks of ABlock bytes, or nothing when the reader
// refuses it with an error that names a place.
template <class TReader>
std::optional<std::vector<quint8>> ReadInBlocks(const char* AData, size_t ASize, size_t ABlock) {
    TReader Reader;
    std::vector<quint8> Codes;
    try {
        for (size_t At = 0; At < ASize; At += ABlock)
            Reader.Feed(AData + At, std::min(ABlock, ASize - At), Codes);
        Reader.Finish();
    } catch (const ENotationError& AError) {
        Require(AError.Message().contains(QStringLiteral("line ")));
        return std::nullopt;
    }
    return Codes;
}

// The first byte of AData says where the blocks are cut; the rest is the input. Requires that
// the input read whole and in blocks gives the same, five-bit codes; gives the codes, or
// nothing when the reader refuses the input.
template <class TReader>
std::optional<std::vector<quint8>> ReadWholeAndInBlocks(const uint8_t* AData, size_t ASize) {
    if (ASize == 0)
        return std::nullopt;
    const size_t Block = 1 + AData[0] % 16;
    const char* Text = reinterpret_cast<const char*>(AData + 1);
    const size_t Length = ASize - 1;
    const auto Whole = ReadInBlocks<TReader>(Text, Length, Length + 1);
    const auto Pieces = ReadInBlocks<TReader>(Text, Length, Block);
    Require(Whole.has_value() == Pieces.has_value());
    if (Whole) {
        Require(*Whole == *Pieces);
        for (const quint8 Code : *Whole)
            Require(Code < 32);
    }
    return Whole;
}
