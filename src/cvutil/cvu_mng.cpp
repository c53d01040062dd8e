#include "cvutil/cvu_mng.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "cvutil/cvu_bytes.h"

namespace cv {
namespace {

constexpr uint8_t kMngSignature[8] = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// TERM's iteration count that means "for ever".
constexpr uint32_t kForever = 0x7FFFFFFF;

bool Starts(std::span<const uint8_t> file, const uint8_t (&signature)[8]) {
    return file.size() >= 8 && std::memcmp(file.data(), signature, 8) == 0;
}

// A chunk type for a message: letters only, anything else as '?'.
std::string Printable(std::span<const uint8_t> type) {
    std::string s;
    for (uint8_t c : type) s += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? char(c) : '?';
    return s;
}

struct Chunk {
    std::string type;
    std::span<const uint8_t> data;
    std::span<const uint8_t> whole;  // length, type, data and CRC
};

// The chunks after the signature, each whole inside the file and matching its CRC.
class ChunkReader {
public:
    explicit ChunkReader(std::span<const uint8_t> file) : file_(file) {}
    // False at the end of the file, or with error set at a damaged chunk.
    bool Next(Chunk& c, std::string& error) {
        if (at_ == file_.size()) return false;
        if (file_.size() - at_ < 12) {
            error = "a chunk cut short";
            return false;
        }
        const uint32_t length = GetU32Be(file_, at_);
        if (length > 0x7FFFFFFF || length > file_.size() - at_ - 12) {
            error = "a chunk longer than the file";
            return false;
        }
        const auto typed = file_.subspan(at_ + 4, 4 + static_cast<size_t>(length));
        const uint32_t crc = static_cast<uint32_t>(
            crc32(crc32(0, nullptr, 0), typed.data(), static_cast<uInt>(typed.size())));
        c.type = Printable(typed.first(4));
        if (crc != GetU32Be(file_, at_ + 8 + length)) {
            error = "a bad CRC in chunk " + c.type;
            return false;
        }
        c.data = typed.subspan(4);
        c.whole = file_.subspan(at_, 12 + static_cast<size_t>(length));
        at_ += c.whole.size();
        return true;
    }

private:
    std::span<const uint8_t> file_;
    size_t at_ = 8;
};

int64_t Signed(uint32_t v) {
    return static_cast<int32_t>(v);
}

// One PNG datastream decoded to 8-bit RGBA; empty when it is no image, else what is wrong.
std::string DecodePng(std::span<const uint8_t> png, int& w, int& h, std::vector<uint8_t>& rgba) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return std::string("a damaged image (") + image.message + ")";
    image.format = PNG_FORMAT_RGBA;
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    rgba.assign(PNG_IMAGE_SIZE(image), 0);
    const bool ok = png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
    std::string why = ok ? std::string() : std::string("a damaged image (") + image.message + ")";
    png_image_free(&image);
    return why;
}

// The width and height an IHDR gives, checked against the bounds before anything is decoded.
std::string ImageSizeProblem(std::span<const uint8_t> ihdr, int64_t& budget) {
    if (ihdr.size() != 13) return "an image header of the wrong length";
    const uint32_t w = GetU32Be(ihdr, 0), h = GetU32Be(ihdr, 4);
    if (w < 1 || h < 1 || w > kMngMaxSide || h > kMngMaxSide)
        return "an image of " + std::to_string(w) + "x" + std::to_string(h) + " pixels";
    budget -= static_cast<int64_t>(w) * h;
    if (budget < 0) return "too many pixels to decode";
    return {};
}

}  // namespace

