// The LZH encoder's match tree: insertion with match search, replacement of
// equal strings, removal, and the window's mirror bytes.
#include "lzh_test_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace zarvo {
namespace {

using namespace lzhtest;
constexpr int NoNode = lzh::NoNode;

int RootOf(char first) { return lzh::FirstRoot + static_cast<std::uint8_t>(first); }

class LzhTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        z.AllocTables();
        a.ResetTree();
    }
    void TearDown() override { z.FreeTables(); }

    void Put(int pos, const std::string& s) { std::memcpy(a.Window() + pos, s.data(), s.size()); }
    // Puts a string whose order in its tree is fixed by its second byte; the
    // third byte differs from every other such string, so nothing matches.
    void PutKeyed(int pos, char first, char second) { Put(pos, std::string{first, second, char(pos / 100)}); }

    int Left(int p) { return a.Left()[p]; }
    int Right(int p) { return a.Right()[p]; }
    int Parent(int p) { return a.Parent()[p]; }

    // The tree below a node as "(left)label(right)", each node labelled by the
    // second byte of its string.
    void Shape(int node, std::string& s)
    {
        if (node == NoNode) return;
        if (Left(node) != NoNode) {
            s += '(';
            Shape(Left(node), s);
            s += ')';
        }
        s += static_cast<char>(a.Window()[node + 1]);
        if (Right(node) != NoNode) {
            s += '(';
            Shape(Right(node), s);
            s += ')';
        }
    }
    std::string TreeOf(char first)
    {
        std::string s;
        Shape(Right(RootOf(first)), s);
        return s;
    }

    // Every link below the root points back up, and the strings are in order.
    void ExpectSound(char first)
    {
        std::vector<int> inOrder;
        Walk(first, Right(RootOf(first)), RootOf(first), inOrder);
        for (std::size_t i = 1; i < inOrder.size(); ++i)
            EXPECT_LT(std::memcmp(a.Window() + inOrder[i - 1] + 1, a.Window() + inOrder[i] + 1, 59), 0);
    }
    void Walk(char first, int node, int parent, std::vector<int>& inOrder)
    {
        if (node == NoNode) return;
        ASSERT_EQ(Parent(node), parent) << node;
        ASSERT_EQ(a.Window()[node], static_cast<std::uint8_t>(first)) << node;
        Walk(first, Left(node), node, inOrder);
        inOrder.push_back(node);
        Walk(first, Right(node), node, inOrder);
    }

    std::vector<std::int16_t> Links()
    {
        std::vector<std::int16_t> v(a.Left(), a.Left() + lzh::WindowSize);
        v.insert(v.end(), a.Right(), a.Right() + lzh::FirstRoot + 256);
        v.insert(v.end(), a.Parent(), a.Parent() + lzh::WindowSize);
        return v;
    }

    TLZH z;
    LzhTestAccess a{z};
};

TEST_F(LzhTree, FirstInsertionHangsFromTheRoot)
{
    Put(100, "abc");
    a.InsertString(100);
    EXPECT_EQ(Right(RootOf('a')), 100);
    EXPECT_EQ(Parent(100), RootOf('a'));
    EXPECT_EQ(Left(100), NoNode);
    EXPECT_EQ(Right(100), NoNode);
    EXPECT_EQ(a.MatchLen(), 0);
}

TEST_F(LzhTree, MatchesShorterThanThreeAreNotReported)
{
    Put(100, "abX");
    Put(200, "abY");
    a.InsertString(100);
    a.InsertString(200);
    EXPECT_EQ(a.MatchLen(), 0);
    Put(300, "abYZ");
    a.InsertString(300);
    EXPECT_EQ(a.MatchLen(), 3);
    EXPECT_EQ(a.MatchDist(), 99);
}

