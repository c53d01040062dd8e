/*
 * Turns the catalogue text into a table of names and figures indexed by kind and item number.
 * LoadItemCatalogue reads the file and hands its text to ParseItemCatalogue, which cuts it into
 * lines, each line into cells at '|' and the figures cell at ','. An error comes back as a string
 * and an empty optional means success, so the caller must test for nullopt before using the table.
 */
#include "rules/catalogue.h"

#include <iterator>
#include <sstream>
#include <vector>

#include "cvutil/cvu_file.h"

namespace cv::rules {

const CatalogueItem& ItemCatalogue::At(ItemKind kind, int number) const {
    const auto& row = items[static_cast<size_t>(kind)];
    // A number out of range, such as 255 for an empty slot, reads as item 0. The returned
    // reference lives only as long as the catalogue.
    return row[number >= 0 && number < kCatalogueItems ? number : 0];
}

namespace {

std::string_view Trim(std::string_view s) {
    // Dropping '\r' lets lines ending in "\r\n" parse like plain ones.
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t from = 0;
    while (true) {
        const size_t at = s.find(sep, from);
        // Empty cells are kept, so "1,2,3," gives four cells and the last one then fails in
        // ParseNumber.
        out.push_back(Trim(s.substr(from, at == std::string_view::npos ? s.npos : at - from)));
        if (at == std::string_view::npos) return out;
        from = at + 1;
    }
}

// A whole number 0 to max without sign or other characters.
bool ParseNumber(std::string_view s, int max, int& out) {
    // At most three digits keeps v at 999 or below, so it cannot overflow; "007" is accepted as 7.
    if (s.empty() || s.size() > 3) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > max) return false;
    out = v;
    return true;
}

int KindOf(std::string_view name) {
    // The position in this list is the first index into items and seen, so its order must match
    // ItemKind and the list in ParseItemCatalogue.
    constexpr std::string_view kNames[] = {"lance", "shield", "armour", "horse"};
    for (int k = 0; k < kItemKinds; ++k)
        if (name == kNames[k]) return k;
    return -1;
}

}  // namespace

std::optional<std::string> ParseItemCatalogue(std::string_view text, const std::string& source,
                                              ItemCatalogue& out) {
    ItemCatalogue cat;
    std::array<std::array<bool, kCatalogueItems>, kItemKinds> seen{};
    int lineNo = 0;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = Trim(text.substr(from, end - from));
        from = end + 1;
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        auto bad = [&](const std::string& why) {
            return source + ":" + std::to_string(lineNo) + ": " + why;
        };
        const auto cells = Split(line, '|');
        if (cells.size() < 5 || cells.size() > 6) return bad("expected 5 or 6 columns");
        const int kind = KindOf(cells[0]);
        if (kind < 0) continue;                                     // characters have no figures
        if (!cells[1].empty() && cells[1].back() == 'a') continue;  // night picture of an item
        int number = 0;
        if (!ParseNumber(cells[1], 999, number)) return bad("bad item number");
        // This comes before the figures are demanded, so a higher-numbered row may have five
        // columns; it also keeps the indexing of seen in bounds.
        if (number >= kCatalogueItems) continue;
        if (seen[kind][number]) return bad("item listed twice");
        if (cells.size() != 6) return bad("no figures");
        const auto figures = Split(cells[5], ',');
        if (figures.size() != 4) return bad("expected four figures");
        CatalogueItem item;
        for (size_t i = 0; i < 4; ++i) {
            int v = 0;
            if (!ParseNumber(figures[i], 255, v))
                return bad("figure '" + std::string(figures[i]) + "' is not 0 to 255");
            item.figures[i] = static_cast<uint8_t>(v);
        }
        if (cells[2].empty() || cells[2].size() > 63)
            return bad("name empty or above 63 characters");
        item.name = std::string(cells[2]);
        cat.items[kind][number] = std::move(item);
        seen[kind][number] = true;
    }
    constexpr const char* kNames[] = {"lance", "shield", "armour", "horse"};
    // An item without a row would otherwise stay nameless with all figures 0.
    for (int k = 0; k < kItemKinds; ++k)
        for (int n = 0; n < kCatalogueItems; ++n)
            if (!seen[k][n])
                return source + ": " + kNames[k] + " " + std::to_string(n) + " is missing";
    // Assigned only here, so a failed parse leaves the caller's catalogue as it was.
    out = std::move(cat);
    return std::nullopt;
}

std::optional<std::string> LoadItemCatalogue(const std::string& path, ItemCatalogue& out) {
    // The catalogue is a small text; anything beyond a megabyte is not one.
    std::string error;
    auto bytes = ReadFileBytes(path, 1 << 20, &error);
    if (!bytes) return "cannot read " + error;
    std::string text(bytes->begin(), bytes->end());
    return ParseItemCatalogue(text, path, out);
}

}  // namespace cv::rules
