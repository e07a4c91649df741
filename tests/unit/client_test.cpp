// The component driven from outside, without a descendant: streams handed
// in, totals read back, progress followed through the callback.
#include "support/TestStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zarvo;
using namespace zarvo::test;

// The same component packs and then unpacks in each mode. The packed bytes must equal PackBytes
// for the same input and mode, so the component path and the helper path produce the same stream.
TEST(Client, PacksAndUnpacksThroughTheStreamsItIsHanded)
{
    const Bytes text = TextBytes(70000, 5);
    for (TCompressMode mode : {TCompressMode::Fast, TCompressMode::Good}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Tlzrw1 c(nullptr);
        RecordingStream in, packed, back;
        in.Assign(text);
        // Handing streams in puts the component in stream mode, and UseStream then reports true.
        c.SetStreams(&in, &packed);
        EXPECT_TRUE(c.UseStream());
        EXPECT_EQ(c.InStream(), &in);
        EXPECT_EQ(c.OutStream(), &packed);
        c.SetCompressMode(mode);
        const std::int32_t written = c.Compress();
        EXPECT_EQ(c.BytesIn(), 70000);
        EXPECT_EQ(c.BytesOut(), written);
        EXPECT_EQ(packed.Size(), written);
        // Fast mode writes the MagicLzrw header and Good mode writes MagicLzh.
        EXPECT_EQ(c.MagicOut(), mode == TCompressMode::Fast ? MagicLzrw : MagicLzh);
        EXPECT_EQ(packed.Data(), PackBytes(text, mode));

        // Compress leaves the packed stream at its end, so it is rewound to let Decompress read
        // from the first header byte.
        packed.Seek(0, TSeekOrigin::soBeginning);
        c.SetStreams(&packed, &back);
        EXPECT_EQ(c.Decompress(), 70000);
        // In this direction the counters swap roles: BytesIn is the packed length and BytesOut is
        // the 70000 restored bytes.
        EXPECT_EQ(c.BytesIn(), written);
        EXPECT_EQ(c.BytesOut(), 70000);
        EXPECT_EQ(c.MagicIn(), c.MagicOut());
        EXPECT_EQ(back.Data(), text);
    }
}

// The callback gets every progress text whether Visible is on or off. Visible only decides whether
// the last text also lands in Caption.
TEST(Client, ProgressReachesTheCallbackWithoutAPanel)
{
    struct Case {
        TCompressMode mode;
        bool visible;
    };
    for (const Case& k : {Case{TCompressMode::Fast, false}, Case{TCompressMode::Fast, true},
                          Case{TCompressMode::Good, false}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(k.mode)) + (k.visible ? " visible" : " hidden"));
        Tlzrw1 c(nullptr);
        c.SetVisible(k.visible);
        RecordingStream in, out;
        in.Assign(TextBytes(70000, 6));
        c.SetStreams(&in, &out);
        c.SetCompressMode(k.mode);
        std::vector<std::string> texts;
        std::vector<std::int32_t> counts;
        c.SetOnProgress([&](const std::string& text) {
            texts.push_back(text);
            // BytesIn is read on each call to record how much input had been consumed when that
            // text was produced.
            counts.push_back(c.BytesIn());
        });
        c.Compress();
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts.back().rfind("Lzrw1 : inputstream successfully compressed at ", 0), 0u);
        EXPECT_EQ(c.Caption(), k.visible ? texts.back() : "");
        EXPECT_EQ(counts.back(), 70000);
        if (k.mode == TCompressMode::Fast) {
            // One text per block of 32768 bytes, counting as it goes.
            EXPECT_EQ(texts.size(), 4u);
            // The first two blocks give 32768 and 65536, the remaining 4464 bytes bring the count
            // to 70000, and the success text repeats 70000.
            EXPECT_EQ(counts, (std::vector<std::int32_t>{32768, 65536, 70000, 70000}));
            EXPECT_EQ(texts[0].rfind("(LZRW1/KH) Bytes in : 32768 Bytes out : ", 0), 0u);
        }
    }
}

TEST(Client, AnExceptionFromTheCallbackCancelsTheOperation)
{
    Tlzrw1 c(nullptr);
    RecordingStream in, out;
    in.Assign(TextBytes(200000, 7));
    c.SetStreams(&in, &out);
    c.SetCompressMode(TCompressMode::Fast);
    int calls = 0;
    c.SetOnProgress([&](const std::string&) {
        // The second call follows the second 32768-byte block, so the exception leaves with
        // BytesIn at 65536.
        if (++calls == 2)
            throw Exception("stopped");
    });
    EXPECT_EQ(MessageOf([&] { c.Compress(); }), "stopped");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(c.BytesIn(), 65536); // nothing read after the cancel

    // The component is ready for the next operation.
    c.SetOnProgress({});
    RecordingStream again;
    // The cancelled run left the input partway, so it is rewound before packing all of in's data
    // again.
    in.Seek(0, TSeekOrigin::soBeginning);
    c.SetStreams(&in, &again);
    c.Compress();
    EXPECT_EQ(again.Data(), PackBytes(in.Data(), TCompressMode::Fast));
}
