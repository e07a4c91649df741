// The adaptive Huffman model of the 314 symbols (256 literals, 58 match
// lengths), shared by the encoder and the decoder: both count every symbol
// the same way, so no code table travels with the stream. The tree lives in
// 627 slots kept in order of weight, slots 2m and 2m + 1 always siblings, so
// a code is the path of odd and even slots from the root and updating is a
// walk up with an occasional exchange. Three flat 16-bit tables, about 4 KB:
// they stay in L1 while coding.
#pragma once

#include "lzh/lzh_format.h"

#include <cstdint>
#include <cstring>

namespace zarvo::lzh {

// code shifted down one bit, the lowest bit of c on top: the next bit of a
// code read from the leaf up. One double shift where the machine has it.
ZARVO_LZH_INLINE std::uint64_t ShiftInBit(std::uint64_t code, std::uint64_t c) noexcept
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    asm("shrdq $1, %[c], %[code]" : [code] "+r"(code) : [c] "r"(c) : "cc");
    return code;
#else
    return (code >> 1) | (c << 63);
#endif
}

class HuffModel {
public:
    HuffModel(std::uint16_t* HuffWeight, std::int16_t* HuffParent, std::int16_t* HuffChild) noexcept
        : weight(HuffWeight), parent(HuffParent), child(HuffChild)
    {
    }
    explicit HuffModel(const Fields& f) noexcept : HuffModel(f.HuffWeight(), f.HuffParent(), f.HuffChild()) {}

    // Slot of the leaf of Symbol; the parent of a slot (0 above the root);
    // the child entry of a slot (LeafBase + symbol for a leaf).
    int LeafOf(int Symbol) const noexcept { return parent[LeafBase + Symbol]; }
    int ParentOf(int Slot) const noexcept { return parent[Slot]; }
    int ChildOf(int Slot) const noexcept { return child[Slot]; }

    void ResetModel() noexcept
    {
        for (int s = 0; s < SymbolCount; ++s) {
            weight[s] = 1;
            child[s] = static_cast<std::int16_t>(LeafBase + s);
            parent[LeafBase + s] = static_cast<std::int16_t>(s);
        }
        for (int i = 0, j = SymbolCount; j < SlotCount; i += 2, ++j) {
            weight[j] = static_cast<std::uint16_t>(weight[i] + weight[i + 1]);
            child[j] = static_cast<std::int16_t>(i);
            parent[i] = static_cast<std::int16_t>(j);
            parent[i + 1] = static_cast<std::int16_t>(j);
        }
        weight[SlotCount] = 0xFFFF;
        parent[RootSlot] = 0;
    }

    // Counts Symbol, halving all weights first when the root has reached
    // the limit.
    void UpdateModel(int Symbol) noexcept
    {
        if (weight[RootSlot] == WeightLimit) RebuildModel();
        CountUpFrom(parent[LeafBase + Symbol]);
    }

    // UpdateModel for a symbol whose slots the caller has just walked:
    // Path[0] is its leaf's slot and Path[d * Step] the slot d levels above
    // it, up to a child of the root (depth slots in all). Until a slot
    // overtakes its neighbour the counting goes up exactly these slots, so
    // it needs no chain of parent lookups.
    void UpdateModelAlong(int Symbol, const std::int16_t* Path, int Step, int depth) noexcept
    {
        if (weight[RootSlot] == WeightLimit) {
            UpdateModel(Symbol);
            return;
        }
        for (int d = 0; d < depth; ++d) {
            const int c = Path[d * Step];
            const std::uint16_t k = ++weight[c];
            if (k > weight[c + 1]) [[unlikely]] {
                CountUpFrom(parent[Reorder(c, k)]);
                return;
            }
        }
        ++weight[RootSlot]; // the sentinel above the root is never overtaken
    }

    // A decoder's table over the top of the tree notes the two slots of
    // every exchange in Moved, room for MovedRoom; a count of -1 means the
    // model was rebuilt or more slots moved than there was room for, so the
    // whole tree may differ.
    static constexpr int MovedRoom = 64;

    // The noting update from slot c, which has just been counted up to
    // k and has overtaken the slot after it; n slots are noted already.
    int ExchangeNoting(int c, std::uint16_t k, std::int16_t* Moved, int n) noexcept
    {
        const int l = Reorder(c, k);
        if (n <= MovedRoom - 2) {
            Moved[n] = static_cast<std::int16_t>(c);
            Moved[n + 1] = static_cast<std::int16_t>(l);
        }
        return CountUpNoting(parent[l], Moved, n + 2);
    }

    // Counts slot c and everything above it up to the root, noting the slots
    // of every exchange after the n noted already.
    int CountUpNoting(int c, std::int16_t* Moved, int n) noexcept
    {
        do {
            const std::uint16_t k = ++weight[c];
            if (k > weight[c + 1]) [[unlikely]] {
                const int l = Reorder(c, k);
                if (n <= MovedRoom - 2) {
                    Moved[n] = static_cast<std::int16_t>(c);
                    Moved[n + 1] = static_cast<std::int16_t>(l);
                }
                n += 2;
                c = l;
            }
            c = parent[c];
        } while (c != 0);
        return n <= MovedRoom ? n : -1;
    }

    // Puts the code bits of slot c and of the slots above it below the root
    // on top of code, as CountAndCode collects them; returns their number.
    int ReadUp(std::int64_t c, std::uint64_t& code) const noexcept
    {
        int n = 0;
        for (; c != RootSlot; c = static_cast<std::uint16_t>(parent[c]), ++n)
            code = ShiftInBit(code, static_cast<std::uint64_t>(c));
        return n;
    }

