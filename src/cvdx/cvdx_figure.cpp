#include "cvdx/cvdx_figure.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <set>

#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_namekey.h"
#include "cvutil/cvu_text.h"
#include "cvutil/cvu_token.h"

namespace cv {
namespace {

constexpr uint32_t kKey = 0xFF00FF;
constexpr int kMaxLoggedFaults = 20;  // per file, so a hostile file cannot flood the log

bool IsKeyword(std::string_view word, std::string_view keyword) {
    return EqualsIgnoreCase(word, keyword);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A decimal integer from the start of a word, saturated to the int range; a word that
// does not start with a number gives 0.
int ParseNumber(std::string_view word, bool* isNumber = nullptr) {
    size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '-' || word[i] == '+')) negative = word[i++] == '-';
    int64_t value = 0;
    size_t digits = 0;
    for (; i < word.size() && std::isdigit(static_cast<unsigned char>(word[i])); ++i, ++digits)
        value = std::min<int64_t>(value * 10 + (word[i] - '0'), int64_t{INT_MAX} + 1);
    if (isNumber) *isNumber = digits > 0;
    if (negative) value = -value;
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

int16_t ToOffset(int v) {
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

std::vector<std::string_view> SplitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

}  // namespace

// --- ImageNode ---

bool ImageNode::SetTexture(const std::string& textureName) {
    const uint32_t k = NameKey(textureName);
    if (k == 0 || !Textures().FindTexture(k)) return false;
    textureKey = k;
    return true;
}

// --- reading ---

static std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
static std::string Format(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

struct FigureDescription::Reader {
    std::string_view text;
    size_t pos = 0;
    std::string_view source;
    int nodes = 0;
    int faults = 0;
    // Line counting moves forward only, so logging stays linear in the file's size.
    size_t countedTo = 0;
    int line = 1;

    int Line() {
        const size_t to = std::min(pos, text.size());
        for (; countedTo < to; ++countedTo)
            if (text[countedTo] == '\n') ++line;
        return line;
    }

    void Fault(int atLine, const std::string& message) {
        if (++faults > kMaxLoggedFaults) return;
        std::string what(source);
        LogMessage("%s line %i: %s\n", Printable(what).c_str(), atLine, Printable(message).c_str());
        if (faults == kMaxLoggedFaults)
            LogMessage("%s: further faults not logged\n", Printable(what).c_str());
    }

    // The next word (or the rest of the line), noticing when it was cut.
    bool Next(std::string& out, bool wholeLine) {
        while (pos < text.size() && (text[pos] == '\n' || text[pos] == '\r' || IsBlank(text[pos])))
            ++pos;
        const size_t start = pos;
        if (!ReadToken(text, out, wholeLine, pos)) return false;
        if (pos - start > out.size())
            Fault(Line(), Format("a word longer than %zu characters is cut", kTokenMax));
        return true;
    }

    // The rest of the current line; empty when the line ends after the keyword.
    std::string RestOfLine() {
        while (pos < text.size() && IsBlank(text[pos])) ++pos;
        std::string out;
        if (pos >= text.size() || text[pos] == '\n' || text[pos] == '\r') return out;
        Next(out, true);
        return out;
    }

    int Number() {
        std::string word;
        // A number on the following line would be read, as the word reader skips line
        // ends; a keyword at the end of the file gives 0.
        if (!Next(word, false)) return 0;
        return ParseNumber(word);
    }

    // Consumes a definition that is not kept, up to its own END.
    void Skip() {
        std::string word;
        int open = 1;
        while (open > 0 && Next(word, false)) {
            if (IsKeyword(word, "IMAGE")) {
                ++open;
                Next(word, false);  // its name
            } else if (IsKeyword(word, "END")) {
                --open;
            } else if (IsKeyword(word, "OFFSETS")) {
                RestOfLine();
            }
        }
    }

    std::unique_ptr<ImageNode> Image(int depth) {
        const int at = Line();
        std::string word;
        if (!Next(word, false)) {
            Fault(at, Format("IMAGE without a name at the end of the file"));
            return nullptr;
        }
        auto node = std::make_unique<ImageNode>();
        node->line = at;
        ++nodes;
        if (word.size() > kFigureNameMax) {
            Fault(at, Format("node name \"%s\" is longer than %zu characters; cut", word.c_str(),
                             kFigureNameMax));
            word.resize(kFigureNameMax);
        }
        node->name = ToLower(word);
        node->key = NameKey(node->name);
        bool sawOffsets = false;
        while (Next(word, false)) {
            if (IsKeyword(word, "END")) return node;
            if (IsKeyword(word, "IMAGE")) {
                if (depth + 1 > kFigureMaxDepth) {
                    Fault(Line(),
                          Format("IMAGE nested deeper than %i levels is ignored", kFigureMaxDepth));
                    Skip();
                } else if (nodes >= kFigureMaxNodes) {
                    Fault(Line(),
                          Format("more than %i IMAGE nodes; the rest is ignored", kFigureMaxNodes));
                    Skip();
                } else if (auto child = Image(depth + 1)) {
                    node->children.insert(node->children.begin(), std::move(child));
                }
            } else if (IsKeyword(word, "NUMFRAMES")) {
                const int n = Number();
                if (n < 0)
                    Fault(Line(),
                          Format("NUMFRAMES %i of \"%s\" read as 0", n, node->name.c_str()));
                node->frameCount = std::max(n, 0);
            } else if (IsKeyword(word, "OFFSETS")) {
                const int lineOfOffsets = Line();
                const std::string values = RestOfLine();  // the words point into it
                const std::vector<std::string_view> words = SplitWords(values);
                if (words.size() % 2 != 0)
                    Fault(
                        lineOfOffsets,
                        Format("OFFSETS of \"%s\" has an odd number of values; the last is ignored",
                               node->name.c_str()));
                if (sawOffsets)
                    Fault(lineOfOffsets, Format("second OFFSETS of \"%s\" replaces the first",
                                                node->name.c_str()));
                sawOffsets = true;
                node->offsets.clear();
                for (size_t i = 0; i + 1 < words.size(); i += 2)
                    node->offsets.push_back(
                        {ToOffset(ParseNumber(words[i])), ToOffset(ParseNumber(words[i + 1]))});
            }
        }
        Fault(at, Format("IMAGE \"%s\" has no END; it ends with the file", node->name.c_str()));
        return node;
    }

    std::vector<int> Animation(int& dropped) {
        const int at = Line();
        std::vector<int> frames;
        dropped = 0;
        bool cut = false;
        const std::string line = RestOfLine();  // the words point into it
        for (std::string_view w : SplitWords(line)) {
            const int f = ParseNumber(w);
            if (f < 0) {
                ++dropped;
                continue;
            }
            if (static_cast<int>(frames.size()) == kAnimMaxFrames) {
                cut = true;
                continue;
            }
            frames.push_back(f);
        }
        if (cut)
            Fault(at, Format("ANIMATION holds more than %i frames; the rest is ignored",
                             kAnimMaxFrames));
        if (dropped) Fault(at, Format("ANIMATION: %i negative frame numbers ignored", dropped));
        frames.push_back(-1);
        return frames;
    }
};

bool FigureDescription::Parse(std::string_view text, size_t& position, std::string_view source) {
    root_.reset();
    animations_.clear();
    width_ = height_ = animationCount_ = animationCountLine_ = 0;
    source_ = std::string(source);
    // A terminator inside the view ends the text, as it does for the word reader.
    const size_t zero = text.find('\0');
    if (zero != std::string_view::npos) text = text.substr(0, zero);

    Reader r{text, std::min(position, text.size()), source_};
    std::string word;
    while (r.Next(word, false)) {
        if (IsKeyword(word, "WIDTH")) {
            width_ = r.Number();
        } else if (IsKeyword(word, "HEIGHT")) {
            height_ = r.Number();
        } else if (IsKeyword(word, "NUMANIMS")) {
            animationCountLine_ = r.Line();
            animationCount_ = r.Number();
        } else if (IsKeyword(word, "ANIMATION")) {
            int dropped = 0;
            animations_.push_back(r.Animation(dropped));
        } else if (IsKeyword(word, "IMAGE")) {
            root_ = r.Image(0);
            break;
        }
    }
    position = r.pos;

    const int lines = static_cast<int>(animations_.size());
    if (animationCount_ < 0) {
        r.Fault(animationCountLine_, Format("NUMANIMS %i read as 0", animationCount_));
        animationCount_ = 0;
    } else if (animationCount_ > lines) {
        r.Fault(animationCountLine_,
                Format("NUMANIMS %i is more than the %i ANIMATION lines; cut to %i",
                       animationCount_, lines, lines));
        animationCount_ = lines;
    }
    if (!root_) {
        std::string what(source_);
        LogMessage("%s: no IMAGE\n", Printable(what).c_str());
    }
    return root_ != nullptr;
}

ImageNode* FigureDescription::FindNode(uint32_t key) const {
    if (!root_) return nullptr;
    std::vector<ImageNode*> stack;
    for (auto it = root_->children.rbegin(); it != root_->children.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        ImageNode* n = stack.back();
        stack.pop_back();
        if (n->key == key) return n;
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return nullptr;
}

// --- building ---

namespace {

struct Composer {
    std::span<uint8_t> figure;  // the whole new texture
    int width = 0;
    int height = 0;  // rows of one figure frame
    std::set<const ImageNode*> outside;
    std::set<const ImageNode*> unusable;

    // py counts from the top of frame i; every copy stays within that frame's rows.
    void Compose(const ImageNode& node, int i, int px, int py) {
        const Texture* t = node.textureKey ? Textures().FindTexture(node.textureKey) : nullptr;
        if (!t || node.offsets.empty() || node.frameCount <= 0) {
            if (t) unusable.insert(&node);
            for (const auto& child : node.children) Compose(*child, i, px, py);
            return;
        }
        const int f = i % node.frameCount;
        const FigureOffset o = node.offsets[static_cast<size_t>(i) % node.offsets.size()];
        const int h = t->height / node.frameCount;
        const int top = py + o.y;
        if (h <= 0) {
            unusable.insert(&node);
        } else {
            if (top < 0 || top + h > height || t->width > width) outside.insert(&node);
            const size_t frameBytes = static_cast<size_t>(width) * 3 * height;
            std::span<uint8_t> frame =
                figure.subspan(static_cast<size_t>(i) * frameBytes, frameBytes);
            const Rect src{0, f * h, t->width, f * h + h};
            CVDX_CopyImageKeyed(frame, Point{0, top}, width * 3, t->pixels, src, t->width * 3,
                                kKey);
        }
        for (const auto& child : node.children) Compose(*child, i, px + o.x, top);
    }
};

}  // namespace

std::unique_ptr<AnimatedSprite> FigureDescription::Build(std::string* failure) {
    const std::string what = source_;
    auto fail = [&](const std::string& reason) -> std::unique_ptr<AnimatedSprite> {
        if (failure)
            *failure = reason;
        else
            LogMessage("%s: figure not built: %s\n", Printable(what).c_str(),
                       Printable(reason).c_str());
        return nullptr;
    };
    if (failure) failure->clear();
    if (!root_) return fail(Format("no root IMAGE"));
    if (width_ <= 0 || height_ <= 0)
        return fail(
            Format("WIDTH %i and HEIGHT %i must both be given and positive", width_, height_));
    if (width_ > kFigureMaxWidth)
        return fail(Format("WIDTH %i is more than %i", width_, kFigureMaxWidth));
    const int frames = root_->frameCount;
    if (frames <= 0) return fail(Format("the root \"%s\" has no frames", root_->name.c_str()));
    if (static_cast<int64_t>(height_) * frames > kFigureMaxRows)
        return fail(Format("HEIGHT %i times %i frames is more than %i rows", height_, frames,
                           kFigureMaxRows));
    TextureSet* set = Textures().FindSet("character");
    if (!set) return fail(Format("the texture set \"character\" is not loaded"));

    auto texture = std::make_unique<Texture>();
    texture->width = static_cast<int16_t>(width_);
    texture->height = static_cast<int16_t>(height_ * frames);
    texture->key = root_->key;
    texture->pixels.resize(static_cast<size_t>(width_) * texture->height * 3);
    for (size_t p = 0; p < texture->pixels.size(); p += 3) {
        texture->pixels[p] = 255;
        texture->pixels[p + 1] = 0;
        texture->pixels[p + 2] = 255;
    }
    Composer c{texture->pixels, width_, height_, {}, {}};
    for (int i = 0; i < frames; ++i) c.Compose(*root_, i, 0, 0);
    for (const ImageNode* n : c.unusable)
        LogMessage("%s line %i: part \"%s\" has no usable frames or offsets; it draws nothing\n",
                   Printable(what).c_str(), n->line, Printable(n->name).c_str());
    for (const ImageNode* n : c.outside)
        LogMessage("%s line %i: part \"%s\" reaches outside the figure; it is cut\n",
                   Printable(what).c_str(), n->line, Printable(n->name).c_str());

    set->Add(std::move(texture));
    auto sprite = std::make_unique<AnimatedSprite>();
    if (!sprite->Create(0, 0, 0, frames, animationCount_, kFigureSpriteFlags, root_->name)) {
        set->Remove(root_->key);
        return fail(Format("the sprite \"%s\" could not be created", root_->name.c_str()));
    }
    int outOfRange = 0;
    for (int a = 0; a < animationCount_ && a < static_cast<int>(animations_.size()); ++a) {
        std::vector<int> seq;
        for (int f : animations_[a]) {
            if (f == -1) break;
            if (f >= frames) {
                ++outOfRange;
                continue;
            }
            seq.push_back(f);
        }
        seq.push_back(-1);
        sprite->DefineAnimation(a, kFigureAnimationDelay, seq);
    }
    if (outOfRange)
        LogMessage("%s: %i animation frame numbers beyond the figure's %i frames ignored\n",
                   Printable(what).c_str(), outOfRange, frames);
    sprite_ = Watched<AnimatedSprite>(sprite.get(), sprite->Token());
    return sprite;
}

}  // namespace cv
