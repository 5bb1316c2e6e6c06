#include "Utf8.h"

#include <cstring>

namespace {

bool AllAscii8(const unsigned char* AData) {
    uint64_t Word;
    std::memcpy(&Word, AData, 8);
    return (Word & 0x8080808080808080ull) == 0;
}

void AppendUtf16(char32_t ACode, std::vector<char16_t>& AOutput) {
    if (ACode < 0x10000) {
        AOutput.push_back(char16_t(ACode));
    } else {
        ACode -= 0x10000;
        AOutput.push_back(char16_t(0xD800 + (ACode >> 10)));
        AOutput.push_back(char16_t(0xDC00 + (ACode & 0x3FF)));
    }
}

} // namespace

bool TUtf8Decoder::DecodeOne(const unsigned char* AData, size_t ASize, size_t& AUsed,
                             char32_t& ACode, bool& AIncomplete) {
    AIncomplete = false;
    const unsigned char Lead = AData[0];
    size_t Length;
    char32_t Min;
    if (Lead < 0x80) {
        AUsed = 1;
        ACode = Lead;
        return true;
    } else if (Lead >= 0xC2 && Lead <= 0xDF) {
        Length = 2, Min = 0x80, ACode = Lead & 0x1F;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
        Length = 3, Min = 0x800, ACode = Lead & 0x0F;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
        Length = 4, Min = 0x10000, ACode = Lead & 0x07;
    } else {
        AUsed = 0;
        return false;
    }
    for (size_t k = 1; k < Length; ++k) {
        if (k >= ASize) {
            AIncomplete = true;
            return false;
        }
        if ((AData[k] & 0xC0) != 0x80) {
            AUsed = k;
            return false;
        }
        ACode = (ACode << 6) | (AData[k] & 0x3F);
        // Refuse overlong forms, surrogates and values past U+10FFFF as soon as the second
        // byte shows them, so that the offset names the first byte that cannot belong.
        if (k == 1) {
            const char32_t Shift = 6 * (Length - 2);
            const char32_t Low = ACode << Shift;
            const char32_t High = Low | ((char32_t(1) << Shift) - 1);
            if (High < Min || Low > 0x10FFFF || (Low >= 0xD800 && High <= 0xDFFF)) {
                AUsed = 1;
                return false;
            }
        }
    }
    AUsed = Length;
    return true;
}

bool TUtf8Decoder::Feed(const char* AData, size_t ASize, std::vector<char16_t>& AOutput) {
    const unsigned char* Data = reinterpret_cast<const unsigned char*>(AData);
    size_t i = 0;
    // Finish a sequence left open by the previous blocks. FConsumed counts the bytes before
    // the sequence's first, however many blocks it took to arrive.
    while (!FTail.empty() && i < ASize) {
        FTail.push_back(char(Data[i++]));
        size_t Used;
        char32_t Code;
        bool Incomplete;
        const auto* Tail = reinterpret_cast<const unsigned char*>(FTail.data());
        if (DecodeOne(Tail, FTail.size(), Used, Code, Incomplete)) {
            AppendUtf16(Code, AOutput);
            FConsumed += FTail.size();
            FTail.clear();
        } else if (!Incomplete) {
            FErrorOffset = FConsumed + Used;
            return false;
        }
    }
    // The bytes of this block that the tail took are counted; the rest count from Start on.
    const size_t Start = i;
    while (i < ASize) {
        // Plain ASCII, the usual input, is widened eight bytes at a time.
        size_t Run = i;
        while (Run + 8 <= ASize && AllAscii8(Data + Run))
            Run += 8;
        if (Run > i) {
            const size_t Old = AOutput.size();
            AOutput.resize(Old + (Run - i));
            char16_t* Out = AOutput.data() + Old;
            for (size_t k = i; k < Run; ++k)
                *Out++ = Data[k];
            i = Run;
        }
        if (i >= ASize)
            break;
        size_t Used;
        char32_t Code;
        bool Incomplete;
        if (DecodeOne(Data + i, ASize - i, Used, Code, Incomplete)) {
            AppendUtf16(Code, AOutput);
            i += Used;
        } else if (Incomplete) {
            FConsumed += i - Start;
            FTail.assign(reinterpret_cast<const char*>(Data + i), ASize - i);
            return true;
        } else {
            FErrorOffset = FConsumed + (i - Start) + Used;
            return false;
        }
    }
    FConsumed += i - Start;
    return true;
}

