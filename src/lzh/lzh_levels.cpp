#include "lzh/lzh_levels.h"

#include <bit>
#include <cstring>
#include <new>

namespace zarvo {

namespace {

using lzh::MaxMatch;
using lzh::MinMatch;

// Absolute positions count from Origin, so that 0 can mean "no position":
// the spaces that fill the window at the start lie before DataStart, the
// input from DataStart on.
constexpr std::uint32_t Origin = lzh::WindowSize;
constexpr std::uint32_t DataStart = Origin + lzh::FirstCodePos;
// The original encoder's tree holds the 4036 positions before the coding
// position; a match reaches no farther back, so that no decoder ever reads a
// window byte it has not set.
constexpr std::uint32_t MaxDistance = lzh::FirstCodePos;
constexpr std::uint32_t NoPosition = 0;

constexpr std::uint32_t Stretch = 32768;                       // input parsed at a time
constexpr std::uint32_t Keep = lzh::WindowSize + 2 * MaxMatch; // history kept when the buffer slides
constexpr std::uint32_t Capacity = Keep + 2 * Stretch;

constexpr unsigned HeadBits = 16;
constexpr unsigned Cyclic = lzh::WindowSize; // tree slots, indexed by position modulo this

enum class Parser : std::uint8_t { Lazy, Optimal };

struct LevelSetting {
    Parser parser;
    std::uint16_t depth; // tree nodes visited per position
};

constexpr LevelSetting Settings[LzhMaxLevel + 1] = {
    {Parser::Lazy, 4}, // level 0 does not exist
    {Parser::Lazy, 4}, // level 1 is lzh::Encode
    {Parser::Lazy, 4},    {Parser::Lazy, 6},    {Parser::Lazy, 8},     {Parser::Lazy, 16},
    {Parser::Optimal, 4}, {Parser::Optimal, 8}, {Parser::Optimal, 12}, {Parser::Optimal, 16},
};

inline unsigned Hash3(const std::uint8_t* s)
{
    const std::uint32_t key = std::uint32_t(s[0]) << 16 | std::uint32_t(s[1]) << 8 | s[2];
    return (key * 2654435761u) >> (32 - HeadBits);
}

// Bytes that a and b share from Known (already known to agree) up to Limit.
// Reads up to 8 bytes past Limit; the buffer has room for that.
inline unsigned CommonLength(const std::uint8_t* a, const std::uint8_t* b, unsigned Known, unsigned Limit)
{
    unsigned len = Known;
    while (len < Limit) {
        std::uint64_t x, y;
        std::memcpy(&x, a + len, 8);
        std::memcpy(&y, b + len, 8);
        if (x != y) {
            if constexpr (std::endian::native == std::endian::little)
                len += unsigned(std::countr_zero(x ^ y)) >> 3;
            else
                len += unsigned(std::countl_zero(x ^ y)) >> 3;
            break;
        }
        len += 8;
    }
    return std::min(len, Limit);
}

inline unsigned DistancePrice(unsigned code) { return DistHighLen[code >> 6] + 6u; }

} // namespace

struct LzhLevelParser::State {
    LevelSetting setting;
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(Capacity + 8);
    std::uint32_t base = Origin;          // absolute position of buffer[0]
    std::uint32_t entered = 0;            // next absolute position to enter into the tree
    std::vector<std::uint32_t> head = std::vector<std::uint32_t>(std::size_t{1} << HeadBits, NoPosition);
    std::vector<std::uint32_t> links = std::vector<std::uint32_t>(2 * Cyclic, NoPosition);
    std::vector<std::uint32_t> matches;   // per position: length << 16 | distance code, lengths rising
    std::vector<std::uint32_t> first = std::vector<std::uint32_t>(Stretch + 1);
    std::vector<std::uint32_t> cost = std::vector<std::uint32_t>(Stretch + MaxMatch + 1);
    std::vector<LzhItem> choice = std::vector<LzhItem>(Stretch);

    const std::uint8_t* At(std::uint32_t p) const noexcept { return buffer.data() + (p - base); }

