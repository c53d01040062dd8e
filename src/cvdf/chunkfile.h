// The chunked data file (".cvdft"): numbered chunks of raw bytes closed by an end chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <span>
#include <string>
#include <vector>

namespace cv {

enum ChunkId : int32_t {
    kChunkFileInfo = 1,
    kChunkSender = 2,
    kChunkProfileConfirmation = 3,
    kChunkEquipmentUpdate = 4,
    kChunkAdvertBanner = 5,
    kChunkGameData = 6,
    kChunkFriendList = 9,
    kChunkEnd = 255,
};

struct Chunk {
    int32_t id = 0;
    int32_t second = 1;  // written as 1, never interpreted when read
    uint32_t size = 0;
    std::vector<uint8_t> data;  // empty when size is 0 (or the memory could not be had)

    bool HasData() const { return size != 0 && data.size() == size; }
    std::span<const uint8_t> Bytes() const { return {data.data(), data.size()}; }
};

class ChunkFile {
public:
    static constexpr size_t kHeaderSize = 12;

    // Appends a chunk; it keeps its own copy of size bytes when data is given.
    Chunk* AddChunk(int32_t id, int32_t second, uint32_t size, const void* data);
    // Appends the end chunk: "CVDFEND" and a zero byte.
    Chunk* AddEndChunk();

    // 1 on success, 0 when the file cannot be created or a write fails, or there are no
    // chunks (no file is created then).
    int WriteToFile(const std::string& path) const;
    // 1 once the file was opened, 0 when it could not be. Reads chunks until the end
    // chunk; a chunk cut short by the end of the file is dropped, and nothing past the
    // file is ever asked for.
    int ReadFromFile(const std::string& path);

    // The image in memory; buffer must hold TotalSize() bytes. Returns bytes written.
    size_t WriteToBuffer(uint8_t* buffer) const;
    std::vector<uint8_t> WriteToVector() const;
    // Returns the bytes consumed; never reads past the buffer.
    size_t ReadFromBuffer(std::span<const uint8_t> buffer);

    // First chunk of this id in list order, or null. Valid until Clear, a read or destruction.
    const Chunk* FindChunk(int32_t id) const;
    Chunk* FindChunk(int32_t id);

    void Clear() { chunks_.clear(); }
    size_t Count() const { return chunks_.size(); }
    size_t TotalSize() const;
    const std::list<Chunk>& Chunks() const { return chunks_; }

private:
    std::list<Chunk> chunks_;
};

}  // namespace cv
