// Decodes arbitrary bytes as an LZH stream. The first three bytes give the
// size to produce (20 bits, so at most 1 MB), cut to 4096 plus 64 bytes per
// stream byte: past its end the stream reads as zero bits, and decoding those
// for long finds nothing new. The rest of the input is the stream. The decoder must
// neither fault nor stop short, and must produce the same bytes every time.
#include "LzhChannel.h"
#include "lzh/lzh.h"
#include "lzh/lzh_decode.h"
#include "lzh/lzh_encode.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Source {
    const std::uint8_t* p;
    const std::uint8_t* end;
    std::size_t calls = 0;
    bool Get(std::uint8_t& b)
    {
        ++calls;
        if (p == end) return false;
        b = *p++;
        return true;
    }
};

// Writes into a buffer that holds any run: the size plus one match.
struct Sink {
    std::uint8_t* p;
    void Put(std::uint8_t b) { *p++ = b; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) return 0;
    const std::uint8_t* stream = data + 3;
    const std::size_t streamSize = size - 3;
    const std::int32_t asked = static_cast<std::int32_t>(data[0] | (data[1] << 8) | ((data[2] & 0x0F) << 16));
    const std::int32_t want = std::min<std::int32_t>(asked, static_cast<std::int32_t>(4096 + 64 * std::min<std::size_t>(streamSize, 1u << 14)));

    static std::vector<std::uint8_t> buffer((1u << 20) + 60);
    zarvo::TLZH z;
    Source in{stream, stream + streamSize};
    Sink sink{buffer.data()};
    zarvo::lzh::Decode(z, in, sink, want);
    const std::size_t produced = static_cast<std::size_t>(sink.p - buffer.data());

    // At least the size asked for, and at most one match more.
    if (produced < static_cast<std::size_t>(want)) std::abort();
    if (want > 0 && produced > static_cast<std::size_t>(want) + 59) std::abort();
    if (want == 0 && (produced != 0 || in.calls != 0)) std::abort();
    const int pending = z.PendingReadBits();
    if (pending > 16) std::abort();
    // Every byte fetched is either used or still pending, with the reader
    // holding at least 9 bits ahead of the last bit it took.
    if (want > 0 && (pending < 8 || pending > 15)) std::abort();

    // The callback path reads the same stream to the same bytes.
    if (want <= 16384) {
        fuzzing::ByteChannel ch{stream, stream + streamSize, {}};
        z.LzhDecode(zarvo::TLzhIOProc::Bind<fuzzing::ByteChannel, &fuzzing::ByteChannel::Read>(&ch),
                    zarvo::TLzhIOProc::Bind<fuzzing::ByteChannel, &fuzzing::ByteChannel::Write>(&ch), want);
        if (ch.out.size() != produced || !std::equal(ch.out.begin(), ch.out.end(), buffer.begin())) std::abort();
        if (z.PendingReadBits() != pending) std::abort();
    }
    return 0;
}
