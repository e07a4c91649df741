#include "lzh/lzh.h"
#include "lzh/lzh_decode.h"
#include "lzh/lzh_encode.h"

#include <cstdlib>

namespace zarvo {

namespace {

template <class T> bool TakeTable(T*& table, std::size_t count)
{
    // Cleared, so that window bytes not yet set and the mirror read as 0 and
    // the output does not depend on what the memory held before.
    table = static_cast<T*>(std::calloc(count, sizeof(T)));
    return table != nullptr;
}

template <class T> void GiveTable(T*& table) noexcept
{
    std::free(table);
    table = nullptr;
}

// The callbacks as byte source and sink. The encoder takes any nonzero count
// done as a byte; the bit reader counts a byte only when exactly 1 came.
template <bool ExactlyOne> struct CallbackSource {
    TLzhIOProc Read;
    bool Get(std::uint8_t& b)
    {
        std::uint8_t v = 0;
        std::uint16_t done = 0;
        Read(&v, 1, done);
        b = v;
        return ExactlyOne ? done == 1 : done != 0;
    }
};
using CallbackEncodeSource = CallbackSource<false>;
using CallbackDecodeSource = CallbackSource<true>;

struct CallbackSink {
    TLzhIOProc Write;
    void Put(std::uint8_t b)
    {
        std::uint16_t done = 0;
        Write(&b, 1, done);
    }
};

} // namespace

TLZH::~TLZH() { FreeTables(); }

void TLZH::AllocTables()
{
    FreeTables(); // a second call must not lose the tables of the first
    FReadBits = 0;
    FReadBitCount = 0;
    FWriteBitCount = 0;
    FWriteBits = 0;
    FSourceCount = 0;
    FCodedCount = 0;
    FMatchDist = 0;
    FMatchLen = 0;
    const bool ok = TakeTable(FLeftChild, lzh::WindowSize + 1) && TakeTable(FTreeParent, lzh::WindowSize + 1) &&
                    TakeTable(FRightChild, lzh::FirstRoot + 256) && TakeTable(FWindow, lzh::WindowBytes) &&
                    TakeTable(FHuffWeight, lzh::SlotCount + 1) &&
                    TakeTable(FHuffParent, lzh::SlotCount + lzh::SymbolCount) && TakeTable(FHuffChild, lzh::SlotCount);
    if (!ok) {
        FreeTables();
        throw ElzhException("LZH : Cannot get memory for dictionary tables");
    }
}

void TLZH::FreeTables()
{
    GiveTable(FHuffChild);
    GiveTable(FHuffParent);
    GiveTable(FHuffWeight);
    GiveTable(FWindow);
    GiveTable(FRightChild);
    GiveTable(FTreeParent);
    GiveTable(FLeftChild);
}

void TLZH::LzhEncode(TLzhIOProc Read, TLzhIOProc Write, std::int32_t& Count)
{
    CallbackEncodeSource in{Read};
    CallbackSink out{Write};
    lzh::Encode(*this, in, out, Count);
}

void TLZH::LzhDecode(TLzhIOProc Read, TLzhIOProc Write, std::int32_t Size)
{
    CallbackDecodeSource in{Read};
    CallbackSink out{Write};
    lzh::Decode(*this, in, out, Size);
}

} // namespace zarvo
