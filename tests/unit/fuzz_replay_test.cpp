// Replays every fuzz target over its seeds and past findings. A target aborts
// on a broken property, so a replay that returns is a pass.
#include "FuzzTargets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

TEST(FuzzReplay, SeedsAndFindingsPassEveryTarget)
{
    int replayed = 0;
    for (const FuzzTarget& t : kFuzzTargets) {
        for (const char* kind : {"seeds", "regressions"}) {
            const fs::path dir = fs::path(ZP_FUZZ_DIR) / kind / t.name;
            if (!fs::is_directory(dir))
                continue;
            for (const auto& entry : fs::directory_iterator(dir)) {
                SCOPED_TRACE(entry.path().string());
                std::ifstream f(entry.path(), std::ios::binary);
                const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
                EXPECT_EQ(t.entry(data.data(), data.size()), 0);
                ++replayed;
            }
        }
        // Empty input is a case of every entry point.
        EXPECT_EQ(t.entry(nullptr, 0), 0);
    }
    EXPECT_GT(replayed, 0);
}
