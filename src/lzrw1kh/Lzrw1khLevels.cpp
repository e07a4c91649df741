#include "lzrw1kh/Lzrw1khLevels.h"

#include "lzrw1kh/Lzrw1khFormat.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace zarvo {

namespace {

using namespace lzrw1kh;

constexpr unsigned MaxBlock = TLZR::MaxBlock;

constexpr unsigned HashBits = 14;
constexpr unsigned HashSize = 1u << HashBits;
constexpr unsigned Hash3Bits = 12;
constexpr unsigned Hash3Size = 1u << Hash3Bits;
constexpr std::uint16_t NoPosition = 0xFFFF;

// Item sizes in bits, each with its control bit.
constexpr std::uint32_t LiteralBits = 9;
constexpr std::uint32_t CopyBits = 17;
constexpr std::uint32_t RunBits = 33;

// choice[] entry at an item's first position: the item's length, with this
// bit set for a run; 1 without it is a literal, 3..18 a copy.
constexpr std::uint16_t RunItem = 0x8000;

// A copy this long or longer is taken at once: putting it off for a longer
// one next door gains too little to pay for the extra search.
constexpr unsigned LazyBelow = 8;

enum class Parser : std::uint8_t { Greedy, Lazy, Optimal };

struct LevelSetting {
    Parser parser;
    std::uint16_t depth; // candidates tried per position
};

constexpr LevelSetting Settings[LzrwMaxLevel + 1] = {
    {Parser::Greedy, 1}, // level 0 does not exist
    {Parser::Greedy, 1}, // level 1 is TLZR::CompressBlock
    {Parser::Greedy, 1}, {Parser::Greedy, 2},   {Parser::Greedy, 4},   {Parser::Lazy, 2},
    {Parser::Lazy, 8},   {Parser::Optimal, 8}, {Parser::Optimal, 12}, {Parser::Optimal, 16},
};

struct Scratch {
    std::uint16_t head[HashSize];
    std::uint16_t head3[Hash3Size];
    std::uint16_t prev[MaxBlock];
    std::uint16_t choice[MaxBlock];
    std::uint16_t distance[MaxBlock];
    std::uint8_t longest[MaxBlock];
    std::uint32_t cost[MaxBlock + 1];
};

inline unsigned Hash3(const std::uint8_t* s)
{
    const std::uint32_t key = std::uint32_t(s[0]) << 16 | std::uint32_t(s[1]) << 8 | s[2];
    return (key * 2654435761u) >> (32 - Hash3Bits);
}

// Composed byte by byte, so that every machine packs a block the same way.
inline unsigned Hash4(const std::uint8_t* s)
{
    const std::uint32_t key =
        std::uint32_t(s[0]) << 24 | std::uint32_t(s[1]) << 16 | std::uint32_t(s[2]) << 8 | s[3];
    return (key * 2654435761u) >> (32 - HashBits);
}

// Hash chains over one block: every position that can start a match (three
// bytes left) is entered once, in order, so a chain runs from the nearest
// candidate to the farthest.
class MatchFinder {
public:
    MatchFinder(Scratch& s, const std::uint8_t* source, unsigned n, unsigned depth)
        : FHead(s.head), FHead3(s.head3), FPrev(s.prev), FSource(source),
          FLast(n >= MinMatch ? n - MinMatch : 0), FCount(n), FDepth(depth)
    {
        std::memset(FHead, 0xFF, sizeof s.head);
        std::memset(FHead3, 0xFF, sizeof s.head3);
    }

    bool CanMatch(unsigned p) const noexcept { return FCount >= MinMatch && p <= FLast; }

    // Enters every position before End that is not entered yet.
    void SkipTo(unsigned End) noexcept
    {
        End = std::min(End, FLast + 1);
        while (FNext < End)
            Enter(FNext++);
    }

