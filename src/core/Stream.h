// Streaming in both directions over the caller's buffers, in pieces of any
// size, with memory bounded whatever the content size.
//
// Unpacking runs on the caller's thread: the framing, the Fast items and
// the LZH decoder all stop wherever the input or the output runs out and go
// on from there on the next call.
// Packing Fast runs on the caller's thread a block at a time. Packing Good
// runs the LZH encoder (which pulls its input a byte at a time, at every
// level) on a thread of the stream's own; the two threads take turns, so
// the encoder reads the caller's input and writes into the caller's output
// in place, and only one of them runs at any time.
#pragma once

#include "core/Core.h"
#include "core/FastItem.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zarvo::core {

// A Fast payload item by item, for a reader of any kind: each length field
// checked, each expanded block checked against the size before it goes out,
// and the payload's end found. The unpack stream runs it as its input comes,
// the component over its reads, on one thread or several.
class TFastPayload {
public:
    void Start(std::int32_t size) noexcept
    {
        FSize = size;
        FProduced = 0;
        FLast = BlockSize;
    }

    // Whether an item's length field may be believed: no sound item is
    // longer than a stored full block.
    static TError Length(std::int32_t length) noexcept
    {
        return FastItemLengthSound(length) ? TError::None : TError::LzrwDamaged;
    }
    // The body length the field at `field` gives, checked.
    static TError Field(const std::uint8_t* field, std::int32_t& length) noexcept
    {
        length = FastItemLength(field);
        return Length(length);
    }

    // Whether the next item, expanded to `count` bytes (`damaged` as the
    // codec said), may go out; it is counted when it may.
    TError Accept(bool damaged, std::uint32_t count) noexcept
    {
        if (const TError error = CheckExpandedItem(damaged, FProduced, count, FSize); error != TError::None)
            return error;
        FProduced += count;
        FLast = static_cast<std::int32_t>(count);
        return TError::None;
    }
    // Expands the next item's body of `length` bytes at `body` into `to`
    // (room for a block) and accepts it.
    TError Expand(const std::uint8_t* body, std::int32_t length, std::uint8_t* to, std::uint32_t& count) noexcept
    {
        bool damaged = false;
        count = TLZR::DecompressBlock(body, to, static_cast<std::uint16_t>(length), damaged);
        return Accept(damaged, count);
    }

    // Whether an item follows the last one accepted: every block but the
    // last is whole.
    bool More() const noexcept { return FLast == BlockSize; }
    // Once none follows: whether the blocks made up the size.
    TError End() const noexcept { return FProduced == FSize ? TError::None : TError::LzrwMismatch; }

private:
    std::int32_t FSize = 0;
    std::int64_t FProduced = 0;
    std::int32_t FLast = BlockSize;
};

struct TInBuffer {
    const void* src;
    std::size_t size;
    std::size_t pos;
};

struct TOutBuffer {
    void* dst;
    std::size_t size;
    std::size_t pos;
};

// A step's outcome: Error, or how much is still to come (0: all done).
struct TStep {
    std::size_t Pending = 0;
    TError Error = TError::None;
};

class TPackStream {
public:
    TPackStream();
    ~TPackStream();
    TPackStream(const TPackStream&) = delete;
    TPackStream& operator=(const TPackStream&) = delete;

    // Starts a packed stream of exactly `contentSize` bytes; Good or Fast.
    TError Init(std::uint64_t contentSize, TCompressMode mode, int level) noexcept;
    // Takes input and gives output; `end`: no input comes after this.
    // Pending is 0 once the whole packed stream is out.
    TStep Run(TOutBuffer& out, TInBuffer& in, bool end) noexcept;

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

class TUnpackStream {
public:
    TUnpackStream();
    ~TUnpackStream();
    TUnpackStream(const TUnpackStream&) = delete;
    TUnpackStream& operator=(const TUnpackStream&) = delete;

    void Init() noexcept;
    // Pending is 0 when the input so far ends exactly where a stream ends
    // and all of it is out; otherwise what the stream still waits for.
    TStep Run(TOutBuffer& out, TInBuffer& in) noexcept;
    // The error a reader whose input ended with Pending > 0 should report.
    TError Truncation() const noexcept;
    // Where, in all the input taken since Init, the bytes that start no
    // packed stream are, once Run or Truncation gave Damage; 0 otherwise.
    std::uint64_t DamageOffset() const noexcept;

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

} // namespace zarvo::core
