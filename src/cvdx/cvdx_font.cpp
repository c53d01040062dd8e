/*
 * Turns bitmap-font textures into measured glyphs and draws text items with them. CreateFromImage
 * copies a picture onto a colour-keyed surface and ScanMargins finds each glyph's inked columns;
 * those margins then drive every width, in measuring, fitting and drawing alike. Each successful
 * creation raises the font's generation, and a text item compares it with the one it was measured
 * at, so Draw measures again after a font's picture arrives late. Items point to fonts without
 * owning them, while the text list owns the items. Tick advances the wave phase and Draw only
 * reads it, so the wave's speed does not depend on the frame rate.
 */
#include "cvdx/cvdx_font.h"

#include <algorithm>
#include <cmath>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_random.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_namekey.h"

namespace cv {
namespace {

constexpr int kGridCells = 16;
constexpr int kMaxCellSize = 256;
// Far beyond any line of the game, and small enough that pen positions never overflow.
constexpr int kMaxTextCapacity = 65535;
// Wave and jitter offsets beyond this are off every screen anyway.
constexpr float kMaxOffset = 1.0e6f;

// Converting a NaN, an infinity or an out-of-range float to int is undefined, and clamp lets a NaN
// through, so non-finite values become 0 first.
int TruncateOffset(float v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp(v, -kMaxOffset, kMaxOffset));
}

// Folds only ASCII letters, so the result does not depend on the locale.
bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// How far the word starting at index reaches from the pen, in the drawing direction:
// to the far edge of its last glyph. Codes of 0x80 and above only move the pen.
int WordReach(std::string_view text, int index, int direction, const Font& font) {
    const int step = direction < 0 ? -1 : 1;
    const int n = static_cast<int>(text.size());
    int pen = 0, reach = 0;
    for (int i = index; i >= 0 && i < n && text[static_cast<size_t>(i)] != ' '; i += step) {
        const uint8_t c = static_cast<uint8_t>(text[static_cast<size_t>(i)]);
        if (c >= 0x80) {
            pen += font.CellWidth() / 2;
            continue;
        }
        // Spacing goes into the pen but not the reach: glyphs 10 and 8 wide with spacing -1 reach
        // 10, then 9 + 8 = 17. The gap after a word's last glyph therefore cannot push the word
        // onto the next line.
        reach = pen + font.GlyphWidth(c);
        pen = reach + font.Spacing();
    }
    return reach;
}

}  // namespace

// ------------------------------------------------------------------------------ Font

Font::Font(int cellWidth, int cellHeight, int spacing, std::string textureName)
    : textureName_(std::move(textureName)) {
    SetLayout(cellWidth, cellHeight, spacing);
}

// The width is clamped first because the spacing is limited to one cell width either way, and the
// margins are reset last because they derive from the width.
void Font::SetLayout(int cellWidth, int cellHeight, int spacing) {
    cellWidth_ = std::clamp(cellWidth, 1, kMaxCellSize);
    cellHeight_ = std::clamp(cellHeight, 1, kMaxCellSize);
    spacing_ = std::clamp(spacing, -cellWidth_, cellWidth_);
    ResetMargins();
}

void Font::ResetMargins() {
    // Every cell starts as an empty one: half a cell wide, the width of a space.
    const uint16_t quarter = static_cast<uint16_t>(cellWidth_ / 4);
    margins_.fill(GlyphMargins{quarter, quarter});
}

bool Font::Create(int cellWidth, int cellHeight, int spacing, const std::string& textureName) {
    SetLayout(cellWidth, cellHeight, spacing);
    textureName_ = textureName;
    LogMessage("\nCREATING FONT %s...", textureName.c_str());
    const Texture* texture = Textures().FindTexture(NameKey(textureName));
    if (!texture) {
        // The layout has already changed, so an older surface must go too: its picture was cut for
        // the former cell size.
        Release();
        LogMessage("texture not loaded\n");
        return false;
    }
    // Three bytes a pixel. A zero or negative dimension gives 0 and is refused, as is a pixel
    // buffer shorter than its dimensions claim, since the upload is handed only a pointer.
    const size_t needed = static_cast<size_t>(std::max<int>(texture->width, 0)) *
                          std::max<int>(texture->height, 0) * 3;
    if (needed == 0 || texture->pixels.size() < needed ||
        !CreateFromImage(texture->pixels.data(), texture->width, texture->height)) {
        Release();
        LogMessage("failed\n");
        return false;
    }
    LogMessage("Done\n");
    return true;
}

