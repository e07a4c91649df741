// Compress in each mode, then Decompress: the bytes come back, in stream mode.
#include "ComponentHarness.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using zarvo::fuzz::UseStreams;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the mode, the rest is the data: a first byte of 4 gives mode 4 % 3 = 1.
    const auto mode = static_cast<zarvo::TCompressMode>(data[0] % 3);
    zarvo::TMemoryStream raw, packed, back;
    raw.Write(data + 1, static_cast<std::int32_t>(size - 1));
    raw.Seek(0, zarvo::TSeekOrigin::soBeginning);
    zarvo::Tlzrw1 pack(nullptr);
    UseStreams(pack, &raw, &packed);
    pack.SetCompressMode(mode);
    pack.Compress();
    packed.Seek(0, zarvo::TSeekOrigin::soBeginning);
    zarvo::Tlzrw1 unpack(nullptr);
    UseStreams(unpack, &packed, &back);
    // The count returned, the stream's size and the bytes must all match; memcmp is skipped when
    // the data is empty.
    if (unpack.Decompress() != static_cast<std::int32_t>(size - 1) || back.Size() != static_cast<std::int64_t>(size - 1) ||
        (size > 1 && std::memcmp(back.Memory(), data + 1, size - 1) != 0))
        std::abort();
    return 0;
}
