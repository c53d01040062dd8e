#include "mnggen/mng.h"

#include <png.h>
#include <zlib.h>

#include <cstring>

namespace cv::mng {
namespace {

void PutBe32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutBe32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data() + start, static_cast<uInt>(data.size() + 4));
    PutBe32(out, static_cast<uint32_t>(crc));
}

void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void Flush(png_structp) {}

}  // namespace

std::vector<uint8_t> EncodePng(const Frame& f) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    png_set_write_fn(png, &out, WriteToVector, Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(f.width), static_cast<png_uint_32>(f.height),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < f.height; ++y) {
        png_bytep row = const_cast<png_bytep>(f.rgb.data() + static_cast<size_t>(y) * f.width * 3);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> EncodeMng(const std::vector<Layer>& layers, int width, int height,
                               uint32_t delayMs) {
    if (layers.empty() || layers[0].x != 0 || layers[0].y != 0 || layers[0].image.width != width ||
        layers[0].image.height != height)
        return {};
    std::vector<uint8_t> out = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> d;
    PutBe32(d, static_cast<uint32_t>(width));
    PutBe32(d, static_cast<uint32_t>(height));
    PutBe32(d, 1000);                                            // ticks per second: milliseconds
    PutBe32(d, static_cast<uint32_t>(layers.size()));            // layers
    PutBe32(d, static_cast<uint32_t>(layers.size()));            // frames
    PutBe32(d, static_cast<uint32_t>(layers.size() * delayMs));  // play time of one pass
    // Simplicity profile: valid (bit 0), simple MNG features only (bit 1), and with
    // bit 6 set, no background transparency, semi-transparency or stored objects;
    // no complex features, JNG, Delta-PNG or transparency: MNG-LC.
    PutBe32(d, 1 | 2 | 64);
    Chunk(out, "MHDR", d);

    // TERM: after the last frame, show the first again, for ever.
    d.clear();
    d.push_back(3);          // termination action: repeat
    d.push_back(0);          // after the iterations: show the last frame
    PutBe32(d, 0);           // delay before repeating (the frame's own delay applies)
    PutBe32(d, 0x7FFFFFFF);  // iterations: infinite
    Chunk(out, "TERM", d);

    // FRAM: framing mode 1 (each image a frame, no background between frames), the
    // delay for this and every later frame.
    d.clear();
    d.push_back(1);  // framing mode
    d.push_back(0);  // empty name, terminated
    d.push_back(2);  // change interframe delay: from now on
    d.push_back(0);  // timeout unchanged
    d.push_back(0);  // clipping unchanged
    d.push_back(0);  // sync ids unchanged
    PutBe32(d, delayMs);
    Chunk(out, "FRAM", d);

    for (const Layer& l : layers) {
        if (l.x < 0 || l.y < 0 || l.x + l.image.width > width || l.y + l.image.height > height)
            return {};
        // DEFI: object 0 (shown at once, not kept), shown, abstract, at (x, y).
        d.clear();
        d.push_back(0);
        d.push_back(0);
        d.push_back(0);
        d.push_back(0);
        PutBe32(d, static_cast<uint32_t>(l.x));
        PutBe32(d, static_cast<uint32_t>(l.y));
        Chunk(out, "DEFI", d);
        std::vector<uint8_t> png = EncodePng(l.image);
        if (png.size() < 8) return {};
        out.insert(out.end(), png.begin() + 8, png.end());  // the chunks, without signature
    }
    Chunk(out, "MEND", {});
    return out;
}

Frame Crop(const Frame& f, int x, int y, int w, int h) {
    Frame c;
    c.width = w;
    c.height = h;
    c.rgb.resize(static_cast<size_t>(w) * h * 3);
    for (int r = 0; r < h; ++r)
        std::memcpy(&c.rgb[static_cast<size_t>(r) * w * 3],
                    &f.rgb[(static_cast<size_t>(y + r) * f.width + x) * 3],
                    static_cast<size_t>(w) * 3);
    return c;
}

}  // namespace cv::mng
