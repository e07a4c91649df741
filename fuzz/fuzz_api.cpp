// The one-call API. An even first byte: the rest is a packed stream, which
// Unpack turns into exactly the header's size or fails with an Exception. An
// odd one: the rest is data, which Pack packs as the component does (mode
// from the byte) and Unpack gives back.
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
        try {
            const std::vector<std::uint8_t> out = zarvo::Unpack(rest);
            zarvo::TPackedHeader header;
            if (zarvo::ParsePackedHeader(rest, header) != zarvo::THeaderStatus::Ok ||
                out.size() != static_cast<std::size_t>(header.Size))
                std::abort();
        } catch (const zarvo::Exception&) {
        }
        return 0;
    }
    const auto mode = static_cast<zarvo::TCompressMode>(data[0] / 2 % 3);
    const std::vector<std::uint8_t> packed = zarvo::Pack(rest, mode);
    const std::vector<std::uint8_t> back = zarvo::Unpack(packed);
    if (back.size() != rest.size() || (!back.empty() && std::memcmp(back.data(), rest.data(), back.size()) != 0))
        std::abort();
    return 0;
}
