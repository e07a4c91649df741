/*
 * Keeps XXH3 64-bit hashes of unpacked bytes, either fed in pieces through TContentHash or taken
 * over a whole buffer by ContentHash, and writes and reads the 12-byte trailer that carries such a
 * hash. When built with ZARVO_XXH3_AVX2, both paths call the AVX2 loops on processors that report
 * AVX2, and either loop works on the same library state.
 */
#include "core/Trailer.h"

#include "core/Core.h"

// The library's own code, compiled in from its header: no link dependency,
// and the hash loop inlines into Update.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <new>

namespace zarvo {

#if defined(ZARVO_XXH3_AVX2)
namespace detail {
void Xxh3UpdateAvx2(void* state, const void* data, std::size_t size) noexcept;
std::uint64_t Xxh3Avx2(const void* data, std::size_t size) noexcept;
}
#endif

namespace {

#if defined(ZARVO_XXH3_AVX2)
// Evaluated once, during static initialisation, before any hashing.
const bool HaveAvx2 = __builtin_cpu_supports("avx2");
#endif

using core::GetLE32;

} // namespace

struct TContentHash::State {
    XXH3_state_t s;
};

TContentHash::TContentHash() : FState(new State)
{
    // The library's macro prepares a fresh state before its first reset.
    XXH3_INITSTATE(&FState->s);
    Reset();
}

TContentHash::~TContentHash() = default;

void TContentHash::Reset() noexcept
{
    XXH3_64bits_reset(&FState->s);
}

void TContentHash::Update(const void* data, std::size_t size) noexcept
{
    if (size == 0)
        return;
#if defined(ZARVO_XXH3_AVX2)
    if (HaveAvx2) {
        detail::Xxh3UpdateAvx2(&FState->s, data, size);
        return;
    }
#endif
    XXH3_64bits_update(&FState->s, data, size);
}

std::uint64_t TContentHash::Digest() const noexcept
{
    return XXH3_64bits_digest(&FState->s);
}

std::uint64_t ContentHash(std::span<const std::uint8_t> data) noexcept
{
#if defined(ZARVO_XXH3_AVX2)
    if (HaveAvx2)
        return detail::Xxh3Avx2(data.data(), data.size());
#endif
    return XXH3_64bits(data.data(), data.size());
}

void PutTrailer(std::span<std::uint8_t, TrailerSize> out, std::uint64_t hash) noexcept
{
    // Written byte by byte, low byte first, so the layout does not depend on the host's byte
    // order.
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(TrailerTag >> (8 * i));
    for (int i = 0; i < 8; ++i)
        out[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(hash >> (8 * i));
}

// hash is written only when a whole trailer is found; for any other result it keeps its value.
TAfterPayload ParseAfterPayload(std::span<const std::uint8_t> bytes, std::uint64_t& hash) noexcept
{
    if (bytes.empty())
        return TAfterPayload::End;
    // Fewer than 4 bytes can hold neither a tag nor a magic.
    if (bytes.size() < 4)
        return TAfterPayload::Garbage;
    const std::uint32_t word = GetLE32(bytes.data());
    if (core::IsMagic(word))
        return TAfterPayload::Stream;
    if (word != TrailerTag)
        return TAfterPayload::Garbage;
    if (bytes.size() < TrailerSize)
        return TAfterPayload::CutTrailer;
    // Bytes 4 to 7 are the low half and bytes 8 to 11 the high half, as PutTrailer writes them.
    hash = static_cast<std::uint64_t>(GetLE32(bytes.data() + 4)) |
           static_cast<std::uint64_t>(GetLE32(bytes.data() + 8)) << 32;
    return TAfterPayload::Trailer;
}

} // namespace zarvo
