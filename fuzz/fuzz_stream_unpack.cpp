// The stream reader against the one-call C API on the same bytes: the first
// two bytes pick the input and output chunk sizes, the rest is the packed
// data. Whatever it holds, both succeed or both fail, and when they succeed
// they give the same bytes.
#include <zarvopak/zarvopak.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // Small chunks, or (top bit set) ones large enough for the LZH decoder's
    // fast loop, which hands over to the byte-at-a-time one near their ends.
    auto pick = [](unsigned b, std::size_t small, std::size_t large) {
        return b < 128 ? 1 + b % small : large + (std::size_t(b & 15) << (b >> 4 & 7));
    };
    const std::size_t inChunk = pick(data[0], 64, 32);
    const std::size_t outChunk = pick(data[1], 97, 120);
    const std::uint8_t* packed = data + 2;
    const std::size_t n = size - 2;

    // The one call, with room for what a small input can give.
    std::vector<std::uint8_t> whole(1 << 20);
    unsigned long long oneOffset = 0;
    const size_t one = zarvopak_unpack_report(whole.data(), whole.size(), packed, n, &oneOffset);
    if (zarvopak_get_error(one) == ZARVOPAK_ERROR_DST_TOO_SMALL)
        return 0;

    zarvopak_unpack_stream* s = zarvopak_unpack_stream_create();
    std::vector<std::uint8_t> streamed, chunk(outChunk);
    size_t r = 0;
    for (std::size_t at = 0; at < n && !zarvopak_is_error(r); at += inChunk) {
        zarvopak_in_buffer in{packed + at, n - at < inChunk ? n - at : inChunk, 0};
        do {
            zarvopak_out_buffer out{chunk.data(), chunk.size(), 0};
            r = zarvopak_unpack_stream_run(s, &out, &in);
            streamed.insert(streamed.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(out.pos));
            if (zarvopak_is_error(r) || streamed.size() > whole.size() || (out.pos < out.size && in.pos == in.size))
                break;
        } while (true);
        if (streamed.size() > whole.size())
            break;
    }
    // Input ended: a positive result is a cut stream unless the reader says
    // the end fell on a sound boundary after all.
    const size_t streamEnd = zarvopak_is_error(r) || r == 0 ? r : zarvopak_unpack_stream_truncation(s);
    const bool streamOk = n > 0 && streamEnd == 0;
    // Both name the same place for bytes that start no stream.
    if (zarvopak_get_error(one) == ZARVOPAK_ERROR_DAMAGE && zarvopak_get_error(streamEnd) == ZARVOPAK_ERROR_DAMAGE &&
        zarvopak_unpack_stream_damage_offset(s) != oneOffset)
        std::abort();
    zarvopak_unpack_stream_free(s);
    const bool oneOk = !zarvopak_is_error(one);
    if (streamOk != oneOk)
        std::abort();
    // An empty content leaves both buffers without storage: nothing to compare.
    if (oneOk && (streamed.size() != one || (one > 0 && std::memcmp(streamed.data(), whole.data(), one) != 0)))
        std::abort();
    return 0;
}
