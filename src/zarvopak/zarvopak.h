/* ZarvoPak: packs and unpacks text in memory, in one call or as a stream.
 *
 * A packed buffer is exactly a .ZarvoPak file: what `zarvopak pack` writes
 * and what the ZarvoPaker window reads. Packed stream: magic (4 bytes,
 * "WRZL" for LZRW1/KH, "!HZL" for LZH), the unpacked size (signed 32-bit
 * little-endian), the payload.
 *
 * C (C11 or later):
 *
 *   size_t cap = zarvopak_pack_bound(n);
 *   size_t packed = zarvopak_pack(dst, cap, text, n, ZARVOPAK_GOOD, 1);
 *   if (zarvopak_is_error(packed)) puts(zarvopak_error_name(packed));
 *
 * C++ (C++20 or later): zarvo::Pack and zarvo::Unpack below, which raise
 * zarvo::Exception.
 *
 * Threads: the one-call functions keep no state and are reentrant; any
 * number of threads may call them at once. A stream context belongs to one
 * thread at a time; separate contexts are independent. Nothing here throws
 * across the C functions.
 */
#ifndef ZARVOPAK_ZARVOPAK_H
#define ZARVOPAK_ZARVOPAK_H

#include <stddef.h>

#define ZARVOPAK_VERSION_MAJOR 0
#define ZARVOPAK_VERSION_MINOR 1
#define ZARVOPAK_VERSION_PATCH 0
#define ZARVOPAK_VERSION_NUMBER \
    (ZARVOPAK_VERSION_MAJOR * 10000 + ZARVOPAK_VERSION_MINOR * 100 + ZARVOPAK_VERSION_PATCH)

/* Modes. GOOD: LZH, the tightest, what `zarvopak` writes by default. FAST:
 * LZRW1/KH. AUTO: samples the input and picks one of the two. */
#define ZARVOPAK_GOOD 0
#define ZARVOPAK_FAST 1
#define ZARVOPAK_AUTO 2

/* Levels: 1 (the original packer, byte for byte) to 9 (the smallest output
 * of the same format); a level outside is taken as the nearest. */
#define ZARVOPAK_MIN_LEVEL 1
#define ZARVOPAK_MAX_LEVEL 9

/* The largest content a packed stream records: 2^31 - 1 bytes. */
#define ZARVOPAK_MAX_CONTENT_SIZE 0x7FFFFFFF

