// Animation description files: reading, composing and the sprite they give, and files
// that break the format's limits.
#include <functional>
#include <string>
#include <vector>

#include "figure/figure_fixture.h"

namespace cv::test {
namespace {

constexpr uint32_t kMagenta = 0xFF00FF;

uint32_t ColourA(int f) {
    return 0x200000 + f;
}
uint32_t ColourB(int f) {
    return 0x400000 + f;
}
uint32_t ColourC(int f) {
    return 0x600000 + f;
}
uint32_t ColourPart(int f) {
    return 0x00A000 + f;
}
uint32_t ColourWide(int) {
    return 0x0000C0;
}

class FigureTest : public FigureFixture {
protected:
    // Parses text as file "t"; expects the parse result.
    static void Parse(FigureDescription& fd, const std::string& text, bool expected = true) {
        size_t pos = 0;
        EXPECT_EQ(fd.Parse(text, pos, "t"), expected);
    }
    static void SetTexture(FigureDescription& fd, const std::string& node) {
        ImageNode* n = fd.FindNode(NameKey(node));
        ASSERT_NE(n, nullptr) << node;
        EXPECT_TRUE(n->SetTexture(node));
    }
    static const Texture* Built(const FigureDescription& fd) {
        return fd.Root() ? Textures().FindTexture(fd.Root()->key) : nullptr;
    }
    // The row of frame `frame` of the built texture whose first pixel has that colour.
    static std::vector<int> RowsOf(const Texture& t, int frameHeight, int frame, uint32_t colour) {
        std::vector<int> rows;
        for (int y = 0; y < frameHeight; ++y)
            if (PixelAt(t, 0, frame * frameHeight + y) == colour) rows.push_back(y);
        return rows;
    }
};

// Three drawn levels under a grouping root, with a grouping node between the second and
// the third: y offsets add up down the tree, x offsets move nothing, each part shows
// its frame i modulo its frame count with its offset i modulo its offset count.
TEST_F(FigureTest, OffsetsSumDownTheTreeAndFramesCycle) {
    AddStrip("a", 6, 1, 4, ColourA);
    AddStrip("b", 4, 1, 2, ColourB);
    AddStrip("c", 2, 1, 1, ColourC);
    FigureDescription fd;
    Parse(fd,
          "width 6\nHEIGHT 16\nnumanims 2\nANIMATION 0 1 2 3\nanimation 3 2\n"
          "image Figure\nnumframes 4\n"
          "  image a\n  NUMFRAMES 4\n  OFFSETS 9 0 9 1 9 2 9 3\n"
          "    IMAGE b\n    NUMFRAMES 2\n    offsets 1 4 1 5 1 6 1 7\n"
          "      image group\n"
          "        IMAGE c\n        NUMFRAMES 1\n        OFFSETS 3 2\n        END\n"
          "      end\n"
          "    end\n"
          "  end\n"
          "end\n");
    for (const char* n : {"a", "b", "c"}) SetTexture(fd, n);
    EXPECT_EQ(fd.FindNode(NameKey("figure")), nullptr);  // the root is not searched
    std::unique_ptr<AnimatedSprite> sprite = fd.Build();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(fd.BuiltSprite(), sprite.get());
    const Texture* t = Built(fd);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 6);
    EXPECT_EQ(t->height, 16 * 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(RowsOf(*t, 16, i, ColourA(i)), std::vector<int>{i});
        EXPECT_EQ(RowsOf(*t, 16, i, ColourB(i % 2)), std::vector<int>{2 * i + 4});
        EXPECT_EQ(RowsOf(*t, 16, i, ColourC(0)), std::vector<int>{2 * i + 6});
        // Every part starts at the left edge and is as wide as its picture.
        const int base = i * 16;
        EXPECT_EQ(PixelAt(*t, 5, base + i), ColourA(i));
        EXPECT_EQ(PixelAt(*t, 3, base + 2 * i + 4), ColourB(i % 2));
        EXPECT_EQ(PixelAt(*t, 4, base + 2 * i + 4), kMagenta);
        EXPECT_EQ(PixelAt(*t, 2, base + 2 * i + 6), kMagenta);
        EXPECT_EQ(RowsOf(*t, 16, i, kMagenta).size(), 13u);
    }
    // The sprite plays the texture: four frames, the two ANIMATION lines.
    EXPECT_EQ(sprite->frameCount, 4);
    EXPECT_EQ(sprite->frameHeight, 16);
    EXPECT_EQ(sprite->flags & (kSpriteAnimated | kSpriteParallax | kSpriteKeyed),
              kSpriteAnimated | kSpriteParallax | kSpriteKeyed);
    ASSERT_EQ(sprite->AnimationCount(), 2);
    const Animation* a0 = sprite->GetAnimation(0);
    EXPECT_EQ(std::vector<int>(a0->frames, a0->frames + a0->length),
              (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(a0->delay, 2);
    const Animation* a1 = sprite->GetAnimation(1);
    EXPECT_EQ(std::vector<int>(a1->frames, a1->frames + a1->length), (std::vector<int>{3, 2}));
    EXPECT_EQ(fd.Animations()[1], (std::vector<int>{3, 2, -1}));
    // The animation steps every 2 ticks.
    sprite->SetAnimation(0, -1, kAnimLoop);
    std::vector<int> seen;
    for (int k = 0; k < 8; ++k) {
        seen.push_back(sprite->GetFrame());
        sprite->Tick();
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(Log().find("t line"), std::string::npos) << Log();
}

// Children are drawn over their parent; among siblings the one written first is on top.
TEST_F(FigureTest, FirstSiblingEndsOnTopOfItsParent) {
    AddStrip("p", 6, 1, 1, ColourA);
    AddStrip("first", 2, 1, 1, ColourB);
    AddStrip("second", 4, 1, 1, ColourC);
    FigureDescription fd;
    Parse(fd,
          "WIDTH 6 HEIGHT 1 IMAGE root NUMFRAMES 1\n"
          "IMAGE p\nNUMFRAMES 1\nOFFSETS 0 0\n"
          "IMAGE first\nNUMFRAMES 1\nOFFSETS 0 0\nEND\n"
          "IMAGE second\nNUMFRAMES 1\nOFFSETS 0 0\nEND\nEND\nEND\n");
    for (const char* n : {"p", "first", "second"}) SetTexture(fd, n);
    auto sprite = fd.Build();
    ASSERT_NE(sprite, nullptr);
    const Texture* t = Built(fd);
    std::vector<uint32_t> row;
    for (int x = 0; x < 6; ++x) row.push_back(PixelAt(*t, x, 0));
    EXPECT_EQ(row, (std::vector<uint32_t>{ColourB(0), ColourB(0), ColourC(0), ColourC(0),
                                          ColourA(0), ColourA(0)}));
}

// A node whose picture is not loaded draws nothing but its children still are drawn;
// a description without the "character" set cannot be built and says so once.
TEST_F(FigureTest, MissingPicturesAndMissingSet) {
    AddStrip("c", 2, 1, 1, ColourC);
    FigureDescription fd;
    Parse(fd,
          "WIDTH 2 HEIGHT 4 IMAGE root NUMFRAMES 1\nIMAGE gone\nNUMFRAMES 1\nOFFSETS 0 1\n"
          "IMAGE c\nNUMFRAMES 1\nOFFSETS 0 1\nEND\nEND\nEND\n");
    EXPECT_FALSE(fd.FindNode(NameKey("gone"))->SetTexture("gone"));
    EXPECT_FALSE(fd.FindNode(NameKey("c"))->SetTexture("C"));  // names are taken as given
    SetTexture(fd, "c");
    auto sprite = fd.Build();
    ASSERT_NE(sprite, nullptr);
    // The missing parent's point is used as it is: its own offset was never applied.
    EXPECT_EQ(RowsOf(*Built(fd), 4, 0, ColourC(0)), std::vector<int>{1});

    Textures().FreeAll();
    std::string why;
    EXPECT_EQ(fd.Build(&why), nullptr);
    EXPECT_NE(why.find("\"character\" is not loaded"), std::string::npos) << why;
    EXPECT_EQ(Log().find("figure not built"), std::string::npos);  // the caller logs it
    EXPECT_EQ(fd.Build(), nullptr);
    EXPECT_EQ(Count(Log(), "t: figure not built: the texture set \"character\" is not loaded"), 1)
        << Log();
}

// Files that break the format's limits: each is refused or cut with a log line that
// names the file and line, and nothing is read or written outside either picture.
struct Hostile {
    const char* name;
    std::string text;
    bool parses;
    bool builds;
    std::string logged;  // a part of the log expected; empty: nothing asked
    std::function<void(FigureDescription&, AnimatedSprite*)> check;
};

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

const std::string kHead = "WIDTH 4\nHEIGHT 4\nIMAGE root\nNUMFRAMES 2\n";

std::vector<Hostile> HostileFiles() {
    return {
        {"animation line of 18 numbers",
         "WIDTH 4\nHEIGHT 4\nNUMANIMS 1\n"
         "ANIMATION 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1\nIMAGE root\nNUMFRAMES 2\nEND\n",
         true, true, "t line 4: ANIMATION holds more than 15 frames; the rest is ignored",
         [](FigureDescription& fd, AnimatedSprite* s) {
             EXPECT_EQ(fd.Animations()[0].size(), 16u);
             EXPECT_EQ(s->GetAnimation(0)->length, 15);
         }},
        {"NUMANIMS above the lines",
         "WIDTH 4\nHEIGHT 4\nNUMANIMS 5\nANIMATION 0 1\n"
         "IMAGE root\nNUMFRAMES 2\nEND\n",
         true, true, "t line 3: NUMANIMS 5 is more than the 1 ANIMATION lines; cut to 1",
         [](FigureDescription& fd, AnimatedSprite* s) {
             EXPECT_EQ(fd.AnimationCount(), 1);
             EXPECT_EQ(s->AnimationCount(), 1);
         }},
        {"lines beyond NUMANIMS",
         "WIDTH 4\nHEIGHT 4\nNUMANIMS 1\nANIMATION 0\nANIMATION 1\n"
         "IMAGE root\nNUMFRAMES 2\nEND\n",
         true, true, "",
         [](FigureDescription&, AnimatedSprite* s) { EXPECT_EQ(s->AnimationCount(), 1); }},
        {"negative NUMANIMS", "WIDTH 4\nHEIGHT 4\nNUMANIMS -4\nIMAGE root\nNUMFRAMES 2\nEND\n",
         true, true, "t line 3: NUMANIMS -4 read as 0",
         [](FigureDescription&, AnimatedSprite* s) { EXPECT_EQ(s->AnimationCount(), 0); }},
        {"animation frame beyond the figure",
         "WIDTH 4\nHEIGHT 4\nNUMANIMS 1\nANIMATION 0 7 1\n"
         "IMAGE root\nNUMFRAMES 2\nEND\n",
         true, true, "t: 1 animation frame numbers beyond the figure's 2 frames ignored",
         [](FigureDescription&, AnimatedSprite* s) { EXPECT_EQ(s->GetAnimation(0)->length, 2); }},
        {"negative animation frame",
         "WIDTH 4\nHEIGHT 4\nNUMANIMS 1\nANIMATION 0 -1 -7 1\n"
         "IMAGE root\nNUMFRAMES 2\nEND\n",
         true, true, "t line 4: ANIMATION: 2 negative frame numbers ignored",
         [](FigureDescription&, AnimatedSprite* s) { EXPECT_EQ(s->GetAnimation(0)->length, 2); }},
        {"part reaching below the figure",
         kHead + "IMAGE part\nNUMFRAMES 2\nOFFSETS 0 3\nEND\nEND\n", true, true,
         "t line 5: part \"part\" reaches outside the figure; it is cut",
         [](FigureDescription& fd, AnimatedSprite*) {
             const Texture& t = *Textures().FindTexture(fd.Root()->key);
             EXPECT_EQ(PixelAt(t, 0, 3), ColourPart(0));
             EXPECT_EQ(PixelAt(t, 0, 4), kMagenta);  // not spilled into frame 1
             EXPECT_EQ(PixelAt(t, 0, 7), ColourPart(1));
         }},
        {"part reaching above the figure",
         kHead + "IMAGE part\nNUMFRAMES 2\nOFFSETS 0 -1\nEND\nEND\n", true, true,
         "t line 5: part \"part\" reaches outside the figure; it is cut",
         [](FigureDescription& fd, AnimatedSprite*) {
             const Texture& t = *Textures().FindTexture(fd.Root()->key);
             EXPECT_EQ(PixelAt(t, 0, 0), ColourPart(0));
             EXPECT_EQ(PixelAt(t, 0, 1), kMagenta);
             EXPECT_EQ(PixelAt(t, 0, 3), kMagenta);
         }},
        {"part far outside",
         kHead + "IMAGE part\nNUMFRAMES 2\nOFFSETS 0 30000 0 -30000\nEND\nEND\n", true, true,
         "reaches outside the figure",
         [](FigureDescription& fd, AnimatedSprite*) {
             const Texture& t = *Textures().FindTexture(fd.Root()->key);
             for (int y = 0; y < 8; ++y) EXPECT_EQ(PixelAt(t, 0, y), kMagenta);
         }},
        {"part wider than WIDTH", kHead + "IMAGE wide\nNUMFRAMES 1\nOFFSETS 0 0\nEND\nEND\n", true,
         true, "t line 5: part \"wide\" reaches outside the figure; it is cut",
         [](FigureDescription& fd, AnimatedSprite*) {
             const Texture& t = *Textures().FindTexture(fd.Root()->key);
             for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(t, x, 0), ColourWide(0));
             for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(t, x, 1), kMagenta);  // no wrap
         }},
        {"node without frames",
         kHead + "IMAGE part\nOFFSETS 0 0\nIMAGE wide\nNUMFRAMES 1\n"
                 "OFFSETS 0 2\nEND\nEND\nEND\n",
         true, true, "t line 5: part \"part\" has no usable frames or offsets; it draws nothing",
         [](FigureDescription& fd, AnimatedSprite*) {
             const Texture& t = *Textures().FindTexture(fd.Root()->key);
             EXPECT_EQ(PixelAt(t, 0, 0), kMagenta);
             EXPECT_EQ(PixelAt(t, 0, 2), ColourWide(0));  // its child still drawn
         }},
        {"node without offsets",
         kHead + "IMAGE part\nNUMFRAMES 2\nIMAGE wide\nNUMFRAMES 1\n"
                 "OFFSETS 0 2\nEND\nEND\nEND\n",
         true, true, "t line 5: part \"part\" has no usable frames or offsets",
         [](FigureDescription& fd, AnimatedSprite*) {
             const Texture& t = *Textures().FindTexture(fd.Root()->key);
             EXPECT_EQ(PixelAt(t, 0, 0), kMagenta);
             EXPECT_EQ(PixelAt(t, 0, 2), ColourWide(0));
         }},
        {"more frames than picture rows",
         kHead + "IMAGE part\nNUMFRAMES 50\nOFFSETS 0 0\nEND\nEND\n", true, true,
         "part \"part\" has no usable frames or offsets", nullptr},
        {"second OFFSETS",
         kHead + "IMAGE part\nNUMFRAMES 2\nOFFSETS 1 1 2 2 3 3\nOFFSETS 5 6\n"
                 "END\nEND\n",
         true, true, "t line 8: second OFFSETS of \"part\" replaces the first",
         [](FigureDescription& fd, AnimatedSprite*) {
             const ImageNode* n = fd.FindNode(NameKey("part"));
             ASSERT_EQ(n->offsets.size(), 1u);
             EXPECT_EQ(n->offsets[0].x, 5);
             EXPECT_EQ(n->offsets[0].y, 6);
         }},
        {"odd OFFSETS", kHead + "IMAGE part\nNUMFRAMES 2\nOFFSETS 1 2 3\nEND\nEND\n", true, true,
         "t line 7: OFFSETS of \"part\" has an odd number of values; the last is ignored",
         [](FigureDescription& fd, AnimatedSprite*) {
             EXPECT_EQ(fd.FindNode(NameKey("part"))->offsets.size(), 1u);
         }},
        {"offsets beyond 16 bits",
         kHead + "IMAGE part\nNUMFRAMES 2\nOFFSETS 99999 -99999\nEND\nEND\n", true, true, "",
         [](FigureDescription& fd, AnimatedSprite*) {
             const ImageNode* n = fd.FindNode(NameKey("part"));
             EXPECT_EQ(n->offsets[0].x, 32767);
             EXPECT_EQ(n->offsets[0].y, -32768);
         }},
        {"name too long", kHead + "IMAGE " + Repeat("Ab", 20) + "\nEND\nEND\n", true, true,
         "t line 5: node name \"" + Repeat("Ab", 20) + "\" is longer than 31 characters; cut",
         [](FigureDescription& fd, AnimatedSprite*) {
             const ImageNode* n = fd.FindNode(NameKey(Repeat("ab", 15) + "a"));
             ASSERT_NE(n, nullptr);
             EXPECT_EQ(n->name.size(), 31u);
         }},
        {"word too long", kHead + Repeat("x", 300) + "\nEND\n", true, true,
         "t line 5: a word longer than 255 characters is cut", nullptr},
        {"OFFSETS line too long",
         kHead + "IMAGE part\nNUMFRAMES 2\nOFFSETS " + Repeat("1 ", 200) + "\nEND\nEND\n", true,
         true, "t line 7: a word longer than 255 characters is cut",
         [](FigureDescription& fd, AnimatedSprite*) {
             EXPECT_LE(fd.FindNode(NameKey("part"))->offsets.size(), 128u);
         }},
        {"absurd depth", kHead + Repeat("IMAGE n\n", 40) + Repeat("END\n", 41), true, true,
         "t line 37: IMAGE nested deeper than 32 levels is ignored",
         [](FigureDescription& fd, AnimatedSprite*) {
             int depth = 0;
             for (const ImageNode* n = fd.Root(); !n->children.empty();
                  n = n->children.front().get())
                 ++depth;
             EXPECT_EQ(depth, kFigureMaxDepth);
         }},
        {"too many nodes", kHead + Repeat("IMAGE n END\n", 1100) + "END\n", true, true,
         "more than 1024 IMAGE nodes; the rest is ignored",
         [](FigureDescription& fd, AnimatedSprite*) {
             EXPECT_EQ(static_cast<int>(fd.Root()->children.size()), kFigureMaxNodes - 1);
         }},
        {"missing END", kHead + "IMAGE part\nNUMFRAMES 2\nOFFSETS 0 0\n", true, true,
         "t line 5: IMAGE \"part\" has no END; it ends with the file",
         [](FigureDescription& fd, AnimatedSprite*) {
             EXPECT_NE(fd.FindNode(NameKey("part")), nullptr);
         }},
        {"IMAGE without a name", "WIDTH 4 HEIGHT 4 IMAGE", false, false,
         "t line 1: IMAGE without a name at the end of the file", nullptr},
        {"no IMAGE", "WIDTH 4\nHEIGHT 4\nNUMANIMS 2\nANIMATION 1 2\n", false, false, "t: no IMAGE",
         nullptr},
        {"zero byte ends the text",
         "WIDTH 4\nHEIGHT 4\n" + std::string(1, '\0') + "IMAGE root\nEND\n", false, false,
         "t: no IMAGE", nullptr},
        {"high byte ends the text", "WIDTH 4\nHEIGHT 4\n\xC3\xA9IMAGE root\nEND\n", false, false,
         "t: no IMAGE", nullptr},
        {"no WIDTH", "HEIGHT 4\nIMAGE root\nNUMFRAMES 2\nEND\n", true, false,
         "t: figure not built: WIDTH 0 and HEIGHT 4 must both be given and positive", nullptr},
        {"negative HEIGHT", "WIDTH 4\nHEIGHT -4\nIMAGE root\nNUMFRAMES 2\nEND\n", true, false,
         "must both be given and positive", nullptr},
        {"WIDTH too large", "WIDTH 5000\nHEIGHT 4\nIMAGE root\nNUMFRAMES 2\nEND\n", true, false,
         "t: figure not built: WIDTH 5000 is more than 1024", nullptr},
        {"too many rows", "WIDTH 4\nHEIGHT 30000\nIMAGE root\nNUMFRAMES 2\nEND\n", true, false,
         "t: figure not built: HEIGHT 30000 times 2 frames is more than 32767 rows", nullptr},
        {"numbers beyond int", "WIDTH 4\nHEIGHT 4\nIMAGE root\nNUMFRAMES 99999999999999\nEND\n",
         true, false, "times 2147483647 frames is more than 32767 rows", nullptr},
        {"root without frames", "WIDTH 4\nHEIGHT 4\nIMAGE root\nNUMFRAMES -3\nEND\n", true, false,
         "t line 4: NUMFRAMES -3 of \"root\" read as 0", nullptr},
    };
}

TEST_F(FigureTest, HostileFilesAreRefusedOrCut) {
    for (const Hostile& h : HostileFiles()) {
        SCOPED_TRACE(h.name);
        Textures().FreeAll();
        AddStrip("part", 4, 2, 2, ColourPart);
        AddStrip("wide", 16, 1, 1, ColourWide);
        OpenLogFile(Dir() + "capture.log");  // empties it
        FigureDescription fd;
        size_t pos = 0;
        EXPECT_EQ(fd.Parse(h.text, pos, "t"), h.parses);
        EXPECT_LE(pos, h.text.size());
        std::unique_ptr<AnimatedSprite> sprite;
        if (h.parses) {
            for (const char* n : {"part", "wide"})
                if (ImageNode* node = fd.FindNode(NameKey(n))) node->SetTexture(n);
            sprite = fd.Build();
            EXPECT_EQ(sprite != nullptr, h.builds);
        }
        if (!h.logged.empty()) {
            EXPECT_NE(Log().find(h.logged), std::string::npos) << Log();
        }
        if (!h.builds && h.parses) {
            EXPECT_EQ(Count(Log(), "figure not built"), 1) << Log();
        }
        if (h.check && sprite) h.check(fd, sprite.get());
    }
}

// A flood of faults stops being logged after a while.
TEST_F(FigureTest, FaultsOfOneFileAreLoggedUpToALimit) {
    FigureDescription fd;
    Parse(fd, "WIDTH 4 HEIGHT 4 IMAGE root NUMFRAMES 1\n" + Repeat("OFFSETS 1\n", 500) + "END\n");
    EXPECT_LE(Count(Log(), "t line"), 20);
    EXPECT_EQ(Count(Log(), "t: further faults not logged"), 1);
}

// The reader picks up where the caller's position says and leaves it after the root's
// END; what follows is not read.
TEST_F(FigureTest, ParseStartsAtThePositionAndStopsAfterTheRoot) {
    const std::string text = "WIDTH 1\nskipped WIDTH 3 HEIGHT 2 IMAGE r NUMFRAMES 1 END WIDTH 9";
    FigureDescription fd;
    size_t pos = 8;
    ASSERT_TRUE(fd.Parse(text, pos, "t"));
    EXPECT_EQ(fd.Width(), 3);
    EXPECT_EQ(fd.Height(), 2);
    EXPECT_EQ(text.substr(pos), " WIDTH 9");
    size_t beyond = text.size() + 10;
    EXPECT_FALSE(fd.Parse(text, beyond, "t"));
    EXPECT_EQ(fd.Root(), nullptr);
}

}  // namespace
}  // namespace cv::test
