// The default advert banner: a well-formed MNG-LC of opaque 8-bit RGB PNG frames at
// the size of the console's banner area, looping for ever, with frame delays in whole
// ticks; the banner's player shows it frame by frame exactly as its images compose.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "audio_data.h"
#include "cvutil/cvu_mng.h"

namespace cv::audiotest {
namespace {

// The PNG chunk CRC (CRC-32, reflected, polynomial 0xEDB88320).
uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
    std::vector<uint8_t> raw;  // length, type, data and CRC, as stored
};

std::vector<uint8_t> ReadBanner() {
    std::ifstream in(BaseDir() + "/gfx/banner/default.mng", std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

// Splits the stream into chunks; false on a bad signature, a chunk running past the
// end or a wrong CRC.
bool Chunks(const std::vector<uint8_t>& f, std::vector<Chunk>& out, std::string& why) {
    const uint8_t sig[8] = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (f.size() < 8 || std::memcmp(f.data(), sig, 8) != 0) {
        why = "no MNG signature";
        return false;
    }
    size_t at = 8;
    while (at < f.size()) {
        if (at + 12 > f.size()) {
            why = "truncated chunk header";
            return false;
        }
        uint32_t n = Be32(&f[at]);
        if (n > f.size() - at - 12) {
            why = "chunk runs past the end";
            return false;
        }
        Chunk c;
        c.type.assign(reinterpret_cast<const char*>(&f[at + 4]), 4);
        c.data.assign(f.begin() + at + 8, f.begin() + at + 8 + n);
        c.raw.assign(f.begin() + at, f.begin() + at + 12 + n);
        if (Crc32(&f[at + 4], n + 4) != Be32(&f[at + 8 + n])) {
            why = "bad CRC in " + c.type;
            return false;
        }
        out.push_back(std::move(c));
        at += 12 + n;
    }
    return true;
}

// The banner area of the console, when that file is installed.
bool ConsoleBannerSize(int& w, int& h) {
    std::ifstream in(BaseDir() + "/brc/console.brc");
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    std::istringstream words(text.str());
    std::string word;
    bool inBanner = false;
    while (words >> word) {
        if (word == "adBanner")
            inBanner = true;
        else if (inBanner && word == "END")
            return false;
        else if (inBanner && word == "SIZE")
            return static_cast<bool>(words >> w >> h);
    }
    return false;
}

TEST(Banner, IsAnOpaqueLoopingMngLcOfTheBannerAreasSize) {
    std::vector<uint8_t> f = ReadBanner();
    ASSERT_FALSE(f.empty()) << "gfx/banner/default.mng missing";
    EXPECT_LT(f.size(), 64u * 1024) << "received banners replace it: keep it small";
    std::vector<Chunk> chunks;
    std::string why;
    ASSERT_TRUE(Chunks(f, chunks, why)) << why;
    ASSERT_GE(chunks.size(), 3u);

    ASSERT_EQ(chunks.front().type, "MHDR");
    ASSERT_EQ(chunks.front().data.size(), 28u);
    uint32_t width = Be32(&chunks[0].data[0]), height = Be32(&chunks[0].data[4]);
    uint32_t ticksPerSecond = Be32(&chunks[0].data[8]);
    uint32_t profile = Be32(&chunks[0].data[24]);
    int bw = 468, bh = 60;
    ConsoleBannerSize(bw, bh);
    EXPECT_EQ(width, uint32_t(bw));
    EXPECT_EQ(height, uint32_t(bh));
    EXPECT_EQ(profile & 1u, 1u) << "profile valid";
    EXPECT_EQ(profile & (4u | 8u | 16u | 32u), 0u)
        << "no complex features, transparency, JNG or Delta-PNG";
    EXPECT_EQ(chunks.back().type, "MEND");

    // Loops for ever: TERM with "repeat" right after the header.
    ASSERT_EQ(chunks[1].type, "TERM");
    EXPECT_EQ(chunks[1].data[0], 3);

    int frames = 0;
    for (const Chunk& c : chunks) {
        if (c.type == "FRAM" && c.data.size() >= 10 && c.data[2] != 0) {
            // Delays become ticks of 30 a second: whole ticks, a tenth of a second up.
            double ms = Be32(&c.data[6]) * 1000.0 / ticksPerSecond;
            EXPECT_GE(ms, 100.0);
            EXPECT_LE(ms, 3000.0);
            double ticks = ms * 30 / 1000;
            EXPECT_NEAR(ticks, std::round(ticks), 0.05) << ms << " ms";
        }
        if (c.type == "IHDR") {
            ++frames;
            ASSERT_EQ(c.data.size(), 13u);
            EXPECT_EQ(c.data[8], 8) << "8 bits a channel";
            EXPECT_EQ(c.data[9], 2) << "RGB, no alpha, no palette";
            EXPECT_EQ(c.data[12], 0) << "not interlaced";
        }
        EXPECT_NE(c.type, "JHDR");
        EXPECT_NE(c.type, "tRNS");
    }
    EXPECT_GE(frames, 2) << "an animation";
}

// The pictures the frames should show: each PNG pasted where its DEFI puts it.
std::vector<std::vector<uint8_t>> ExpectedFrames(const std::vector<Chunk>& chunks, int w, int h) {
    std::vector<std::vector<uint8_t>> out;
    std::vector<uint8_t> canvas(size_t(w) * h * 3, 0);
    int x = 0, y = 0;
    std::vector<uint8_t> png;
    const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const Chunk& c : chunks) {
        if (c.type == "DEFI" && c.data.size() >= 12) {
            x = int(Be32(&c.data[4]));
            y = int(Be32(&c.data[8]));
        } else if (c.type == "IHDR") {
            png.assign(sig, sig + 8);
        }
        if (!png.empty()) png.insert(png.end(), c.raw.begin(), c.raw.end());
        if (c.type == "IEND" && !png.empty()) {
            png_image img;
            std::memset(&img, 0, sizeof img);
            img.version = PNG_IMAGE_VERSION;
            if (!png_image_begin_read_from_memory(&img, png.data(), png.size())) return {};
            img.format = PNG_FORMAT_RGB;
            std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
            if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) return {};
            for (uint32_t r = 0; r < img.height && y + int(r) < h; ++r)
                for (uint32_t k = 0; k < img.width && x + int(k) < w; ++k)
                    std::memcpy(&canvas[(size_t(y + r) * w + x + k) * 3],
                                &rgb[(size_t(r) * img.width + k) * 3], 3);
            out.push_back(canvas);
            png.clear();
        }
    }
    return out;
}

TEST(Banner, PlaysEveryFrameAsComposedAndLoops) {
    const std::vector<uint8_t> file = ReadBanner();
    std::vector<Chunk> chunks;
    std::string why;
    ASSERT_TRUE(Chunks(file, chunks, why)) << why;
    ASSERT_EQ(chunks[0].type, "MHDR");
    int w = int(Be32(&chunks[0].data[0])), h = int(Be32(&chunks[0].data[4]));
    auto expected = ExpectedFrames(chunks, w, h);
    ASSERT_GE(expected.size(), 2u);

    MngPlayer player;
    ASSERT_EQ(player.Load(file), "");
    EXPECT_EQ(player.Width(), w);
    EXPECT_EQ(player.Height(), h);
    // Two whole cycles: the loop must come round to the first frame again.
    std::vector<uint32_t> delays;
    for (size_t i = 0; i < expected.size() * 2; ++i) {
        const MngPlayer::Step step = player.Next();
        ASSERT_TRUE(step.drawn && step.waitMs) << "frame " << i;
        delays.push_back(*step.waitMs);
        const auto canvas = player.Canvas();
        EXPECT_TRUE(std::equal(canvas.begin(), canvas.end(), expected[i % expected.size()].begin(),
                               expected[i % expected.size()].end()))
            << "frame " << i;
        EXPECT_EQ(delays[i], delays[0]);
    }
    EXPECT_NE(expected[0], expected[1]) << "the pennant moves";
}

}  // namespace
}  // namespace cv::audiotest
