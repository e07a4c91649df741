// The page's way into the core, compiled with em++ and run in a Web Worker.
// The worker hands over a source of bytes and takes the result in pieces, so
// neither a large packed file nor its text has to fit in the wasm memory:
//
//   Module.zpRead(position, pointer, count) -> bytes copied to pointer
//   Module.zpWrite(pointer, count)          takes a piece of the result
//   Module.zpProgress(bytesIn)              about every 32 KB read
//
// A text the page holds in memory unpacks in one call of the buffer-first
// core; packing, and texts too large for one call, go through the component
// Tlzrw1, which streams. zp_pack and zp_unpack return 0, or a kind of
// failure (TFailure) with the library's message in zp_message(). Only the
// codec core is linked: no threads, no files, no message pump.
#include "component/LZRW1.h"
#include "component/PackedFormat.h"
#include "component/Trailer.h"
#include "core/Core.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace zarvo;

EM_JS(int, JsRead, (double position, std::uint8_t* to, int count), { return Module.zpRead(position, to, count); });
EM_JS(void, JsWrite, (const std::uint8_t* from, int count), { Module.zpWrite(from, count); });
EM_JS(void, JsProgress, (double bytesIn), { Module.zpProgress(bytesIn); });

// What went wrong, for the page to tell in its own words. The first three
// are THeaderStatus's: no header of a packed file.
enum TFailure : int {
    Done = 0,
    TooShort = 1,
    BadMagic = 2,
    NegativeSize = 3,
    Damaged = 4,  // a header, then a payload that does not unpack
    TooLarge = 5, // the header announces more text than the caller will hold
    NoMemory = 6,
    Failed = 7,          // anything else, e.g. an input of 2 GiB or more to pack
    BadChecksum = 8,     // the text unpacks, but not to what was packed
    TooLargeJoined = 9,  // streams one after another come to more than the caller will hold
};
static_assert(TooShort == int(THeaderStatus::TooShort) && BadMagic == int(THeaderStatus::BadMagic) &&
              NegativeSize == int(THeaderStatus::NegativeSize));

std::string Message;
std::int64_t AnnouncedSize = -1;
std::uint32_t LastMagic = 0; // the codec of the last stream packed or unpacked
std::int32_t StreamsRead = 0;
std::int32_t StreamsVerified = 0;

// The worker's source, read where the component asks.
class TJsSource final : public TStream {
public:
    explicit TJsSource(std::int64_t size) : FSize(size) {}

    std::int32_t Read(void* buffer, std::int32_t count) override
    {
        const std::int64_t left = FSize - FPosition;
        if (count <= 0 || left <= 0)
            return 0;
        const auto n = static_cast<int>(std::min<std::int64_t>(left, count));
        const int got = JsRead(static_cast<double>(FPosition), static_cast<std::uint8_t*>(buffer), n);
        if (got > 0)
            FPosition += got;
        return got;
    }

    std::int32_t Write(const void*, std::int32_t) override { return -1; }

    // Advise looks at two samples and comes back.
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override
    {
        const std::int64_t base = origin == TSeekOrigin::soBeginning ? 0
                                  : origin == TSeekOrigin::soCurrent ? FPosition
                                                                     : FSize;
        if (base + offset < 0)
            return -1;
        FPosition = base + offset;
        return FPosition;
    }

    std::int64_t Size() override { return FSize; }

private:
    std::int64_t FSize;
    std::int64_t FPosition = 0;
};

// Gathers the result into pieces of 4 MiB for the worker: a few large
// messages to the page rather than one per 32 KB block, and for most texts
// one piece, which the page need not join.
class TJsSink final : public TStream {
public:
    // Takes no more than `limit` bytes in all (a negative limit: any number).
    explicit TJsSink(std::int64_t limit) : FLimit(limit) {}

    std::int32_t Read(void*, std::int32_t) override { return -1; }

