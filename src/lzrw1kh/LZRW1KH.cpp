#include "lzrw1kh/LZRW1KH.h"

#include <new>

namespace zarvo {

// Placeholder until the codec lands.
TLZR::TLZR()
{
    FHashTable = new (std::nothrow) std::uint16_t[4096];
    if (!FHashTable)
        throw ELzrw1KHCompressor("LZRW1KH : no memory for HASH table");
}

TLZR::~TLZR() { delete[] FHashTable; }

std::uint16_t TLZR::CompressBlock(const std::uint8_t*, std::uint8_t* Dest, std::uint16_t)
{
    Dest[0] = 0x80;
    return 1;
}

std::uint16_t TLZR::DecompressBlock(const std::uint8_t*, std::uint8_t*, std::uint16_t, bool& Damaged)
{
    Damaged = false;
    return 0;
}

bool TLZR::GetMatch(const std::uint8_t*, std::uint16_t, std::uint16_t, std::uint16_t*, std::uint16_t&,
                    std::uint16_t&)
{
    return false;
}

} // namespace zarvo
