// The chunked data file, read from a buffer and from a file, then written back.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "mail/chunkfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cv::ChunkFile f;
    f.ReadFromBuffer({data, size});
    std::vector<uint8_t> image = f.WriteToVector();
    cv::ChunkFile g;
    g.ReadFromBuffer(image);
    if (g.Count() != f.Count()) __builtin_trap();
    static const std::string path = "/tmp/fuzz_chunkfile_" + std::to_string(getpid());
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
        cv::ChunkFile h;
        h.ReadFromFile(path);
        if (h.Count() != f.Count()) __builtin_trap();
    }
    return 0;
}
