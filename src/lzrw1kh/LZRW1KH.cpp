#include "lzrw1kh/LZRW1KH.h"

#include "lzrw1kh/Lzrw1khFormat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

namespace zarvo {

namespace {

using namespace lzrw1kh;

constexpr unsigned HashSize = 4096;
constexpr unsigned MaxOutput = TLZR::MaxBlock;

inline unsigned Hash3(const std::uint8_t* s)
{
    const std::uint32_t key = (std::uint32_t(s[0]) << 8) ^ (std::uint32_t(s[1]) << 4) ^ s[2];
    return ((key * 40543u) >> 4) & (HashSize - 1);
}

// The packer's table holds, for each slot, a position in its low 16 bits
// and above them a tag of the three bytes there: the low four bits of the
// hash's product and the middle byte. The product is a bijection of the
// 16-bit key, whose top 12 bits are the slot, so slot and tag give the key,
// and key and middle byte give all three bytes. A probe thus knows whether
// the bytes at the candidate match before it reads them.
//
// The table is cleared only for every eighth block: the tag's bits 12 to 14
// count the blocks since, so an entry left by an earlier block differs from
// every entry of this one by 32769 or more (see ProbeTagged). A cleared slot
// holds 0x80808080, above every entry (they lie below 0x80000000), and
// differs from them by more still.
constexpr std::uint8_t EmptySlotByte = 0x80;
constexpr unsigned Generations = 8;

// Slot (low 16 bits) and tag (high 16) of the three bytes at s, in the
// block whose generation bits are Generation.
inline std::uint32_t HashTagged(const std::uint8_t* s, unsigned Generation)
{
    const auto key = std::uint16_t((s[0] << 8) ^ (s[1] << 4) ^ s[2]);
    const auto product = std::uint16_t(key * 40543u);
    return (std::uint32_t((product & 0x0F) | (s[1] << 4) | Generation) << 16) | (product >> 4);
}

// Slots and tags of every position from First up to Last (exclusive), as
// HashTagged gives them. 16-bit arithmetic gives the same products, and the
// loop vectorises; the packer's chain from one position to the next is then
// a load shorter than the hashing. Kept out of line: inlined, its vector
// registers and counters push the packer's own state out to the stack. On
// x86-64 a second copy for AVX2 takes twice the positions a step, chosen
// once when the program loads (which keeps it out of line as well).
#if defined(__x86_64__) && defined(__ELF__)
#define ZARVO_HASH_RANGE_ATTRIBUTES gnu::target_clones("avx2", "default")
#else
#define ZARVO_HASH_RANGE_ATTRIBUTES gnu::noinline
#endif
[[ZARVO_HASH_RANGE_ATTRIBUTES]] void HashRange(const std::uint8_t* __restrict Source, unsigned First, unsigned Last,
                                 unsigned Generation, std::uint16_t* __restrict Slots,
                                 std::uint16_t* __restrict Tags)
{
    const std::uint8_t* __restrict s = Source + First;
    const std::size_t count = Last - First;
    for (std::size_t j = 0; j < count; ++j) {
        const auto key = std::uint16_t((s[j] << 8) ^ (s[j + 1] << 4) ^ s[j + 2]);
        const auto product = std::uint16_t(key * 40543u);
        Slots[j] = std::uint16_t(product >> 4);
        Tags[j] = std::uint16_t((product & 0x0F) | (s[j + 1] << 4) | Generation);
    }
}

// The probe of the packer's table at position p, in the given slot with the
// given tag: records p there and returns how far back the recorded position
// lies when its three bytes equal those at p, else a number above 4095
// (also when it lies too far back). With equal tags the difference of the
// two entries is the distance; with unequal ones it is 32769 or more, or
// wraps below zero.
inline unsigned ProbeTagged(std::uint32_t* table, unsigned Slot, unsigned Tag, unsigned p)
{
    const std::uint32_t entry = (std::uint32_t(Tag) << 16) | p;
    const std::uint32_t before = table[Slot];
    table[Slot] = entry;
    return entry - before;
}

// The one probe of the hash table, at position p whose three bytes hash to
// Index, with left bytes from p to the block's end: records p there and
// returns how many bytes (at most 18, never past the end) match at the
// position that was recorded before, Distance bytes back. A distance above
// 4095 (an empty slot gives a huge one) means no candidate, and the length
// is 0.
inline unsigned Probe(const std::uint8_t* Source, unsigned p, unsigned Index, unsigned left, std::uint16_t* table,
                      unsigned& Distance)
{
    const unsigned candidate = table[Index];
    table[Index] = std::uint16_t(p);
    Distance = p - candidate;
    // A branch, not a mask: a masked candidate lengthens the chain from one
    // position to the next (table, then source bytes), which costs more on
    // text than the branch's misses.
    if (Distance > MaxDistance)
        return 0;
    return CommonLength(Source + p, Source + candidate, std::min(left, MaxMatch));
}

// Each byte with its bits in the opposite order.
constexpr auto Mirrored = [] {
    std::array<std::uint8_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned j = 0; j < 8; ++j)
            if (b & (1u << j))
                t[b] |= std::uint8_t(0x80u >> j);
    return t;
}();

// A copy from Distance (1 to 15) bytes back, which reads bytes it has just
// written itself, as the byte-by-byte copy does; from 8 bytes back each
// 8-byte step reads only bytes already written. Up to 24 bytes are written.
inline void NearCopy(std::uint8_t* to, unsigned Distance, unsigned Length)
{
    const std::uint8_t* from = to - Distance;
    if (Distance >= 8) {
        Store64(to, Load64(from));
        Store64(to + 8, Load64(from + 8));
        Store64(to + 16, Load64(from + 16));
    } else if (Distance == 1) {
        std::memset(to, *from, Length);
    } else {
        for (unsigned j = 0; j < Length; ++j)
            to[j] = from[j];
    }
}

inline std::uint16_t StoreBlock(const std::uint8_t* Source, std::uint8_t* Dest, unsigned Length)
{
    Dest[0] = FlagStored;
    if (Length)
        std::memcpy(Dest + 1, Source, Length);
    return std::uint16_t(Length + 1);
}

} // namespace