#ifdef __cplusplus
extern "C" {
#endif

/* Error codes; a result r is an error when zarvopak_is_error(r), and
 * zarvopak_get_error(r) gives its code. */
typedef enum {
    ZARVOPAK_ERROR_NONE = 0,
    ZARVOPAK_ERROR_GENERIC = 1,
    ZARVOPAK_ERROR_DST_TOO_SMALL = 2,
    ZARVOPAK_ERROR_SRC_TOO_LARGE = 3,
    ZARVOPAK_ERROR_NO_HEADER = 4,
    ZARVOPAK_ERROR_TRUNCATED = 5,
    ZARVOPAK_ERROR_LZRW_SIZE_MISMATCH = 6,
    ZARVOPAK_ERROR_LZRW_DAMAGED = 7,
    ZARVOPAK_ERROR_LZH_SIZE_MISMATCH = 8,
    ZARVOPAK_ERROR_LZH_DAMAGED = 9,
    ZARVOPAK_ERROR_MEMORY = 10,
    ZARVOPAK_ERROR_WRITE = 11,
    ZARVOPAK_ERROR_PARAMETER = 12,
    ZARVOPAK_ERROR_SIZE_WRONG = 13,
    ZARVOPAK_ERROR_STAGE = 14,
    ZARVOPAK_ERROR_DAMAGE = 15,
    ZARVOPAK_ERROR_CHECKSUM_WRONG = 16,
    ZARVOPAK_ERROR_CHECKSUM_CUT = 17,
    ZARVOPAK_ERROR_MAX_CODE = 18
} zarvopak_error;

/* ZARVOPAK_VERSION_NUMBER of the library actually loaded. */
unsigned zarvopak_version_number(void);

/* Whether a size_t result is an error code rather than a size. */
int zarvopak_is_error(size_t result);
zarvopak_error zarvopak_get_error(size_t result);
/* The error's message, as the component words it, e.g.
 * "Lzrw1 decompression : input stream contains no valid header !";
 * "No error" for a size. The text is static. */
const char* zarvopak_error_name(size_t result);

/* The largest packed size of src_size bytes, in any mode and level. */
size_t zarvopak_pack_bound(size_t src_size);

/* Packs src into dst, as `zarvopak pack` writes it: header, payload and the
 * 12-byte checksum trailer. Returns the packed size or an error
 * (DST_TOO_SMALL when dst_capacity is short; zarvopak_pack_bound always
 * suffices). zarvopak_pack_plain leaves the trailer out, as `zarvopak pack
 * --no-check` and the original packer do. */
size_t zarvopak_pack(void* dst, size_t dst_capacity, const void* src, size_t src_size, int mode, int level);
size_t zarvopak_pack_plain(void* dst, size_t dst_capacity, const void* src, size_t src_size, int mode, int level);

/* Unpacks src, one packed stream or several concatenated, into dst, and
 * checks each stream's checksum trailer where it has one; returns the
 * unpacked size or an error. */
size_t zarvopak_unpack(void* dst, size_t dst_capacity, const void* src, size_t src_size);
/* zarvopak_unpack that also says where damage starts: when the result is
 * ZARVOPAK_ERROR_DAMAGE, *damage_offset (unless NULL) gets the offset in src
 * of the bytes that start no packed stream, the N of the tool's message
 * "the bytes at offset N start no packed stream !"; after any other result
 * it gets 0. */
size_t zarvopak_unpack_report(void* dst, size_t dst_capacity, const void* src, size_t src_size,
                              unsigned long long* damage_offset);

/* The unpacked size the header of src records; -1 when src does not start
 * a packed stream (fewer than 8 bytes, no magic, or a negative size). */
long long zarvopak_content_size(const void* src, size_t src_size);

/* ---- Streaming ----------------------------------------------------------
 * Both directions take the caller's buffers in pieces of any size, as
 * zstd's streams do: each call moves in->pos and out->pos forward by what
 * it used. Memory stays bounded whatever the content size (under 4 MB per
 * context, plus the match finders of levels above 1, about 3 MB for GOOD).
 * Buffers of 64 KB are a good size. */
typedef struct {
    const void* src;
    size_t size;
    size_t pos;
} zarvopak_in_buffer;

typedef struct {
    void* dst;
    size_t size;
    size_t pos;
} zarvopak_out_buffer;

/* Packing needs the content size first: the header holds it. Feed exactly
 * that many bytes; more fails at once with SIZE_WRONG, and so does `end`
 * set before all of them came. Returns 0 once the whole packed stream is in
 * the output, a positive number while more is to come (input still to
 * take, or output still to give), or an error, after which the context
 * must be started again. Modes GOOD and FAST (AUTO samples the whole input,
 * which a stream does not have: PARAMETER). GOOD packs on a thread of the
 * context's own, which hands over the caller's buffers; FAST packs on the
 * caller's thread. */
typedef struct zarvopak_pack_stream zarvopak_pack_stream;
zarvopak_pack_stream* zarvopak_pack_stream_create(void);
void zarvopak_pack_stream_free(zarvopak_pack_stream* stream);
size_t zarvopak_pack_stream_init(zarvopak_pack_stream* stream, unsigned long long content_size, int mode, int level);
size_t zarvopak_pack_stream_run(zarvopak_pack_stream* stream, zarvopak_out_buffer* out, zarvopak_in_buffer* in,
                                int end);

/* Unpacking takes one packed stream or several concatenated. Returns 0 when
 * the input so far ends exactly at the end of a stream and all its bytes
 * are in the output; a positive number while a stream is unfinished (more
 * input or more output room needed); or an error, after which the context
 * must be started again. A reader whose input ends while the result is
 * positive has a truncated stream. */
typedef struct zarvopak_unpack_stream zarvopak_unpack_stream;
zarvopak_unpack_stream* zarvopak_unpack_stream_create(void);
void zarvopak_unpack_stream_free(zarvopak_unpack_stream* stream);
size_t zarvopak_unpack_stream_init(zarvopak_unpack_stream* stream);
size_t zarvopak_unpack_stream_run(zarvopak_unpack_stream* stream, zarvopak_out_buffer* out, zarvopak_in_buffer* in);
/* For a reader whose input ended while the last run gave a positive number:
 * the error that describes the cut (e.g. TRUNCATED), or 0 when the stream
 * was at a boundary. */
size_t zarvopak_unpack_stream_truncation(const zarvopak_unpack_stream* stream);
/* After a run, or zarvopak_unpack_stream_truncation, gave
 * ZARVOPAK_ERROR_DAMAGE: the offset, counted over all the
 * input the context took since its init, of the bytes that start no packed
 * stream; 0 otherwise. */
unsigned long long zarvopak_unpack_stream_damage_offset(const zarvopak_unpack_stream* stream);

#ifdef __cplusplus
} /* extern "C" */

