// Textures (24-bit RGB pictures in memory), texture sets loaded from archives or
// folders of BMP files, and the drawing primitives screens use on surfaces: uploads,
// fills, gradients, a keyed image copy and clipped lines.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cvdx/cvdx_surface.h"

namespace cv {

struct Texture {
    std::vector<uint8_t> pixels;  // width x height RGB, rows top to bottom, no gaps
    int16_t width = 0;
    int16_t height = 0;
    uint32_t key = 0;  // NameKey of the name without its extension
};

// The key of a texture made from an entry or file name: the name cut at its last dot.
uint32_t TextureKeyOf(std::string_view entryName);

class TextureSet {
public:
    TextureSet() = default;
    TextureSet(const TextureSet&) = delete;
    TextureSet& operator=(const TextureSet&) = delete;

    // Loads gfx\<name>.cva, or else the BMP files of the folder gfx\<name>\. False when
    // neither adds a file. Entries that are no valid BMP are skipped.
    bool Load(const std::string& name);
    // Adds gfx\<subfolder><name>.bmp unless a texture of that name is already here.
    bool LoadSingle(const std::string& subfolder, const std::string& name);
    // The same file, kept under another texture name (asName) instead of its own.
    bool LoadSingleAs(const std::string& subfolder, const std::string& name,
                      const std::string& asName);
    // Adds a texture made elsewhere; the set owns it.
    void Add(std::unique_ptr<Texture> texture);
    // Newest first.
    Texture* Find(uint32_t key) const;
    // Deletes the newest texture of that key. Sprites made from it must be gone.
    bool Remove(uint32_t key);

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name);
    int Count() const { return count_; }

private:
    bool LoadFileAs(const std::string& subfolder, const std::string& name, uint32_t key);

    std::vector<std::unique_ptr<Texture>> textures_;  // oldest first
    int count_ = 0;
    std::string name_;
    std::string extension_ = ".bmp";
};

class TextureManager {
public:
    // True when the set is loaded afterwards; a set already loaded is not loaded again.
    bool LoadSet(const std::string& name);
    // Frees the set of that name (case ignored), or every set when none is given.
    void FreeSet(const std::string* name = nullptr);
    void FreeSet(const std::string& name) { FreeSet(&name); }
    void FreeAll() { FreeSet(nullptr); }
    TextureSet* FindSet(const std::string& name) const;
    // The first match over all sets, newest set first.
    Texture* FindTexture(uint32_t key) const;
    // Adds a set made elsewhere (a set of composed textures) as the newest.
    TextureSet* AddSet(std::unique_ptr<TextureSet> set);
    int SetCount() const { return static_cast<int>(sets_.size()); }

private:
    std::vector<std::unique_ptr<TextureSet>> sets_;  // oldest first
};

// The one texture manager of the program.
TextureManager& Textures();

// --- surface primitives ---

// Upload flags.
constexpr uint32_t kUploadFlipped = 0x100;   // last image row to the top surface row
constexpr uint32_t kUploadMirrored = 0x200;  // each row reversed

// Converts `rows` rows of an RGB image `width` pixels wide into the surface from its
// top-left corner, through the display's line converter. What does not fit the surface
// is left out.
int CVDX_UploadImage(Surface& surface, const uint8_t* pixels, int width, int rows);
int CVDX_UploadImageFlipped(Surface& surface, const uint8_t* pixels, int width, int rows,
                            uint32_t flags);
// The same, only the pixels inside part: the rest of the surface stays as it was.
int CVDX_UploadImagePart(Surface& surface, const uint8_t* pixels, int width, int rows,
                         const Rect& part);

// Copies the rows top to bottom - 1 of src into dst from row dstPoint.y on, skipping
// pixels equal to key (0xRRGGBB). Both images are addressed from the start of their rows:
// the rectangle's left edge and the point's x do not move the copy, which takes
// right - left pixels of each row. Nothing outside either image is read or written.
void CVDX_CopyImageKeyed(std::span<uint8_t> dst, Point dstPoint, int dstRowBytes,
                         std::span<const uint8_t> src, Rect srcRect, int srcRowBytes, uint32_t key);

int CVDX_FillSurface(Surface& surface, int r, int g, int b);
// left, top inclusive; right, bottom exclusive.
int CVDX_FillRect(Surface& surface, int left, int top, int right, int bottom, int r, int g, int b);

// Vertical gradient from the first colour at the top towards the second (never reached).
int CVDX_GradientFill(Surface& surface, int r1, int g1, int b1, int r2, int g2, int b2);
std::unique_ptr<Surface> CVDX_CreateGradientSurface(int width, int height, int r1, int g1, int b1,
                                                    int r2, int g2, int b2);

// Inclusive clip rectangle of CVDX_ClipLine.
struct ClipRect {
    int left, top, right, bottom;
};
// Cohen-Sutherland: true with the end points moved inside, false (points unchanged when
// rejected at once) when nothing of the line is inside.
bool CVDX_ClipLine(int& x0, int& y0, int& x1, int& y1, const ClipRect& rect);
// Integer line through CVDXPutPixel; the end point itself is not drawn.
void CVDX_DrawLine(Surface& surface, int x0, int y0, int x1, int y1, int r, int g, int b);

}  // namespace cv