std::string MngPlayer::Load(std::span<const uint8_t> file) {
    *this = MngPlayer();
    std::string why;
    if (Starts(file, kPngSignature)) {
        // A still picture: one frame, shown once.
        int64_t budget = kMngMaxPixels;
        if (file.size() < 33 || std::memcmp(file.data() + 12, "IHDR", 4) != 0)
            why = "a PNG file without its header";
        else
            why = ImageSizeProblem(file.subspan(16, GetU32Be(file, 8) == 13 ? 13 : 0), budget);
        Frame f;
        f.layers.emplace_back();
        if (why.empty()) {
            std::vector<uint8_t> rgba;
            why = DecodePng(file, width_, height_, rgba);
            if (why.empty() && int64_t{width_} * height_ > kMngMaxCanvasPixels)
                why = "a canvas of " + std::to_string(width_) + "x" + std::to_string(height_) +
                      " pixels";
            Image& i = f.layers.back();
            i.w = width_;
            i.h = height_;
            i.rgba = std::move(rgba);
        }
        frames_.push_back(std::move(f));
    } else if (Starts(file, kMngSignature)) {
        why = LoadMng(file);
    } else {
        why = "not an MNG or PNG file";
    }
    if (!why.empty()) {
        *this = MngPlayer();
        return why;
    }
    canvas_.assign(static_cast<size_t>(width_) * height_ * 3, 0);
    phase_ = Phase::Frames;
    return {};
}

