// The LZH decoder as a state that can stop anywhere: between any two input
// bytes and any two output bytes. It reads the same stream as lzh::Decode,
// with the same model, but near the ends of its buffers fetches a byte only
// when the symbol it is reading needs its bits, so it never reads past the
// stream's last byte and knows exactly where the stream ended.
//
// There a symbol's code is walked on the bits at hand without touching the
// model; only a whole symbol (with its distance) is taken and counted. A
// code is at most 23 bits and a distance 14, so 64 bits of look-ahead hold
// any symbol. Away from the ends, where the input holds the bytes of an item
// and its refill and the output has room for the longest match, it runs
// lzh::Decode's own loop over the same model and history.
#pragma once

#include "core/Core.h"
#include "lzh/lzh_decode.h"
#include "lzh/lzh_model.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace zarvo::core {

class TLzhStreamDecoder {
public:
    // Takes the codec's tables; raises ElzhException when they cannot be had.
    void Start(std::int32_t size)
    {
        space.reset();
        run.reset();
        run = std::make_unique<lzh::Run>(codec);
        space = lzh::detail::DecodeSpace::Take(*run);
        stale = false;
        o = space->Start();
        pieceEnd = o + lzh::detail::DecodeSpace::Piece;
        left = size < 0 ? 0 : size;
        mismatch = size < 0;
        // The encoder writes one symbol even for no input, which the
        // decoder reads and drops, so that the stream ends where it should.
        skip = size == 0;
        bits = 0;
        count = 0;
        copyBack = 0;
        copyLeft = 0;
    }

    void Stop() noexcept
    {
        space.reset();
        run.reset();
    }

    // Decodes from [in, inEnd) into [out, outEnd), moving both. Returns true
    // once the whole size is out; Error() tells of a stream that gives more.
    bool Step(const std::uint8_t*& in, const std::uint8_t* inEnd, std::uint8_t*& out, std::uint8_t* outEnd) noexcept
    {
        lzh::HuffModel& model = space->model;
        // Once a run has ended, the buffers only shrink: no other can start.
        bool runnable = true;
        for (;;) {
            while (copyLeft > 0) {
                if (out == outEnd)
                    return false;
                Put(o[-copyBack], out);
                --copyLeft;
            }
            if (left == 0 && !skip)
                return !mismatch;
            if (runnable) {
                if (inEnd - in < FastInput || outEnd - out < FastRoom || left < FastRoom) {
                    runnable = false;
                } else if (count < 64) {
                    Run(in, inEnd, out, outEnd);
                    runnable = false;
                    continue;
                }
            }
            // An item writes at most MaxMatch bytes, which the history has
            // room for past the piece.
            if (o >= pieceEnd)
                Slide();
            while (count <= 56 && in != inEnd) {
                bits |= std::uint64_t{*in++} << (56 - count);
                count += 8;
            }
            int c = model.ChildOf(lzh::RootSlot);
            int used = 0;
            while (c < lzh::LeafBase) {
                if (used == count)
                    return false; // wants input
                c = model.ChildOf(c + static_cast<int>((bits >> (63 - used)) & 1));
                ++used;
            }
            const int symbol = c - lzh::LeafBase;
            if (symbol < 256) {
                if (!skip && out == outEnd)
                    return false;
                Take(used);
                Count(symbol);
                if (skip) {
                    skip = false;
                } else {
                    Put(static_cast<std::uint8_t>(symbol), out);
                    --left;
                }
                continue;
            }
            const unsigned d = lzh::detail::DistanceStep[(bits << used) >> 56];
            const int distBits = static_cast<int>(d & 15);
            if (count - used < distBits)
                return false;
            const int dist = static_cast<int>(d >> 4) | static_cast<int>(((bits << used) >> (64 - distBits)) & 63);
            Take(used + distBits);
            Count(symbol);
            const int length = skip ? 0 : symbol - 253;
            skip = false;
            copyBack = dist + 1;
            copyLeft = length;
            if (length > left) {
                // A sound stream never decodes past its size.
                mismatch = true;
                copyLeft = static_cast<int>(left);
            }
            left -= copyLeft;
        }
    }

