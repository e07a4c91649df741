// The one-call API. An even first byte: the rest is packed streams, which
// Unpack turns into the first stream's data, exactly the header's size and
// as the component alone reads it, followed by the data of the streams
// behind it, or fails with an Exception. An odd one: the rest is data, which
// Pack packs as the component does (mode from the byte) and Unpack gives
// back.
#include <zarvopak/zarvopak.h>
#include "component/PackedFormat.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        std::vector<std::uint8_t> out;
        try {
            out = zarvo::Unpack(rest);
        } catch (const zarvo::Exception&) {
            return 0;
        }
        zarvo::TPackedHeader header;
        if (zarvo::ParsePackedHeader(rest, header) != zarvo::THeaderStatus::Ok ||
            out.size() < static_cast<std::size_t>(header.Size))
            std::abort();
        // The first stream on its own, through the component: the same
        // bytes, and no failure where the joined reading found none.
        zarvo::TMemoryStream in, first;
        in.Write(rest.data(), static_cast<std::int32_t>(rest.size()));
        in.SetPosition(0);
        zarvo::Tlzrw1 c(nullptr);
        c.SetStreams(&in, &first);
        try {
            if (c.Decompress() != header.Size || c.StreamsRead() != 1)
                std::abort();
        } catch (const zarvo::Exception&) {
            std::abort();
        }
        if (header.Size > 0 && std::memcmp(first.Memory(), out.data(), first.Data().size()) != 0)
            std::abort();
        return 0;
    }
    const auto mode = static_cast<zarvo::TCompressMode>(data[0] / 2 % 3);
    const std::vector<std::uint8_t> packed = zarvo::Pack(rest, mode);
    const std::vector<std::uint8_t> back = zarvo::Unpack(packed);
    if (back.size() != rest.size() || (!back.empty() && std::memcmp(back.data(), rest.data(), back.size()) != 0))
        std::abort();
    return 0;
}
