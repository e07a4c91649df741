// Encodes arbitrary bytes and decodes the stream again: the input must come
// back exactly, through the template path and through the callbacks alike,
// the decoder must find the stream whole, and the parallel encoder (small
// chunks, so that their edges fall everywhere) must give the same stream.
#include "LzhChannel.h"
#include "lzh/lzh.h"
#include "lzh/lzh_decode.h"
#include "lzh/lzh_encode.h"
#include "lzh/lzh_parallel.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Source {
    const std::uint8_t* p;
    const std::uint8_t* end;
    bool Get(std::uint8_t& b)
    {
        if (p == end) return false;
        b = *p++;
        return true;
    }
};

struct Sink {
    std::vector<std::uint8_t>* out;
    void Put(std::uint8_t b) { out->push_back(b); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20)) return 0;
    zarvo::TLZH z;
    std::vector<std::uint8_t> stream;
    Source in{data, data + size};
    Sink sink{&stream};
    std::int32_t count = -1;
    zarvo::lzh::Encode(z, in, sink, count);
    if (count != static_cast<std::int32_t>(size)) std::abort();
    if (z.CodedCount() != static_cast<std::int32_t>(stream.size())) std::abort();

    std::vector<std::uint8_t> back;
    Source sin{stream.data(), stream.data() + stream.size()};
    Sink bsink{&back};
    if (zarvo::lzh::Decode(z, sin, bsink, count, true) != zarvo::lzh::DecodeEnd::Whole) std::abort();
    if (back.size() != size || (size != 0 && std::memcmp(back.data(), data, size) != 0)) std::abort();

    fuzzing::ByteChannel ch{data, data + size, {}};
    std::int32_t count2 = -1;
    z.LzhEncode(zarvo::TLzhIOProc::Bind<fuzzing::ByteChannel, &fuzzing::ByteChannel::Read>(&ch),
                zarvo::TLzhIOProc::Bind<fuzzing::ByteChannel, &fuzzing::ByteChannel::Write>(&ch), count2);
    if (count2 != count || ch.out != stream) std::abort();

    std::vector<std::uint8_t> parallel;
    Source pin{data, data + size};
    Sink psink{&parallel};
    std::int32_t count3 = -1;
    zarvo::lzh::EncodeParallel(z, pin, psink, count3, 2 + static_cast<int>(size % 3), 64);
    if (count3 != count || parallel != stream) std::abort();
    return 0;
}
