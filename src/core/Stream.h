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

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zarvo::core {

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