bool Font::CreateFromImage(const uint8_t* rgb, int width, int height) {
    if (!rgb || width <= 0 || height <= 0) return false;
    // At least the whole grid, so every cell exists; what the picture does not cover
    // stays transparent.
    const int w = std::max(width, kGridCells * cellWidth_);
    const int h = std::max(height, kGridCells * cellHeight_);
    auto surface = CVDX_CreateSurface(w, h);
    if (!surface || surface->Width() != w || surface->Height() != h) {
        CVDX_LOG_DX_ERROR(DDERR_OUTOFMEMORY);
        return false;
    }
    // The fill comes before the upload, so whatever the picture leaves uncovered holds the key
    // colour and scans as empty.
    int result = CVDX_ColourFill(*surface, nullptr, ColourKey);
    if (result == DD_OK) result = CVDX_UploadImage(*surface, rgb, width, height);
    if (result != DD_OK) {
        CVDX_LOG_DX_ERROR(result);
        return false;
    }
    surface->SetColourKey(ColourKey);
    // The new surface replaces the old one only after every step that can fail, so a failure here
    // leaves the previous font intact. ScanMargins reads surface_ and has to follow the move.
    surface_ = std::move(surface);
    ScanMargins();
    ++generation_;
    return true;
}

// Needs a surface that covers the whole grid, as CreateFromImage guarantees. Both the pixel and
// the key are masked, so bits outside the colour mask never count as ink.
void Font::ScanMargins() {
    const Surface& s = *surface_;
    const uint32_t mask = s.Format().ColourMask();
    const uint32_t key = ColourKey & mask;
    auto inked = [&](const Rect& cell, int column) {
        for (int y = cell.top; y < cell.bottom; ++y)
            if ((CVDXGetPixel(s, cell.left + column, y) & mask) != key) return true;
        return false;
    };
    ResetMargins();
    for (int c = 0; c < 256; ++c) {
        const Rect cell = Cell(static_cast<uint8_t>(c));
        int first = 0;
        while (first < cellWidth_ && !inked(cell, first)) ++first;
        if (first == cellWidth_) continue;  // empty: stays a quarter cell on each side
        int last = cellWidth_ - 1;
        while (last > first && !inked(cell, last)) --last;
        // The last inked column itself is not drawn: ink in columns 2 to 5 draws 2 to 4.
        margins_[c] = {static_cast<uint16_t>(first), static_cast<uint16_t>(cellWidth_ - last)};
    }
}

bool Font::Retry() {
    if (HasSurface()) return true;
    // Create receives a reference to textureName_ and assigns it back to the same member, which
    // std::string allows.
    return Create(cellWidth_, cellHeight_, spacing_, textureName_);
}

// The generation stays as it is: without a surface nothing is drawn, and the next successful
// creation raises it and has the texts measured again.
void Font::Release() {
    surface_.reset();
    ResetMargins();
}

// With 32 x 32 cells, code 65 is in column 1, row 4, so its cell starts at (32, 128).
Rect Font::Cell(uint8_t c) const {
    const int left = (c % kGridCells) * cellWidth_;
    const int top = (c / kGridCells) * cellHeight_;
    return {left, top, left + cellWidth_, top + cellHeight_};
}

int Font::GlyphWidth(uint8_t c) const {
    return cellWidth_ - margins_[c].left - margins_[c].right;
}

// ------------------------------------------------------------------------- the fonts

namespace {

// The order must match FontId, whose value is the index. The array is built on first use and never
// moves, so font pointers held by texts stay valid through Release and Retry.
Font* AllFonts() {
    static Font fonts[6] = {
        Font(32, 32, -2, "fontblu"), Font(16, 16, -1, "smallblu"), Font(16, 16, 0, "black16"),
        Font(16, 16, 0, "blue16"),   Font(16, 16, 0, "yellow16"),  Font(16, 16, 0, "white16"),
    };
    return fonts;
}

}  // namespace

Font& GetFont(FontId id) {
    return AllFonts()[static_cast<int>(id)];
}