std::string MngPlayer::LoadMng(std::span<const uint8_t> file) {
    ChunkReader reader(file);
    Chunk c;
    std::string why;
    bool header = false, term = false, ended = false, anyImage = false;
    uint32_t ticksPerSecond = 1;
    auto ms = [&](uint64_t ticks) {
        return static_cast<uint32_t>(std::min<uint64_t>(ticks * 1000 / ticksPerSecond, UINT32_MAX));
    };
    int mode = 1;
    uint32_t defaultDelay = 0, subframeDelay = 0;
    Frame subframe;  // framing modes 2 and 4: the layers of one frame
    int64_t x = 0, y = 0;
    int images = 0;
    int64_t decodeBudget = kMngMaxPixels, drawBudget = kMngMaxPixels;
    std::vector<uint8_t> png;
    bool inImage = false;

    auto endSubframe = [&] {
        if (!subframe.layers.empty()) frames_.push_back(std::move(subframe));
        subframe = Frame();
    };
    // The decoded image as a layer, cut to the canvas.
    auto addImage = [&]() -> std::string {
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        if (std::string bad = DecodePng(png, w, h, rgba); !bad.empty()) return bad;
        Image i;
        const int64_t left = std::clamp<int64_t>(x, 0, width_),
                      top = std::clamp<int64_t>(y, 0, height_),
                      right = std::clamp<int64_t>(x + w, 0, width_),
                      bottom = std::clamp<int64_t>(y + h, 0, height_);
        i.x = static_cast<int>(left);
        i.y = static_cast<int>(top);
        i.w = static_cast<int>(right - left);
        i.h = static_cast<int>(bottom - top);
        if (i.w == 0 || i.h == 0) i.w = i.h = 0;  // wholly outside: nothing to keep
        i.rgba.resize(static_cast<size_t>(i.w) * i.h * 4);
        for (int row = 0; row < i.h; ++row)
            std::memcpy(&i.rgba[static_cast<size_t>(row) * i.w * 4],
                        &rgba[(static_cast<size_t>(top - y + row) * w + (left - x)) * 4],
                        static_cast<size_t>(i.w) * 4);
        drawBudget -= static_cast<int64_t>(i.w) * i.h + (mode == 3 ? width_ * height_ : 0);
        if (drawBudget < 0) return "too much to draw";
        // Object 0 is not kept: the next image is placed afresh.
        x = y = 0;
        anyImage = true;
        if (mode == 1 || mode == 3) {
            Frame f;
            f.clear = mode == 3;
            f.layers.push_back(std::move(i));
            f.delayMs = subframeDelay;
            frames_.push_back(std::move(f));
        } else {
            if (subframe.layers.empty() && mode == 4) drawBudget -= width_ * height_;
            subframe.clear = mode == 4;
            subframe.layers.push_back(std::move(i));
            subframe.delayMs = subframeDelay;
        }
        return {};
    };

    while (why.empty() && !ended && reader.Next(c, why)) {
        if (!header) {
            if (c.type != "MHDR") return "no MHDR chunk first";
            if (c.data.size() != 28) return "a header of the wrong length";
            const uint32_t w = GetU32Be(c.data, 0), h = GetU32Be(c.data, 4);
            if (w < 1 || h < 1 || w > kMngMaxSide || h > kMngMaxSide ||
                int64_t{w} * h > kMngMaxCanvasPixels)
                return "a canvas of " + std::to_string(w) + "x" + std::to_string(h) + " pixels";
            ticksPerSecond = GetU32Be(c.data, 8);
            if (ticksPerSecond == 0 || ticksPerSecond > 1000) return "an unsupported frame rate";
            width_ = static_cast<int>(w);
            height_ = static_cast<int>(h);
            defaultDelay = subframeDelay = ms(1);
            header = true;
            continue;
        }
        if (inImage) {
            png.insert(png.end(), c.whole.begin(), c.whole.end());
            if (c.type == "IEND") {
                inImage = false;
                why = addImage();
            }
            continue;
        }
        if (c.type == "IHDR") {
            if (++images > kMngMaxImages) return "too many images";
            if (std::string bad = ImageSizeProblem(c.data, decodeBudget); !bad.empty()) return bad;
            png.assign(std::begin(kPngSignature), std::end(kPngSignature));
            png.insert(png.end(), c.whole.begin(), c.whole.end());
            inImage = true;
        } else if (c.type == "FRAM") {
            const auto d = c.data;
            if (!d.empty() && d[0] > 4) return "an unknown framing mode";
            endSubframe();
            if (!d.empty() && d[0] != 0) mode = d[0];
            subframeDelay = defaultDelay;
            // The name up to its NUL, then four change flags and the values they announce.
            size_t at = 1;
            while (at < d.size() && d[at] != 0) ++at;
            if (at + 1 >= d.size()) continue;  // a mode or a name alone
            at += 1;
            if (d.size() - at < 4) return "a frame definition cut short";
            const uint8_t changeDelay = d[at], changeTimeout = d[at + 1], changeClip = d[at + 2],
                          changeSync = d[at + 3];
            if (changeDelay > 2 || changeTimeout > 2 || changeClip > 2 || changeSync > 2)
                return "a frame definition of unknown kind";
            if (changeClip) return "a clipped frame";
            at += 4;
            const size_t fixed = (changeDelay ? 4 : 0) + (changeTimeout ? 4 : 0);
            if (d.size() - at < fixed) return "a frame definition cut short";
            const size_t rest = d.size() - at - fixed;
            if (changeSync ? rest == 0 || rest % 4 != 0 : rest != 0)
                return "a frame definition of the wrong length";
            if (changeDelay) {
                const uint32_t ticks = GetU32Be(d, at);
                if (ticks == 0) return "a frame delay of zero";
                subframeDelay = ms(ticks);
                if (changeDelay == 2) defaultDelay = subframeDelay;
            }
        } else if (c.type == "DEFI") {
            const auto d = c.data;
            if (d.size() == 28) return "a clipped image";
            if (d.size() != 2 && d.size() != 3 && d.size() != 4 && d.size() != 12)
                return "an object definition of the wrong length";
            // Only object 0, shown at once and not kept.
            if (d[0] != 0 || d[1] != 0) return "a stored object";
            if (d.size() == 12) {
                x = Signed(GetU32Be(d, 4));
                y = Signed(GetU32Be(d, 8));
            }
        } else if (c.type == "TERM") {
            const auto d = c.data;
            if (term || anyImage) return "a TERM chunk out of place";
            term = true;
            if (d.size() != 1 && d.size() != 10) return "a TERM chunk of the wrong length";
            termAction_ = d[0];
            if (termAction_ > 3 || (termAction_ == 3) != (d.size() == 10))
                return "an unknown TERM action";
            if (termAction_ == 3) {
                afterIterations_ = d[1];
                if (afterIterations_ > 2) return "an unknown TERM action";
                termDelayMs_ = ms(GetU32Be(d, 2));
                iterations_ = std::max<uint32_t>(GetU32Be(d, 6), 1);
            }
        } else if (c.type == "BACK") {
            // The colour is not used: the banner's background is black, as libmng drew it.
            const size_t n = c.data.size();
            if (n != 6 && n != 7 && n != 9 && n != 10) return "a background of the wrong length";
        } else if (c.type == "MEND") {
            ended = true;
        } else if (c.type == "MHDR") {
            return "a second MHDR chunk";
        } else if (c.type == "SAVE" || c.type == "SEEK") {
            // Places to start from: the banner always plays from the beginning.
        } else if (!(c.whole[4] & 0x20)) {
            return "an unsupported chunk (" + c.type + ")";
        }
    }
    if (!why.empty()) return why;
    if (!header) return "no MHDR chunk first";
    if (inImage) return "an image cut short";
    if (!ended) return "no MEND chunk";
    endSubframe();
    if (frames_.empty()) return "no image";
    return {};
}

