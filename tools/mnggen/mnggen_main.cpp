// mnggen OUT.mng [FRAMES-DIR]: writes the default advert banner; with a folder, also
// each frame as a PNG for review.
#include <cstdio>
#include <fstream>
#include <string>

#include "mnggen/banner.h"
#include "mnggen/mng.h"

namespace {
bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return !bytes.empty() && static_cast<bool>(out);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: mnggen OUT.mng [FRAMES-DIR]\n");
        return 2;
    }
    std::vector<cv::mng::Frame> frames = cv::mng::DrawBanner();
    if (frames.empty()) {
        std::fprintf(stderr, "mnggen: cannot load the title's typeface\n");
        return 1;
    }
    std::vector<cv::mng::Layer> layers = cv::mng::BannerLayers(frames);
    if (layers.empty()) {
        std::fprintf(stderr, "mnggen: the animation moves outside its patch\n");
        return 1;
    }
    if (!Write(argv[1], cv::mng::EncodeMng(layers, cv::mng::kBannerWidth, cv::mng::kBannerHeight,
                                           cv::mng::kBannerDelayMs))) {
        std::fprintf(stderr, "mnggen: cannot write %s\n", argv[1]);
        return 1;
    }
    if (argc == 3) {
        for (size_t i = 0; i < frames.size(); ++i) {
            std::string path = std::string(argv[2]) + "/frame" + std::to_string(i) + ".png";
            if (!Write(path, cv::mng::EncodePng(frames[i]))) {
                std::fprintf(stderr, "mnggen: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
