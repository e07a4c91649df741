// The LZH decoder. The stream holds no length, and past its end the bit
// reader supplies zero bits; the decoder counts what it read there, so it
// can tell a sound stream from one cut short, and, when asked to, gives up
// as soon as it is plainly decoding nothing but zeros instead of producing
// the whole size from them.
//
// ReadSymbol and ReadDistance below take their bits one at a time, as the
// stream is defined. Decode does the same work faster: it takes the input in
// whole words where the source lends its buffer, resolves the top levels of
// the tree through a table that is patched when an update moves a slot
// there, and decodes into a flat history so that matches are copied in
// 8-byte steps. It still fetches from the source exactly the bytes the
// bit-at-a-time reader would, at the same moments, and leaves the same bits
// pending.
#pragma once

#include "lzh/lzh_bits.h"
#include "lzh/lzh_model.h"

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>

namespace zarvo::lzh {

// Reads one symbol's code and counts the symbol.
template <class Source> ZARVO_LZH_INLINE int ReadSymbol(HuffModel& model, BitReader<Source>& bits)
{
    // The slots from the root down, kept for the model's update.
    constexpr int Kept = 32;
    std::int16_t path[Kept];
    int n = 0;
    int c = model.ChildOf(RootSlot);
    while (c < LeafBase) {
        const int slot = c + bits.ReadBit();
        path[n & (Kept - 1)] = static_cast<std::int16_t>(slot);
        ++n;
        c = model.ChildOf(slot);
    }
    const int Symbol = c - LeafBase;
    if (n <= Kept)
        model.UpdateModelAlong(Symbol, path + n - 1, -1, n);
    else
        model.UpdateModel(Symbol);
    return Symbol;
}

template <class Source> ZARVO_LZH_INLINE int ReadDistance(BitReader<Source>& bits)
{
    int b = bits.Read8Bits();
    const int u = DistDecodeHigh[b];
    for (int n = DistDecodeLen[b] - 2; n > 0; --n) b = ((b << 1) | bits.ReadBit()) & 0xFFFF;
    return (u << 6) | (b & 63);
}

// How a decoding run ended.
enum class DecodeEnd {
    Whole,    // every bit decoded came from the input
    CutShort, // the last symbols took zero bits from past the end of the input
    GaveUp,   // stopped early: it had read far past the end of the input
};

// A sound stream never needs bytes past its end; the reader fetches at most
// two bytes ahead of the bits it takes. Past this many, decoding stops.
inline constexpr std::int64_t MaxOverread = 16;

// The first TableBits levels of the model's tree as two tables. For every
// value of the next TableBits bits: either the symbol whose code they begin
// with and its length, or the slot TableBits levels down from which the walk
// goes on; and the slots those bits pass, from the deepest up, so that
// counting a symbol needs no walk up the parent links there. An entry
// depends only on the child entries of the slots along its bits, so after an
// update only the entries below the slots it exchanged need filling again.
class TopLevels {
public:
    static constexpr int TableBits = 7;
    // Slots past the sentinel, each followed by a weight of 0xFFFF: padding
    // for paths shorter than TableBits, counted up and never found out of
    // order; one per level, so that their counts do not wait on each other.
    // Build clears them at every rebuild, which comes at most 0x8000 symbols
    // apart, so a spare's count never reaches its neighbour's.
    static constexpr int Spare = SlotCount + 1;
    static constexpr int Weights = Spare + 2 * TableBits;

    // Weight is the model's weight table, with Weights entries.
    TopLevels(const std::int16_t* Child, std::uint16_t* Weight) noexcept : child(Child), weight(Weight) {}

    // An entry: LeafBase + symbol, or the slot to go on from, in the low 16
    // bits; the bits it takes above them.
    std::uint32_t operator[](unsigned prefix) const noexcept { return entry[prefix]; }