    // Enters p into the binary tree of its hash (strings ordered bytewise),
    // walking at most depth nodes, and, when Record, adds every match longer
    // than the ones before it on the way. A node equal to p over Limit bytes
    // gives its place to p; nodes too far back are cut off.
    void Enter(std::uint32_t p, unsigned limit, bool record)
    {
        const std::uint8_t* key = At(p);
        const unsigned h = Hash3(key);
        std::uint32_t node = head[h];
        head[h] = p;
        std::uint32_t* smaller = &links[2 * (p % Cyclic)];
        std::uint32_t* larger = smaller + 1;
        unsigned smallerLen = 0;
        unsigned largerLen = 0;
        unsigned best = MinMatch - 1;
        for (unsigned tries = setting.depth;; --tries) {
            const std::uint32_t delta = p - node;
            if (tries == 0 || node == NoPosition || delta > MaxDistance) {
                *smaller = *larger = NoPosition;
                return;
            }
            std::uint32_t* pair = &links[2 * (node % Cyclic)];
            const std::uint8_t* there = At(node);
            const unsigned len = CommonLength(there, key, std::min(smallerLen, largerLen), limit);
            if (record && len > best) {
                best = len;
                matches.push_back(len << 16 | (delta - 1));
            }
            if (len >= limit) {
                *smaller = pair[0];
                *larger = pair[1];
                return;
            }
            if (there[len] < key[len]) {
                *smaller = node;
                smaller = pair + 1;
                node = *smaller;
                smallerLen = len;
            } else {
                *larger = node;
                larger = pair;
                node = *larger;
                largerLen = len;
            }
        }
    }
};

LzhLevelParser::LzhLevelParser(int Level) : FEnd(DataStart), FCur(DataStart)
{
    const LevelSetting setting = Settings[std::clamp(Level, LzhMinLevel, LzhMaxLevel)];
    try {
        FState = std::make_unique<State>();
        // Every node visited adds at most one match, so this never grows.
        FState->matches.reserve(std::size_t{setting.depth} * Stretch);
    } catch (const std::bad_alloc&) {
        throw ElzhException("LZH : Cannot get memory for dictionary tables");
    }
    State& s = *FState;
    s.setting = setting;
    std::memset(s.buffer.data(), ' ', DataStart - Origin);
    // Like the original encoder, the last spaces before the input are in the
    // tree from the start.
    s.entered = DataStart - MaxMatch;
}

LzhLevelParser::~LzhLevelParser() = default;

bool LzhLevelParser::Ready() const noexcept { return FFinished || FEnd - FCur >= Stretch + MaxMatch; }

std::uint8_t* LzhLevelParser::Room(std::size_t& Count)
{
    State& s = *FState;
    if (FEnd - s.base == Capacity) {
        // Everything the tree and the next stretch can still reach moves to
        // the front.
        const std::uint32_t from = std::min(FCur, s.entered) - Keep;
        std::memmove(s.buffer.data(), s.At(from), FEnd - from);
        s.base = from;
    }
    Count = Capacity - (FEnd - s.base);
    return s.buffer.data() + (FEnd - s.base);
}

bool LzhLevelParser::Next(const LzhPrices& Prices, std::vector<LzhItem>& Items)
{
    State& s = *FState;
    Items.clear();
    if (FCur >= FEnd)
        return false;
    const std::uint32_t start = FCur;
    const std::uint32_t end = FFinished ? std::min(FCur + Stretch, FEnd) : FCur + Stretch;
    const std::uint32_t count = end - start;
    auto limitAt = [&](std::uint32_t p) { return std::min<std::uint32_t>(MaxMatch, FEnd - p); };

    // Positions that the last stretch's final match covered past its end.
    for (; s.entered < start; ++s.entered)
        if (limitAt(s.entered) >= MinMatch)
            s.Enter(s.entered, limitAt(s.entered), false);
    s.matches.clear();
    for (std::uint32_t p = start; p < end; ++p) {
        s.first[p - start] = static_cast<std::uint32_t>(s.matches.size());
        if (limitAt(p) >= MinMatch)
            s.Enter(p, limitAt(p), true);
    }
    s.first[count] = static_cast<std::uint32_t>(s.matches.size());
    s.entered = end;

    auto literal = [&](std::uint32_t p) { return LzhItem{1, *s.At(p)}; };
    const std::uint32_t* m = s.matches.data();

    if (s.setting.parser == Parser::Lazy) {
        // The longest match at i, its length 0 when there is none.
        auto longest = [&](std::uint32_t i) { return s.first[i + 1] > s.first[i] ? m[s.first[i + 1] - 1] : 0u; };
        std::uint32_t i = 0;
        while (i < count) {
            const std::uint32_t here = longest(i);
            unsigned len = here >> 16;
            const unsigned code = here & 0xFFFF;
            if (len == MinMatch) {
                const std::uint8_t* b = s.At(start + i);
                if (Prices.Length[MinMatch] + DistancePrice(code) >
                    unsigned(Prices.Literal[b[0]]) + Prices.Literal[b[1]] + Prices.Literal[b[2]])
                    len = 0;
            }
            if (len && i + 1 < count && (longest(i + 1) >> 16) > len)
                len = 0;
            if (len) {
                Items.push_back(LzhItem{std::uint16_t(len), std::uint16_t(code)});
                i += len;
            } else {
                Items.push_back(literal(start + i));
                ++i;
            }
        }
        FCur = start + i;
        return true;
    }

    // The cheapest way from each position to the end of the stretch, back to
    // front; a match may end past the stretch, whose far side counts as free.
    std::uint32_t* cost = s.cost.data();
    std::fill(cost + count, cost + count + MaxMatch + 1, 0u);
    for (std::uint32_t i = count; i-- > 0;) {
        std::uint32_t best = Prices.Literal[*s.At(start + i)] + cost[i + 1];
        LzhItem item = literal(start + i);
        unsigned shorter = MinMatch - 1;
        for (std::uint32_t k = s.first[i]; k < s.first[i + 1]; ++k) {
            const unsigned len = m[k] >> 16;
            const unsigned code = m[k] & 0xFFFF;
            const unsigned distance = DistancePrice(code);
            // Price and length share one key, ties going to the longer
            // match: fewer items.
            std::uint32_t key = UINT32_MAX;
            for (unsigned l = shorter + 1; l <= len; ++l)
                key = std::min(key, (Prices.Length[l] + cost[i + l]) << 6 | (63 - l));
            if ((key >> 6) + distance <= best) {
                best = (key >> 6) + distance;
                item = LzhItem{std::uint16_t(63 - (key & 63)), std::uint16_t(code)};
            }
            shorter = len;
        }
        cost[i] = best;
        s.choice[i] = item;
    }
    std::uint32_t i = 0;
    while (i < count) {
        Items.push_back(s.choice[i]);
        i += s.choice[i].Length;
    }
    FCur = start + i;
    return true;
}

} // namespace zarvo