    // Counts Symbol and returns the length of its code as it stood before:
    // Code holds the code left-aligned, the bit nearest the root on top.
    // One walk up from the leaf both reads the code and counts, since the
    // counting leaves the path as it is until a slot overtakes its
    // neighbour; from there the rest of the code is read first. A leaf d
    // levels down needs a total weight of at least the (d + 2)nd Fibonacci
    // number, and the total stays below 2^16, so d stays below 24. (Slots
    // are read as unsigned 64-bit indices: no sign extension per level.)
    ZARVO_LZH_INLINE int CountAndCode(int Symbol, std::uint64_t& Code) noexcept
    {
        std::int64_t c = static_cast<std::uint16_t>(parent[LeafBase + Symbol]);
        std::uint64_t code = 0;
        int n = 0;
        if (weight[RootSlot] == WeightLimit) [[unlikely]] {
            n = ReadUp(c, code);
            UpdateModel(Symbol);
            Code = code;
            return n;
        }
        do {
            code = ShiftInBit(code, static_cast<std::uint64_t>(c));
            ++n;
            const std::uint16_t k = ++weight[c];
            if (k > weight[c + 1]) [[unlikely]] {
                n += ReadUp(static_cast<std::uint16_t>(parent[c]), code);
                CountUpFrom(parent[Reorder(static_cast<int>(c), k)]);
                Code = code;
                return n;
            }
            c = static_cast<std::uint16_t>(parent[c]);
        } while (c != RootSlot);
        ++weight[RootSlot];
        Code = code;
        return n;
    }

    void RebuildModel() noexcept
    {
        // Leaves in their order, weights halved rounding up: still in order
        // of weight.
        std::uint16_t leafWeight[SymbolCount];
        std::int16_t leafChild[SymbolCount];
        int leaves = 0;
        for (int i = 0; i < SlotCount; ++i) {
            if (child[i] >= LeafBase) {
                leafWeight[leaves] = static_cast<std::uint16_t>((weight[i] + 1u) / 2u);
                leafChild[leaves] = child[i];
                ++leaves;
            }
        }
        // Each pair of slots makes an inner slot, which goes behind every
        // slot of equal weight. The pair sums come in order of weight, so the
        // slots are the leaves and the inner slots merged as two queues, a
        // leaf first on a tie, with no slot ever moved once placed.
        std::uint16_t innerWeight[SymbolCount - 1];
        std::int16_t innerChild[SymbolCount - 1];
        int leaf = 0, head = 0, tail = 0;
        for (int s = 0; s < SlotCount; ++s) {
            if (leaf < SymbolCount && (head == tail || leafWeight[leaf] <= innerWeight[head])) {
                weight[s] = leafWeight[leaf];
                child[s] = leafChild[leaf];
                ++leaf;
            } else {
                weight[s] = innerWeight[head];
                child[s] = innerChild[head];
                ++head;
            }
            if (s & 1) {
                innerWeight[tail] = static_cast<std::uint16_t>(weight[s - 1] + weight[s]);
                innerChild[tail] = static_cast<std::int16_t>(s - 1);
                ++tail;
            }
        }
        for (int k = 0; k < SlotCount; ++k) {
            const int v = child[k];
            parent[v] = static_cast<std::int16_t>(k);
            if (v < LeafBase) parent[v + 1] = static_cast<std::int16_t>(k);
        }
    }

private:
    // Slot c, just counted up to k, has overtaken the slot above it: c
    // trades places with the last slot below k, which is returned.
    int Reorder(int c, std::uint16_t k) noexcept
    {
        const int l = LastBelow(c + 1, k);
        weight[c] = weight[l];
        weight[l] = k;
        const int i = child[c];
        const int j = child[l];
        // An inner slot's two children both get the new parent; for a leaf
        // the second store repeats the first, so that no branch is taken.
        parent[i] = static_cast<std::int16_t>(l);
        parent[i + int(i < LeafBase)] = static_cast<std::int16_t>(l);
        child[l] = static_cast<std::int16_t>(i);
        parent[j] = static_cast<std::int16_t>(c);
        parent[j + int(j < LeafBase)] = static_cast<std::int16_t>(c);
        child[c] = static_cast<std::int16_t>(j);
        return l;
    }

    // The last slot from lo on whose weight is below k, given that slot lo's
    // is. The slots are in order of weight, so runs of equal weight (long
    // among the rarely seen symbols) are crossed in doubling steps and then
    // halved, not walked; the sentinel above the root stops the steps.
    int LastBelow(int lo, std::uint16_t k) const noexcept
    {
        if (weight[lo + 1] >= k) [[likely]]
            return lo;
        ++lo;
        for (int step = 2;; step <<= 1) {
            int hi = lo + step;
            if (hi > SlotCount) hi = SlotCount;
            if (weight[hi] >= k) {
                while (hi - lo > 1) {
                    const int mid = (lo + hi) >> 1;
                    if (weight[mid] < k)
                        lo = mid;
                    else
                        hi = mid;
                }
                return lo;
            }
            lo = hi;
        }
    }

    // Counts slot c and everything above it up to the root.
    void CountUpFrom(int c) noexcept
    {
        do {
            const std::uint16_t k = ++weight[c];
            if (k > weight[c + 1]) c = Reorder(c, k);
            c = parent[c];
        } while (c != 0);
    }

    std::uint16_t* weight;
    std::int16_t* parent;
    std::int16_t* child;
};

} // namespace zarvo::lzh
