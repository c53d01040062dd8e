// Bitmap fonts and the text list. A font is a texture holding a 16 x 16 grid of
// character cells; the widths of the glyphs come from scanning each cell for its first
// and last inked columns once, when the font is created. Texts live in the one text
// list, which steps them every tick and draws them every frame after the sprites.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cvdx/cvdx_surface.h"
#include "cvutil/cvu_lifetoken.h"

namespace cv {

struct GlyphMargins {
    uint16_t left = 0;
    uint16_t right = 0;
};

// A font always knows its cell layout; its picture (the surface) may come later: a font
// whose texture was not loaded yet keeps its place and is created in place when asked
// again, so texts holding it stay valid. Without a surface it measures every glyph as an
// empty cell and draws nothing.
class Font {
public:
    Font() = default;
    Font(int cellWidth, int cellHeight, int spacing, std::string textureName);
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Sets the layout, then builds the surface from the loaded texture of that name.
    // False (no surface) when the texture is not loaded.
    bool Create(int cellWidth, int cellHeight, int spacing, const std::string& textureName);
    // Builds the surface from an RGB picture (rows top to bottom, 3 bytes a pixel) with
    // the layout already set, and scans the margins. A picture smaller than the grid
    // leaves the cells outside it empty.
    bool CreateFromImage(const uint8_t* rgb, int width, int height);
    // Creates the font from its texture when it has no surface yet; true when it has one.
    bool Retry();
    // Releases the surface; the layout stays.
    void Release();

    int CellWidth() const { return cellWidth_; }
    int CellHeight() const { return cellHeight_; }
    int Spacing() const { return spacing_; }
    const std::string& TextureName() const { return textureName_; }
    bool HasSurface() const { return surface_ != nullptr; }
    const Surface* GetSurface() const { return surface_.get(); }
    // Counts successful creations; texts measured before one measure again.
    uint32_t Generation() const { return generation_; }

    // The cell of a character code: ((c mod 16) x W, (c div 16) x L), W x L.
    Rect Cell(uint8_t c) const;
    const GlyphMargins& Margins(uint8_t c) const { return margins_[c]; }
    // W - left margin - right margin.
    int GlyphWidth(uint8_t c) const;

private:
    void SetLayout(int cellWidth, int cellHeight, int spacing);
    void ResetMargins();
    void ScanMargins();

    int cellWidth_ = 16;
    int cellHeight_ = 16;
    int spacing_ = 0;
    std::string textureName_;
    std::unique_ptr<Surface> surface_;
    std::array<GlyphMargins, 256> margins_{};
    uint32_t generation_ = 0;
};

// The width a text item of this text takes in the font (as TextItem::Measure).
int TextWidth(std::string_view text, const Font& font);
// Texts of outside length (addresses, aliases) fitted to the plate or box they sit on:
// the text itself when it is at most width wide in the font; else its longest start
// that fits with "..." after it (only "..." cut down when not even that fits).
std::string FitText(std::string_view text, const Font& font, int width);

// The six fonts of the game.
enum class FontId { Big, Small, Black, Blue, Yellow, White };

Font& GetFont(FontId id);
// BIG or 32, SMALL or 16, BLACK, BLUE, WHITE, YELLOW (without regard to case); any other
// name gives the yellow font.
Font& FontByName(std::string_view name);
// Creates each of the six fonts that has no surface yet (its texture in the "font" set
// must be loaded) and rewinds the text list.
void CreateFonts();
// Releases the six fonts' surfaces (shut-down); texts must be cleared first.
void DeleteFonts();

// Wave, jitter and clipping of a text item. Flags:
constexpr uint32_t kClipLeft = 0x1;
constexpr uint32_t kClipTop = 0x2;
constexpr uint32_t kClipRight = 0x4;
constexpr uint32_t kClipBottom = 0x8;
constexpr uint32_t kClipWave = 0x10;
constexpr uint32_t kClipJitterX = 0x20;
constexpr uint32_t kClipJitterY = 0x40;
constexpr uint32_t kClipWrap = 0x80;

struct ClipRecord {
    float amplitude = 0;  // of wave and jitter, in pixels
    float spread = 0;     // wave spread per character
    float phase = 0;      // advanced by phaseStep every tick while the wave is on
    float phaseStep = 0;
    uint32_t flags = 0;
    int clipLeft = 0;
    int clipTop = 0;
    int clipRight = 0;
    int clipBottom = 0;
};

// Text item flags.
constexpr uint32_t kTextVisible = 0x1;
constexpr uint32_t kTextClipped = 0x2;       // uses the clip record
constexpr uint32_t kTextCentred = 0x4;       // centred on x
constexpr uint32_t kTextRightAligned = 0x8;  // ends at x + W

class TextItem {
public:
    // Copies text (capacity = its length), sets visible, measures. clip is copied when
    // flags ask for clipping.
    static std::unique_ptr<TextItem> Create(int x, int y, uint32_t flags, std::string_view text,
                                            Font* font, const ClipRecord* clip = nullptr);
    // An empty text (length 0) with room for capacity characters.
    static std::unique_ptr<TextItem> CreateEmpty(int x, int y, uint32_t flags, int capacity,
                                                 Font* font, const ClipRecord* clip = nullptr);