    // After the model's reset or rebuild.
    void Build() noexcept
    {
        for (int i = 0; i < TableBits; ++i) {
            weight[Spare + 2 * i] = 0;
            weight[Spare + 2 * i + 1] = 0xFFFF;
        }
        std::int16_t up[Up];
        SetSpares(up);
        std::memset(where, 0, sizeof where);
        const int v = child[RootSlot];
        Fill(v, 1, 0, up);
        Fill(v + 1, 1, 1, up);
    }

    // Fills again the entries below slot s, when it lies within the table.
    // Patched in the order an update exchanged them, the slots of its last
    // exchanges, which no later one has moved, fill last, and so set right
    // whatever a slot moved by them filled before.
    void Patch(int s) noexcept
    {
        const unsigned at = where[s];
        const int d = static_cast<int>(at & 15);
        const unsigned prefix = at >> 4;
        const unsigned first = prefix << (TableBits - d);
        const int depth = static_cast<int>(entry[first] >> 16);
        // Where the slot was last filled in; it is there still only if the
        // entries below that place pass through it.
        if (d == 0 || depth < d || path[first][depth - d] != s) return;
        std::int16_t up[Up];
        // A whole row's worth, so that the size is fixed; what lies past
        // the d slots (the next row, or the spare row past the last) is
        // overwritten by the spares.
        std::memcpy(up + 2 * TableBits - d, path[first] + (depth - d), sizeof path[first]);
        SetSpares(up);
        Fill(s, d, prefix, up);
    }

    // Counts the symbol whose code began with prefix and went on through
    // the Deep slots below the table (deepest last), as the model's update
    // does, as far as no slot overtakes its neighbour. Returns 0 when none
    // did; else where the update goes on, for Settle, which the caller
    // calls before the next symbol. Nothing here calls out, so that a
    // decoder's loop around it keeps its state in registers.
    ZARVO_LZH_INLINE int CountUp(unsigned prefix, const std::int16_t* deep, int nDeep) noexcept
    {
        for (int j = nDeep - 1; j >= 0; --j) {
            const int s = deep[j];
            const std::uint16_t k = ++weight[s];
            if (k > weight[s + 1]) [[unlikely]]
                return s + 1;
        }
        // The same count over the table's slots, without a branch per level:
        // it only sums how many stayed below the next slot (a slot
        // overtakes the next one when it weighed as much before). When one
        // did not, Settle takes the counts back and makes them again one by
        // one up to it.
        const std::int16_t* p = path[prefix];
        unsigned below = 0;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 7
#elif defined(__clang__)
#pragma unroll
#endif
        for (int i = 0; i < TableBits; ++i) {
            std::uint16_t* const w = weight + p[i];
            const unsigned old = w[0];
            below += unsigned(old < w[1]);
            w[0] = static_cast<std::uint16_t>(old + 1);
        }
        if (below == TableBits) [[likely]] {
            ++weight[RootSlot]; // the sentinel above the root is never overtaken
            return 0;
        }
        return -static_cast<int>(prefix) - 1;
    }

    // The rest of the update that CountUp left, Late being what it
    // returned: the exchange, and the counts above it. Returns how many
    // slots it noted in `moved`, or -1 (see HuffModel::MovedRoom).
    int Settle(HuffModel& model, int Late, std::int16_t* moved) noexcept
    {
        if (Late > 0) return model.ExchangeNoting(Late - 1, weight[Late - 1], moved, 0);
        const std::int16_t* p = path[-Late - 1];
        for (int i = 0; i < TableBits; ++i) --weight[p[i]];
        for (int i = 0;; ++i) {
            const int c = p[i];
            const std::uint16_t k = ++weight[c];
            if (k > weight[c + 1]) return model.ExchangeNoting(c, k, moved, 0);
        }
    }

private:
    // The slots on the way down to a place: the one d levels down at
    // up[2 * TableBits - d], then the ones above it, then spare slots, so
    // that the path of an entry is TableBits slots in a row.
    static constexpr int Up = 3 * TableBits;

