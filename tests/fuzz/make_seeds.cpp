// Writes the seed corpus of every fuzz target: small valid and near-valid inputs made
// by our own code. Usage: fuzz_seeds DIR (creates DIR/<target>/...).
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mail/chunkfile.h"

namespace {

void Write(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(dir);
    std::ofstream f(dir + "/" + name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Write(const std::string& dir, const std::string& name, const std::string& text) {
    Write(dir, name, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string root = argv[1];
    {
        cv::ChunkFile f;
        std::vector<uint8_t> info(462, 0);
        info[0] = 'C'; info[1] = 'V'; info[2] = 'D'; info[3] = 'F'; info[5] = 8;
        f.AddChunk(cv::kChunkFileInfo, 1, static_cast<uint32_t>(info.size()), info.data());
        std::vector<uint8_t> turn(81, 0);
        f.AddChunk(cv::kChunkGameData, 1, static_cast<uint32_t>(turn.size()), turn.data());
        f.AddChunk(cv::kChunkSender, 1, 0, nullptr);
        f.AddEndChunk();
        Write(root + "/fuzz_chunkfile", "challenge", f.WriteToVector());
        cv::ChunkFile e;
        e.AddEndChunk();
        Write(root + "/fuzz_chunkfile", "end_only", e.WriteToVector());
    }
    Write(root + "/fuzz_settings", "settings",
          "[Corvane Tiltmatch!]\nInstallDir = /usr/share/games/tiltmatch\nGameID=8\nMusic=0\n"
          "[mail]\ntransport = outbox\n");
    Write(root + "/fuzz_settings", "gui", "BUTTON start\nPOSITION 10 20\nLABEL Start the game\nEND\n");
    return 0;
}
