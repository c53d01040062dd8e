#include "game/screens/kit/fit_text.h"

namespace cv {

std::string FitText(std::string_view text, const Font& font, int width) {
    if (TextWidth(text, font) <= width) return std::string(text);
    constexpr std::string_view kEllipsis = "...";
    const int room = width - TextWidth(kEllipsis, font);
    if (room < 0) {
        std::string_view dots = kEllipsis;
        while (!dots.empty() && TextWidth(dots, font) > width) dots.remove_suffix(1);
        return std::string(dots);
    }
    // The cut ends at the first character that no longer fits.
    size_t n = 0;
    int used = 0;
    while (n < text.size()) {
        const int next = used + TextWidth(text.substr(n, 1), font);
        if (next > room) break;
        used = next;
        ++n;
    }
    // A cut name reads better without a space before the dots.
    while (n > 0 && text[n - 1] == ' ') --n;
    return std::string(text.substr(0, n)) + std::string(kEllipsis);
}

std::string FitText(std::string_view text, FontId font, int width) {
    return FitText(text, GetFont(font), width);
}

}  // namespace cv