bool MngPlayer::Visible(const Frame& f) const {
    return f.clear || std::any_of(f.layers.begin(), f.layers.end(),
                                  [](const Image& i) { return i.w > 0 && i.h > 0; });
}

MngPlayer::Area MngPlayer::Draw(const Frame& f) {
    Area drawn = f.clear ? Whole() : Area{};
    if (f.clear) std::fill(canvas_.begin(), canvas_.end(), 0);
    for (const Image& i : f.layers) {
        if (i.w > 0 && i.h > 0) {
            const bool none = drawn.right <= drawn.left || drawn.bottom <= drawn.top;
            drawn = none
                        ? Area{i.x, i.y, i.x + i.w, i.y + i.h}
                        : Area{std::min(drawn.left, i.x), std::min(drawn.top, i.y),
                               std::max(drawn.right, i.x + i.w), std::max(drawn.bottom, i.y + i.h)};
        }
        for (int row = 0; row < i.h; ++row) {
            const uint8_t* src = &i.rgba[static_cast<size_t>(row) * i.w * 4];
            uint8_t* dst = &canvas_[(static_cast<size_t>(i.y + row) * width_ + i.x) * 3];
            for (int col = 0; col < i.w; ++col, src += 4, dst += 3) {
                const unsigned a = src[3];
                if (a == 255) {
                    std::memcpy(dst, src, 3);
                } else if (a != 0) {
                    // libmng's rounding: (fg * a + bg * (255 - a) + 128) * 257 / 65536.
                    for (int k = 0; k < 3; ++k) {
                        const unsigned v = src[k] * a + dst[k] * (255 - a) + 128;
                        dst[k] = static_cast<uint8_t>((v + (v >> 8)) >> 8);
                    }
                }
            }
        }
    }
    return drawn;
}

MngPlayer::Step MngPlayer::Next() {
    Step s;
    switch (phase_) {
        case Phase::Frames: {
            const Frame& f = frames_[next_];
            s.drawn = Visible(f);
            s.changed = Draw(f);
            if (++next_ < frames_.size()) {
                s.waitMs = f.delayMs;
                return s;
            }
            // The end of a pass: TERM says what follows, after its own delay if that is longer.
            const uint32_t wait = std::max(f.delayMs, termDelayMs_);
            next_ = 0;
            if (termAction_ == 3 && (iterations_ == kForever || ++pass_ < iterations_)) {
                s.waitMs = wait;
                return s;
            }
            const uint8_t action = termAction_ == 3 ? afterIterations_ : termAction_;
            if (action == 0) {
                phase_ = Phase::Ended;  // the last frame stays
            } else {
                phase_ = action == 1 ? Phase::Cease : Phase::First;
                s.waitMs = wait;
            }
            return s;
        }
        case Phase::First:
            s.drawn = Visible(frames_[0]);
            s.changed = Draw(frames_[0]);
            phase_ = Phase::Ended;
            return s;
        case Phase::Cease:
            std::fill(canvas_.begin(), canvas_.end(), 0);
            s.drawn = true;
            s.changed = Whole();
            phase_ = Phase::Ended;
            return s;
        case Phase::Ended:
            return s;
    }
    return s;
}

}  // namespace cv
