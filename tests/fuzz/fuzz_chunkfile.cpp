// The chunked data file, read from a buffer and from a file, then written back.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_env.h"
#include "cvdf/chunkfile.h"

namespace cvfuzz {

int RunChunkfile(const uint8_t* data, size_t size) {
    cv::ChunkFile f;
    f.ReadFromBuffer({data, size});
    std::vector<uint8_t> image = f.WriteToVector();
    cv::ChunkFile g;
    g.ReadFromBuffer(image);
    FUZZ_CHECK(g.Count() == f.Count());
    static const std::string path = ScratchDir("chunkfile") + "in.cvdf";
    if (WriteBytes(path, {data, size})) {
        cv::ChunkFile h;
        h.ReadFromFile(path);
        FUZZ_CHECK(h.Count() == f.Count());
    }
    return 0;
}

}  // namespace cvfuzz

CVFUZZ_ENTRY(cvfuzz::RunChunkfile)
