// LZH codec: LZSS over a 4096-byte window with a binary match tree, coded with
// an adaptive Huffman code of 314 symbols. Encodes and decodes a whole byte
// stream, one byte at a time through two callbacks.
#pragma once

#include "platform/Exception.h"

#include <cstdint>

namespace zarvo {

ZARVO_DECLARE_EXCEPTION(ElzhException);

// A callback bound to an object: takes a buffer, a count and reports the count
// done. The codec always moves one byte per call.
struct TLzhIOProc {
    using Code = void (*)(void* Object, void* Buffer, std::uint16_t Count, std::uint16_t& Done);

    void* Object = nullptr;
    Code Proc = nullptr;

    void operator()(void* Buffer, std::uint16_t Count, std::uint16_t& Done) const
    {
        Proc(Object, Buffer, Count, Done);
    }

    // Binds a member function void T::M(void*, uint16_t, uint16_t&) to obj.
    template <class T, void (T::*M)(void*, std::uint16_t, std::uint16_t&)>
    static TLzhIOProc Bind(T* obj)
    {
        return {obj, [](void* o, void* b, std::uint16_t c, std::uint16_t& d) { (static_cast<T*>(o)->*M)(b, c, d); }};
    }
};

class TLZH {
public:
    TLZH() = default;
    TLZH(const TLZH&) = delete;
    TLZH& operator=(const TLZH&) = delete;
    ~TLZH();

    // Encodes everything Read delivers; Count receives the bytes taken in.
    void LzhEncode(TLzhIOProc Read, TLzhIOProc Write, std::int32_t& Count);
    // Decodes until at least Size bytes have been written.
    void LzhDecode(TLzhIOProc Read, TLzhIOProc Write, std::int32_t Size);

    // The same runs over any byte source and sink without an indirect call per
    // byte (lzh/lzh_impl.h defines them):
    //   Source: bool Get(std::uint8_t& b)   -- false at the end, and again on every later call
    //   Sink:   void Put(std::uint8_t b)
    template <class Source, class Sink> void Encode(Source& in, Sink& out, std::int32_t& Count);
    template <class Source, class Sink> void Decode(Source& in, Sink& out, std::int32_t Size);

    void AllocTables();
    void FreeTables();

    std::int32_t SourceCount() const noexcept { return FSourceCount; }
    std::int32_t CodedCount() const noexcept { return FCodedCount; }
    // Bits fetched from the input by the last decoding but not consumed by it
    // (0..16). Lets a caller tell whether decoding ran past the real input.
    std::uint8_t PendingReadBits() const noexcept { return FReadBitCount; }

private:
    friend struct LzhTestAccess; // unit tests drive the coding layers directly
    friend struct LzhLevelAccess; // the level encoder codes its own choice of items

    // Match tree over the encoder's window.
    void ResetTree() noexcept;
    void InsertString(int Pos) noexcept;
    void RemoveString(int Pos) noexcept;
    // The encoder's faster forms of InsertString for positions whose match
    // it does not use (lzh_impl.h).
    template <bool Match> struct Descent;
    void PlaceString(int Pos) noexcept;
    template <bool Match> void PlaceStringPair(int Pos0, int Pos1) noexcept;
    void TakeMatch(std::uint32_t best) noexcept;

    // Adaptive Huffman model of the 314 symbols.
    void ResetModel() noexcept;
    void UpdateModel(int Symbol) noexcept;
    void UpdateModelAlong(int Symbol, const std::int16_t* Path, int Step, int depth) noexcept;
    void CountUpFrom(int c) noexcept;
    int Reorder(int c, std::uint16_t k) noexcept;
    void RebuildModel() noexcept;

    // Bit stream, most significant bit first.
    template <class Sink> void PutBits(int Count, std::uint16_t Bits, Sink& out);
    template <class Sink> void FlushBits(Sink& out);
    template <class Source> int ReadBit(Source& in);
    template <class Source> int Read8Bits(Source& in);
    template <class Source> void FillReadBits(Source& in);

    template <class Sink> void WriteSymbol(int Symbol, Sink& out);
    template <class Sink> void WriteLongCode(int Symbol, Sink& out);
    template <class Source> int ReadSymbol(Source& in);
    template <class Sink> void WriteDistance(int Dist, Sink& out);
    template <class Source> int ReadDistance(Source& in);

    std::uint16_t FReadBits = 0;
    std::uint8_t FReadBitCount = 0;
    std::uint8_t FWriteBitCount = 0;
    std::uint16_t FWriteBits = 0;
    std::int32_t FSourceCount = 0;
    std::int32_t FCodedCount = 0;
    std::int16_t FMatchDist = 0;
    std::int16_t FMatchLen = 0;
    std::uint8_t* FWindow = nullptr;
    std::int16_t* FLeftChild = nullptr;
    std::int16_t* FTreeParent = nullptr;
    std::int16_t* FRightChild = nullptr;
    std::uint16_t* FHuffWeight = nullptr;
    std::int16_t* FHuffParent = nullptr;
    std::int16_t* FHuffChild = nullptr;
};

} // namespace zarvo