bool TUtf8Decoder::Finish() {
    if (FTail.empty())
        return true;
    FErrorOffset = FConsumed + FTail.size();
    return false;
}

bool TUtf8Encoder::Feed(const char16_t* AData, size_t ASize, std::string& AOutput) {
    for (size_t i = 0; i < ASize; ++i, ++FFed) {
        if (!FPendingHigh) {
            // Narrow a run of ASCII units in one go.
            size_t Run = i;
            while (Run < ASize && AData[Run] < 0x80)
                ++Run;
            if (Run > i) {
                const size_t Old = AOutput.size();
                AOutput.resize(Old + (Run - i));
                char* Out = AOutput.data() + Old;
                for (size_t k = i; k < Run; ++k)
                    *Out++ = char(AData[k]);
                FFed += Run - i;
                i = Run;
                if (i == ASize)
                    break;
            }
        }
        const char16_t Unit = AData[i];
        if (FPendingHigh) {
            if (Unit < 0xDC00 || Unit > 0xDFFF) {
                FErrorUnit = FFed - 1;
                FErrorValue = *FPendingHigh;
                return false;
            }
            const char32_t Code =
                0x10000 + ((char32_t(*FPendingHigh) - 0xD800) << 10) + (Unit - 0xDC00);
            FPendingHigh.reset();
            AOutput.push_back(char(0xF0 | (Code >> 18)));
            AOutput.push_back(char(0x80 | ((Code >> 12) & 0x3F)));
            AOutput.push_back(char(0x80 | ((Code >> 6) & 0x3F)));
            AOutput.push_back(char(0x80 | (Code & 0x3F)));
        } else if (Unit < 0x80) {
            AOutput.push_back(char(Unit));
        } else if (Unit < 0x800) {
            AOutput.push_back(char(0xC0 | (Unit >> 6)));
            AOutput.push_back(char(0x80 | (Unit & 0x3F)));
        } else if (Unit >= 0xD800 && Unit <= 0xDBFF) {
            FPendingHigh = Unit;
        } else if (Unit >= 0xDC00 && Unit <= 0xDFFF) {
            FErrorUnit = FFed;
            FErrorValue = Unit;
            return false;
        } else {
            AOutput.push_back(char(0xE0 | (Unit >> 12)));
            AOutput.push_back(char(0x80 | ((Unit >> 6) & 0x3F)));
            AOutput.push_back(char(0x80 | (Unit & 0x3F)));
        }
    }
    return true;
}

bool TUtf8Encoder::Finish() {
    if (!FPendingHigh)
        return true;
    FErrorUnit = FFed - 1;
    FErrorValue = *FPendingHigh;
    return false;
}

std::optional<TUtf8Fault> FirstUtf8Fault(const char* AData, size_t ASize) {
    TUtf8Decoder Decoder;
    std::vector<char16_t> Units;
    uint64_t Characters = 0;
    size_t Start = 0; // the first byte of the sequence being read
    // A byte at a time, so that the sequence's first byte is known when it fails.
    for (size_t i = 0; i < ASize; ++i) {
        const size_t Before = Units.size();
        if (!Decoder.Feed(AData + i, 1, Units)) {
            size_t End = size_t(Decoder.ErrorOffset());
            // The byte that breaks the sequence is named with it when it is one of its
            // continuation bytes (an encoded surrogate, an overlong form), not when it starts
            // anew (a lead byte cut short by the next character).
            if (End == Start ||
                (End < ASize && (static_cast<unsigned char>(AData[End]) & 0xC0) == 0x80))
                ++End;
            return TUtf8Fault{std::string(AData + Start, End - Start), Characters + 1};
        }
        if (Units.size() > Before) {
            for (size_t k = Before; k < Units.size(); ++k)
                Characters += (Units[k] & 0xFC00) == 0xDC00 ? 0 : 1;
            Start = i + 1;
        }
    }
    if (!Decoder.Finish())
        return TUtf8Fault{std::string(AData + Start, ASize - Start), Characters + 1};
    return std::nullopt;
}