Font& FontByName(std::string_view name) {
    if (SameLetters(name, "BIG") || name == "32") return GetFont(FontId::Big);
    if (SameLetters(name, "SMALL") || name == "16") return GetFont(FontId::Small);
    if (SameLetters(name, "BLACK")) return GetFont(FontId::Black);
    if (SameLetters(name, "BLUE")) return GetFont(FontId::Blue);
    if (SameLetters(name, "WHITE")) return GetFont(FontId::White);
    return GetFont(FontId::Yellow);
}

void CreateFonts() {
    // A font whose texture is still missing is left without a surface and tried again on the next
    // call.
    for (int i = 0; i < 6; ++i) AllFonts()[i].Retry();
    Texts().Rewind();
}

void DeleteFonts() {
    for (int i = 0; i < 6; ++i) AllFonts()[i].Release();
}

// -------------------------------------------------------------------------- TextItem

std::unique_ptr<TextItem> TextItem::Create(int x, int y, uint32_t flags, std::string_view text,
                                           Font* font, const ClipRecord* clip) {
    auto item = CreateEmpty(
        x, y, flags,
        static_cast<int>(std::min<size_t>(text.size(), static_cast<size_t>(kMaxTextCapacity))),
        font, clip);
    item->SetText(text);
    return item;
}

std::unique_ptr<TextItem> TextItem::CreateEmpty(int x, int y, uint32_t flags, int capacity,
                                                Font* font, const ClipRecord* clip) {
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<TextItem> item(new TextItem());
    item->x = static_cast<int16_t>(std::clamp(x, INT16_MIN, INT16_MAX));
    item->y = static_cast<int16_t>(std::clamp(y, INT16_MIN, INT16_MAX));
    item->flags = flags | kTextVisible;
    // Needs both the flag and a record. Setting kTextClipped later on an item made without a
    // record has no effect, as Draw checks for both.
    if ((flags & kTextClipped) && clip) item->clip_ = *clip;
    item->font_ = font;
    item->SetCapacity(capacity);
    // SetCapacity leaves the length at the full capacity, so it is set back to 0 here.
    item->length_ = 0;
    return item;
}

void TextItem::SetCapacity(int n) {
    n = std::clamp(n, 0, kMaxTextCapacity);
    buffer_.assign(static_cast<size_t>(n) + 1, 0);
    length_ = n;
    width_ = 0;
}

// The text must not be a view of this item's own buffer, which is zeroed before the copy.
// Characters beyond the capacity are cut off; the buffer never grows here.
void TextItem::SetText(std::string_view text) {
    const size_t n = std::min(text.size(), static_cast<size_t>(Capacity()));
    std::fill(buffer_.begin(), buffer_.end(), 0);
    std::copy_n(text.begin(), n, buffer_.begin());
    length_ = static_cast<int>(n);
    Measure();
}

// The width stays that of the earlier text until Measure is called, and centring relies on it.
void TextItem::SetLength(int length) {
    length_ = std::clamp(length, 0, Capacity());
}

void TextItem::SetFont(Font* font) {
    font_ = font;
    Measure();
}

