#include "zarvopak/zarvopak.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace zarvo {

namespace {

// The caller's bytes, read in place.
class TSpanStream final : public TStream {
public:
    explicit TSpanStream(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}

    std::int32_t Read(void* buffer, std::int32_t count) override
    {
        const std::int64_t left = Size() - FPosition;
        if (count <= 0 || left <= 0)
            return 0;
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(left, count));
        std::memcpy(buffer, FBytes.data() + FPosition, static_cast<std::size_t>(n));
        FPosition += n;
        return n;
    }

    std::int32_t Write(const void*, std::int32_t) override { return -1; }

    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override
    {
        const std::int64_t base = origin == TSeekOrigin::soBeginning ? 0
                                  : origin == TSeekOrigin::soCurrent ? FPosition
                                                                     : Size();
        if (base + offset < 0)
            return -1;
        FPosition = base + offset;
        return FPosition;
    }

    std::int64_t Size() override { return static_cast<std::int64_t>(FBytes.size()); }

private:
    std::span<const std::uint8_t> FBytes;
    std::int64_t FPosition = 0;
};

// Appends to a vector. Growth that cannot be had is a failed write, which the
// component reports in its own words.
class TVectorStream final : public TStream {
public:
    explicit TVectorStream(std::vector<std::uint8_t>& bytes) : FBytes(bytes) {}

    std::int32_t Read(void*, std::int32_t) override { return -1; }

    std::int32_t Write(const void* buffer, std::int32_t count) override
    {
        if (count <= 0)
            return 0;
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        try {
            FBytes.insert(FBytes.end(), p, p + count);
        } catch (const std::bad_alloc&) {
            return -1;
        } catch (const std::length_error&) {
            return -1;
        }
        return count;
    }

    // It always stands at its end; no other position can be had.
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override
    {
        const std::int64_t end = Size();
        const std::int64_t base = origin == TSeekOrigin::soBeginning ? 0 : end;
        return base + offset == end ? end : -1;
    }

    std::int64_t Size() override { return static_cast<std::int64_t>(FBytes.size()); }

private:
    std::vector<std::uint8_t>& FBytes;
};

// Packed text rarely expands past this factor; the first guess at the
// result's size, made from the bytes actually at hand.
constexpr std::size_t ExpectedRatio = 4;

} // namespace

std::vector<std::uint8_t> Pack(std::span<const std::uint8_t> data, TCompressMode mode, std::int32_t level,
                               bool checksum)
{
    std::vector<std::uint8_t> packed;
    TSpanStream in(data);
    TVectorStream out(packed);
    Tlzrw1 component(nullptr);
    component.SetVisible(false); // nobody sees its caption
    component.SetStreams(&in, &out);
    component.SetCompressMode(mode);
    component.SetLevel(level);
    component.SetWriteChecksum(checksum);
    component.Compress();
    return packed;
}

std::vector<std::uint8_t> Unpack(std::span<const std::uint8_t> packed)
{
    std::vector<std::uint8_t> data;
    TPackedHeader header;
    if (ParsePackedHeader(packed, header) == THeaderStatus::Ok) {
        // The header only bounds the guess; the payload decides.
        const std::size_t guess = std::min(static_cast<std::size_t>(header.Size), packed.size() * ExpectedRatio);
        try {
            data.reserve(guess);
        } catch (const std::bad_alloc&) {
            // Left to the writes, which fail in the component's words.
        }
    }
    TSpanStream in(packed);
    TVectorStream out(data);
    Tlzrw1 component(nullptr);
    component.SetVisible(false);
    component.SetStreams(&in, &out);
    component.SetJoinStreams(true);
    component.Decompress();
    return data;
}

} // namespace zarvo
