#include "cvdf/chunkfile.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "cvutil/cvu_bytes.h"

namespace cv {
namespace {

void PutHeader(uint8_t* out, const Chunk& c) {
    std::span<uint8_t> h(out, ChunkFile::kHeaderSize);
    PutS32(h, 0, c.id);
    PutS32(h, 4, c.second);
    PutU32(h, 8, c.size);
}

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
    if (size != 0 && data) {
        try {
            const uint8_t* p = static_cast<const uint8_t*>(data);
            c.data.assign(p, p + size);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    chunks_.push_back(std::move(c));
    return &chunks_.back();
}

Chunk* ChunkFile::AddEndChunk() {
    static const char kEnd[8] = {'C', 'V', 'D', 'F', 'E', 'N', 'D', 0};
    return AddChunk(kChunkEnd, 1, 8, kEnd);
}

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
    return std::fclose(f) == 0 ? 1 : 0;
}

int ChunkFile::ReadFromFile(const std::string& path) {
    Clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    // The file's length bounds every size field: no allocation beyond what it holds.
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (length < 0) {
        std::fclose(f);
        return 1;
    }
    uint64_t remaining = static_cast<uint64_t>(length);
    while (remaining >= kHeaderSize) {
        uint8_t header[kHeaderSize];
        if (std::fread(header, 1, kHeaderSize, f) != kHeaderSize) break;
        remaining -= kHeaderSize;
        Chunk c = ParseHeader(header);
        if (c.size > remaining) break;  // cut short: not used as if it were whole
        if (c.size != 0) {
            try {
                c.data.resize(c.size);
            } catch (const std::bad_alloc&) {
                break;
            }
            if (std::fread(c.data.data(), 1, c.size, f) != c.size) break;
            remaining -= c.size;
        }
        bool end = c.id == kChunkEnd;
        chunks_.push_back(std::move(c));
        if (end) break;
    }
    std::fclose(f);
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
    std::vector<uint8_t> out(TotalSize());
    if (!out.empty()) WriteToBuffer(out.data());
    return out;
}

size_t ChunkFile::ReadFromBuffer(std::span<const uint8_t> buffer) {
    Clear();
    size_t at = 0;
    while (buffer.size() - at >= kHeaderSize) {
        Chunk c = ParseHeader(buffer.data() + at);
        if (c.size > buffer.size() - at - kHeaderSize) break;
        at += kHeaderSize;
        if (c.size != 0) {
            c.data.assign(buffer.begin() + static_cast<std::ptrdiff_t>(at),
                          buffer.begin() + static_cast<std::ptrdiff_t>(at + c.size));
            at += c.size;
        }
        bool end = c.id == kChunkEnd;
        chunks_.push_back(std::move(c));
        if (end) break;
    }
    return at;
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