    std::int32_t Write(const void* buffer, std::int32_t count) override
    {
        if (count <= 0)
            return 0;
        if (FLimit >= 0 && FWritten + count > FLimit) {
            FOverLimit = true;
            return -1; // ends the operation as a failed write
        }
        if (FPiece.capacity() == 0)
            FPiece.reserve(PieceSize); // within the operation, whose failures are told
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        FPiece.insert(FPiece.end(), p, p + count);
        FWritten += count;
        if (FPiece.size() >= PieceSize)
            Flush();
        return count;
    }

    // It always stands at its end, as an appended file does.
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override
    {
        const std::int64_t base = origin == TSeekOrigin::soBeginning ? 0 : FWritten;
        return base + offset == FWritten ? FWritten : -1;
    }

    std::int64_t Size() override { return FWritten; }
    bool OverLimit() const noexcept { return FOverLimit; }

    void Flush()
    {
        if (!FPiece.empty())
            JsWrite(FPiece.data(), static_cast<int>(FPiece.size()));
        FPiece.clear();
    }

private:
    static constexpr std::size_t PieceSize = std::size_t{4} << 20;
    std::vector<std::uint8_t> FPiece;
    std::int64_t FWritten = 0;
    std::int64_t FLimit;
    bool FOverLimit = false;
};

// Runs one operation of a component between the two streams, which writes
// the checksum trailer and reads stream after stream as the tool does;
// `work` gets the component ready and runs the operation.
template <typename Work>
int Run(TJsSource& in, std::int64_t limit, Work&& work, bool unpacking)
{
    Message.clear();
    TJsSink out(limit);
    try {
        Tlzrw1 component(nullptr);
        component.SetVisible(false);
        component.SetStreams(&in, &out);
        component.SetWriteChecksum(true);
        component.SetJoinStreams(true);
        component.SetOnProgress([&component](const std::string&) { JsProgress(component.BytesIn()); });
        work(component);
        out.Flush();
        LastMagic = unpacking ? component.MagicIn() : component.MagicOut();
        StreamsRead = component.StreamsRead();
        StreamsVerified = component.StreamsVerified();
        return Done;
    } catch (const std::bad_alloc&) {
        return NoMemory;
    } catch (const std::exception& e) {
        if (out.OverLimit())
            return TooLargeJoined;
        Message = e.what();
        // The component tells this damage only in its message, the core's text.
        if (!unpacking)
            return Failed;
        return Message == core::ErrorText(core::TError::ChecksumWrong) ? BadChecksum : Damaged;
    }
}

// Texts up to this size unpack in one call of the core over memory, the
// quickest way (about a tenth of a second here); a larger one goes through
// the component, which tells its progress as it reads.
constexpr std::int64_t OneCallLimit = std::int64_t{64} << 20;

enum class TOneCall { Done, Failed, Other };

