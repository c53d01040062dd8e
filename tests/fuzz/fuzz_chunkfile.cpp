// The chunked data file, read from a buffer and from a file, then written back; and the
// same bytes read as a whole message, whose parts build a message that reads back alike.
#include <cstdint>
#include <string>

#include "cvdf/chunkfile.h"
#include "cvdf/message.h"
#include "fuzz/fuzz_env.h"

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
    cv::ParsedMessage m = cv::ParseMessage({data, size});
    cv::ParsedMessage again = cv::ParseMessage(cv::BuildMessage(m.Parts));
    FUZZ_CHECK(again.Parts == m.Parts);
    FUZZ_CHECK(again.GameDataStatus == m.GameDataStatus);
    return 0;
}

}  // namespace cvfuzz

CVFUZZ_ENTRY(cvfuzz::RunChunkfile)
