#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cvdf/chunkfile.h"
#include "cvutil/cvu_bytes.h"
#include "support/run_game.h"

namespace cv {
namespace {

std::vector<uint8_t> Header(int32_t id, int32_t second, uint32_t size) {
    std::vector<uint8_t> h(12);
    PutS32(h, 0, id);
    PutS32(h, 4, second);
    PutU32(h, 8, size);
    return h;
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

TEST(ChunkFile, RoundTripThroughFileAndBuffer) {
    ChunkFile f;
    const char info[] = "CVDF";
    f.AddChunk(kChunkFileInfo, 1, 5, info);
    f.AddChunk(kChunkGameData, 1, 0, nullptr);  // zero-size chunk
    f.AddChunk(kChunkFileInfo, 1, 3, "dup");    // a duplicate id
    f.AddEndChunk();
    EXPECT_EQ(f.TotalSize(), 4 * 12u + 5 + 0 + 3 + 8);

    std::vector<uint8_t> image = f.WriteToVector();
    ASSERT_EQ(image.size(), f.TotalSize());
    // The zero-size chunk is exactly its 12-byte header.
    EXPECT_EQ(GetS32(image, 17), kChunkGameData);
    EXPECT_EQ(GetU32(image, 25), 0u);
    EXPECT_EQ(std::memcmp(image.data() + image.size() - 8, "CVDFEND\0", 8), 0);

    std::string dir = cvtest::TempDir("chunkfile");
    ASSERT_EQ(f.WriteToFile(dir + "a.cvdft"), 1);
    EXPECT_EQ(cvtest::ReadFile(dir + "a.cvdft"), std::string(image.begin(), image.end()));

    ChunkFile back;
    ASSERT_EQ(back.ReadFromFile(dir + "a.cvdft"), 1);
    ASSERT_EQ(back.Count(), 4u);
    const Chunk* first = back.FindChunk(kChunkFileInfo);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size, 5u);  // FindChunk gives the first in file order
    const Chunk* empty = back.FindChunk(kChunkGameData);
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->HasData());

    ChunkFile fromBuffer;
    EXPECT_EQ(fromBuffer.ReadFromBuffer(image), image.size());
    EXPECT_EQ(fromBuffer.WriteToVector(), image);
}

TEST(ChunkFile, EmptyListWritesNothing) {
    ChunkFile f;
    std::string dir = cvtest::TempDir("chunkfile_empty");
    EXPECT_EQ(f.WriteToFile(dir + "none.cvdft"), 0);
    EXPECT_FALSE(cvtest::FileExists(dir + "none.cvdft"));
    uint8_t b[1];
    EXPECT_EQ(f.WriteToBuffer(b), 0u);
    EXPECT_EQ(f.ReadFromFile(dir + "missing.cvdft"), 0);
}

struct HostileCase {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t chunks;    // whole chunks kept
    size_t consumed;  // bytes ReadFromBuffer consumed
};

TEST(ChunkFile, HostileImages) {
    std::vector<uint8_t> onlyEnd = Header(255, 1, 8);
    Append(onlyEnd, {'C', 'V', 'D', 'F', 'E', 'N', 'D', 0});

    std::vector<uint8_t> afterEnd = onlyEnd;
    Append(afterEnd, Header(1, 1, 0));  // never read

    std::vector<uint8_t> noEnd = Header(1, 1, 2);
    Append(noEnd, {7, 7});
    Append(noEnd, Header(6, 1, 1));
    Append(noEnd, {1});

    std::vector<uint8_t> cutData = Header(1, 1, 2);
    Append(cutData, {7, 7});
    Append(cutData, Header(6, 1, 100));
    Append(cutData, {1, 2, 3});

    std::vector<uint8_t> cutHeader = Header(1, 1, 0);
    Append(cutHeader, {6, 0, 0, 0, 1});

    std::vector<uint8_t> hugeSize = Header(6, 1, 0xFFFFFFFFu);
    Append(hugeSize, {1, 2, 3, 4});

    const HostileCase cases[] = {
        {"only end", onlyEnd, 1, 20},
        {"bytes after end", afterEnd, 1, 20},
        {"no end chunk", noEnd, 2, 27},
        {"data cut short", cutData, 1, 14},
        {"header cut short", cutHeader, 1, 12},
        {"huge size", hugeSize, 0, 0},
        {"empty", {}, 0, 0},
    };
    std::string dir = cvtest::TempDir("chunkfile_hostile");
    for (const auto& c : cases) {
        ChunkFile f;
        EXPECT_EQ(f.ReadFromBuffer(c.bytes), c.consumed) << c.name;
        EXPECT_EQ(f.Count(), c.chunks) << c.name;

        std::string path = dir + "f.cvdft";
        cvtest::WriteFile(path, std::string(c.bytes.begin(), c.bytes.end()));
        ChunkFile g;
        EXPECT_EQ(g.ReadFromFile(path), 1) << c.name;
        EXPECT_EQ(g.Count(), c.chunks) << c.name;
        for (const Chunk& ch : g.Chunks()) EXPECT_EQ(ch.data.size(), ch.size) << c.name;
    }
    ChunkFile f;
    f.ReadFromBuffer(onlyEnd);
    EXPECT_EQ(f.FindChunk(kChunkFileInfo), nullptr);
}

}  // namespace
}  // namespace cv