TLZR::TLZR()
{
    FHashTable = new (std::nothrow) std::uint32_t[HashSize];
    if (!FHashTable)
        throw ELzrw1KHCompressor("LZRW1KH : no memory for HASH table");
}

TLZR::~TLZR() { delete[] FHashTable; }

bool TLZR::GetMatch(const std::uint8_t* Source, std::uint16_t Position, std::uint16_t Length,
                    std::uint16_t* Table, std::uint16_t& MatchLength, std::uint16_t& MatchPosition)
{
    unsigned distance = 0;
    const unsigned len = Probe(Source, Position, Hash3(Source + Position),
                               Length > Position ? Length - Position : 0u, Table, distance);
    if (distance > MaxDistance)
        return false;
    MatchPosition = std::uint16_t(Position - distance);
    MatchLength = std::uint16_t(len);
    return len >= MinMatch;
}

std::uint16_t TLZR::CompressBlock(const std::uint8_t* Source, std::uint8_t* Dest, std::uint16_t Length)
{
    const unsigned n = Length;
    std::uint32_t* const table = FHashTable;
    if (FGeneration == 0)
        std::memset(table, EmptySlotByte, HashSize * sizeof *table);
    const unsigned generation = FGeneration << 12;
    FGeneration = (FGeneration + 1) % Generations;

    // The first item would already end at offset 3 or later.
    if (n < 3)
        return StoreBlock(Source, Dest, n);

    Dest[0] = FlagCompressed;
    unsigned c = 1; // where the current group's control word goes
    unsigned o = 3;
    unsigned k = 0; // items in the current group
    unsigned w = 0; // control bits; only the low 16 are ever written
    unsigned p = 0;

    // While 18 bytes or more are left, a run is detected and a match measured
    // with wide loads. The loops keep pointers, and the item count as a
    // marker bit above the control bits, so that all their state stays in
    // registers.
    if (n >= MaxMatch) {
        const std::uint8_t* ip = Source;
        const std::uint8_t* const ipLast = Source + (n - MaxMatch);
        std::uint8_t* op = Dest + o;
        std::uint8_t* const opLast = Dest + n;
        std::uint8_t* control = Dest + c;
        unsigned bits = 1; // the marker, shifted up once per item
        // Hashes of the positions from hashFirst on, made a chunk at a time.
        // The probe reads ip's slot and tag at Base + 2 * ip, straight from
        // ip, with no index to make from it first: that is two steps less
        // in the chain from one position to the next (a base for each array,
        // or the two loads share a third step). The bases are integers as
        // they point into no object (an array's address less twice the
        // address of hashFirst's byte).
        constexpr unsigned HashChunk = 1024;
        std::uint16_t slots[HashChunk];
        std::uint16_t tags[HashChunk];
        std::uintptr_t slotsBase = 0;
        std::uintptr_t tagsBase = 0;
        const auto hashAt = [&](std::uintptr_t Base) {
            return *reinterpret_cast<const std::uint16_t*>(Base + 2 * std::uintptr_t(ip));
        };
        unsigned hashFirst = 0;
        unsigned hashLast = 0;
        // Hashes for the positions from at to at + Ahead. Those already
        // made move to the front, so no position is hashed twice.
        const auto hashAhead = [&](unsigned at, unsigned Ahead) {
            if (at + Ahead >= hashLast) {
                // A run may have jumped past every hash made.
                const unsigned kept = hashLast > at ? hashLast - at : 0;
                if (kept) {
                    std::memmove(slots, slots + (at - hashFirst), kept * sizeof *slots);
                    std::memmove(tags, tags + (at - hashFirst), kept * sizeof *tags);
                }
                hashFirst = at;
                hashLast = std::min(at + HashChunk, n - MaxMatch + 1);
                HashRange(Source, at + kept, hashLast, generation, slots + kept, tags + kept);
                slotsBase = std::uintptr_t(slots) - 2 * std::uintptr_t(Source + at);
                tagsBase = std::uintptr_t(tags) - 2 * std::uintptr_t(Source + at);
            }
        };
        // ip[0..15] all equal: a run of 16 or more. A wide test, not a byte
        // one: doubled letters in text would make a byte test's outcome hard
        // to predict.
        const auto atRun = [&] { return Load64(ip) == Load64(ip + 1) && Load64(ip + 7) == Load64(ip + 8); };
        const auto run = [&] {
            const unsigned r = RunLength(ip, std::min(unsigned(Source + n - ip), MaxRun));
            const unsigned extra = r - MinRun;
            op[0] = 0;
            op[1] = std::uint8_t(extra >> 8);
            op[2] = std::uint8_t(extra);
            op[3] = ip[0];
            op += 4;
            ip += r;
            bits = (bits << 1) | 1;
        };
        // A literal or a copy at ip, whose hashes are made; 18 bytes or more
        // are left, so the compare is the wide one.
        const auto literalOrCopy = [&] {
            const unsigned at = unsigned(ip - Source);
            const unsigned distance = ProbeTagged(table, hashAt(slotsBase), hashAt(tagsBase), at);
            if (distance <= MaxDistance) {
                // The first three bytes are known to match.
                const unsigned len = CommonLength(ip, ip - distance, MaxMatch);
                const unsigned word = (distance << 4) | (len - MinMatch);
                op[0] = std::uint8_t(word >> 8);
                op[1] = std::uint8_t(word);
                op += 2;
                ip += len;
                bits = (bits << 1) | 1;
            } else {
                op[0] = ip[0];
                op += 1;
                ip += 1;
                bits <<= 1;
            }
        };
        const auto closeGroup = [&] {
            control[0] = std::uint8_t(bits >> 8);
            control[1] = std::uint8_t(bits);
            control = op;
            op += 2;
            bits = 1;
        };

        // Whole groups first, while sixteen longest copies still leave 18
        // bytes and sixteen runs fit below the block's length: no item then
        // needs a bounds test of its own. A run may jump far, so after one
        // the room is looked at again.
        constexpr unsigned GroupReach = 16 * MaxMatch;
        constexpr unsigned GroupRoom = 2 + 16 * 4;
        if (n >= MaxMatch + GroupReach && n >= GroupRoom + 3) {
            const std::uint8_t* const ipGroupLast = Source + (n - MaxMatch - GroupReach);
            std::uint8_t* const opGroupLast = Dest + (n - GroupRoom);
            while (ip <= ipGroupLast && op <= opGroupLast) {
                if (bits >= 0x10000)
                    closeGroup();
                hashAhead(unsigned(ip - Source), GroupReach);
                do {
                    if (atRun()) [[unlikely]] {
                        run();
                        if (ip > ipGroupLast)
                            break;
                        hashAhead(unsigned(ip - Source), GroupReach);
                        continue;
                    }
                    literalOrCopy();
                } while (bits < 0x10000);
            }
        }

        while (ip <= ipLast && op <= opLast) {
            if (bits >= 0x10000)
                closeGroup();
            if (atRun()) [[unlikely]] {
                run();
                continue;
            }
            hashAhead(unsigned(ip - Source), 0);
            literalOrCopy();
        }
        p = unsigned(ip - Source);
        o = unsigned(op - Dest);
        c = unsigned(control - Dest);
        // Below the marker are the group's control bits, as w holds them.
        k = unsigned(std::bit_width(bits)) - 1;
        w = bits;
    }

    while (p < n && o <= n) {
        if (k == 16) {
            Dest[c] = std::uint8_t(w >> 8);
            Dest[c + 1] = std::uint8_t(w);
            c = o;
            o += 2;
            k = 0;
        }
        const unsigned left = n - p;
        const unsigned r = RunLength(Source + p, std::min(left, MaxRun));
        if (r >= MinRun) {
            const unsigned extra = r - MinRun;
            Dest[o] = 0;
            Dest[o + 1] = std::uint8_t(extra >> 8);
            Dest[o + 2] = std::uint8_t(extra);
            Dest[o + 3] = Source[p];
            o += 4;
            p += r;
            w = (w << 1) | 1;
        } else {
            // Closer than three bytes to the end no match can reach three
            // bytes, and no later probe could use the position, so the probe
            // (which would hash the bytes behind the block) is skipped.
            unsigned len = 0;
            unsigned distance = 0;
            if (left >= MinMatch) {
                const std::uint32_t hashed = HashTagged(Source + p, generation);
                distance = ProbeTagged(table, hashed & 0xFFFF, hashed >> 16, p);
                if (distance <= MaxDistance)
                    len = CommonLength(Source + p, Source + p - distance, std::min(left, MaxMatch));
            }
            if (len >= MinMatch) {
                const unsigned word = (distance << 4) | (len - MinMatch);
                Dest[o] = std::uint8_t(word >> 8);
                Dest[o + 1] = std::uint8_t(word);
                o += 2;
                p += len;
                w = (w << 1) | 1;
            } else {
                Dest[o] = Source[p];
                o += 1;
                p += 1;
                w <<= 1;
            }
        }
        ++k;
    }

    if (o > n)
        return StoreBlock(Source, Dest, n);

    w = k ? (w << (16 - k)) : 0;
    Dest[c] = std::uint8_t(w >> 8);
    Dest[c + 1] = std::uint8_t(w);
    return std::uint16_t(o);
}

