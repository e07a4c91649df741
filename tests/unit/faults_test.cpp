// Hostile packed files and failing writes: an error or some output, never a
// crash, a hang, unbounded memory or a damaged older file.
#include "support/TempDir.h"
#include "support/TestStreams.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zarvo;
using namespace zarvo::test;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Reads the whole file under ZP_TEST_DATA; a missing file gives an empty vector, which the
// caller's ASSERT_FALSE stops on.
Bytes LoadData(const char* name)
{
    std::ifstream f(std::string(ZP_TEST_DATA) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Unpacks in stream mode; returns the bytes produced, whether or not it failed.
std::int64_t TryUnpack(const Bytes& packed, bool& failed)
{
    // Only Exception is caught; any other exception escapes and fails the test. out.Size() counts
    // whatever was written before a failure, so partial output is measured too.
    TestComponent c;
    RecordingStream in, out;
    in.Assign(packed);
    c.SetStreams(&in, &out);
    c.SetVisible(false);
    failed = false;
    try {
        c.Decompress();
    } catch (const Exception&) {
        failed = true;
    }
    return out.Size();
}

// Reads bytes 4 to 7 as a little-endian 32-bit size, e.g. FF FF FF 7F gives 0x7FFFFFFF. Byte 7 is
// widened to unsigned before the shift of 24, and the int32 result may be negative. The caller
// must supply at least eight bytes.
std::int32_t HeaderSize(const Bytes& packed)
{
    return static_cast<std::int32_t>(packed[4] | packed[5] << 8 | packed[6] << 16 |
                                     static_cast<std::uint32_t>(packed[7]) << 24);
}

// Runs `body` in a child process; returns its exit status (or 128 + signal).
template <class F> int InChild(F&& body)
{
    // The child ends with body's code, or 3 if body throws, and _exit skips the child's exit
    // handlers. The parent maps death by a signal to 128 plus its number, so SIGSEGV (11) gives
    // 139.
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 1;
        try {
            code = body();
        } catch (...) {
            code = 3;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

TEST(CorruptedFiles, MutationsGiveAnErrorOrBoundedOutput)
{
    // A fixed seed makes every mutation the same on each run.
    std::mt19937 gen(2024);
    for (const char* name : {"xargs.1", "alice29.txt"}) {
        const Bytes original = LoadData(name);
        ASSERT_FALSE(original.empty());
        for (TCompressMode mode : {TCompressMode::Fast, TCompressMode::Good}) {
            SCOPED_TRACE(std::string(name) + (mode == TCompressMode::Fast ? " fast" : " good"));
            const Bytes packed = PackBytes(original, mode);
            const std::size_t samples = 150;
            for (std::size_t i = 0; i < samples; ++i) {
                Bytes flipped = packed;
                const std::size_t at = gen() % packed.size();
                // XOR with 1 to 255, never 0, so the byte at `at` always changes.
                flipped[at] = static_cast<std::uint8_t>(flipped[at] ^ (1u + gen() % 255));
                // The cut length is below packed.size(), so the copy is always strictly shorter
                // and must fail.
                Bytes cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(gen() % packed.size()));
                Bytes longer = packed;
                for (int k = 0; k < 1 + static_cast<int>(gen() % 64); ++k)
                    longer.push_back(static_cast<std::uint8_t>(gen()));

                for (const Bytes* mutated : {&flipped, &cut, &longer}) {
                    bool failed = false;
                    const std::int64_t produced = TryUnpack(*mutated, failed);
                    // The claimed size bounds the output only when all eight header bytes are
                    // there. A negative claim clamps to 0, so it allows no output at all.
                    if (mutated->size() >= 8) {
                        ASSERT_LE(produced, std::max(HeaderSize(*mutated), 0)) << "byte " << at;
                    }
                    if (mutated == &cut) {
                        ASSERT_TRUE(failed) << "a cut file unpacked: " << cut.size();
                    }
                }
            }
            // Bytes behind the payload are never read.
            bool failed = true;
            // A hundred trailing 0xA5 bytes must give exactly the original and no error. `failed`
            // starts true, so EXPECT_FALSE also shows TryUnpack resets it.
            Bytes longer = packed;
            longer.insert(longer.end(), 100, 0xA5);
            EXPECT_EQ(TryUnpack(longer, failed), static_cast<std::int64_t>(original.size()));
            EXPECT_FALSE(failed);
        }
    }
}

TEST(HostileFiles, AbsurdSizesCostNothingUpFront)
{
    if (kSanitized)
        GTEST_SKIP() << "address space limits do not mix with AddressSanitizer";
    // Headers that claim 2 GB on tiny payloads, in a process that may use no
    // more than 256 MB of address space.
    const int status = InChild([] {
        // 256 << 20 is 268435456 bytes. The limit applies only in the forked child, so the test
        // runner keeps its own address space.
        const rlimit limit{256u << 20, 256u << 20};
        ::setrlimit(RLIMIT_AS, &limit);
        for (const Bytes& payload : {PackBytes(ToBytes("tiny"), TCompressMode::Fast),
                                     PackBytes(ToBytes("tiny"), TCompressMode::Good)}) {
            Bytes hostile = payload;
            // Claims 0x7FFFFFFF bytes. Reserving that up front would exceed the limit, and the
            // throw would make the child exit with 3, not 0.
            hostile[4] = hostile[5] = hostile[6] = 0xFF;
            hostile[7] = 0x7F;
            bool failed = false;
            TryUnpack(hostile, failed);
            if (!failed)
                return 2;
        }
        return 0;
    });
    EXPECT_EQ(status, 0);
}

TEST(WriteFaults, AFullDiskKeepsTheOlderFile)
{
    // A file size limit makes writes fail as a full disk does.
    TempDir dir;
    // Both files come from the same 300000 random bytes (seed 4), which barely compress. Packed or
    // unpacked, each output passes the 50000-byte limit.
    const std::string src = dir.Write("big.txt", RandomBytes(300000, 4));
    const std::string packed = dir.Write("big.pak", PackBytes(RandomBytes(300000, 4), TCompressMode::Fast));
    dir.Write("out.pak", ToBytes("older"));
    dir.Write("out.txt", ToBytes("older"));
    const std::string outPak = dir.Path("out.pak");
    const std::string outTxt = dir.Path("out.txt");

    for (TCompressMode mode : {TCompressMode::Fast, TCompressMode::Good}) {
        const int status = InChild([&] {
            // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error rather than
            // killing the child.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{50000, 50000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // Exit codes: 2 compress succeeded, 4 wrong compress message, 5 decompress succeeded,
            // 6 wrong decompress message, 0 both failed as expected.
            Tlzrw1 c(nullptr);
            c.SetInputFile(src);
            c.SetOutputFile(outPak);
            c.SetCompressMode(mode);
            try {
                c.Compress();
                return 2;
            } catch (const ELzrw1Exception& e) {
                if (e.Message() != "Lzrw1 : Error writing to output file : " + outPak)
                    return 4;
            }
            c.SetInputFile(packed);
            c.SetOutputFile(outTxt);
            try {
                c.Decompress();
                return 5;
            } catch (const ELzrw1Exception& e) {
                return e.Message() == "Lzrw1 : Error writing to output file : " + outTxt ? 0 : 6;
            }
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(dir.Read("out.pak"), ToBytes("older"));
        EXPECT_EQ(dir.Read("out.txt"), ToBytes("older"));
        // Exactly four entries means no partly written hidden file was left beside the outputs.
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"big.pak", "big.txt", "out.pak", "out.txt"}));
    }
}