    // The longest match at p (entering p and any skipped position before
    // it), 0 when shorter than three bytes; Distance gets its distance.
    unsigned Find(unsigned p, unsigned& Distance) noexcept
    {
        if (!CanMatch(p))
            return 0;
        SkipTo(p);
        const unsigned limit = std::min(FCount - p, MaxMatch);
        const std::uint8_t* here = FSource + p;
        unsigned best = 0;
        // The nearest position with the same three-byte hash serves a copy of
        // three; the chains, keyed on four bytes, hold the longer ones.
        unsigned candidate = FHead3[Hash3(here)];
        if (unsigned d = p - candidate; d <= MaxDistance) {
            best = CommonLength(here, FSource + candidate, limit);
            Distance = d;
        }
        candidate = Enter(p);
        FNext = p + 1;
        if (best == limit || limit < 4)
            return best >= MinMatch ? best : 0;
        for (unsigned tries = FDepth; tries; --tries) {
            // An empty slot gives a huge unsigned distance.
            const unsigned d = p - candidate;
            if (d > MaxDistance)
                break;
            const std::uint8_t* there = FSource + candidate;
            if (there[best] == here[best]) {
                const unsigned len = CommonLength(here, there, limit);
                if (len > best) {
                    best = len;
                    Distance = d;
                    if (len == limit)
                        break;
                }
            }
            candidate = FPrev[candidate];
        }
        return best >= MinMatch ? best : 0;
    }

private:
    // Links p in front of its chain and returns the old chain head.
    unsigned Enter(unsigned p) noexcept
    {
        const std::uint8_t* here = FSource + p;
        FHead3[Hash3(here)] = std::uint16_t(p);
        if (p + 4 > FCount)
            return NoPosition;
        const unsigned h = Hash4(here);
        const unsigned old = FHead[h];
        FPrev[p] = std::uint16_t(old);
        FHead[h] = std::uint16_t(p);
        return old;
    }

    std::uint16_t* FHead;
    std::uint16_t* FHead3;
    std::uint16_t* FPrev;
    const std::uint8_t* FSource;
    unsigned FLast;  // the last position that can start a match
    unsigned FCount; // block length
    unsigned FDepth;
    unsigned FNext = 0; // the first position not entered yet
};

inline std::uint16_t Store(const std::uint8_t* Source, std::uint8_t* Dest, unsigned Length)
{
    Dest[0] = FlagStored;
    if (Length)
        std::memcpy(Dest + 1, Source, Length);
    return std::uint16_t(Length + 1);
}

// Writes a compressed block item by item. The output may run up to 5 bytes
// past the raw length before Full tells that the block has not shrunk.
class BlockWriter {
public:
    explicit BlockWriter(std::uint8_t* dst, unsigned n) : FDst(dst), FLimit(n) { dst[0] = FlagCompressed; }

    bool Full() const noexcept { return FOut > FLimit; }

    void Literal(std::uint8_t b) noexcept
    {
        Next();
        FDst[FOut++] = b;
        FBits <<= 1;
    }
    void Copy(unsigned len, unsigned distance) noexcept
    {
        Next();
        const unsigned word = (distance << 4) | (len - MinMatch);
        FDst[FOut] = std::uint8_t(word >> 8);
        FDst[FOut + 1] = std::uint8_t(word);
        FOut += 2;
        FBits = (FBits << 1) | 1;
    }
    void Run(unsigned count, std::uint8_t b) noexcept
    {
        Next();
        const unsigned extra = count - MinRun;
        FDst[FOut] = 0;
        FDst[FOut + 1] = std::uint8_t(extra >> 8);
        FDst[FOut + 2] = std::uint8_t(extra);
        FDst[FOut + 3] = b;
        FOut += 4;
        FBits = (FBits << 1) | 1;
    }
    // The packed length, with the last control word in place.
    unsigned Close() noexcept
    {
        PutControl(FItems ? (FBits << (16 - FItems)) : 0);
        return FOut;
    }

private:
    void Next() noexcept
    {
        if (FItems == 16) {
            PutControl(FBits);
            FControl = FOut;
            FOut += 2;
            FItems = 0;
        }
        ++FItems;
    }
    void PutControl(unsigned w) noexcept
    {
        FDst[FControl] = std::uint8_t(w >> 8);
        FDst[FControl + 1] = std::uint8_t(w);
    }

