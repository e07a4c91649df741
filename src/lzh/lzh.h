// LZH codec: LZSS over a 4096-byte window with a binary match tree, coded with
// an adaptive Huffman code of 314 symbols. Encodes and decodes a whole byte
// stream, one byte at a time through two callbacks.
//
// The stages live in internal headers beside this one, one per stage:
// lzh_format.h (constants, distance code), lzh_tree.h (match finder),
// lzh_model.h (adaptive model), lzh_bits.h (bit writer and reader),
// lzh_encode.h and lzh_decode.h (the whole-stream loops, over any inline
// byte source and sink), lzh_parallel.h (the encoder on several threads).
// LzhEncode and LzhDecode below run those same loops over the callbacks.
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

namespace lzh {
struct Fields;
}

class TLZH {
public:
    TLZH() = default;
    TLZH(const TLZH&) = delete;
    TLZH& operator=(const TLZH&) = delete;
    ~TLZH();

    // Encodes everything Read delivers; Count receives the bytes taken in.
    void LzhEncode(TLzhIOProc Read, TLzhIOProc Write, std::int32_t& Count);
    // Decodes until at least Size bytes have been written. Past the end of
    // the input the stream reads as zero bits; nothing is raised for that.
    void LzhDecode(TLzhIOProc Read, TLzhIOProc Write, std::int32_t Size);

    void AllocTables();
    void FreeTables();

    std::int32_t SourceCount() const noexcept { return FSourceCount; }
    std::int32_t CodedCount() const noexcept { return FCodedCount; }
    // Bits fetched from the input by the last decoding but not consumed by it
    // (0..16).
    std::uint8_t PendingReadBits() const noexcept { return FReadBitCount; }
    // Those bits, left-aligned.
    std::uint16_t PendingReadValue() const noexcept { return FReadBits; }

private:
    // The coding stages (match tree, model, bit streams) work on these
    // fields through this one door.
    friend struct lzh::Fields;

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
