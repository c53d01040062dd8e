/*
 * Checks how a ChunkFile writes its chunks and how it reads back whole, damaged and oversized
 * images. Most images are put together byte by byte with Header and Append, so the reader is
 * tested against the layout itself and not against the writer's idea of it. The same bytes go
 * through ReadFromBuffer and ReadFromFile, which must keep the same chunks. A read that stops
 * early still keeps the whole chunks before the fault, and LastRead tells the reason.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <vector>

#include "cvdf/chunkfile.h"
#include "cvutil/cvu_bytes.h"
#include "support/run_game.h"

namespace cv {
namespace {

// Builds the 12 bytes before a chunk's data: id, a second number and the size of the data, four
// bytes each. The size is written as given and need not fit what follows, which is how the damaged
// images are made.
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
    // Five bytes with the terminating zero, which counts as data.
    const char info[] = "CVDF";
    f.AddChunk(kChunkFileInfo, 1, 5, info);
    f.AddChunk(kChunkGameData, 1, 0, nullptr);  // zero-size chunk
    f.AddChunk(kChunkFileInfo, 1, 3, "dup");    // a duplicate id
    f.AddEndChunk();
    // Four headers of 12 bytes and 16 bytes of data, the last 8 from the end chunk: 64 in all.
    EXPECT_EQ(f.TotalSize(), 4 * 12u + 5 + 0 + 3 + 8);

    std::vector<uint8_t> image = f.WriteToVector();
    // Asserted, since the reads at fixed offsets below need the full image.
    ASSERT_EQ(image.size(), f.TotalSize());
    // The zero-size chunk is exactly its 12-byte header.
    EXPECT_EQ(GetS32(image, 17), kChunkGameData);
    // The second chunk starts at 12 + 5 = 17 and its size stands 8 bytes further on, at 25.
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
    // The duplicate with 3 bytes is kept in the list but is not the one found.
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
    // With no chunks nothing needs to be written, so one byte of room is enough.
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
    // The end chunk is 12 + 8 = 20 bytes, the count consumed in the first two cases.
    std::vector<uint8_t> onlyEnd = Header(255, 1, 8);
    Append(onlyEnd, {'C', 'V', 'D', 'F', 'E', 'N', 'D', 0});

    std::vector<uint8_t> afterEnd = onlyEnd;
    Append(afterEnd, Header(1, 1, 0));  // never read

    // 14 bytes for the first chunk and 13 for the second make the 27 consumed. A missing end chunk
    // costs none of the chunks.
    std::vector<uint8_t> noEnd = Header(1, 1, 2);
    Append(noEnd, {7, 7});
    Append(noEnd, Header(6, 1, 1));
    Append(noEnd, {1});

    // The second chunk claims 100 bytes and has 3. It is dropped whole, header included, so
    // reading stops at byte 14.
    std::vector<uint8_t> cutData = Header(1, 1, 2);
    Append(cutData, {7, 7});
    Append(cutData, Header(6, 1, 100));
    Append(cutData, {1, 2, 3});

    std::vector<uint8_t> cutHeader = Header(1, 1, 0);
    Append(cutHeader, {6, 0, 0, 0, 1});

    // The largest size the field can hold. Added to the 12 bytes of the header in 32 bits it would
    // wrap round to 11 and seem to fit.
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
        // The result 1 says that the file could be read, not that it was complete: even the empty
        // file gives 1 here. Damage shows in the count and in LastRead.
        EXPECT_EQ(g.ReadFromFile(path), 1) << c.name;
        EXPECT_EQ(g.Count(), c.chunks) << c.name;
        for (const Chunk& ch : g.Chunks()) EXPECT_EQ(ch.data.size(), ch.size) << c.name;
    }
    // An end chunk alone is a readable image, but looking for another id in it gives null.
    ChunkFile f;
    f.ReadFromBuffer(onlyEnd);
    EXPECT_EQ(f.FindChunk(kChunkFileInfo), nullptr);
}

// The reader's bounds: however a file is made, a read keeps at most kMaxChunks chunks and
// says where and why it stopped, alike from a file and from memory.
TEST(ChunkFile, BoundsAndFaultsAreNamed) {
    std::vector<uint8_t> cutFirst = {1, 0, 0, 0, 1, 0, 0, 0};  // 8 of a header's 12 bytes

    std::vector<uint8_t> tooLong = Header(1, 1, 2);
    Append(tooLong, {7, 7});
    Append(tooLong, Header(6, 1, 100000));
    Append(tooLong, {1, 2, 3});

    std::vector<uint8_t> manyEmpty;  // a run of empty chunks, as a file of zeros reads
    // Three times the limit, so the reader has to stop by count well before the data runs out.
    for (size_t i = 0; i < ChunkFile::kMaxChunks * 3; ++i) Append(manyEmpty, Header(6, 1, 0));

    std::vector<uint8_t> justEnough;  // the most chunks there may be, the end chunk last
    // One less than the limit, which leaves the last place for the end chunk. Reaching the limit
    // exactly is still a normal end.
    for (size_t i = 0; i + 1 < ChunkFile::kMaxChunks; ++i) Append(justEnough, Header(9, 1, 0));
    Append(justEnough, Header(255, 1, 0));

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        ChunkReadStatus status;
        size_t chunks;
        const char* says;
    };
    const Case cases[] = {
        {"cut inside the first chunk", cutFirst, ChunkReadStatus::CutHeader, 0,
         "The file is cut short inside its first chunk: it holds 8 bytes, and a chunk's header "
         "alone takes 12."},
        {"a size beyond the file", tooLong, ChunkReadStatus::ChunkTooLong, 1,
         "Chunk 2 (id 6) at byte 14 claims 100000 bytes, but only 3 follow in the file."},
        {"zeros", std::vector<uint8_t>(4096, 0), ChunkReadStatus::TooManyChunks,
         ChunkFile::kMaxChunks,
         "The file holds more than 64 chunks; a Tiltmatch file has at most nine."},
        {"a run of empty chunks", manyEmpty, ChunkReadStatus::TooManyChunks, ChunkFile::kMaxChunks,
         "more than 64 chunks"},
        {"the most chunks there may be", justEnough, ChunkReadStatus::Ended, ChunkFile::kMaxChunks,
         ""},
        {"no end chunk", Header(1, 1, 0), ChunkReadStatus::NoEndChunk, 1,
         "The file ends after 1 chunk without its end chunk."},
    };
    const std::string dir = cvtest::TempDir("chunkfile_bounds");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChunkFile fromBuffer;
        fromBuffer.ReadFromBuffer(c.bytes);
        const std::string path = dir + "f.cvdft";
        cvtest::WriteFile(path, std::string(c.bytes.begin(), c.bytes.end()));
        ChunkFile fromFile;
        EXPECT_EQ(fromFile.ReadFromFile(path), 1);
        for (const ChunkFile* f : {&fromBuffer, &fromFile}) {
            // LastRead belongs to the object, so the two readers are judged separately although
            // they had the same bytes.
            EXPECT_EQ(f->LastRead().status, c.status);
            EXPECT_EQ(f->Count(), c.chunks);
            EXPECT_NE(f->LastRead().Describe().find(c.says), std::string::npos)
                << f->LastRead().Describe();
        }
    }
}

// What is not a file of a readable size is refused before a byte is read: a file over
// the bound (sparse: it takes no room), a folder, and a FIFO, which must not block.
TEST(ChunkFile, WhatIsNoFileIsRefusedUnread) {
    const std::string dir = cvtest::TempDir("chunkfile_nofile");
    const std::string large = dir + "large.cvdft";
    const int fd = ::open(large.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Sets the length without writing data. One byte over the limit is 64 * 1024 * 1024 + 1 =
    // 67108865, the number in the message below.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(ChunkFile::kMaxFileSize + 1)), 0);
    ::close(fd);
    ASSERT_EQ(::mkdir((dir + "folder.cvdft").c_str(), 0755), 0);
    // Nobody writes to this FIFO, so a plain open for reading would wait for ever and hang the
    // test.
    ASSERT_EQ(::mkfifo((dir + "fifo.cvdft").c_str(), 0644), 0);

    struct Case {
        std::string path;
        ChunkReadStatus status;
        const char* says;
    };
    const Case cases[] = {
        {large, ChunkReadStatus::TooLarge,
         "The file is 67108865 bytes, larger than the 64 MB a Tiltmatch file can be."},
        {dir + "folder.cvdft", ChunkReadStatus::CannotOpen,
         "The file cannot be read: it is a folder."},
        {dir + "fifo.cvdft", ChunkReadStatus::CannotOpen,
         "The file cannot be read: it is not a regular file."},
        {dir + "missing.cvdft", ChunkReadStatus::CannotOpen,
         "The file cannot be read: No such file or directory."},
    };
    for (const Case& c : cases) {
        ChunkFile f;
        // Here the result is 0, unlike for a damaged file, because nothing was read at all.
        EXPECT_EQ(f.ReadFromFile(c.path), 0) << c.path;
        EXPECT_EQ(f.Count(), 0u);
        EXPECT_EQ(f.LastRead().status, c.status) << c.path;
        EXPECT_EQ(f.LastRead().Describe(), c.says);
    }
    // The same bound in memory, without reading the buffer.
    std::vector<uint8_t> big(ChunkFile::kMaxFileSize + 1, 0);
    ChunkFile f;
    EXPECT_EQ(f.ReadFromBuffer(big), 0u);
    EXPECT_EQ(f.LastRead().status, ChunkReadStatus::TooLarge);
}

}  // namespace
}  // namespace cv