TEST_F(LzhTree, LongestMatchWinsAndTheNearestAmongEqualLengths)
{
    // Key at 2000; candidates at 1000 (far) and 1500 (near). Depending on the
    // insertion order the search meets them one way round or the other.
    struct Case {
        const char* far;
        const char* near;
        bool nearFirst;
        int len;
        int dist;
    };
    const Case cases[] = {
        {"abcA", "abcZ", false, 3, 499}, // far met first, the nearer one replaces it
        {"abcA", "abcZ", true, 3, 499},  // near met first, the farther one does not
        {"abcMA", "abcZ", false, 4, 999},
        {"abcMA", "abcZ", true, 4, 999},
        {"abcMQ", "abcMZ", false, 4, 499},
        {"abcMZ", "abcMA", true, 4, 499},
    };
    for (const Case& c : cases) {
        SetUp();
        Put(1000, c.far);
        Put(1500, c.near);
        Put(2000, "abcMR");
        if (c.nearFirst) {
            a.InsertString(1500);
            a.InsertString(1000);
        } else {
            a.InsertString(1000);
            a.InsertString(1500);
        }
        a.InsertString(2000);
        EXPECT_EQ(a.MatchLen(), c.len) << c.far << " " << c.near << " " << c.nearFirst;
        EXPECT_EQ(a.MatchDist(), c.dist) << c.far << " " << c.near << " " << c.nearFirst;
        ExpectSound('a');
    }
}

TEST_F(LzhTree, AnEqualStringTakesTheOlderPositionsPlace)
{
    const std::string same = "aM" + std::string(58, 'q');
    PutKeyed(100, 'a', 'C');
    Put(500, same);
    PutKeyed(600, 'a', 'F');
    PutKeyed(700, 'a', 'T');
    for (int p : {100, 500, 600, 700}) a.InsertString(p);
    ASSERT_EQ(TreeOf('a'), "C((F)M(T))");

    Put(900, same);
    a.InsertString(900);
    EXPECT_EQ(a.MatchLen(), 60);
    EXPECT_EQ(a.MatchDist(), 399);
    EXPECT_EQ(Right(100), 900);
    EXPECT_EQ(Parent(900), 100);
    EXPECT_EQ(Left(900), 600);
    EXPECT_EQ(Right(900), 700);
    EXPECT_EQ(Parent(600), 900);
    EXPECT_EQ(Parent(700), 900);
    EXPECT_EQ(Parent(500), NoNode);
    ExpectSound('a');

    // The replaced position is in no tree: removing it changes nothing.
    const auto before = Links();
    a.RemoveString(500);
    EXPECT_EQ(Links(), before);
    a.RemoveString(3000); // never inserted
    EXPECT_EQ(Links(), before);
}

TEST_F(LzhTree, RemovalKeepsTheRestInOrder)
{
    struct Case {
        const char* inserts; // second bytes, in insertion order
        char removed;
        const char* after;
    };
    const Case cases[] = {
        {"MFT", 'T', "(F)M"},                          // a leaf
        {"MFTC", 'F', "(C)M(T)"},                      // only a left child
        {"MFTH", 'F', "(H)M(T)"},                      // only a right child
        {"MFTCHA", 'F', "((A)C(H))M(T)"},              // left child has no right child
        {"MFTCHED", 'F', "((C(D))E(H))M(T)"},          // largest of the left subtree moves up
        {"MFTCHEDR", 'M', "((C((D)E))F)H((R)T)"},      // the root's own child
        {"MFTHABCDE", 'F', "((A(B(C(D))))E(H))M(T)"},  // four steps down the right
        {"MFTHABCED", 'F', "((A(B(C(D))))E(H))M(T)"},  // the same, the largest with a left child
        {"M", 'M', ""},                                // the tree becomes empty
    };
    for (const Case& c : cases) {
        SetUp();
        int pos[128] = {};
        int p = 100;
        for (const char* k = c.inserts; *k; ++k, p += 100) {
            PutKeyed(p, 'a', *k);
            a.InsertString(p);
            pos[int(*k)] = p;
        }
        a.RemoveString(pos[int(c.removed)]);
        const std::string got = TreeOf('a');
        const std::string want = c.after;
        EXPECT_EQ(got, want) << c.inserts << " -" << c.removed;
        EXPECT_EQ(Parent(pos[int(c.removed)]), NoNode);
        ExpectSound('a');
    }
}

TEST_F(LzhTree, TreesOfDifferentFirstBytesAreSeparate)
{
    PutKeyed(100, 'a', 'M');
    PutKeyed(200, 'b', 'M');
    PutKeyed(300, 'a', 'A');
    for (int p : {100, 200, 300}) a.InsertString(p);
    EXPECT_EQ(TreeOf('a'), "(A)M");
    EXPECT_EQ(TreeOf('b'), "M");
    a.RemoveString(100);
    EXPECT_EQ(TreeOf('a'), "A");
    EXPECT_EQ(TreeOf('b'), "M");
}

