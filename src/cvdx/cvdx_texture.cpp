#include "cvdx/cvdx_texture.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_frame.h"
#include "cvutil/cvu_file.h"
#include "cvutil/cvu_formats.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_namekey.h"
#include "cvutil/cvu_paths.h"
#include "cvutil/cvu_text.h"

namespace cv {
namespace {

std::unique_ptr<Texture> Decode(std::span<const uint8_t> bytes, uint32_t key,
                                const std::string& name) {
    int w = 0, h = 0;
    auto image = LoadBmp(bytes, w, h, name);
    if (!image) return nullptr;
    auto t = std::make_unique<Texture>();
    t->pixels = std::move(*image);
    t->width = static_cast<int16_t>(w);
    t->height = static_cast<int16_t>(h);
    t->key = key;
    return t;
}

}  // namespace

uint32_t TextureKeyOf(std::string_view entryName) {
    size_t dot = entryName.rfind('.');
    return NameKey(dot == std::string_view::npos ? entryName : entryName.substr(0, dot));
}

// --- TextureSet ---

void TextureSet::SetName(const std::string& name) {
    name_ = ToLower(name);
}

bool TextureSet::Load(const std::string& name) {
    LogMessage("Loading texture set %s ", Printable(name).c_str());
    // Archive names match without regard to case; set folders are lower-case on disk.
    const std::string lower = ToLower(name);
    FileSet files;
    if (files.AddFiles(BasePath("gfx\\"), NativePath(lower + ".cva")) == 0)
        files.AddFiles(BasePath("gfx\\" + lower + "\\"), "*" + extension_);
    if (files.Empty()) {
        files.Clear();
        return false;
    }
    SetName(name);
    for (FileEntry* e = files.First(); e; e = files.Next()) {
        auto t = Decode(e->Bytes(), TextureKeyOf(e->name), "gfx/" + lower + "/" + e->name);
        if (!t) continue;
        Add(std::move(t));
        LogMessage(".");
    }
    files.Clear();
    LogMessage(" %i textures OK\n", count_);
    return true;
}

bool TextureSet::LoadFileAs(const std::string& subfolder, const std::string& name, uint32_t key) {
    if (Find(key)) return true;
    const std::string path = BasePath("gfx\\" + subfolder + name + extension_);
    auto bytes = ReadWholeFile(path);
    if (!bytes) return false;
    auto t = Decode(std::span<const uint8_t>(bytes->data(), bytes->size() - 1), key, path);
    if (!t) return false;
    Add(std::move(t));
    return true;
}

bool TextureSet::LoadSingle(const std::string& subfolder, const std::string& name) {
    std::string lower = ToLower(name);
    return LoadFileAs(subfolder, lower, NameKey(lower));
}

bool TextureSet::LoadSingleAs(const std::string& subfolder, const std::string& name,
                              const std::string& asName) {
    return LoadFileAs(subfolder, ToLower(name), NameKey(ToLower(asName)));
}

void TextureSet::Add(std::unique_ptr<Texture> texture) {
    if (!texture) return;
    textures_.push_back(std::move(texture));
    ++count_;
}

Texture* TextureSet::Find(uint32_t key) const {
    for (auto it = textures_.rbegin(); it != textures_.rend(); ++it)
        if ((*it)->key == key) return it->get();
    return nullptr;
}

bool TextureSet::Remove(uint32_t key) {
    for (auto it = textures_.rbegin(); it != textures_.rend(); ++it) {
        if ((*it)->key != key) continue;
        textures_.erase(std::next(it).base());
        --count_;
        return true;
    }
    return false;
}

// --- TextureManager ---

TextureManager& Textures() {
    static TextureManager manager;
    return manager;
}

bool TextureManager::LoadSet(const std::string& name) {
    if (FindSet(name)) return true;
    auto set = std::make_unique<TextureSet>();
    if (!set->Load(name)) return false;
    sets_.push_back(std::move(set));
    return true;
}

void TextureManager::FreeSet(const std::string* name) {
    if (!name) {
        sets_.clear();
        return;
    }
    std::string lower = ToLower(*name);
    std::erase_if(sets_, [&](const std::unique_ptr<TextureSet>& s) { return s->Name() == lower; });
}

TextureSet* TextureManager::FindSet(const std::string& name) const {
    std::string lower = ToLower(name);
    for (auto it = sets_.rbegin(); it != sets_.rend(); ++it)
        if ((*it)->Name() == lower) return it->get();
    return nullptr;
}

Texture* TextureManager::FindTexture(uint32_t key) const {
    for (auto it = sets_.rbegin(); it != sets_.rend(); ++it)
        if (Texture* t = (*it)->Find(key)) return t;
    return nullptr;
}

TextureSet* TextureManager::AddSet(std::unique_ptr<TextureSet> set) {
    if (!set) return nullptr;
    sets_.push_back(std::move(set));
    return sets_.back().get();
}

// --- uploads ---

int CVDX_UploadImage(Surface& surface, const uint8_t* pixels, int width, int rows) {
    return CVDX_UploadImageFlipped(surface, pixels, width, rows, 0);
}

int CVDX_UploadImagePart(Surface& surface, const uint8_t* pixels, int width, int rows,
                         const Rect& part) {
    if (!pixels || width <= 0 || rows <= 0) return DD_OK;
    const Rect p =
        Intersect(part, {0, 0, std::min(width, surface.Width()), std::min(rows, surface.Height())});
    if (p.Empty()) return DD_OK;
    uint8_t* base = surface.PixelsWithin(p);
    const int bpp = surface.Format().BytesPerPixel();
    for (int y = p.top; y < p.bottom; ++y)
        CVDXLineConverter(
            pixels + (static_cast<size_t>(y) * width + p.left) * 3,
            base + static_cast<size_t>(y) * surface.Pitch() + static_cast<size_t>(p.left) * bpp,
            p.Width());
    return DD_OK;
}

int CVDX_UploadImageFlipped(Surface& surface, const uint8_t* pixels, int width, int rows,
                            uint32_t flags) {
    if (!pixels || width <= 0 || rows <= 0) return DD_OK;
    const int n = std::min(width, surface.Width());
    rows = std::min(rows, surface.Height());
    const size_t stride = static_cast<size_t>(width) * 3;
    const bool mirrored = (flags & kUploadMirrored) != 0;
    const bool flipped = (flags & kUploadFlipped) != 0;
    // As wide as the row, so no width is too wide to mirror.
    std::vector<uint8_t> scratch(mirrored ? stride : 0);
    for (int y = 0; y < rows; ++y) {
        const uint8_t* src = pixels + stride * y;
        if (mirrored) {
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = src + static_cast<size_t>(width - 1 - x) * 3;
                scratch[x * 3 + 0] = p[0];
                scratch[x * 3 + 1] = p[1];
                scratch[x * 3 + 2] = p[2];
            }
            src = scratch.data();
        }
        int dy = flipped ? surface.Height() - 1 - y : y;
        CVDXLineConverter(src, surface.Row(dy), n);
    }
    return DD_OK;
}

