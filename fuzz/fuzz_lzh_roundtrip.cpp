// Encodes arbitrary bytes and decodes the stream again: the input must come
// back exactly, through the template path and through the callbacks alike,
// the decoder must find the stream whole, and the parallel encoder (small
// chunks, so that their edges fall everywhere) must give the same stream.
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

struct Channel {
    const std::uint8_t* p;
    const std::uint8_t* end;
    std::vector<std::uint8_t> out;
    void Read(void* buffer, std::uint16_t, std::uint16_t& done)
    {
        if (p == end) {
            done = 0;
            return;
        }
        *static_cast<std::uint8_t*>(buffer) = *p++;
        done = 1;
    }
    void Write(void* buffer, std::uint16_t, std::uint16_t& done)
    {
        out.push_back(*static_cast<std::uint8_t*>(buffer));
        done = 1;
    }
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

    Channel ch{data, data + size, {}};
    std::int32_t count2 = -1;
    z.LzhEncode(zarvo::TLzhIOProc::Bind<Channel, &Channel::Read>(&ch),
                zarvo::TLzhIOProc::Bind<Channel, &Channel::Write>(&ch), count2);
    if (count2 != count || ch.out != stream) std::abort();

    std::vector<std::uint8_t> parallel;
    Source pin{data, data + size};
    Sink psink{&parallel};
    std::int32_t count3 = -1;
    zarvo::lzh::EncodeParallel(z, pin, psink, count3, 2 + static_cast<int>(size % 3), 64);
    if (count3 != count || parallel != stream) std::abort();
    return 0;
}
