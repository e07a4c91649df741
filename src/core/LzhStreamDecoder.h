// The LZH decoder as a state that can stop anywhere: between any two input
// bytes and any two output bytes. It reads the same stream as lzh::Decode,
// with the same model, but fetches a byte only when the symbol it is
// reading needs its bits, so it never reads past the stream's last byte and
// knows exactly where the stream ended.
//
// A symbol's code is walked on the bits at hand without touching the
// model; only a whole symbol (with its distance) is taken and counted. A
// code is at most 23 bits and a distance 14, so 64 bits of look-ahead hold
// any symbol.
#pragma once

#include "core/Core.h"
#include "lzh/lzh_model.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

namespace zarvo::core {

class TLzhStreamDecoder {
public:
    // Takes the codec's tables; raises ElzhException when they cannot be had.
    void Start(std::int32_t size)
    {
        model.reset();
        run.reset();
        run = std::make_unique<lzh::Run>(codec);
        model.emplace(*run);
        model->ResetModel();
        window = run->Window();
        std::memset(window, ' ', lzh::FirstCodePos);
        r = lzh::FirstCodePos;
        left = size < 0 ? 0 : size;
        mismatch = size < 0;
        // The encoder writes one symbol even for no input, which the
        // decoder reads and drops, so that the stream ends where it should.
        skip = size == 0;
        bits = 0;
        count = 0;
        copyLeft = 0;
    }

    void Stop() noexcept
    {
        model.reset();
        run.reset();
    }

    // Decodes from [in, inEnd) into [out, outEnd), moving both. Returns true
    // once the whole size is out; Error() tells of a stream that gives more.
    bool Step(const std::uint8_t*& in, const std::uint8_t* inEnd, std::uint8_t*& out, std::uint8_t* outEnd) noexcept
    {
        for (;;) {
            while (copyLeft > 0) {
                if (out == outEnd)
                    return false;
                const std::uint8_t v = window[copyPos];
                copyPos = (copyPos + 1) & lzh::WindowMask;
                *out++ = v;
                window[r] = v;
                r = (r + 1) & lzh::WindowMask;
                --copyLeft;
            }
            if (left == 0 && !skip)
                return !mismatch;
            while (count <= 56 && in != inEnd) {
                bits |= std::uint64_t{*in++} << (56 - count);
                count += 8;
            }
            int c = model->ChildOf(lzh::RootSlot);
            int used = 0;
            while (c < lzh::LeafBase) {
                if (used == count)
                    return false; // wants input
                c = model->ChildOf(c + static_cast<int>((bits >> (63 - used)) & 1));
                ++used;
            }
            const int symbol = c - lzh::LeafBase;
            if (symbol < 256) {
                if (skip) {
                    Take(used);
                    model->UpdateModel(symbol);
                    skip = false;
                    continue;
                }
                if (out == outEnd)
                    return false;
                Take(used);
                model->UpdateModel(symbol);
                *out++ = static_cast<std::uint8_t>(symbol);
                window[r] = static_cast<std::uint8_t>(symbol);
                r = (r + 1) & lzh::WindowMask;
                --left;
                continue;
            }
            if (count - used < 8)
                return false;
            int b = static_cast<int>((bits << used) >> 56);
            const int extra = DistDecodeLen[b] - 2;
            if (count - used - 8 < extra)
                return false;
            const int u = DistDecodeHigh[b];
            const std::uint64_t after = bits << (used + 8);
            for (int k = 0; k < extra; ++k)
                b = ((b << 1) | static_cast<int>((after >> (63 - k)) & 1)) & 0xFFFF;
            const int dist = (u << 6) | (b & 63);
            Take(used + 8 + extra);
            model->UpdateModel(symbol);
            const int length = skip ? 0 : symbol - 253;
            skip = false;
            copyPos = (r - dist - 1) & lzh::WindowMask;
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
    // Copied to `to` unless only their number is asked for.
    int Leftover(std::uint8_t* to, bool countOnly = false) const noexcept
    {
        const int whole = count / 8;
        const std::uint64_t rest = bits << (count % 8);
        for (int k = 0; k < whole && !countOnly; ++k)
            to[k] = static_cast<std::uint8_t>(rest >> (56 - 8 * k));
        return whole;
    }

private:
    void Take(int n) noexcept
    {
        bits <<= n;
        count -= n;
    }

    TLZH codec;
    std::unique_ptr<lzh::Run> run;
    std::optional<lzh::HuffModel> model;
    std::uint8_t* window = nullptr;
    int r = 0;
    std::int64_t left = 0;
    bool mismatch = false;
    bool skip = false;
    std::uint64_t bits = 0; // fetched, not taken, left-aligned
    int count = 0;          // how many of them
    int copyPos = 0;
    int copyLeft = 0;
};

} // namespace zarvo::core