void CVDX_CopyImageKeyed(std::span<uint8_t> dst, Point dstPoint, int dstRowBytes,
                         std::span<const uint8_t> src, Rect srcRect, int srcRowBytes,
                         uint32_t key) {
    if (dstRowBytes <= 0 || srcRowBytes <= 0) return;
    const int64_t srcRows = static_cast<int64_t>(src.size()) / srcRowBytes;
    const int64_t dstRows = static_cast<int64_t>(dst.size()) / dstRowBytes;
    const int count = std::min({srcRect.right - srcRect.left, srcRowBytes / 3, dstRowBytes / 3});
    key &= 0xFFFFFF;
    for (int row = srcRect.top; row < srcRect.bottom; ++row) {
        int64_t dRow = static_cast<int64_t>(dstPoint.y) + (row - srcRect.top);
        if (row < 0 || row >= srcRows || dRow < 0) continue;
        if (dRow >= dstRows) break;
        const uint8_t* s = src.data() + static_cast<size_t>(row) * srcRowBytes;
        uint8_t* d = dst.data() + static_cast<size_t>(dRow) * dstRowBytes;
        for (int i = 0; i < count; ++i, s += 3, d += 3) {
            uint32_t c = static_cast<uint32_t>(s[0]) << 16 | s[1] << 8 | s[2];
            if (c == key) continue;
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }
}

// --- fills and gradients ---

int CVDX_FillSurface(Surface& surface, int r, int g, int b) {
    return CVDX_FillRect(surface, 0, 0, surface.Width(), surface.Height(), r, g, b);
}

int CVDX_FillRect(Surface& surface, int left, int top, int right, int bottom, int r, int g, int b) {
    Rect rect{left, top, right, bottom};
    uint32_t pixel =
        CVDX_ColourToPixel(static_cast<uint32_t>(r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF));
    int result = CVDX_ColourFill(surface, &rect, pixel);
    if (result != DD_OK) CVDX_LOG_DX_ERROR(result);
    return result;
}

namespace {

void DrawGradient(Surface& surface, int r1, int g1, int b1, int r2, int g2, int b2) {
    const int h = surface.Height();
    if (h <= 0) return;
    const Rect w = CVDX_WriteClip(surface);
    const float hr = static_cast<float>(h);
    const float dr = static_cast<float>(r2 - r1) / hr, dg = static_cast<float>(g2 - g1) / hr,
                db = static_cast<float>(b2 - b1) / hr;
    float r = static_cast<float>(r1), g = static_cast<float>(g1), b = static_cast<float>(b1);
    // Every row's colour comes of the rows above it, drawn or not.
    for (int y = 0; y < std::min(h, w.bottom); ++y) {
        uint32_t colour = (static_cast<uint32_t>(static_cast<int>(r)) & 0xFF) << 16 |
                          (static_cast<uint32_t>(static_cast<int>(g)) & 0xFF) << 8 |
                          (static_cast<uint32_t>(static_cast<int>(b)) & 0xFF);
        if (y >= w.top)
            for (int x = std::max(w.left, 0); x < std::min(surface.Width(), w.right); ++x)
                CVDXPutPixel(surface, x, y, colour);
        r += dr;
        g += dg;
        b += db;
    }
}

}  // namespace

int CVDX_GradientFill(Surface& surface, int r1, int g1, int b1, int r2, int g2, int b2) {
    DrawStep step = FillStep(surface, nullptr, 0);
    auto byte = [](int v) { return static_cast<uint64_t>(v & 0xFF); };
    step.detail = uint64_t{1} << 63 | byte(r1) << 40 | byte(g1) << 32 | byte(b1) << 24 |
                  byte(r2) << 16 | byte(g2) << 8 | byte(b2);
    if (CVDX_KeepStep(surface, step, {},
                      [=](Surface& target) { DrawGradient(target, r1, g1, b1, r2, g2, b2); }))
        return DD_OK;
    FrameStep note(surface, step);
    DrawGradient(surface, r1, g1, b1, r2, g2, b2);
    return DD_OK;
}

std::unique_ptr<Surface> CVDX_CreateGradientSurface(int width, int height, int r1, int g1, int b1,
                                                    int r2, int g2, int b2) {
    if (width <= 0 || height <= 0) {
        CVDX_LOG_DX_ERROR(DDERR_INVALIDPARAMS);
        return nullptr;
    }
    auto s = CVDX_CreateSurface(width, height);
    int result = CVDX_GradientFill(*s, r1, g1, b1, r2, g2, b2);
    if (result != DD_OK) {
        CVDX_LOG_DX_ERROR(result);
        return nullptr;
    }
    return s;
}

// --- lines ---

namespace {
int OutCode(int x, int y, const ClipRect& r) {
    int code = 0;
    if (x < r.left)
        code |= 1;
    else if (x > r.right)
        code |= 2;
    if (y < r.top)
        code |= 8;
    else if (y > r.bottom)
        code |= 4;
    return code;
}
}  // namespace

bool CVDX_ClipLine(int& x0, int& y0, int& x1, int& y1, const ClipRect& rect) {
    int c0 = OutCode(x0, y0, rect), c1 = OutCode(x1, y1, rect);
    // Each round settles one edge of one end; a few more than the four edges of two
    // ends allows for truncation, and a line that still has not settled is rejected.
    for (int round = 0; round < 12; ++round) {
        if ((c0 | c1) == 0) return true;
        if (c0 & c1) return false;
        const bool first = c0 != 0;
        const int code = first ? c0 : c1;
        int x, y;
        const float fx0 = static_cast<float>(x0), fy0 = static_cast<float>(y0),
                    fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
        if (code & 3) {
            x = (code & 1) ? rect.left : rect.right;
            float t = (static_cast<float>(x) - fx0) / (fx1 - fx0);
            y = static_cast<int>((1.0f - t) * fy0 + t * fy1);
        } else {
            y = (code & 4) ? rect.bottom : rect.top;
            float t = (static_cast<float>(y) - fy0) / (fy1 - fy0);
            x = static_cast<int>((1.0f - t) * fx0 + t * fx1);
        }
        if (first) {
            x0 = x, y0 = y;
            c0 = OutCode(x0, y0, rect);
        } else {
            x1 = x, y1 = y;
            c1 = OutCode(x1, y1, rect);
        }
    }
    return false;
}

namespace {

void DrawLine(Surface& surface, int x0, int y0, int x1, int y1, uint32_t colour) {
    const Rect w = CVDX_WriteClip(surface);
    auto put = [&](int64_t px, int64_t py) {
        if (px >= w.left && px < w.right && py >= w.top && py < w.bottom)
            CVDXPutPixel(surface, static_cast<int>(px), static_cast<int>(py), colour);
    };
    const int64_t dx = std::llabs(static_cast<int64_t>(x1) - x0);
    const int64_t dy = std::llabs(static_cast<int64_t>(y1) - y0);
    const int sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    int64_t x = x0, y = y0, acc = 0;
    // Every point stays between the two ends; put pixel leaves out what lies outside.
    if (dy < dx) {
        for (int64_t i = 0; i < dx; ++i) {
            acc += dy;
            bool step = acc >= dx;
            if (step) y += sy;
            put(x, y);
            if (step) acc -= dx;
            x += sx;
        }
    } else {
        const int64_t n = std::max<int64_t>(dy, 1);
        for (int64_t i = 0; i < n; ++i) {
            acc += dx;
            bool step = acc >= dy;
            if (step) x += sx;
            put(x, y);
            if (step) acc -= dy;
            y += sy;
        }
    }
}

}  // namespace

void CVDX_DrawLine(Surface& surface, int x0, int y0, int x1, int y1, int r, int g, int b) {
    const uint32_t colour = static_cast<uint32_t>(r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
    DrawStep step;
    step.kind = DrawStepKind::Line;
    step.to = {x0, y0, x1, y1};
    step.detail = colour;
    const Rect box{std::max(std::min(x0, x1), 0), std::max(std::min(y0, y1), 0),
                   std::min(std::max(x0, x1) + 1, surface.Width()),
                   std::min(std::max(y0, y1) + 1, surface.Height())};
    if (!box.Empty()) step.area = box;
    if (CVDX_KeepStep(surface, step, {},
                      [=](Surface& target) { DrawLine(target, x0, y0, x1, y1, colour); }))
        return;
    FrameStep note(surface, step);
    DrawLine(surface, x0, y0, x1, y1, colour);
}

}  // namespace cv