TEST_F(LzhTree, DistancesCountBackwardsAroundTheRing)
{
    // Position 0 against 4095 (whose string goes on in the mirror) and 1.
    Put(4095, "a");
    Put(4096, "bcdX");
    a.InsertString(4095);
    Put(0, "abcdY");
    a.InsertString(0);
    EXPECT_EQ(a.MatchLen(), 4);
    EXPECT_EQ(a.MatchDist(), 0);

    SetUp();
    Put(0, "aaaaX"); // strings "aaaaX" at 0 and "aaaX" at 1
    a.InsertString(1);
    a.InsertString(0);
    EXPECT_EQ(a.MatchLen(), 3);
    EXPECT_EQ(a.MatchDist(), 4094);
}

TEST_F(LzhTree, StringsNearTheRingEndReadTheMirror)
{
    // The string at 4090 is entries 4090..4149; ring entries 0..53 hold
    // something else, so only a search that reads the mirror finds 60 bytes.
    std::string s;
    for (int i = 0; i < 60; ++i) s += static_cast<char>('A' + i % 26);
    Put(3000, s);
    Put(4090, s);
    std::memset(a.Window(), '#', 54);
    a.InsertString(3000);
    a.InsertString(4090);
    EXPECT_EQ(a.MatchLen(), 60);
    EXPECT_EQ(a.MatchDist(), 1089);
}

// Two walks side by side in one tree must leave the tree and the matches
// exactly as one walk after the other. Periodic stretches make the first
// walk take the place of an equal string (60 bytes alike) where the second
// walk stands, the case where the second must start over.
TEST(LzhTreePairs, SideBySideEqualsOneAfterTheOther)
{
    std::vector<std::uint8_t> text(lzh::WindowSize);
    std::mt19937 rng(7);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t region = i / 512 % 4;
        text[i] = region == 0   ? static_cast<std::uint8_t>('a' + rng() % 2)
                  : region == 1 ? static_cast<std::uint8_t>("abaab"[i % 5])
                  : region == 2 ? std::uint8_t{'a'}
                                : static_cast<std::uint8_t>('a' + i % 3 / 2);
    }
    TLZH pairs, single;
    LzhTestAccess p{pairs}, s{single};
    for (LzhTestAccess* t : {&p, &s}) {
        t->z.AllocTables();
        t->ResetTree();
        std::memcpy(t->Window(), text.data(), text.size());
        std::memcpy(t->Window() + lzh::WindowSize, text.data(), lzh::MaxMatch - 1);
    }
    for (int pos = 0; pos + 1 < lzh::WindowSize; pos += 2) {
        std::uint32_t best0 = 0, best1 = 0;
        p.FindStringPair(pos, pos + 1, best0, best1);
        ASSERT_EQ(best0, s.FindString(pos)) << pos;
        ASSERT_EQ(best1, s.FindString(pos + 1)) << pos + 1;
        ASSERT_TRUE(std::equal(p.Left(), p.Left() + lzh::WindowSize, s.Left())) << pos;
        ASSERT_TRUE(std::equal(p.Right(), p.Right() + lzh::FirstRoot + 256, s.Right())) << pos;
        ASSERT_TRUE(std::equal(p.Parent(), p.Parent() + lzh::WindowSize, s.Parent())) << pos;
    }
    for (LzhTestAccess* t : {&p, &s}) t->z.FreeTables();
}

