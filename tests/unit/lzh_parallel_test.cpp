// Good packing on several threads must give the single encoder's bytes on
// every input: the finders share the trees by first byte, so any slip in
// which positions a finder owns, in the window it keeps, or in where the
// coder cuts a match at the end shows as a different stream. Small chunks
// put chunk edges everywhere, including inside the first 60 bytes' look-ahead
// and at the window's wrap.
#include "lzh_test_access.h"
#include "lzh/lzh_parallel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace zarvo {
namespace {

using namespace lzhtest;

Bytes EncodeOn(const Bytes& input, int threads, int chunk, std::int32_t& count, std::int32_t& coded)
{
    TLZH z;
    SpanSource in(input);
    VecSink out;
    count = -1;
    lzh::EncodeParallel(z, in, out, count, threads, chunk);
    coded = z.CodedCount();
    return out.data;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes v;
    for (const Bytes& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

struct ParallelCase {
    const char* name;
    std::function<Bytes()> make;
};

const ParallelCase kCases[] = {
    {"alice29", [] { return ReadTestFile("alice29.txt"); }},
    {"alphabet", [] { return ReadTestFile("alphabet.txt"); }},
    {"paper4", [] { return ReadTestFile("paper4"); }},
    {"random_txt", [] { return ReadTestFile("random.txt"); }},
    {"xargs", [] { return ReadTestFile("xargs.1"); }},
    {"empty", [] { return Bytes{}; }},
    {"one_byte", [] { return Bytes{'x'}; }},
    {"spaces_59", [] { return Bytes(59, ' '); }},
    {"spaces_61", [] { return Bytes(61, ' '); }},
    {"all_one_byte_40000", [] { return Bytes(40000, 'a'); }},
    {"all_zero_5000", [] { return Bytes(5000, 0); }},
    {"random_4095", [] { return RandomBytes(4095, 1); }},
    {"random_4096", [] { return RandomBytes(4096, 2); }},
    {"random_4097", [] { return RandomBytes(4097, 3); }},
    // Shorter inputs take the single encoder's path; from this size on the
    // finders' ring must give the bytes that the encoder's window holds
    // past the input's end.
    {"random_8191", [] { return RandomBytes(8191, 8); }},
    {"random_8192", [] { return RandomBytes(8192, 9); }},
    {"text_8193", [] {
         Bytes v = ReadTestFile("alice29.txt");
         v.resize(8193);
         return v;
     }},
    {"period_4096_ends_mid_period", [] {
         const Bytes block = RandomBytes(4096, 10, 16);
         Bytes v = Concat({block, block, block});
         v.resize(10000);
         return v;
     }},
    // The last ten bytes were seen twice; which copy the tree prefers
    // depends on the bytes the window holds past the end, here those that
    // follow the farther copy; bytes taken one place off would favour the
    // nearer copy.
    {"tail_reads_past_the_end", [] {
         Bytes v = RandomBytes(12000, 11, 16);
         const auto put = [&v](std::size_t at, const char* text) {
             for (std::size_t i = 0; text[i] != 0; ++i) v[at + i] = static_cast<std::uint8_t>(text[i]);
         };
         put(v.size() - 4096, "PQRSTUVWXYZPQRSTUVWXYZ");
         put(v.size() - 2000, "ABCDEFGHIJPQRSTUVWXYZPQRSTUVWXYZ");
         put(v.size() - 1000, "ABCDEFGHIJQRSTUVWXYZPQRSTU");
         put(v.size() - 14, "\xF0\xF1\xF2\xF3" "ABCDEFGHIJ"); // literals first: a symbol starts at A
         return v;
     }},
    {"random_32767", [] { return RandomBytes(32767, 4); }},
    {"random_32768", [] { return RandomBytes(32768, 5); }},
    {"random_32769", [] { return RandomBytes(32769, 6); }},
    {"few_values_65536", [] { return RandomBytes(65536, 7, 3); }},
    // Two letters: the position leaving the window often shares its tree
    // with both of the next two inserted, so it must leave between them.
    {"two_values_10000", [] { return RandomBytes(10000, 15, 2); }},
    {"runs_then_text", [] {
         Bytes runs;
         for (int i = 0; i < 300; ++i) runs.insert(runs.end(), static_cast<std::size_t>(1 + i % 97), static_cast<std::uint8_t>('a' + i % 5));
         return Concat({runs, ReadTestFile("xargs.1"), Bytes(4100, ' '), ReadTestFile("paper4")});
     }},
};

void PrintTo(const ParallelCase& c, std::ostream* os) { *os << c.name; }

class LzhParallel : public ::testing::TestWithParam<ParallelCase> {};

TEST_P(LzhParallel, GivesTheSingleEncodersBytesForEveryThreadCount)
{
    const Bytes input = GetParam().make();
    TLZH single;
    std::int32_t count = -1;
    const Bytes expected = Encode(input, &count, &single);
    for (const auto& [threads, chunk] : std::vector<std::tuple<int, int>>{
             {1, lzh::DefaultChunkSize}, {2, lzh::DefaultChunkSize}, {3, lzh::DefaultChunkSize}, {2, 64}, {4, 97},
             {2, 4096}, {8, 0}, {15, 97}}) {
        SCOPED_TRACE(std::to_string(threads) + " threads, chunks of " + std::to_string(chunk));
        std::int32_t n = -1, coded = -1;
        EXPECT_EQ(EncodeOn(input, threads, chunk, n, coded), expected);
        EXPECT_EQ(n, count);
        EXPECT_EQ(coded, single.CodedCount());
    }
}

INSTANTIATE_TEST_SUITE_P(Lzh, LzhParallel, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zarvo