    bool Mismatch() const noexcept { return mismatch; }
    // An empty stream's dropped symbol not begun: no bit of it fetched.
    bool Untouched() const noexcept { return skip && count == 0; }

    // The whole bytes fetched but not reached: they follow the stream.
    // Copied to `to`.
    int Leftover(std::uint8_t* to) const noexcept
    {
        const int whole = count / 8;
        const std::uint64_t rest = bits << (count % 8);
        for (int k = 0; k < whole; ++k)
            to[k] = static_cast<std::uint8_t>(rest >> (56 - 8 * k));
        return whole;
    }

private:
    // lzh::Decode's loop runs while the input holds 8 bytes for the refill
    // and the output room for the longest match; below these it would hand
    // back too soon to make up for the tables it builds again after the
    // symbols the walk counted.
    static constexpr std::ptrdiff_t FastInput = 32;
    static constexpr std::ptrdiff_t FastRoom = 2 * lzh::MaxMatch;

    void Take(int n) noexcept
    {
        bits <<= n;
        count -= n;
    }

    // The walk counts a symbol without the table over the top of the tree,
    // which is built again before the loop that reads it runs.
    void Count(int symbol) noexcept
    {
        space->model.UpdateModel(symbol);
        stale = true;
    }

    // One byte out, and into the history.
    void Put(std::uint8_t v, std::uint8_t*& out) noexcept
    {
        *out++ = v;
        *o++ = v;
    }

    // Keeps the window's worth of history behind o, at the start.
    void Slide() noexcept
    {
        o = space->Slide(o);
    }

    // Whole items by lzh::Decode's loop into the history, then out, while
    // the input holds a refill's worth and the output room for the longest
    // match. Every item that starts below oEnd ends within the room, so none
    // is left half copied, and none decodes past the size.
    void Run(const std::uint8_t*& in, const std::uint8_t* inEnd, std::uint8_t*& out, std::uint8_t* outEnd) noexcept
    {
        if (stale) {
            space->top.Build();
            stale = false;
        }
        const std::uint8_t* const ipLast = inEnd - 8;
        const std::int16_t* const child = run->HuffChild();
        lzh::detail::ItemState t{bits, count, in, o};
        for (;;) {
            if (pieceEnd - t.o < FastRoom) {
                o = t.o;
                Slide();
                t.o = o;
            }
            const std::int64_t room = std::min<std::int64_t>({left, outEnd - out, pieceEnd - t.o});
            if (room < lzh::MaxMatch || t.ip > ipLast)
                break;
            std::uint8_t* const oFirst = t.o;
            std::uint8_t* const oEnd = t.o + (room - (lzh::MaxMatch - 1));
            do {
                const int late = lzh::detail::DecodeRun(*space, child, t, ipLast, oEnd);
                if (late != 0)
                    lzh::detail::Settle(*space, late);
            } while (t.o < oEnd && t.ip <= ipLast);
            const std::size_t n = static_cast<std::size_t>(t.o - oFirst);
            std::memcpy(out, oFirst, n);
            out += n;
            left -= static_cast<std::int64_t>(n);
        }
        o = t.o;
        in = t.ip;
        count = t.count;
        // The loop leaves the next bits of the input below the count; the
        // walk wants zeros there.
        bits = t.bits & ~(~std::uint64_t{0} >> count);
    }

    TLZH codec;
    std::unique_ptr<lzh::Run> run;
    std::unique_ptr<lzh::detail::DecodeSpace> space;
    bool stale = false;         // the model moved on without the table
    std::uint8_t* o = nullptr;  // where the next byte goes in the history
    std::uint8_t* pieceEnd = nullptr;
    std::int64_t left = 0;
    bool mismatch = false;
    bool skip = false;
    std::uint64_t bits = 0; // fetched, not taken, left-aligned
    int count = 0;          // how many of them
    int copyBack = 0;       // how far back the pending copy reads
    int copyLeft = 0;
};

} // namespace zarvo::core