    static void SetSpares(std::int16_t* up) noexcept
    {
        for (int i = 0; i < TableBits; ++i) up[2 * TableBits + i] = static_cast<std::int16_t>(Spare + 2 * i);
    }

    // Slot s lies d levels down along prefix; up holds the slots above it.
    void Fill(int s, int d, unsigned prefix, std::int16_t* up) noexcept
    {
        up[2 * TableBits - d] = static_cast<std::int16_t>(s);
        where[s] = static_cast<std::uint16_t>(prefix << 4 | unsigned(d));
        const int v = child[s];
        if (v >= LeafBase || d == TableBits) {
            const std::uint32_t e = std::uint32_t(v >= LeafBase ? v : s) | std::uint32_t(d) << 16;
            const unsigned from = prefix << (TableBits - d);
            const unsigned to = (prefix + 1) << (TableBits - d);
            for (unsigned i = from; i < to; ++i) {
                entry[i] = e;
                std::memcpy(path[i], up + 2 * TableBits - d, sizeof path[i]);
            }
            return;
        }
        Fill(v, d + 1, prefix << 1, up);
        Fill(v + 1, d + 1, (prefix << 1) | 1, up);
    }

    const std::int16_t* child;
    std::uint16_t* weight;
    std::uint32_t entry[1u << TableBits];
    std::int16_t path[(1u << TableBits) + 1][TableBits]; // the last row is never filled
    // For each slot, where it was last filled in: its bits below the root
    // and its depth (0: never).
    std::uint16_t where[SlotCount];
};

// A source may lend the bytes it already holds:
//   std::span<const std::uint8_t> Buffered()   -- the next bytes Get would give
//   void Skip(std::size_t n)                   -- takes n of them
// and a sink may take many bytes at once:
//   void Write(const std::uint8_t* b, std::size_t n)
template <class Source> concept LendingSource = requires(Source& s, std::size_t n) {
    { s.Buffered() } -> std::convertible_to<std::span<const std::uint8_t>>;
    s.Skip(n);
};

template <class Sink> void PutBytes(Sink& out, const std::uint8_t* b, std::size_t n)
{
    // Only a Write of that form promises what the same Puts would do; one
    // that reports a result may take all or nothing.
    if constexpr (requires { { out.Write(b, n) } -> std::same_as<void>; }) {
        out.Write(b, n);
    } else if constexpr (requires { out.Put(b, n); }) {
        out.Put(b, n);
    } else {
        for (std::size_t i = 0; i < n; ++i) out.Put(b[i]);
    }
}

namespace detail {

inline std::uint64_t LoadBigEndian64(const std::uint8_t* p) noexcept
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

// A distance's code looked up by the next 8 bits: the bits it takes with the
// 6 after it (bits 0-3), and its high bits in place above those 6 (from bit 4).
constexpr std::array<std::uint16_t, 256> MakeDistanceStep()
{
    std::array<std::uint16_t, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = static_cast<std::uint16_t>(DistDecodeHigh[b] << 10 | (DistDecodeLen[b] + 6));
    return t;
}
inline constexpr std::array<std::uint16_t, 256> DistanceStep = MakeDistanceStep();

// The decoder's own memory, taken once per run: the model's weights (with
// the spare slots), the top of the tree as tables, and the output
// decoded in pieces behind the last window's worth of bytes, so that a match
// never wraps and may be copied a word at a time.
struct DecodeSpace {
    static constexpr int Piece = 32768;
    static constexpr int Slack = 128; // a match started at the end of a piece, rounded up to words

    explicit DecodeSpace(const Fields& f) noexcept
        : model(weight, f.HuffParent(), f.HuffChild()), top(f.HuffChild(), weight)
    {
    }

    std::uint16_t weight[TopLevels::Weights];
    HuffModel model;
    TopLevels top;
    std::int16_t moved[HuffModel::MovedRoom];
    std::int16_t deep[32]; // slots below the table on a code's way down
    std::uint8_t history[WindowSize + Piece + Slack];