// Spacing is added after every glyph, the last included: two glyphs 10 wide with spacing -1 give
// 18, although their ink box spans 19. The 64-bit sum keeps long texts from overflowing before the
// clamp.
int TextWidth(std::string_view text, const Font& font) {
    const int half = font.CellWidth() / 2;
    const int spacing = font.Spacing();
    int64_t sum = 0;
    for (const char ch : text) {
        const uint8_t c = static_cast<uint8_t>(ch);
        sum += c >= 0x80 ? half : font.GlyphWidth(c) + spacing;
    }
    return static_cast<int>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

std::string FitText(std::string_view text, const Font& font, int width) {
    if (TextWidth(text, font) <= width) return std::string(text);
    constexpr std::string_view kEllipsis = "...";
    const int room = width - TextWidth(kEllipsis, font);
    // With dots 8 wide each and a width of 20, three take 24 and two take 16, so ".." is returned.
    // A width too small for one dot gives an empty string.
    if (room < 0) {
        std::string_view dots = kEllipsis;
        while (!dots.empty() && TextWidth(dots, font) > width) dots.remove_suffix(1);
        return std::string(dots);
    }
    // The cut ends at the first character that no longer fits.
    size_t n = 0;
    int used = 0;
    while (n < text.size()) {
        // Widths are plain sums without kerning, so characters can be added one at a time. With a
        // room of 76 and 10 a character, seven fit at 70 and the eighth would reach 80.
        const int next = used + TextWidth(text.substr(n, 1), font);
        if (next > room) break;
        used = next;
        ++n;
    }
    // A cut name reads better without a space before the dots.
    while (n > 0 && text[n - 1] == ' ') --n;
    return std::string(text.substr(0, n)) + std::string(kEllipsis);
}

int TextItem::Measure() {
    if (!font_) {
        width_ = 0;
        return width_;
    }
    width_ = TextWidth(Text(), *font_);
    // Records which margins the width was computed from; Draw measures again when the font's count
    // differs.
    measuredGeneration_ = font_->Generation();
    return width_;
}

void TextItem::Tick() {
    if (!clip_ || !(clip_->flags & kClipWave)) return;
    clip_->phase += clip_->phaseStep;
    // Keeps the phase where a float still resolves it; whole turns change nothing.
    constexpr float kTurn = 6.28318530718f;
    if (std::fabs(clip_->phase) > 1.0e4f) clip_->phase = std::fmod(clip_->phase, kTurn);
}

// The clip record must exist; Draw calls this only when it does. The offsets are applied to dest
// before the tests, so the displaced rectangle is what gets tested, and a glyph over an edge is
// rejected whole rather than trimmed.
uint32_t TextItem::ApplyClip(Rect& dest, int index) {
    const ClipRecord& c = *clip_;
    const float a = c.amplitude;
    if (c.flags & kClipWave) {
        // Neighbouring characters differ by phaseStep * spread radians: 0.2 and 0.5 put them 0.1
        // apart. A phaseStep of 0 thus both stops the wave and moves all characters together.
        const float angle = static_cast<float>(index) * c.phaseStep * c.spread + c.phase;
        const int d = TruncateOffset(std::sin(angle) * a);
        dest.top += d;
        dest.bottom += d;
    }
    // An amplitude below half a pixel gives no range to jitter in.
    const int range = a >= 0.5f ? TruncateOffset(2 * a) : 0;
    if ((c.flags & kClipJitterX) && range > 0) {
        // Subtracting the amplitude centres the range around zero: amplitude 3 gives a range of 6,
        // and a random 0 shifts by -3. Each call takes a new number, so jitter changes with every
        // draw, not every tick.
        const int d = TruncateOffset(static_cast<float>(CVDX_RandomBelow(range)) - a);
        dest.left += d;
        dest.right += d;
    }
    if ((c.flags & kClipJitterY) && range > 0) {
        const int d = TruncateOffset(static_cast<float>(CVDX_RandomBelow(range)) - a);
        dest.top += d;
        dest.bottom += d;
    }
    // Only the first failure is reported. Since top comes before the sides, a glyph outside both
    // the top and a side is dropped by Draw instead of wrapped. Touching an edge exactly is
    // accepted.
    if ((c.flags & kClipTop) && dest.top < c.clipTop) return kClipTop;
    if ((c.flags & kClipLeft) && dest.left < c.clipLeft) return kClipLeft;
    if ((c.flags & kClipRight) && dest.right > c.clipRight) return kClipRight;
    if ((c.flags & kClipBottom) && dest.bottom > c.clipBottom) return kClipBottom;
    return 0;
}

void TextItem::Draw(Surface& destination) {
    if (!font_ || !font_->HasSurface() || length_ <= 0) return;
    // Must come before the start is computed, because centring uses the width.
    if (measuredGeneration_ != font_->Generation()) Measure();
    const Surface& source = *font_->GetSurface();
    const int w = font_->CellWidth();
    const int l = font_->CellHeight();
    const int spacing = font_->Spacing();
    const bool rightAligned = (flags & kTextRightAligned) != 0;
    const int direction = rightAligned ? -1 : 1;
    // Right alignment wins over centring. The pen is then the right edge of the next glyph: x =
    // 100 with 32-wide cells starts at 132 and moves left. Centred text 60 wide at x = 100 starts
    // at 70.
    const int start = rightAligned ? x + w : (flags & kTextCentred) ? x - width_ / 2 : x;
    const bool clipped = (flags & kTextClipped) && clip_;
    const bool wrap = clipped && (clip_->flags & kClipWrap);

    int pen = start;
    int top = y - l / 2;
    bool lineHasGlyph = false;
    for (int k = 0; k < length_; ++k) {
        const int index = rightAligned ? length_ - 1 - k : k;
        const uint8_t c = static_cast<uint8_t>(buffer_[index]);
        if (c >= 0x80) {
            pen += direction * (w / 2);
            continue;
        }
        if (wrap && lineHasGlyph && c != ' ' &&
            (k == 0 || buffer_[static_cast<size_t>(index - direction)] == ' ')) {
            // Wrapped lines break between words: a word the rest of the line cannot hold
            // starts the next one (and is broken only when no line holds it).
            const int reach = WordReach(Text(), index, direction, *font_);
            // Only an edge whose clip flag is set can break the line, and wave and jitter are
            // ignored here. With clipRight at 200, a pen at 180 and a reach of 30 give 210, so the
            // word starts the next line.
            const bool pastEdge =
                rightAligned ? (clip_->flags & kClipLeft) && pen - reach < clip_->clipLeft
                             : (clip_->flags & kClipRight) && pen + reach > clip_->clipRight;
            if (pastEdge) {
                pen = start;
                top += l;
                lineHasGlyph = false;
            }
        }
        const int g = font_->GlyphWidth(c);
        const Rect cell = font_->Cell(c);
        const GlyphMargins& m = font_->Margins(c);
        // Trimmed to the margins but of full cell height, so it has the same size as the
        // destination and the blit does not stretch.
        const Rect src{cell.left + m.left, cell.top, cell.right - m.right, cell.bottom};
        // Runs at most twice: a second pass needs lineHasGlyph to be set, and wrapping clears it.
        for (;;) {
            Rect dest =
                rightAligned ? Rect{pen - g, top, pen, top + l} : Rect{pen, top, pen + g, top + l};
            // The pen moves before the clip test, so a dropped glyph still takes up its place and
            // the rest of the line does not close up.
            pen += direction * (g + spacing);
            if (clipped) {
                // Displaces dest only, never the pen, so one glyph's wave or jitter does not shift
                // those after it.
                const uint32_t failed = ApplyClip(dest, index);
                if (failed) {
                    // A glyph that does not fit even an empty line is dropped rather
                    // than wrapped for ever.
                    if (wrap && (failed == kClipLeft || failed == kClipRight) && lineHasGlyph) {
                        pen = start;
                        top += l;
                        lineHasGlyph = false;
                        // The space a line ends on is the break itself, not the indent
                        // of the next line.
                        if (c == ' ') break;
                        // Tries the same glyph again at the start of the new line.
                        continue;
                    }
                    break;
                }
            }
            // A cell with a single inked column has width 0: there is nothing to copy, but it
            // still counts as placed on the line.
            if (g > 0) {
                const int result = CVDX_Blt(destination, &dest, source, &src, kBltKeySrc);
                if (result != DD_OK) {
                    CVDX_LOG_DX_ERROR(result);
                    return;
                }
            }
            lineHasGlyph = true;
            break;
        }
    }
}

// -------------------------------------------------------------------------- TextList

TextItem* TextList::Add(std::unique_ptr<TextItem> item) {
    if (!item) return nullptr;
    items_.push_back(std::move(item));
    // The item itself is on the heap, so this pointer survives growth of the vector and ends only
    // with Remove or Clear.
    return items_.back().get();
}

void TextList::Tick() {
    // Hidden items are skipped, so their wave resumes from the phase it stopped at.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if ((*it)->flags & kTextVisible) (*it)->Tick();
}

void TextList::Draw(Surface& destination) {
    // Newest first means older texts are drawn later and cover newer ones where they overlap.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if ((*it)->flags & kTextVisible) (*it)->Draw(destination);
}

void TextList::Clear() {
    items_.clear();
    cursor_ = 0;
}

bool TextList::Remove(const TextItem* item) {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() != item) continue;
        // Keep an enumeration in progress on the item that would have come next.
        const size_t fromNewest = items_.size() - 1 - i;
        // Of five items with two already returned, the next is index 2. Removing the newest lowers
        // the cursor to 1, and 4 - 1 - 1 is still index 2. Removing an item not yet returned needs
        // no change.
        if (fromNewest < cursor_ && cursor_ > 0) --cursor_;
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

TextItem* TextList::Next() {
    // Once past the oldest item it keeps returning null until Rewind or Clear, unless more items
    // are added.
    if (cursor_ >= items_.size()) return nullptr;
    return items_[items_.size() - 1 - cursor_++].get();
}

TextList& Texts() {
    static TextList list;
    return list;
}

}  // namespace cv
