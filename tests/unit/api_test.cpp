// The one-call API: the same bytes and messages as the component in stream
// mode, and memory bounded by the payload rather than the header.
#include "support/TestStreams.h"

#include "component/Trailer.h"

#include <zarvopak/zarvopak.h>

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <iterator>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace zarvo;
using namespace zarvo::test;

namespace {

// A file from the test data folder, read whole; a missing file gives an empty result.
Bytes Corpus(const char* name)
{
    std::ifstream f(std::string(ZP_TEST_DATA) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Eight header bytes, the magic then the claimed size, each written least significant byte first
// (size 5 becomes 05 00 00 00), followed by the payload as given.
Bytes WithHeader(std::uint32_t magic, std::uint32_t size, Bytes payload)
{
    Bytes b;
    for (std::uint32_t v : {magic, size})
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

} // namespace

TEST(OneCall, PacksAsTheComponentDoesAndUnpacksBack)
{
    const Bytes alice = Corpus("alice29.txt");
    ASSERT_GT(alice.size(), 100000u); // large enough for Auto to sample
    // Inputs cover empty, one byte, a large text and incompressible bytes, each under all three
    // modes.
    for (const Bytes& data : {Bytes{}, ToBytes("a"), alice, RandomBytes(40000, 2)}) {
        for (TCompressMode mode : {TCompressMode::Good, TCompressMode::Fast, TCompressMode::Auto}) {
            SCOPED_TRACE(std::to_string(data.size()) + " bytes, mode " + std::to_string(static_cast<int>(mode)));
            // Level 1 with the trailer off must equal the component's stream output, and the
            // default call must equal that plus the trailer built by WithTrailer.
            const Bytes plain = Pack(data, mode, 1, false);
            EXPECT_EQ(plain, PackBytes(data, mode));
            const Bytes packed = Pack(data, mode);
            EXPECT_EQ(packed, WithTrailer(plain, data));
            EXPECT_EQ(Unpack(packed), data);
            EXPECT_EQ(Unpack(plain), data);
            // What follows a stream must start another one.
            Bytes followed = packed;
            followed.insert(followed.end(), {'e', 'n', 'd'});
            // The reported offset is packed.size(), the first byte of the appended "end".
            EXPECT_EQ(MessageOf([&] { Unpack(followed); }),
                      "Lzrw1 decompression : the bytes at offset " + std::to_string(packed.size()) +
                          " start no packed stream !");
        }
    }
    EXPECT_EQ(Pack(alice, TCompressMode::Good, 1, false), PackBytes(alice, TCompressMode::Good));
}

// A level changes only the effort: level 1 is the default's bytes, and every
// level unpacks through the same call.
TEST(OneCall, LevelsPackSmallerInTheSameFormat)
{
    const Bytes alice = Corpus("alice29.txt");
    for (TCompressMode mode : {TCompressMode::Good, TCompressMode::Fast}) {
        EXPECT_EQ(Pack(alice, mode, 1), Pack(alice, mode));
        // Level 9 must be strictly smaller than level 1 on this text, yet keep the same first byte
        // and unpack with the same call.
        const Bytes best = Pack(alice, mode, 9);
        EXPECT_LT(best.size(), Pack(alice, mode).size());
        EXPECT_EQ(best[0], Pack(alice, mode)[0]) << "same magic";
        EXPECT_EQ(Unpack(best), alice);
    }
}

TEST(OneCall, CallsOnSeveralThreadsAreIndependent)
{
    // No message pump is installed here, so nothing is shared between calls.
    const Bytes alice = Corpus("alice29.txt");
    const TCompressMode modes[] = {TCompressMode::Good, TCompressMode::Fast, TCompressMode::Good, TCompressMode::Fast};
    std::vector<std::future<bool>> runs;
    // Each task returns a bool rather than asserting, and get() rethrows anything a task threw, so
    // failures surface on the test thread.
    for (TCompressMode mode : modes)
        runs.push_back(std::async(std::launch::async, [&alice, mode] {
            const Bytes packed = Pack(alice, mode, 1, false);
            return packed == PackBytes(alice, mode) && Unpack(packed) == alice;
        }));
    for (auto& run : runs)
        EXPECT_TRUE(run.get());
}

TEST(OneCall, FailsWithTheComponentsMessage)
{
    const Bytes good = Pack(ToBytes("some text to pack, some text to pack\r\n"));
    const Bytes fast = Pack(ToBytes("some text to pack\r\n"), TCompressMode::Fast);
    struct Case {
        const char* what;
        Bytes packed;
        const char* message;
    };
    // A header cut to its magic is a read error, while a complete header over too little or
    // mismatched payload is a size mismatch; the LZRW1/KH row keeps fast's payload from offset 8
    // but claims 5 bytes.
    const Case cases[] = {
        {"empty", {}, "Lzrw1 : Error reading from input stream !"},
        {"no magic", ToBytes("not packed at all"), "Lzrw1 decompression : input stream contains no valid header !"},
        {"magic alone", Bytes(good.begin(), good.begin() + 4), "Lzrw1 : Error reading from input stream !"},
        {"LZH cut short", Bytes(good.begin(), good.begin() + 12),
         "Lzrw1 (LZH decompression) : Original and compressed sizes do not match !"},
        {"LZRW1/KH size wrong", WithHeader(MagicLzrw, 5, Bytes(fast.begin() + 8, fast.end())),
         "Lzrw1 (decompression LZRW1/KH) : Original and compressed sizes do not match !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The one-call API and the component in stream mode must fail with identical text.
        EXPECT_EQ(MessageOf([&] { Unpack(c.packed); }), c.message);
        EXPECT_EQ(MessageOf([&] { UnpackBytes(c.packed); }), c.message);
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitAddressSpace = false; // the sanitizer maps terabytes of shadow
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif
#else
constexpr bool kLimitAddressSpace = true;
#endif

// In a child process: exits with 0 when Unpack fails with `message` while the
// address space may grow by 64 MB at most.
[[noreturn]] void UnpackWithin64MB(const Bytes& packed, const char* message)
{
    // The limit is the current virtual size (statm's first field, in pages, times the page size)
    // plus 64u << 20 = 67108864 bytes, set as both soft and hard limit, so allocating for the
    // claimed size would fail.
    if (kLimitAddressSpace) {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (64u << 20);
        const rlimit r{limit, limit};
        ::setrlimit(RLIMIT_AS, &r);
    }
    // _Exit skips destructors and atexit handlers in the child; only an exact message match gives
    // exit code 0.
    std::_Exit(MessageOf([&] { Unpack(packed); }) == message ? 0 : 1);
}

TEST(OneCall, AHeaderClaiming2GiBFailsWithinBoundedMemory)
{
    // A few bytes of payload under a header that claims 2^31 - 1 bytes.
    const struct {
        Bytes packed;
        const char* message;
    } cases[] = {
        {WithHeader(MagicLzh, 0x7FFFFFFF, Bytes(6, 0)), "Lzrw1 (LZH decompression) : input stream is truncated or damaged !"},
        {WithHeader(MagicLzrw, 0x7FFFFFFF, {0x04, 0x00, 0x00, 'a', 'b', 'c'}),
         "Lzrw1 (decompression LZRW1/KH) : Original and compressed sizes do not match !"},
        {WithHeader(MagicLzrw, 0x7FFFFFFF, {0x10, 0x00, 0x80, 'a'}), "Lzrw1 : Error reading from input stream !"},
    };
    // Each case runs first in this process for its message, then in a death-test child under the
    // address-space limit; the empty regex accepts any stderr output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(MessageOf([&] { UnpackBytes(c.packed); }), c.message);
        EXPECT_EXIT(UnpackWithin64MB(c.packed, c.message), ::testing::ExitedWithCode(0), "");
    }
}

TEST(OneCall, RefusesData2GiBOrLarger)
{
    // Address space only: the size is refused before a byte is read.
    const std::size_t size = std::size_t{1} << 31;
    // MAP_NORESERVE with an anonymous read-only mapping takes 2^31 bytes of address space without
    // committing memory, so the test can hand over a span that large cheaply.
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    const std::span<const std::uint8_t> huge(static_cast<const std::uint8_t*>(p), size);
    EXPECT_EQ(MessageOf([&] { Pack(huge); }), "Lzrw1 compression : the input stream is too large (2 GB or more) !");
    ::munmap(p, size);
}
