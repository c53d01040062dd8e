/*
 * Turns a list of chunks into a byte image and back, in a file or in memory. Writing emits a
 * 12-byte header and then the chunk's data, in list order. Both reads empty the list, reset the
 * report and hand a byte source to ReadChunks, the one loop that checks sizes and appends chunks.
 * It stops at the end chunk or at the first fault, and chunks read whole before a fault stay in
 * the list. A read's return value therefore does not tell whether the walk ended well: LastRead
 * does, and Describe puts it into words.
 */
#include "cvdf/chunkfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "cvutil/cvu_bytes.h"

namespace cv {
namespace {

// Three 4-byte words at 0, 4 and 8 fill the 12 header bytes, and ParseHeader must keep the same
// offsets. No length is passed, so out must have room for all 12.
void PutHeader(uint8_t* out, const Chunk& c) {
    std::span<uint8_t> h(out, ChunkFile::kHeaderSize);
    PutS32(h, 0, c.id);
    PutS32(h, 4, c.second);
    PutU32(h, 8, c.size);
}

// Takes the fields unchecked and leaves data empty; ReadChunks compares the size with the bytes
// left before using it.
Chunk ParseHeader(const uint8_t* in) {
    std::span<const uint8_t> h(in, ChunkFile::kHeaderSize);
    Chunk c;
    c.id = GetS32(h, 0);
    c.second = GetS32(h, 4);
    c.size = GetU32(h, 8);
    return c;
}

}  // namespace

Chunk* ChunkFile::AddChunk(int32_t id, int32_t second, uint32_t size, const void* data) {
    Chunk c;
    c.id = id;
    c.second = second;
    c.size = size;
    // A size given with null data is kept as it is with no bytes behind it, so HasData() is then
    // false although size is not 0.
    if (size != 0 && data) {
        try {
            const uint8_t* p = static_cast<const uint8_t*>(data);
            c.data.assign(p, p + size);
        } catch (const std::bad_alloc&) {
            // Nothing has been appended yet, so a failed copy leaves the list unchanged.
            return nullptr;
        }
    }
    chunks_.push_back(std::move(c));
    // A std::list never moves its elements, so this pointer stays good while more chunks are
    // appended.
    return &chunks_.back();
}

Chunk* ChunkFile::AddEndChunk() {
    static const char kEnd[8] = {'C', 'V', 'D', 'F', 'E', 'N', 'D', 0};
    return AddChunk(kChunkEnd, 1, 8, kEnd);
}

// Counts the declared size, not data.size(), to match WriteToBuffer, which fills the gap of a
// chunk without data.
size_t ChunkFile::TotalSize() const {
    size_t total = 0;
    for (const Chunk& c : chunks_) total += kHeaderSize + c.size;
    return total;
}

int ChunkFile::WriteToFile(const std::string& path) const {
    if (chunks_.empty()) return 0;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    for (const Chunk& c : chunks_) {
        uint8_t header[kHeaderSize];
        PutHeader(header, c);
        if (std::fwrite(header, 1, kHeaderSize, f) != kHeaderSize) {
            std::fclose(f);
            return 0;
        }
        if (c.size != 0 && !c.data.empty()) {
            if (std::fwrite(c.data.data(), 1, c.data.size(), f) != c.data.size()) {
                std::fclose(f);
                return 0;
            }
        }
    }
    // fclose flushes what is still buffered, so a write error may show only here and has to count
    // as a failure.
    return std::fclose(f) == 0 ? 1 : 0;
}

namespace {

// Reads a chunk file's bytes from a descriptor, in order.
struct FileSource {
    int fd;
    bool Take(uint8_t* out, size_t n) {
        while (n > 0) {
            // read may deliver fewer bytes than asked, so the loop goes on until n is used up. An
            // interrupted call is repeated; 0 means the file ended early and fails like an error.
            ssize_t r = ::read(fd, out, n);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            out += r;
            n -= static_cast<size_t>(r);
        }
        return true;
    }
};

struct BufferSource {
    std::span<const uint8_t> bytes;
    size_t at = 0;
    bool Take(uint8_t* out, size_t n) {
        // Compared by subtraction because at + n could overflow; at never passes bytes.size(), so
        // the difference cannot wrap.
        if (n > bytes.size() - at) return false;
        if (n != 0) std::memcpy(out, bytes.data() + at, n);
        at += n;
        return true;
    }
};

}  // namespace

// Appends to chunks_ without clearing it, so the callers call Clear and reset lastRead_ first.
// total must be the length the source was made for: the bounds come from it, not from the source.
template <typename Source>
void ChunkFile::ReadChunks(uint64_t total, Source& source) {
    ChunkReadReport& report = lastRead_;
    report.total = total;
    uint64_t at = 0;
    for (size_t index = 0;; ++index) {
        report.offset = at;
        report.index = index;
        // Cannot wrap: at grows only by a header and a size already checked against what was left.
        // With 20 bytes in total and a first chunk of size 8, at becomes 12 + 8 = 20, nothing
        // remains, and the walk ends as NoEndChunk.
        const uint64_t remaining = total - at;
        if (remaining == 0) {
            report.status = ChunkReadStatus::NoEndChunk;
            return;
        }
        // Tested after the check for remaining bytes, so exactly 64 chunks with nothing behind
        // them give NoEndChunk; only further bytes give TooManyChunks.
        if (index == kMaxChunks) {
            report.status = ChunkReadStatus::TooManyChunks;
            return;
        }
        uint8_t header[kHeaderSize];
        if (remaining < kHeaderSize || !source.Take(header, kHeaderSize)) {
            report.status = ChunkReadStatus::CutHeader;
            return;
        }
        Chunk c = ParseHeader(header);
        // The size is checked against what is left before anything is allocated.
        if (c.size > remaining - kHeaderSize) {
            report.status = ChunkReadStatus::ChunkTooLong;
            report.id = c.id;
            report.size = c.size;
            return;
        }
        if (c.size != 0) {
            c.data.resize(c.size);
            if (!source.Take(c.data.data(), c.size)) {
                // The file shrank under the read: as if cut there.
                report.status = ChunkReadStatus::ChunkTooLong;
                report.id = c.id;
                report.size = c.size;
                return;
            }
        }
        at += kHeaderSize + c.size;
        // Taken before the move below. The end chunk is stored too, so callers can find it as the
        // last one in the list.
        const bool end = c.id == kChunkEnd;
        chunks_.push_back(std::move(c));
        if (end) {
            report.status = ChunkReadStatus::Ended;
            // After a proper end the offset is the position just past the end chunk; bytes beyond
            // it are ignored.
            report.offset = at;
            return;
        }
    }
}

int ChunkFile::ReadFromFile(const std::string& path) {
    Clear();
    lastRead_ = ChunkReadReport();
    auto fail = [&](ChunkReadStatus status, std::string cause) {
        lastRead_.status = status;
        lastRead_.cause = std::move(cause);
        return 0;
    };
    // Non-blocking: a FIFO in place of the file must not stall the program.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(ChunkReadStatus::CannotOpen, std::strerror(errno));
    struct stat st {};
    // Checks the opened descriptor, not the path, so the test applies to the very file that is
    // read. st starts zeroed, so a failed fstat gets the second cause text.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(ChunkReadStatus::CannotOpen,
                    S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file");
    }
    // The file's length bounds every size field: no allocation beyond what it holds.
    const uint64_t length = static_cast<uint64_t>(std::max<off_t>(st.st_size, 0));
    // Set before the size test because Describe quotes the total for a file that is too large.
    lastRead_.total = length;
    if (length > kMaxFileSize) {
        ::close(fd);
        lastRead_.status = ChunkReadStatus::TooLarge;
        return 0;
    }
    FileSource source{fd};
    ReadChunks(length, source);
    ::close(fd);
    // Also 1 when the walk met a fault; callers look at LastRead() for that.
    return 1;
}

