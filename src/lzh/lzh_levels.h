// Effort levels of the LZH packer. Every level writes the same LZH stream
// that TLZH decodes, with matches only where the original encoder's window
// allows them (at most 4036 bytes back, the first ones into the spaces that
// fill the window at the start), so a level changes only how hard the packer
// works, never who can read the stream.
//
//   1     lzh::Encode itself, byte for byte: the longest match, greedily.
//   2..5  lazy: a match waits one byte when the next position has a longer
//         one, and a three-byte match far back gives way to literals when
//         the model makes them cheaper.
//   6..9  the cheapest parse of each stretch of input, priced by the code
//         lengths of the adaptive model as it stands when the stretch starts
//         (literals, match lengths) and by the fixed distance code.
// Higher levels follow more candidates in a binary match tree of their own.
#pragma once

#include "lzh/lzh_encode.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zarvo {

inline constexpr int LzhMinLevel = 1;
inline constexpr int LzhMaxLevel = 9;

// One coded item: a literal (Length 1, Value the byte) or a match (Length
// 3..60, Value its distance code).
struct LzhItem {
    std::uint16_t Length;
    std::uint16_t Value;
};

// Code lengths in bits, as the model stands: literals 0..255, match lengths
// 3..60.
struct LzhPrices {
    std::uint16_t Literal[256];
    std::uint16_t Length[lzh::MaxMatch + 1];
};

// Finds matches over the input as it arrives and chooses the items for one
// stretch of it at a time. The caller copies input into Room and reports it
// with Added (or Finish at the end), until Ready; then Next gives the items
// of the next stretch.
class LzhLevelParser {
public:
    explicit LzhLevelParser(int Level);
    ~LzhLevelParser();
    LzhLevelParser(const LzhLevelParser&) = delete;
    LzhLevelParser& operator=(const LzhLevelParser&) = delete;

    std::uint8_t* Room(std::size_t& Count);
    void Added(std::size_t Count) noexcept { FEnd += Count; }
    void Finish() noexcept { FFinished = true; }
    // True when the next stretch can be parsed: enough input is waiting, or
    // the input has ended.
    bool Ready() const noexcept;
    // Items of the next stretch; false when all input has been coded.
    bool Next(const LzhPrices& Prices, std::vector<LzhItem>& Items);

private:
    struct State;
    std::unique_ptr<State> FState;
    std::uint32_t FEnd;       // absolute position behind the last input byte
    bool FFinished = false;
    std::uint32_t FCur;       // absolute position of the next byte to code
    friend struct State;
};

namespace lzh {

// The length of each symbol's code as the model stands: the levels of its
// leaf below the root.
inline void PricesOf(const HuffModel& model, LzhPrices& p) noexcept
{
    auto depth = [&](int symbol) {
        std::uint64_t code = 0;
        return static_cast<std::uint16_t>(model.ReadUp(model.LeafOf(symbol), code));
    };
    for (int b = 0; b < 256; ++b)
        p.Literal[b] = depth(b);
    for (int len = MinMatch; len <= MaxMatch; ++len)
        p.Length[len] = depth(len + 253);
}

} // namespace lzh

// Encodes everything Source delivers into Sink, like lzh::Encode, at Level
// (1..9; a level outside is taken as the nearest). Count receives the bytes
// taken in. Level 1 is lzh::Encode itself; the others take up to 3 MB for
// the run and raise ElzhException ("LZH : Cannot get memory for dictionary
// tables") when they cannot.
template <class Source, class Sink>
void LzhEncodeAtLevel(TLZH& Lzh, int Level, Source& in, Sink& out, std::int32_t& Count)
{
    Level = std::clamp(Level, LzhMinLevel, LzhMaxLevel);
    if (Level == 1) {
        lzh::Encode(Lzh, in, out, Count);
        return;
    }
    LzhLevelParser parser(Level);
    {
        lzh::Run run(Lzh);
        std::int32_t& taken = run.SourceCount();
        taken = 0;
        lzh::HuffModel model(run);
        lzh::BitWriter<Sink> bits(out, run);
        model.ResetModel();
        std::vector<LzhItem> items;
        LzhPrices prices;
        bool ended = false;
        auto write = [&](const LzhItem& item) {
            if (item.Length == 1) {
                lzh::WriteSymbol(model, bits, item.Value);
            } else {
                lzh::WriteSymbol(model, bits, item.Length + 253);
                lzh::WriteDistance(bits, item.Value);
            }
        };
        for (;;) {
            while (!ended && !parser.Ready()) {
                std::size_t room = 0;
                std::uint8_t* to = parser.Room(room);
                std::size_t n = 0;
                std::uint8_t c;
                while (n < room && in.Get(c))
                    to[n++] = c;
                parser.Added(n);
                taken = static_cast<std::int32_t>(static_cast<std::uint32_t>(taken) + n);
                if (n < room) {
                    ended = true;
                    parser.Finish();
                }
            }
            lzh::PricesOf(model, prices);
            if (!parser.Next(prices, items))
                break;
            for (const LzhItem& item : items)
                write(item);
        }
        // The stream holds at least one item, also for no input; the decoder
        // is told to produce nothing and never reads it.
        if (taken == 0)
            write(LzhItem{1, ' '});
        bits.FlushBits();
    }
    Count = Lzh.SourceCount();
}

} // namespace zarvo
