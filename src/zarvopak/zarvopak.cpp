// The one-call C++ API and the C API, both straight over the core.
#include "zarvopak/zarvopak.h"

#include "core/Core.h"
#include "core/Stream.h"

#include <string>

namespace zarvo {

namespace {

// Builds the exception text from a failed result: damage names the offset where the unreadable
// bytes start, and any other error uses the core's message for its code.
[[noreturn]] void Raise(const core::TResult& r)
{
    if (r.Error == core::TError::Damage)
        throw ELzrw1Exception("Lzrw1 decompression : the bytes at offset " + std::to_string(r.Offset) +
                              " start no packed stream !");
    throw ELzrw1Exception(core::ErrorText(r.Error));
}

} // namespace

std::vector<std::uint8_t> Pack(std::span<const std::uint8_t> data, TCompressMode mode, std::int32_t level,
                               bool checksum)
{
    std::vector<std::uint8_t> packed;
    core::TPackParams params;
    params.Mode = mode;
    params.Level = level;
    params.Checksum = checksum;
    // TResult converts to false on failure; packed is returned only after success.
    if (const core::TResult r = core::Pack(data, packed, params); !r)
        Raise(r);
    return packed;
}

std::vector<std::uint8_t> Unpack(std::span<const std::uint8_t> packed)
{
    std::vector<std::uint8_t> data;
    if (const core::TResult r = core::Unpack(packed, data, core::TUnpackParams{}); !r)
        Raise(r);
    return data;
}

} // namespace zarvo

// ---- C ----------------------------------------------------------------------

namespace {

using zarvo::core::TError;

// Errors travel as the last values of size_t, as zstd's do.
size_t ErrorResult(TError error) noexcept { return static_cast<size_t>(-static_cast<std::ptrdiff_t>(error)); }

// Codes become the top values of size_t: ErrorResult(12) is SIZE_MAX - 11. Anything above SIZE_MAX
// - 17 is read back as an error, so codes 1 to 17 round-trip and every smaller value, 0 included,
// is a size.
TError ErrorOf(size_t result) noexcept
{
    return result > static_cast<size_t>(-ZARVOPAK_ERROR_MAX_CODE) ? static_cast<TError>(-static_cast<std::ptrdiff_t>(result))
                                                                  : TError::None;
}

// On success the result is the byte count; a size of 0 stays a size, since code 0 means no error.
size_t ResultOf(const zarvo::core::TResult& r) noexcept { return r ? r.Size : ErrorResult(r.Error); }

bool ModeOf(int mode, zarvo::TCompressMode& to) noexcept
{
    // Only the three C constants pass; their number becomes the mode's value by a plain cast.
    if (mode != ZARVOPAK_GOOD && mode != ZARVOPAK_FAST && mode != ZARVOPAK_AUTO)
        return false;
    to = static_cast<zarvo::TCompressMode>(mode);
    return true;
}

size_t PackInto(void* dst, size_t dst_capacity, const void* src, size_t src_size, int mode, int level,
                bool checksum) noexcept
{
    zarvo::core::TPackParams params;
    // A null pointer is accepted only with a zero size, so empty input or a zero-capacity output
    // may be passed as NULL.
    if (!ModeOf(mode, params.Mode) || (!src && src_size) || (!dst && dst_capacity))
        return ErrorResult(TError::Parameter);
    params.Level = level;
    params.Checksum = checksum;
    const std::span<const std::uint8_t> in(static_cast<const std::uint8_t*>(src), src_size);
    return ResultOf(zarvo::core::Pack(in, static_cast<std::uint8_t*>(dst), dst_capacity, params));
}

} // namespace

// These asserts tie the C enum to TError; Count equal to MAX_CODE keeps ErrorOf's range exactly
// over the real codes.
static_assert(static_cast<int>(TError::Count) == ZARVOPAK_ERROR_MAX_CODE);
static_assert(static_cast<int>(TError::ChecksumCut) == ZARVOPAK_ERROR_CHECKSUM_CUT);
static_assert(static_cast<int>(TError::Damage) == ZARVOPAK_ERROR_DAMAGE);