size_t ChunkFile::WriteToBuffer(uint8_t* buffer) const {
    if (chunks_.empty() || !buffer) return 0;
    size_t at = 0;
    for (const Chunk& c : chunks_) {
        PutHeader(buffer + at, c);
        at += kHeaderSize;
        if (c.size != 0) {
            // A chunk that lost its data still takes its size in the image, as zeros.
            if (c.data.size() == c.size)
                std::memcpy(buffer + at, c.data.data(), c.size);
            else
                std::memset(buffer + at, 0, c.size);
            at += c.size;
        }
    }
    return at;
}

std::vector<uint8_t> ChunkFile::WriteToVector() const {
    // Sized by TotalSize, the room WriteToBuffer needs; with no chunks the vector stays empty.
    std::vector<uint8_t> out(TotalSize());
    if (!out.empty()) WriteToBuffer(out.data());
    return out;
}

size_t ChunkFile::ReadFromBuffer(std::span<const uint8_t> buffer) {
    Clear();
    lastRead_ = ChunkReadReport();
    lastRead_.total = buffer.size();
    if (buffer.size() > kMaxFileSize) {
        lastRead_.status = ChunkReadStatus::TooLarge;
        return 0;
    }
    BufferSource source{buffer};
    ReadChunks(buffer.size(), source);
    // The bytes of the chunks kept: a faulty chunk's header is not counted as used.
    size_t used = 0;
    for (const Chunk& c : chunks_) used += kHeaderSize + c.size;
    return used;
}

std::string ChunkReadReport::Describe() const {
    auto number = [](uint64_t n) { return std::to_string(n); };
    switch (status) {
        case ChunkReadStatus::Ended:
            return "";
        case ChunkReadStatus::NoEndChunk:
            return "The file ends after " + number(index) + (index == 1 ? " chunk" : " chunks") +
                   " without its end chunk.";
        case ChunkReadStatus::CutHeader:
            if (index == 0)
                return "The file is cut short inside its first chunk: it holds " + number(total) +
                       " bytes, and a chunk's header alone takes " +
                       number(ChunkFile::kHeaderSize) + ".";
            return "The file is cut short inside the header of chunk " + number(index + 1) +
                   " at byte " + number(offset) + ".";
        case ChunkReadStatus::ChunkTooLong:
            // Cannot wrap, because this status is set only after a whole header fitted. A chunk at
            // byte 20 of a 40-byte file leaves 40 - 20 - 12 = 8.
            return "Chunk " + number(index + 1) + " (id " + std::to_string(id) + ") at byte " +
                   number(offset) + " claims " + number(size) + " bytes, but only " +
                   number(total - offset - ChunkFile::kHeaderSize) + " follow in the file.";
        case ChunkReadStatus::TooManyChunks:
            return "The file holds more than " + number(ChunkFile::kMaxChunks) +
                   " chunks; a Tiltmatch file has at most nine.";
        case ChunkReadStatus::TooLarge:
            return "The file is " + number(total) + " bytes, larger than the " +
                   number(ChunkFile::kMaxFileSize >> 20) + " MB a Tiltmatch file can be.";
        case ChunkReadStatus::CannotOpen:
            return "The file cannot be read: " + cause + ".";
    }
    return "";
}

const Chunk* ChunkFile::FindChunk(int32_t id) const {
    for (const Chunk& c : chunks_)
        if (c.id == id) return &c;
    return nullptr;
}

Chunk* ChunkFile::FindChunk(int32_t id) {
    for (Chunk& c : chunks_)
        if (c.id == id) return &c;
    return nullptr;
}

}  // namespace cv