// A position placed next to its neighbour in the order, without a walk,
// must get exactly the links that the walk gives it, through removals, equal
// strings and the ring's wrap; and the order lists must follow the trees.
TEST(LzhTreeOrder, PlacingNextToTheLastLeavesTheLinksOfAWalk)
{
    const std::string text = "In the beginning God created the heaven and the earth. And the earth was "
                             "without form, and void; and darkness was upon the face of the deep. ";
    struct Input {
        const char* name;
        Bytes bytes;
    };
    std::vector<Input> inputs = {{"random, 2 letters", RandomBytes(14000, 3, 2)},
                                 {"random, 16 letters", RandomBytes(14000, 4, 16)},
                                 {"one byte", Bytes(9000, 'a')},
                                 {"period 7", {}},
                                 {"text", {}}};
    for (int i = 0; i < 12000; ++i) inputs[3].bytes.push_back(static_cast<std::uint8_t>("abaabca"[i % 7]));
    while (inputs[4].bytes.size() < 14000) inputs[4].bytes.insert(inputs[4].bytes.end(), text.begin(), text.end());

    for (const Input& in : inputs) {
        TLZH walked, placed;
        LzhTestAccess w{walked}, p{placed};
        walked.AllocTables();
        placed.AllocTables();
        lzh::MatchTree tree = p.Tree();
        w.ResetTree();
        tree.ResetTree();
        const std::int16_t* const lower = p.order.data();
        const std::int16_t* const higher = lower + lzh::MatchTree::TableSize;
        int s = 0;
        int r = lzh::FirstCodePos;
        for (LzhTestAccess* a : {&w, &p}) std::memset(a->Window(), ' ', lzh::FirstCodePos);
        for (std::size_t k = 0; k < in.bytes.size(); ++k) {
            for (LzhTestAccess* a : {&w, &p}) {
                a->Window()[s] = in.bytes[k];
                if (s < lzh::MaxMatch - 1) a->Window()[s + lzh::WindowSize] = in.bytes[k];
            }
            s = (s + 1) & lzh::WindowMask;
            if (k + 1 < lzh::MaxMatch) continue;
            // r's string is complete: take out the oldest, put r in.
            w.RemoveString(s);
            tree.RemoveString(s);
            w.InsertString(r);
            if (k % 5 == 0 || k == lzh::MaxMatch - 1) {
                tree.InsertString(r);
                ASSERT_EQ(tree.MatchLen, w.MatchLen()) << in.name << " " << k;
            } else {
                tree.PlaceNext(r);
            }
            r = (r + 1) & lzh::WindowMask;
            ASSERT_TRUE(std::equal(w.Left(), w.Left() + lzh::WindowSize, p.Left())) << in.name << " " << k;
            ASSERT_TRUE(std::equal(w.Right(), w.Right() + lzh::FirstRoot + 256, p.Right())) << in.name << " " << k;
            ASSERT_TRUE(std::equal(w.Parent(), w.Parent() + lzh::WindowSize, p.Parent())) << in.name << " " << k;
        }
        // Each tree's list runs through its nodes in order, both ways.
        for (int b = 0; b < 256; ++b) {
            std::vector<int> inOrder;
            std::vector<int> stack;
            int n = p.Right()[lzh::FirstRoot + b];
            while (n != NoNode || !stack.empty()) {
                for (; n != NoNode; n = p.Left()[n]) stack.push_back(n);
                n = stack.back();
                stack.pop_back();
                inOrder.push_back(n);
                n = p.Right()[n];
            }
            int prev = lzh::FirstRoot + b;
            for (int node : inOrder) {
                ASSERT_EQ(higher[prev], node) << in.name << " byte " << b;
                ASSERT_EQ(lower[node], prev) << in.name << " byte " << b;
                prev = node;
            }
            ASSERT_EQ(higher[prev], NoNode) << in.name << " byte " << b;
        }
        walked.FreeTables();
        placed.FreeTables();
    }
}

// During encoding, every ring byte below 59 that input has reached is
// mirrored behind the ring.
struct MirrorCheckingSink {
    LzhTestAccess* a;
    const SpanSource* in;
    std::size_t inputSize;
    int checks = 0;
    void Put(std::uint8_t)
    {
        const std::size_t taken = inputSize - static_cast<std::size_t>(in->end - in->p);
        for (std::size_t k = 0; k < 59 && 60 + k < taken; ++k) {
            ASSERT_EQ(a->Window()[lzh::WindowSize + k], a->Window()[k]) << k;
            ++checks;
        }
    }
};

TEST(LzhTreeInEncoder, MirrorFollowsTheRing)
{
    const Bytes input = RandomBytes(20000, 21, 6);
    TLZH z;
    LzhTestAccess a{z};
    SpanSource in(input);
    MirrorCheckingSink out{&a, &in, input.size()};
    std::int32_t count = 0;
    zarvo::lzh::Encode(z, in, out, count);
    EXPECT_EQ(count, 20000);
    EXPECT_GT(out.checks, 1000);
}

} // namespace
} // namespace zarvo