extern "C" {

// Returns the number compiled into the library, which a caller can compare with the
// ZARVOPAK_VERSION_NUMBER of its own header.
unsigned zarvopak_version_number(void) { return ZARVOPAK_VERSION_NUMBER; }

int zarvopak_is_error(size_t result) { return ErrorOf(result) != TError::None; }

zarvopak_error zarvopak_get_error(size_t result) { return static_cast<zarvopak_error>(ErrorOf(result)); }

// A size maps to TError::None, so its name is that code's text.
const char* zarvopak_error_name(size_t result) { return zarvo::core::ErrorText(ErrorOf(result)); }

size_t zarvopak_pack_bound(size_t src_size) { return zarvo::core::PackBound(src_size); }

size_t zarvopak_pack(void* dst, size_t dst_capacity, const void* src, size_t src_size, int mode, int level)
{
    // The two entry points differ only in the checksum flag passed down.
    return PackInto(dst, dst_capacity, src, src_size, mode, level, true);
}

size_t zarvopak_pack_plain(void* dst, size_t dst_capacity, const void* src, size_t src_size, int mode, int level)
{
    return PackInto(dst, dst_capacity, src, src_size, mode, level, false);
}

size_t zarvopak_unpack(void* dst, size_t dst_capacity, const void* src, size_t src_size)
{
    return zarvopak_unpack_report(dst, dst_capacity, src, src_size, nullptr);
}

size_t zarvopak_unpack_report(void* dst, size_t dst_capacity, const void* src, size_t src_size,
                              unsigned long long* damage_offset)
{
    // Cleared first, so every return, a parameter error included, leaves 0 unless damage is found.
    if (damage_offset)
        *damage_offset = 0;
    if ((!src && src_size) || (!dst && dst_capacity))
        return ErrorResult(TError::Parameter);
    const std::span<const std::uint8_t> in(static_cast<const std::uint8_t*>(src), src_size);
    const zarvo::core::TResult r = zarvo::core::Unpack(in, static_cast<std::uint8_t*>(dst), dst_capacity, {});
    if (damage_offset && r.Error == TError::Damage)
        *damage_offset = r.Offset;
    return ResultOf(r);
}

long long zarvopak_content_size(const void* src, size_t src_size)
{
    // A null src gives -1 before any span is made; a short or foreign buffer is judged by
    // ContentSize.
    if (!src)
        return -1;
    return zarvo::core::ContentSize({static_cast<const std::uint8_t*>(src), src_size});
}

} // extern "C"

// ---- C streams ----------------------------------------------------------------

struct zarvopak_pack_stream {
    // The C handle types are opaque wrappers, so C code only ever holds pointers to the core
    // stream objects.
    zarvo::core::TPackStream stream;
};

struct zarvopak_unpack_stream {
    zarvo::core::TUnpackStream stream;
};

namespace {

size_t StepResult(const zarvo::core::TStep& step) noexcept
{
    // An error takes precedence; otherwise the core's pending count is returned, with 0 meaning
    // done.
    return step.Error != TError::None ? ErrorResult(step.Error) : step.Pending;
}

// Runs a step on copies of the caller's buffers and gives back the positions.
template <class F> size_t WithBuffers(zarvopak_out_buffer* out, zarvopak_in_buffer* in, F step) noexcept
{
    // Only the positions are copied back; the caller's pointers and sizes are never written, and
    // positions are updated even when the step failed.
    zarvo::core::TOutBuffer o{out->dst, out->size, out->pos};
    zarvo::core::TInBuffer i{in->src, in->size, in->pos};
    const size_t r = StepResult(step(o, i));
    out->pos = o.pos;
    in->pos = i.pos;
    return r;
}

} // namespace

extern "C" {

zarvopak_pack_stream* zarvopak_pack_stream_create(void)
{
    // new can throw std::bad_alloc; it is caught here because no exception may cross the C
    // functions, and nullptr reports the failure.
    try {
        return new zarvopak_pack_stream;
    } catch (...) {
        return nullptr;
    }
}

// Deleting a null pointer does nothing, so freeing NULL is allowed.
void zarvopak_pack_stream_free(zarvopak_pack_stream* stream) { delete stream; }

size_t zarvopak_pack_stream_init(zarvopak_pack_stream* stream, unsigned long long content_size, int mode, int level)
{
    zarvo::TCompressMode m;
    // ModeOf lets AUTO through; whether a stream accepts it is left to Init.
    if (!stream || !ModeOf(mode, m))
        return ErrorResult(TError::Parameter);
    const TError error = stream->stream.Init(content_size, m, level);
    // Success is reported as 0, not as a size.
    return error == TError::None ? 0 : ErrorResult(error);
}

size_t zarvopak_pack_stream_run(zarvopak_pack_stream* stream, zarvopak_out_buffer* out, zarvopak_in_buffer* in,
                                int end)
{
    if (!stream || !out || !in)
        return ErrorResult(TError::Parameter);
    // Any nonzero end counts as true.
    return WithBuffers(out, in, [&](auto& o, auto& i) { return stream->stream.Run(o, i, end != 0); });
}

zarvopak_unpack_stream* zarvopak_unpack_stream_create(void)
{
    try {
        return new zarvopak_unpack_stream;
    } catch (...) {
        return nullptr;
    }
}

void zarvopak_unpack_stream_free(zarvopak_unpack_stream* stream) { delete stream; }

size_t zarvopak_unpack_stream_init(zarvopak_unpack_stream* stream)
{
    if (!stream)
        return ErrorResult(TError::Parameter);
    // Init returns no error, so this gives 0 for any non-null context.
    stream->stream.Init();
    return 0;
}

size_t zarvopak_unpack_stream_run(zarvopak_unpack_stream* stream, zarvopak_out_buffer* out, zarvopak_in_buffer* in)
{
    if (!stream || !out || !in)
        return ErrorResult(TError::Parameter);
    return WithBuffers(out, in, [&](auto& o, auto& i) { return stream->stream.Run(o, i); });
}

size_t zarvopak_unpack_stream_truncation(const zarvopak_unpack_stream* stream)
{
    if (!stream)
        return ErrorResult(TError::Parameter);
    const TError error = stream->stream.Truncation();
    return error == TError::None ? 0 : ErrorResult(error);
}

unsigned long long zarvopak_unpack_stream_damage_offset(const zarvopak_unpack_stream* stream)
{
    // A null context reads as no damage, 0.
    return stream ? stream->stream.DamageOffset() : 0;
}

} // extern "C"
