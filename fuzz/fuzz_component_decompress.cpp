// Arbitrary bytes as a packed stream: Decompress in stream mode must end in a
// result or an exception, never a crash, a hang or output past the header's
// size.
#include "ComponentHarness.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using zarvo::fuzz::UseStreams;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zarvo::TMemoryStream in, out;
    in.Write(data, static_cast<std::int32_t>(size));
    in.Seek(0, zarvo::TSeekOrigin::soBeginning);
    zarvo::Tlzrw1 h(nullptr);
    UseStreams(h, &in, &out);
    try {
        const std::int32_t produced = h.Decompress();
        if (size >= 8) {
            std::int32_t header = 0;
            std::memcpy(&header, data + 4, 4);
            if (produced != header || out.Size() != produced)
                std::abort();
        }
    } catch (const zarvo::Exception&) {
    }
    if (size >= 8) {
        std::int32_t header = 0;
        std::memcpy(&header, data + 4, 4);
        if (out.Size() > (header > 0 ? header : 0))
            std::abort();
    }
    return 0;
}