    // Taken once per run; raises ElzhException when it cannot be had.
    static std::unique_ptr<DecodeSpace> Take(const Fields& f)
    {
        std::unique_ptr<DecodeSpace> space(new (std::nothrow) DecodeSpace(f));
        if (!space) throw ElzhException("LZH : Cannot get memory for dictionary tables");
        return space;
    }

    // The model and its table as a stream starts, and the window as it
    // stands before the first byte, laid out flat: the ring's last 60
    // positions (never set, so 0), then its 4036 spaces. Gives where the
    // first byte goes.
    std::uint8_t* Start() noexcept
    {
        model.ResetModel();
        top.Build();
        std::memset(history, 0, WindowSize - FirstCodePos);
        std::memset(history + (WindowSize - FirstCodePos), ' ', FirstCodePos);
        return history + WindowSize;
    }

    // Keeps the window's worth of history behind o at the start; gives
    // where the next byte goes.
    std::uint8_t* Slide(const std::uint8_t* o) noexcept
    {
        std::memmove(history, o - WindowSize, WindowSize);
        return history + WindowSize;
    }
};

// What changes from one item to the next. The bits are fetched and not yet
// taken, left-aligned; past the count they are zero or the stream's next bits.
struct ItemState {
    std::uint64_t bits;
    int count;
    const std::uint8_t* ip; // the next byte lent
    std::uint8_t* o;        // where the next byte goes
};

// The model's update where the count of an item stopped (see
// TopLevels::CountUp; Rebuild + symbol when the root has reached the
// limit), and the table patched after it. Kept out of line: the loops
// around it hold their state in registers better without it.
inline constexpr int Rebuild = 1 << 16;
[[gnu::noinline]] inline void Settle(DecodeSpace& space, int late) noexcept
{
    if (late >= Rebuild) {
        space.model.UpdateModel(late - Rebuild);
        space.top.Build();
        return;
    }
    const int moved = space.top.Settle(space.model, late, space.moved);
    if (moved < 0) {
        space.top.Build();
        return;
    }
    for (int i = 0; i < moved; ++i) space.top.Patch(space.moved[i]);
}

// One item, from its code to its bytes, from state t, into the history: with
// Fast, the bits at hand hold the whole item, so need(w), which must bring at
// least w bits to hand, is never called; else it fetches as the
// bit-at-a-time reader would, and gaveUp() may end the item before it
// writes. Returns the bytes written, or 0 when it gave up instead; late is
// what Settle must do before the next item.
template <bool Fast, class Need, class GaveUp>
ZARVO_LZH_INLINE int DecodeItem(DecodeSpace& space, const std::int16_t* child, ItemState& t, int& late, Need&& need,
                                GaveUp&& gaveUp)
{
    const TopLevels& table = space.top;
    const std::uint16_t* const weight = space.weight;
    // need: at least w bits at hand, fetched a byte at a time as that reader
    // does. Taking w bits one at a time, it fetches until it holds w + 8 of
    // them before the last one; nothing else happens in between, so the
    // bytes may as well all come before the first.
    auto needs = [&](int w) ZARVO_LZH_INLINE_LAMBDA {
        if constexpr (!Fast) need(w);
    };
    const unsigned prefix = static_cast<unsigned>(t.bits >> (64 - TopLevels::TableBits));
    const std::uint32_t e = table[prefix];
    const int taken = static_cast<int>(e >> 16);
    needs(taken + 8);
    t.bits <<= taken;
    t.count -= taken;
    int c = static_cast<int>(e & 0xFFFF);
    int nDeep = 0;
    if (c < LeafBase) [[unlikely]] {
        c = child[c];
        for (;;) {
            needs(9);
            const int slot = c + static_cast<int>(t.bits >> 63);
            t.bits <<= 1;
            --t.count;
            space.deep[nDeep++] = static_cast<std::int16_t>(slot);
            c = child[slot];
            if (c >= LeafBase) break;
        }
    }
    const int symbol = c - LeafBase;
    late = weight[RootSlot] == WeightLimit ? Rebuild + symbol : space.top.CountUp(prefix, space.deep, nDeep);
    // A literal and a short match take the same road, without a branch
    // between them: the next bits are read as a distance either way and
    // taken (and fetched) only for a match, and two words are stored,
    // the literal's byte or the match's first 16 bytes.
    const bool match = symbol >= 256;
    const int matchMask = -static_cast<int>(match);
    needs(9 & matchMask);
    const unsigned d = detail::DistanceStep[t.bits >> 56];
    const int distBits = static_cast<int>(d & 15) & matchMask;
    needs((distBits + 8) & matchMask);
    const int dist = static_cast<int>(d >> 4) | static_cast<int>((t.bits >> (64 - (d & 15))) & 63);
    t.bits <<= distBits;
    t.count -= distBits;
    if constexpr (!Fast) {
        if (gaveUp()) [[unlikely]]
            return 0;
    }
    const int len = 1 + ((symbol - 254) & matchMask);
    std::uint8_t* const o = t.o;
    const std::uint8_t* const from = o - dist - 1;
    std::uint64_t w0, w1;
    std::memcpy(&w0, from, 8);
    std::memcpy(&w1, from + 8, 8);
    w0 = match ? w0 : static_cast<std::uint64_t>(symbol);
    std::memcpy(o, &w0, 8);
    std::memcpy(o + 8, &w1, 8);
    // Those words hold the match when it ends before o; else it goes on
    // (or again) in words where it starts 8 or more bytes back, else a
    // byte at a time.
    if (len > std::min(16, dist + 1)) [[unlikely]] {
        if (dist >= 7) {
            for (int k = 8; k < len; k += 8) std::memcpy(o + k, from + k, 8);
        } else {
            for (int k = 0; k < len; ++k) o[k] = from[k];
        }
    }
    t.o = o + len;
    return len;
}

// Items while the bits at hand hold a whole one: a run goes on while 8
// bytes are lent from t.ip to ipLast and t.o is below oEnd. The item takes
// at most 21 code bits (a leaf d levels down needs a total weight of the
// (d + 2)nd Fibonacci number, and the total stays at or below 2^15) and 14
// distance bits, so with 56 or more bits at hand a bit-at-a-time reader
// would not have needed a byte beyond those lent. The run stops early, too,
// after an item whose count needs the model's update to go on, which calls
// out; it returns what Settle must do then, else 0. t.count must be below 64.
ZARVO_LZH_INLINE int DecodeRun(DecodeSpace& space, const std::int16_t* child, ItemState& t,
                               const std::uint8_t* ipLast, std::uint8_t* oEnd) noexcept
{
    // A copy of its own, so that nothing taking t's address keeps it in memory.
    ItemState f = t;
    int late;
    auto none = [](auto...) ZARVO_LZH_INLINE_LAMBDA { return false; };
    do {
        f.bits |= LoadBigEndian64(f.ip) >> f.count;
        f.ip += (63 - f.count) >> 3;
        f.count |= 56;
        DecodeItem<true>(space, child, f, late, none, none);
    } while (late == 0 && f.o < oEnd && f.ip <= ipLast);
    t = f;
    return late;
}

} // namespace detail

// Decodes until at least Size bytes have been written (a match is copied
// whole, so up to 59 more). With StopPastEnd, it stops once it has fetched
// more than MaxOverread bytes past the end of the input, before writing
// anything decoded from them.
template <class Source, class Sink>
DecodeEnd Decode(TLZH& codec, Source& in, Sink& out, std::int32_t Size, bool StopPastEnd = false)
{
    using detail::DecodeSpace;
    Run run(codec);
    const std::unique_ptr<DecodeSpace> space = DecodeSpace::Take(run);
    std::uint8_t* const first = space->Start();
    const std::int16_t* const child = run.HuffChild();
    const std::int64_t limit = StopPastEnd ? MaxOverread : INT64_MAX;
    std::uint8_t* const pieceEnd = first + DecodeSpace::Piece;

    // While the source lends its buffer the reader may hold more bits than
    // the bit-at-a-time one would, and exact() gives back the surplus whole
    // bytes.
    using State = detail::ItemState;
    State s{std::uint64_t{run.ReadBits()} << 48, run.ReadBitCount(), nullptr, first};
    std::uint8_t* given = s.o; // bytes before this have gone to the sink
    std::int64_t overread = 0;
    const std::uint8_t* lent = nullptr; // the buffer the source lent, from where Skip counts
    const std::uint8_t* iend = nullptr;
    auto borrow = [&] {
        if constexpr (LendingSource<Source>) {
            const std::span<const std::uint8_t> b = in.Buffered();
            lent = s.ip = b.data();
            iend = s.ip + b.size();
        }
    };
    auto giveBack = [&] {
        if constexpr (LendingSource<Source>) {
            in.Skip(static_cast<std::size_t>(s.ip - lent));
            lent = s.ip;
        }
    };
    auto exact = [&] {
        if (s.count > 15) {
            const int surplus = (s.count - 8) >> 3;
            s.ip -= surplus;
            s.count -= 8 * surplus;
        }
        s.bits = s.count == 0 ? 0 : s.bits & ~(~std::uint64_t{0} >> s.count);
    };
    auto flush = [&] {
        if (s.o != given) PutBytes(out, given, static_cast<std::size_t>(s.o - given));
        given = s.o;
    };
    // One more byte for the bits. Beyond what the source lends, it comes
    // through Get, with everything decoded so far written out first, so
    // that the source and sink see their calls in the same order as from
    // the bit-at-a-time reader.
    auto fetch = [&] {
        std::uint8_t b;
        if (s.ip < iend) [[likely]] {
            b = *s.ip++;
        } else {
            flush();
            giveBack();
            if (!in.Get(b)) [[unlikely]] {
                b = 0;
                ++overread;
            }
            borrow();
        }
        s.bits |= std::uint64_t{b} << (56 - s.count);
        s.count += 8;
    };
    auto need = [&](int w) ZARVO_LZH_INLINE_LAMBDA {
        while (s.count < w) [[unlikely]]
            fetch();
    };
    auto past = [&] { return overread > limit; };

    borrow();
    std::int64_t n = 0;
    bool gaveUp = false;
    while (n < Size) {
        if (iend - s.ip >= 8) [[likely]] {
            // A run goes on while both the piece and the size have room.
            std::uint8_t* const oFirst = s.o;
            std::uint8_t* const oEnd = s.o + std::min<std::int64_t>(Size - n, pieceEnd - s.o);
            const int late = detail::DecodeRun(*space, child, s, iend - 8, oEnd);
            n += s.o - oFirst;
            if (late != 0) detail::Settle(*space, late);
        } else {
            // Near the end of what the source lends, or with a source that
            // lends nothing: from the bit-at-a-time reader's state on.
            exact();
            while (s.count < 9) fetch();
            int late;
            const int len = detail::DecodeItem<false>(*space, child, s, late, need, past);
            if (late != 0) detail::Settle(*space, late);
            if (len == 0) [[unlikely]] {
                gaveUp = true;
                break;
            }
            n += len;
        }
        if (s.o >= pieceEnd) [[unlikely]] {
            flush();
            s.o = given = space->Slide(s.o);
        }
    }
    exact();
    flush();
    giveBack();
    run.ReadBits() = static_cast<std::uint16_t>(s.bits >> 48);
    run.ReadBitCount() = static_cast<std::uint8_t>(s.count);
    if (gaveUp) return DecodeEnd::GaveUp;
    return overread * 8 > s.count ? DecodeEnd::CutShort : DecodeEnd::Whole;
}

} // namespace zarvo::lzh