    std::uint8_t* FDst;
    unsigned FLimit;
    unsigned FControl = 1; // where the current group's control word goes
    unsigned FOut = 3;
    unsigned FItems = 0;   // in the current group
    unsigned FBits = 0;    // control bits; only the low 16 are ever written
};

// Greedy, or lazy: a copy found at p is put off by one literal when p + 1
// starts a longer one. A run of 16 bytes or more is always taken first.
std::uint16_t PackGreedy(Scratch& s, const std::uint8_t* src, std::uint8_t* dst, unsigned n, unsigned depth,
                         bool lazy)
{
    if (n < MinMatch)
        return Store(src, dst, n);
    MatchFinder finder(s, src, n, depth);
    BlockWriter out(dst, n);
    unsigned p = 0;
    unsigned len = 0; // match already found at p (lazy step), else 0
    unsigned dist = 0;
    bool known = false;
    while (p < n && !out.Full()) {
        const unsigned run = RunLength(src + p, std::min(n - p, MaxRun));
        if (run >= MinRun) {
            out.Run(run, src[p]);
            p += run;
            known = false;
            continue;
        }
        if (!known)
            len = finder.Find(p, dist);
        known = false;
        if (len && lazy && len < LazyBelow && p + 1 < n) {
            unsigned nextDist = 0;
            const unsigned next = finder.Find(p + 1, nextDist);
            if (next > len) {
                out.Literal(src[p]);
                ++p;
                len = next;
                dist = nextDist;
                known = true;
                continue;
            }
        }
        if (len) {
            out.Copy(len, dist);
            finder.SkipTo(p + len);
            p += len;
        } else {
            out.Literal(src[p]);
            ++p;
        }
    }
    if (out.Full())
        return Store(src, dst, n);
    return std::uint16_t(out.Close());
}

// The cheapest parse: the longest match at every position first, then the
// cheapest way from each position to the block's end, back to front. Any
// shorter prefix of a match is a copy at the same distance, and a copy costs
// the same whatever its length and distance, so the longest match at each
// position is all the search needs.
void ParseOptimal(Scratch& s, const std::uint8_t* src, unsigned n, unsigned depth)
{
    MatchFinder finder(s, src, n, depth);
    for (unsigned p = 0; p < n; ++p) {
        unsigned dist = 0;
        s.longest[p] = std::uint8_t(finder.Find(p, dist));
        s.distance[p] = std::uint16_t(dist);
    }

    s.cost[n] = 0;
    unsigned run = 0; // bytes equal to src[p] from p on
    for (unsigned p = n; p-- > 0;) {
        run = (p + 1 < n && src[p + 1] == src[p]) ? std::min(run + 1, MaxRun) : 1;
        std::uint32_t best = s.cost[p + 1] + LiteralBits;
        std::uint16_t choice = 1;
        // Ties go to the longer item: fewer items unpack faster. Cost and
        // length share one key, so the copy lengths need only a minimum.
        const unsigned longest = s.longest[p];
        if (longest) {
            std::uint32_t key = UINT32_MAX;
            for (unsigned len = MinMatch; len <= longest; ++len)
                key = std::min(key, s.cost[p + len] << 5 | (31 - len));
            const std::uint32_t c = (key >> 5) + CopyBits;
            if (c <= best) {
                best = c;
                choice = std::uint16_t(31 - (key & 31));
            }
        }
        if (run >= MinRun) {
            // A run may end a little early to let a copy start on its last bytes.
            for (unsigned len = std::max(MinRun, run - std::min(run, MaxMatch)); len <= run; ++len) {
                const std::uint32_t c = s.cost[p + len] + RunBits;
                if (c <= best) {
                    best = c;
                    choice = std::uint16_t(RunItem | len);
                }
            }
        }
        s.cost[p] = best;
        s.choice[p] = choice;
    }
}

// Writes the items that choice[] names from position 0 on, or the stored
// block when they turn out no smaller than the raw bytes.
std::uint16_t Emit(const Scratch& s, const std::uint8_t* src, std::uint8_t* dst, unsigned n)
{
    if (n < MinMatch)
        return Store(src, dst, n);
    BlockWriter out(dst, n);
    for (unsigned p = 0; p < n && !out.Full();) {
        const unsigned item = s.choice[p];
        if (item & RunItem) {
            out.Run(item & ~unsigned(RunItem), src[p]);
            p += item & ~unsigned(RunItem);
        } else if (item == 1) {
            out.Literal(src[p]);
            ++p;
        } else {
            out.Copy(item, s.distance[p]);
            p += item;
        }
    }
    if (out.Full())
        return Store(src, dst, n);
    return std::uint16_t(out.Close());
}

} // namespace

std::uint16_t CompressBlockAtLevel(TLZR& Codec, int Level, const std::uint8_t* Source, std::uint8_t* Dest,
                                   std::uint16_t Length)
{
    Level = std::clamp(Level, LzrwMinLevel, LzrwMaxLevel);
    if (Level == 1)
        return Codec.CompressBlock(Source, Dest, Length);

    thread_local std::unique_ptr<Scratch> scratch;
    if (!scratch) {
        scratch.reset(new (std::nothrow) Scratch);
        if (!scratch)
            throw ELzrw1KHCompressor("LZRW1KH : no memory for HASH table");
    }
    Scratch& s = *scratch;

    const unsigned n = Length;
    const LevelSetting setting = Settings[Level];
    if (setting.parser != Parser::Optimal)
        return PackGreedy(s, Source, Dest, n, setting.depth, setting.parser == Parser::Lazy);
    ParseOptimal(s, Source, n, setting.depth);
    return Emit(s, Source, Dest, n);
}

} // namespace zarvo
