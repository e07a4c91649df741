// The fast LZH decoder against the plain reference one, on arbitrary bytes.
// The first three bytes give the size to produce (20 bits, cut as in
// fuzz_lzh_decode), the fourth how the source hands out the stream: bit 0
// asks the decoder to give up far past the end, the rest the length of the
// pieces the source holds at a time (1..127 bytes, or 0 for the whole
// stream at once). The rest is the stream. Both decoders must write the same
// bytes, end the same way, take the same bytes and leave the same bits
// pending, and reach each new piece at the same moment, with the same
// output written by then.
#include "lzh/lzh.h"
#include "lzh/lzh_decode.h"

#include "../tests/support/LzhReference.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

struct Sink {
    std::vector<std::uint8_t> bytes;
    void Put(std::uint8_t b) { bytes.push_back(b); }
};

// Holds one piece of the stream at a time and lends it; Get past a piece
// moves to the next, noting where the reader and the sink stood.
struct PieceSource {
    PieceSource(const std::uint8_t* Data, std::size_t Size, std::size_t Piece, const Sink& Out)
        : data(Data), size(Size), piece(Piece), sink(Out)
    {
    }

    const std::uint8_t* data;
    std::size_t size;
    std::size_t piece;
    const Sink& sink;
    std::size_t pos = 0;      // bytes taken
    std::size_t held = 0;     // end of the piece held
    std::vector<std::size_t> log;

    bool Get(std::uint8_t& b)
    {
        if (pos < held) {
            b = data[pos++];
            return true;
        }
        log.push_back(pos);
        log.push_back(sink.bytes.size());
        if (pos >= size) return false;
        held = std::min(size, pos + piece);
        b = data[pos++];
        return true;
    }
    std::span<const std::uint8_t> Buffered() const { return {data + pos, held - pos}; }
    void Skip(std::size_t n) { pos += n; }
};

// The same, without lending: the decoder takes every byte through Get.
struct PlainSource {
    PieceSource s;
    bool Get(std::uint8_t& b) { return s.Get(b); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4) return 0;
    const std::uint8_t* stream = data + 4;
    const std::size_t streamSize = size - 4;
    const std::int32_t asked = static_cast<std::int32_t>(data[0] | (data[1] << 8) | ((data[2] & 0x0F) << 16));
    const std::int32_t want =
        std::min<std::int32_t>(asked, static_cast<std::int32_t>(4096 + 64 * std::min<std::size_t>(streamSize, 1u << 14)));
    const bool stopPastEnd = (data[3] & 1) != 0;
    const std::size_t piece = (data[3] >> 1) == 0 ? streamSize + 1 : (data[3] >> 1);

    zarvo::TLZH z;
    Sink refOut;
    PlainSource refIn{{stream, streamSize, piece, refOut}};
    const auto refEnd = zarvo::test::ReferenceDecode(z, refIn, refOut, want, stopPastEnd);
    const int refPending = z.PendingReadBits();
    const int refPendingValue = z.PendingReadValue();

    Sink fastOut;
    PieceSource fastIn{stream, streamSize, piece, fastOut};
    const auto fastEnd = zarvo::lzh::Decode(z, fastIn, fastOut, want, stopPastEnd);
    if (fastEnd != refEnd) std::abort();
    if (fastOut.bytes != refOut.bytes) std::abort();
    if (fastIn.pos != refIn.s.pos) std::abort();
    if (fastIn.log != refIn.s.log) std::abort();
    if (z.PendingReadBits() != refPending || z.PendingReadValue() != refPendingValue) std::abort();

    // A source that lends nothing takes the slow road all the way.
    Sink plainOut;
    PlainSource plainIn{{stream, streamSize, piece, plainOut}};
    if (zarvo::lzh::Decode(z, plainIn, plainOut, want, stopPastEnd) != refEnd) std::abort();
    if (plainOut.bytes != refOut.bytes || plainIn.s.log != refIn.s.log || plainIn.s.pos != refIn.s.pos) std::abort();
    if (z.PendingReadBits() != refPending || z.PendingReadValue() != refPendingValue) std::abort();
    return 0;
}
