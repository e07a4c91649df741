// XXH3's loops built for AVX2, which the hash in Trailer.cpp takes on
// processors that have it: the SSE2 loop alone cost about twice as much of
// a Fast unpack. The state is the library's own, whatever loop fills it.
#define XXH_INLINE_ALL
#define XXH_VECTOR XXH_AVX2
#include <xxhash.h>

#include <cstddef>
#include <cstdint>

namespace zarvo::detail {

void Xxh3UpdateAvx2(void* state, const void* data, std::size_t size) noexcept
{
    XXH3_64bits_update(static_cast<XXH3_state_t*>(state), data, size);
}

std::uint64_t Xxh3Avx2(const void* data, std::size_t size) noexcept
{
    return XXH3_64bits(data, size);
}

} // namespace zarvo::detail