#include "core/Mode.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zarvo {

namespace detail {
template <class T> std::span<const std::uint8_t> AsBytes(const T& data) noexcept
{
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        const std::string_view text(data);
        return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
    } else {
        const std::span<const std::byte> bytes(data);
        return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    }
}
} // namespace detail

// Packs `data` and returns the packed stream: the 8-byte header (magic, then
// the size), the payload and, unless `checksum` is false, the 12-byte
// checksum trailer ("ZPX3", then the XXH3 64-bit hash of the data,
// little-endian), which readers of the plain format never read. The bytes
// are those Tlzrw1's Compress writes in stream mode (with WriteChecksum as
// `checksum`). `mode`: Good (LZH), Fast (LZRW1/KH) or Auto (sample and
// pick). `level` 1..9 (outside: the nearest): 1 is the original packer byte
// for byte; higher levels give smaller streams of the same format and pack
// more slowly.
// Limit: 2^31 bytes (2 GiB) or more fails with
// "Lzrw1 compression : the input stream is too large (2 GB or more) !".
// Memory: the result and the codec's tables (under 100 KB; levels above 1
// add up to 3 MB). Failure: a zarvo::Exception with the component's message.
std::vector<std::uint8_t> Pack(std::span<const std::uint8_t> data, TCompressMode mode = TCompressMode::Good,
                               std::int32_t level = 1, bool checksum = true);

// The same for text (std::string, std::string_view, a literal) and for
// std::byte spans. (Templates, so that Pack({}) still means no bytes.)
template <class T>
    requires std::convertible_to<const T&, std::string_view> || std::convertible_to<const T&, std::span<const std::byte>>
std::vector<std::uint8_t> Pack(const T& data, TCompressMode mode = TCompressMode::Good, std::int32_t level = 1,
                               bool checksum = true)
{
    return Pack(detail::AsBytes(data), mode, level, checksum);
}

// Unpacks a packed stream and returns the data, whichever codec wrote it.
// A stream's checksum trailer, when it has one, must match its data.
// Several streams one after another (as `cat a.ZarvoPak b.ZarvoPak` joins
// them) unpack to their data joined; bytes after a stream that start no
// other stream are damage, "Lzrw1 decompression : the bytes at offset N
// start no packed stream !". The result grows as the payload gives bytes,
// never on the header's size alone. Failure: the exception Tlzrw1's
// Decompress raises for the same bytes in stream mode with JoinStreams set,
// e.g. "Lzrw1 decompression : input stream contains no valid header !".
std::vector<std::uint8_t> Unpack(std::span<const std::uint8_t> packed);
template <class T>
    requires std::convertible_to<const T&, std::string_view> || std::convertible_to<const T&, std::span<const std::byte>>
std::vector<std::uint8_t> Unpack(const T& packed)
{
    return Unpack(detail::AsBytes(packed));
}

} // namespace zarvo

#endif /* __cplusplus */

#endif /* ZARVOPAK_ZARVOPAK_H */
