// The core on several threads: the same bytes and the same errors as on one.
#include "core/Core.h"
#include "support/TestData.h"
#include "support/TestStreams.h"

#include <gtest/gtest.h>

using namespace zarvo;
using namespace zarvo::test;

TEST(CoreThreads, SameBytesAndErrorsAsOneThread)
{
    Bytes data = TestData("alice29.txt");
    data.insert(data.end(), data.begin(), data.end()); // some 300 KB: ten blocks
    core::TThreadPolicy policy;
    policy.PackFrom = policy.UnpackFrom = 0;
    for (TCompressMode mode : {TCompressMode::Fast, TCompressMode::Good}) {
        SCOPED_TRACE(static_cast<int>(mode));
        core::TPackParams one{mode, 1, 1, 40, policy};
        core::TPackParams four{mode, 1, 4, 40, policy};
        Bytes packed, threaded;
        ASSERT_TRUE(core::Pack(data, packed, one));
        ASSERT_TRUE(core::Pack(data, threaded, four));
        EXPECT_EQ(threaded, packed);

        const core::TUnpackParams unpack{4, policy, false};
        Bytes back;
        ASSERT_TRUE(core::Unpack(packed, back, unpack));
        EXPECT_EQ(back, data);

        // A flipped byte in the third item, and a stream cut in its fifth.
        Bytes damaged = packed;
        damaged[damaged.size() / 3] ^= 0x5A;
        const Bytes cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2));
        for (const Bytes& bad : {damaged, cut}) {
            Bytes a, b;
            EXPECT_EQ(core::Unpack(bad, a, unpack).Error, core::Unpack(bad, b, core::TUnpackParams{1, policy, false}).Error);
        }
    }
}