    // Replaces the buffer with n zero characters: length n, width 0.
    void SetCapacity(int n);
    // Copies up to capacity characters of text, sets the length and measures.
    void SetText(std::string_view text);
    // The length, kept between 0 and the capacity. Does not measure.
    void SetLength(int length);
    void SetFont(Font* font);

    // Sums W / 2 for bytes of 0x80 and above, else glyph width + spacing.
    int Measure();
    // The wave's phase step, once a tick.
    void Tick();
    void Draw(Surface& destination);

    int Capacity() const { return static_cast<int>(buffer_.size()) - 1; }
    int Length() const { return length_; }
    int Width() const { return width_; }
    Font* GetFont() const { return font_; }
    // The characters drawn and measured.
    std::string_view Text() const { return {buffer_.data(), static_cast<size_t>(length_)}; }
    // Capacity + 1 bytes, the last always 0; writers set the length afterwards.
    char* Buffer() { return buffer_.data(); }
    // None unless the item was made with one.
    ClipRecord* Clip() { return clip_ ? &*clip_ : nullptr; }
    // Expires when the item is destroyed; GUI elements watch their labels with it.
    const LifeToken& Token() const { return token_; }

    int16_t x = 0;  // as the alignment takes it
    int16_t y = 0;  // vertical centre of the first line
    uint32_t flags = 0;

private:
    TextItem() = default;
    // Applies wave and jitter to the destination of character index, then the clip
    // tests; returns the flag of the failing test, or 0 when the glyph is accepted.
    uint32_t ApplyClip(Rect& dest, int index);

    LifeToken token_;
    std::optional<ClipRecord> clip_;
    std::vector<char> buffer_ = std::vector<char>(1, 0);
    int length_ = 0;
    int width_ = 0;
    Font* font_ = nullptr;
    uint32_t measuredGeneration_ = 0;
};

// Owns its items; newest first.
class TextList {
public:
    // Takes the item; returns it for the caller to keep changing.
    TextItem* Add(std::unique_ptr<TextItem> item);
    void Tick();
    void Draw(Surface& destination);
    void Clear();
    // Takes one item out and destroys it; false when it is not in the list.
    bool Remove(const TextItem* item);
    int Count() const { return static_cast<int>(items_.size()); }

    // Every item, oldest first.
    const std::vector<std::unique_ptr<TextItem>>& Items() const { return items_; }
    // Enumeration, newest first.
    void Rewind() { cursor_ = 0; }
    TextItem* Next();

private:
    std::vector<std::unique_ptr<TextItem>> items_;  // oldest first
    size_t cursor_ = 0;
};

// The one text list of the program.
TextList& Texts();

}  // namespace cv