std::uint16_t TLZR::DecompressBlock(const std::uint8_t* Source, std::uint8_t* Dest, std::uint16_t Length,
                                    bool& Damaged)
{
    const unsigned n = Length;
    Damaged = false;

    if (n < 2) {
        // A lone stored flag is the empty block; anything shorter or any
        // other lone flag lacks its body.
        Damaged = n == 0 || Source[0] != FlagStored;
        return 0;
    }

    if (Source[0] == FlagStored) {
        const unsigned raw = n - 1;
        if (raw > MaxOutput) {
            Damaged = true;
            return 0;
        }
        std::memcpy(Dest, Source + 1, raw);
        return std::uint16_t(raw);
    }

    // Any other flag is read as compressed. Every group, the first one too,
    // holds at least one item behind its control word.
    if (n < 4) {
        Damaged = true;
        return 0;
    }
    // The first control word is read as every later one is, when its group
    // begins.
    unsigned w = 0;
    unsigned k = 0;
    unsigned i = 1;
    unsigned o = 0;

    // Whole groups, while a group's control word, its items and the wide
    // reads behind its last item lie inside the block, and the output has
    // room for sixteen longest copies and the wide stores behind them. No
    // item then needs a bounds test of its own: only a copy's distance and a
    // run's count are checked. Each step takes the literals before the next
    // copy or run at once (possibly none), 16 bytes whatever their number,
    // then that copy or run. The control word is held mirrored, the group's
    // first item in bit 0 and a marker in bit 16, so the next copy is the
    // lowest bit set and each step clears one: the step's only chain from
    // one to the next is that one-cycle clear, not a count and a shift. The
    // careful loop below takes over near either end, also in the middle of a
    // group when a run used up the room.
    constexpr unsigned GroupSource = 2 + 16 * 4 + 16;
    constexpr unsigned GroupRoom = 16 * MaxMatch + 24;
    constexpr std::uint32_t Marker = 1u << 16;
    {
        const std::uint8_t* ip = Source + i;
        std::uint8_t* op = Dest;
        const std::uint8_t* const ipLast = Source + (n > GroupSource ? n - GroupSource : 0);
        std::uint8_t* const opLast = Dest + (MaxOutput - GroupRoom);
        unsigned control = 0;
        unsigned next = 16; // the group's next item
        while (ip <= ipLast && op <= opLast) {
            control = (unsigned(ip[0]) << 8) | ip[1];
            std::uint32_t copies = Mirrored[ip[0]] | (std::uint32_t(Mirrored[ip[1]]) << 8) | Marker;
            ip += 2;
            next = 0;
            for (;;) {
                const unsigned at = unsigned(__builtin_ctz(copies));
                const unsigned lits = at - next;
                std::memcpy(op, ip, 16);
                op += lits;
                ip += lits;
                next = at;
                if (copies == Marker)
                    break;
                copies &= copies - 1;
                ++next;
                const unsigned b0 = ip[0];
                const unsigned b1 = ip[1];
                const unsigned distance = (b0 << 4) | (b1 >> 4);
                const unsigned len = (b1 & 0x0F) + MinMatch;
                const std::size_t produced = std::size_t(op - Dest);
                if (distance >= 16 && distance <= produced) [[likely]] {
                    // Each step reads only bytes already written, so this
                    // equals the byte-by-byte copy; what lands past len is
                    // overwritten by later items.
                    const std::uint8_t* from = op - distance;
                    std::memcpy(op, from, 16);
                    Store64(op + 16, Load64(from + 16));
                    op += len;
                    ip += 2;
                } else if (distance == 0) {
                    const unsigned count = ((b1 << 8) | ip[2]) + MinRun;
                    if (count > MaxOutput - produced) {
                        o = unsigned(produced);
                        goto damaged;
                    }
                    std::memset(op, ip[3], count);
                    op += count;
                    ip += 4;
                    if (op > opLast)
                        break;
                } else if (distance <= produced) {
                    NearCopy(op, distance, len);
                    op += len;
                    ip += 2;
                } else {
                    o = unsigned(produced);
                    goto damaged;
                }
            }
            if (next != 16)
                break;
        }
        i = unsigned(ip - Source);
        o = unsigned(op - Dest);
        // What is left of the group, as the careful loop holds it.
        k = 16 - next;
        w = (control << next) & 0xFFFF;
    }

    while (i < n) {
        if (k == 0) {
            if (n - i < 3)
                goto damaged;
            w = (unsigned(Source[i]) << 8) | Source[i + 1];
            i += 2;
            k = 16;
        }

        if (!(w & 0x8000)) {
            // Consecutive literals of this group move together. The zero bits
            // that close the last group stop at the block's end.
            unsigned lits = std::min(unsigned(std::countl_zero(std::uint16_t(w))), k);
            lits = std::min(lits, n - i);
            if (lits > MaxOutput - o) {
                std::memcpy(Dest + o, Source + i, MaxOutput - o);
                o = MaxOutput;
                goto damaged;
            }
            if (n - i >= 16 && MaxOutput - o >= 16) {
                Store64(Dest + o, Load64(Source + i));
                Store64(Dest + o + 8, Load64(Source + i + 8));
            } else {
                for (unsigned j = 0; j < lits; ++j)
                    Dest[o + j] = Source[i + j];
            }
            o += lits;
            i += lits;
            w <<= lits;
            k -= lits;
            continue;
        } else {
            if (n - i < 2)
                goto damaged;
            const unsigned b0 = Source[i];
            const unsigned b1 = Source[i + 1];
            const unsigned distance = (b0 << 4) | (b1 >> 4);
            if (distance == 0) {
                if (n - i < 4)
                    goto damaged;
                const unsigned count = ((b1 << 8) | Source[i + 2]) + MinRun;
                if (count > MaxOutput - o)
                    goto damaged;
                std::memset(Dest + o, Source[i + 3], count);
                o += count;
                i += 4;
            } else {
                const unsigned len = (b1 & 0x0F) + MinMatch;
                if (distance > o || len > MaxOutput - o)
                    goto damaged;
                std::uint8_t* to = Dest + o;
                const std::uint8_t* from = to - distance;
                if (distance >= 8 && MaxOutput - o >= 24) {
                    // Each 8-byte step reads only bytes already written, so
                    // this equals the byte-by-byte copy; the tail written past
                    // len is overwritten by later items.
                    Store64(to, Load64(from));
                    Store64(to + 8, Load64(from + 8));
                    if (len > 16)
                        Store64(to + 16, Load64(from + 16));
                } else if (distance == 1) {
                    std::memset(to, *from, len);
                } else {
                    for (unsigned j = 0; j < len; ++j)
                        to[j] = from[j];
                }
                o += len;
                i += 2;
            }
        }
        w <<= 1;
        --k;
    }
    return std::uint16_t(o);

damaged:
    Damaged = true;
    return std::uint16_t(o);
}

} // namespace zarvo