// Unpacks one stream of `size` bytes of text, read whole into memory, in one
// call of the core and hands the text over in one piece. Other: the bytes
// hold more than that one stream (or cannot be told apart from such), which
// the component reads instead, counting the streams and their checksums.
TOneCall UnpackOneCall(TJsSource& in, std::int64_t packedSize, std::int32_t size, int& failure)
{
    try {
        const auto packed = std::unique_ptr<std::uint8_t[]>(new std::uint8_t[static_cast<std::size_t>(packedSize)]);
        if (in.Read(packed.get(), static_cast<std::int32_t>(packedSize)) != packedSize)
            return TOneCall::Other;
        const std::span<const std::uint8_t> bytes(packed.get(), static_cast<std::size_t>(packedSize));
        const auto text = std::unique_ptr<std::uint8_t[]>(new std::uint8_t[static_cast<std::size_t>(size) + 1]);
        const core::TResult result = core::Unpack(bytes, text.get(), static_cast<std::size_t>(size), {});
        if (result.Error == core::TError::DstTooSmall)
            return TOneCall::Other; // streams one after another
        if (!result) {
            Message = core::ErrorText(result.Error);
            failure = result.Error == core::TError::Memory          ? NoMemory
                      : result.Error == core::TError::ChecksumWrong ? BadChecksum
                                                                    : Damaged;
            return TOneCall::Failed;
        }
        const std::span<const std::uint8_t> data(text.get(), result.Size);
        if (data.empty())
            return TOneCall::Other; // nothing to gain, and empty streams may follow
        if (result.Streams > 1)
            return TOneCall::Other; // empty streams follow
        LastMagic = core::GetLE32(bytes.data());
        StreamsRead = result.Streams;
        StreamsVerified = result.Verified;
        JsWrite(data.data(), static_cast<int>(data.size()));
        return TOneCall::Done;
    } catch (const std::bad_alloc&) {
        failure = NoMemory;
        return TOneCall::Failed;
    }
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* zp_version()
{
    return ZARVOPAK_VERSION;
}

// The name a packed (pack != 0) or unpacked copy of `name` takes, as the
// command-line tool names it.
EMSCRIPTEN_KEEPALIVE const char* zp_output_name(const char* name, int pack)
{
    static std::string result;
    result = pack ? PackedFileName(name) : UnpackedFileName(name);
    return result.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* zp_message()
{
    return Message.c_str();
}

// "LZH" or "LZRW1/KH": the codec of the last stream packed or unpacked.
EMSCRIPTEN_KEEPALIVE const char* zp_codec()
{
    return CodecName(LastMagic);
}

// After zp_unpack: the streams read one after another, and how many of them
// carried a checksum that matched.
EMSCRIPTEN_KEEPALIVE int zp_streams_read()
{
    return StreamsRead;
}

EMSCRIPTEN_KEEPALIVE int zp_streams_verified()
{
    return StreamsVerified;
}

// The text size that the header of the last zp_unpack announced, or -1.
EMSCRIPTEN_KEEPALIVE double zp_announced_size()
{
    return static_cast<double>(AnnouncedSize);
}

// mode: 0 good, 1 fast, 2 auto (TCompressMode); level 1..9.
EMSCRIPTEN_KEEPALIVE int zp_pack(double size, int mode, int level)
{
    TJsSource in(static_cast<std::int64_t>(size));
    return Run(
        in, -1,
        [&](Tlzrw1& component) {
            component.SetCompressMode(static_cast<TCompressMode>(std::clamp(mode, 0, 2)));
            component.SetLevel(level);
            component.Compress();
        },
        false);
}

// Refuses, before any work, a header that announces more than `limit` bytes
// of text, and stops streams one after another once they come to more (a
// negative limit takes any size).
EMSCRIPTEN_KEEPALIVE int zp_unpack(double size, double limit)
{
    AnnouncedSize = -1;
    Message.clear();
    TJsSource in(static_cast<std::int64_t>(size));
    std::uint8_t bytes[PackedHeaderSize] = {};
    const std::int32_t got = in.Read(bytes, PackedHeaderSize);
    TPackedHeader header;
    const THeaderStatus status =
        ParsePackedHeader(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(std::max(got, 0))), header);
    if (status != THeaderStatus::Ok) {
        Message = HeaderStatusText(status);
        return static_cast<int>(status);
    }
    AnnouncedSize = header.Size;
    if (limit >= 0 && static_cast<double>(header.Size) > limit)
        return TooLarge;
    in.SetPosition(0);
    // Bytes past what one stream of that text can take are other streams or
    // damage, which the component reads (without holding them all).
    if (limit >= 0 && header.Size <= OneCallLimit &&
        size <= static_cast<double>(core::PackBound(static_cast<std::size_t>(header.Size)))) {
        int failure = Done;
        switch (UnpackOneCall(in, static_cast<std::int64_t>(size), header.Size, failure)) {
        case TOneCall::Done:
            return Done;
        case TOneCall::Failed:
            return failure;
        case TOneCall::Other:
            in.SetPosition(0);
            break;
        }
    }
    return Run(
        in, static_cast<std::int64_t>(limit), [](Tlzrw1& component) { component.Decompress(); }, true);
}

} // extern "C"
