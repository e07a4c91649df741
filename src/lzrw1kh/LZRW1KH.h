// LZRW1/KH block codec: packs one block of 0..32768 bytes on its own and
// expands it again. Nothing that changes the output carries over between
// blocks.
//
// Packed block: flag byte 0x80 (stored: the raw bytes follow) or 0x40
// (compressed: groups of a 16-bit control word, high byte first, and 1..16
// items: literal byte, 2-byte copy of 3..18 bytes from 1..4095 back, or a
// 4-byte run of 16..4095 equal bytes).
#pragma once

#include "platform/Exception.h"

#include <cstdint>

namespace zarvo {

ZARVO_DECLARE_EXCEPTION(ELzrw1KHCompressor);

class TLZR {
public:
    static constexpr std::uint16_t MaxBlock = 32768;

    // Takes the 16 KB hash table; raises ELzrw1KHCompressor
    // ("LZRW1KH : no memory for HASH table") when it cannot.
    TLZR();
    ~TLZR();
    TLZR(const TLZR&) = delete;
    TLZR& operator=(const TLZR&) = delete;

    // Packs Length (0..32768) bytes of Source into Dest and returns the packed
    // length, at most Length + 1. Source must be readable for Length + 2 bytes
    // (the two bytes behind the block never change the result); Dest must
    // have room for Length + 6 bytes. Never fails.
    std::uint16_t CompressBlock(const std::uint8_t* Source, std::uint8_t* Dest, std::uint16_t Length);

    // Expands a packed block of Length bytes into Dest (room for 32768 bytes)
    // and returns the expanded length (0 when Length < 2). Any flag but 0x80
    // (stored) is read as compressed. Reads nothing outside Source[0..Length)
    // and writes nothing past Dest[32768), whatever the bytes hold: at the
    // first item that breaks the format's limits (a copy reaching before the
    // block, output past 32768 bytes, an item cut off by the end, a control
    // word cut off or with no item behind it, no flag byte at all) it stops,
    // returns what was produced before that item and sets Damaged; a stored
    // body longer than 32768 bytes produces nothing. A sound block clears
    // Damaged. Bytes of Dest behind the returned count may be overwritten.
    static std::uint16_t DecompressBlock(const std::uint8_t* Source, std::uint8_t* Dest,
                                         std::uint16_t Length, bool& Damaged);
    static std::uint16_t DecompressBlock(const std::uint8_t* Source, std::uint8_t* Dest,
                                         std::uint16_t Length)
    {
        bool damaged = false;
        return DecompressBlock(Source, Dest, Length, damaged);
    }

    // One probe of the hash table at position Position of a block of Length
    // bytes: the very probe CompressBlock makes at every literal and copy,
    // public for tests. Records Position in Table whether or not it matches.
    static bool GetMatch(const std::uint8_t* Source, std::uint16_t Position, std::uint16_t Length,
                         std::uint16_t* Table, std::uint16_t& MatchLength, std::uint16_t& MatchPosition);

private:
    std::uint32_t* FHashTable = nullptr;
    // Blocks packed since the table was last cleared, modulo 8; see
    // LZRW1KH.cpp. Never changes what a block packs to.
    unsigned FGeneration = 0;
};

} // namespace zarvo
