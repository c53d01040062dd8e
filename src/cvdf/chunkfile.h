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

// How the last read ended. Every fault still keeps the chunks read whole before it.
enum class ChunkReadStatus {
    Ended,          // at the end chunk
    NoEndChunk,     // the bytes ran out between two chunks
    CutHeader,      // the bytes ran out inside a chunk's header
    ChunkTooLong,   // a chunk's size is larger than what follows its header
    TooManyChunks,  // more than ChunkFile::kMaxChunks chunks before an end
    TooLarge,       // the whole file is over ChunkFile::kMaxFileSize: nothing read
    CannotOpen,     // missing, unreadable, or not a regular file: nothing read
};

struct ChunkReadReport {
    ChunkReadStatus status = ChunkReadStatus::Ended;
    uint64_t total = 0;   // bytes in the file or buffer
    uint64_t offset = 0;  // where the faulty chunk (or header) begins
    size_t index = 0;     // its number, from 0
    int32_t id = 0;       // ChunkTooLong: the chunk's id
    uint32_t size = 0;    // ChunkTooLong: the size it claims
    std::string cause;    // CannotOpen: why

    bool Faulty() const {
        return status != ChunkReadStatus::Ended && status != ChunkReadStatus::NoEndChunk;
    }
    // One sentence naming the fault, for the player and the log ("" when the read ended
    // at its end chunk).
    std::string Describe() const;
};

class ChunkFile {
public:
    static constexpr size_t kHeaderSize = 12;
    // Bounds that no real file comes near (a message holds at most nine chunks, and with
    // its banner well under a megabyte): a hostile file is refused, or its read stopped,
    // before it costs memory or time. Runs of empty chunks count like any other.
    static constexpr uint64_t kMaxFileSize = 64u << 20;
    static constexpr size_t kMaxChunks = 64;

    // Appends a chunk; it keeps its own copy of size bytes when data is given.
    Chunk* AddChunk(int32_t id, int32_t second, uint32_t size, const void* data);
    // Appends the end chunk: "CVDFEND" and a zero byte.
    Chunk* AddEndChunk();

    // 1 on success, 0 when the file cannot be created or a write fails, or there are no
    // chunks (no file is created then).
    int WriteToFile(const std::string& path) const;
    // 1 once the file was opened, 0 when it could not be or is larger than kMaxFileSize
    // (LastRead() says which). Reads chunks until the end chunk; a chunk cut short by the
    // end of the file is dropped, and nothing past the file is ever asked for. Never
    // blocks on a FIFO.
    int ReadFromFile(const std::string& path);

    // The image in memory; buffer must hold TotalSize() bytes. Returns bytes written.
    size_t WriteToBuffer(uint8_t* buffer) const;
    std::vector<uint8_t> WriteToVector() const;
    // Returns the bytes consumed; never reads past the buffer. A buffer over kMaxFileSize
    // is not read at all.
    size_t ReadFromBuffer(std::span<const uint8_t> buffer);
    // How the last ReadFromFile or ReadFromBuffer ended.
    const ChunkReadReport& LastRead() const { return lastRead_; }

    // First chunk of this id in list order, or null. Valid until Clear, a read or destruction.
    const Chunk* FindChunk(int32_t id) const;
    Chunk* FindChunk(int32_t id);

    void Clear() { chunks_.clear(); }
    size_t Count() const { return chunks_.size(); }
    size_t TotalSize() const;
    const std::list<Chunk>& Chunks() const { return chunks_; }

private:
    // The one chunk walk of both reads: `next` gives the next n bytes, or false.
    template <typename Source>
    void ReadChunks(uint64_t total, Source& source);

    std::list<Chunk> chunks_;
    ChunkReadReport lastRead_;
};

}  // namespace cv
