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

// The checksum of a Fast stream is made as its blocks are expanded, on one
// thread or taken in order from several: a stream that decodes soundly to
// other bytes fails by it, and one without a trailer is decoded only.
TEST(CoreThreads, FastChecksumFindsWhatDecodesSoundly)
{
    Bytes data = TestData("alice29.txt");
    data.insert(data.end(), data.begin(), data.end()); // some 300 KB: ten blocks
    core::TThreadPolicy policy;
    policy.PackFrom = policy.UnpackFrom = 0;
    Bytes packed, plain;
    ASSERT_TRUE(core::Pack(data, packed, core::TPackParams{TCompressMode::Fast, 1, 1, 40, policy}));
    ASSERT_TRUE(core::Pack(data, plain, core::TPackParams{TCompressMode::Fast, 1, 1, 40, policy, false}));
    ASSERT_EQ(Bytes(packed.begin(), packed.end() - 12), plain);

    // A flip in the seventh block that still decodes, to other bytes.
    Bytes other = plain;
    for (std::size_t at = plain.size() * 2 / 3;; ++at) {
        ASSERT_LT(at, plain.size());
        other = plain;
        other[at] ^= 0x01;
        Bytes back;
        if (core::Unpack(other, back, core::TUnpackParams{}) && back != data)
            break;
    }
    Bytes otherChecked = other;
    otherChecked.insert(otherChecked.end(), packed.end() - 12, packed.end());
    Bytes wrongHash = packed;
    wrongHash.back() ^= 0x80;

    struct Case {
        const char* what;
        const Bytes& packed;
        core::TError error;
        std::int32_t verified;
    };
    const Case cases[] = {
        {"sound", packed, core::TError::None, 1},
        {"no trailer", plain, core::TError::None, 0},
        {"other bytes", otherChecked, core::TError::ChecksumWrong, 0},
        {"other hash", wrongHash, core::TError::ChecksumWrong, 0},
    };
    for (const Case& c : cases) {
        for (int threads : {1, 4}) {
            SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads));
            Bytes back;
            const core::TResult r = core::Unpack(c.packed, back, core::TUnpackParams{threads, policy});
            EXPECT_EQ(r.Error, c.error);
            EXPECT_EQ(r.Verified, c.verified);
            if (c.error == core::TError::None) {
                EXPECT_EQ(back, data);
            }
        }
    }
}
