// The item figures of data/knights/catalogue.txt, the file that also names and paints
// every item: a sixth column "figures" with four numbers 0 to 255 per lance, shield,
// armour and horse row. The scheduler rates from these and writes them into the items it
// sends, so the figures in a profile are always the catalogue's.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/progression.h"
#include "rules/ratings.h"

namespace cv::rules {

struct CatalogueItem {
    std::string name;  // at most 63 characters, as a profile's slot holds it
    Figures figures{};
};

struct ItemCatalogue {
    // [kind][item number 0-47]
    std::array<std::array<CatalogueItem, kCatalogueItems>, kItemKinds> items;

    const CatalogueItem& At(ItemKind kind, int number) const;
};

// Reads the catalogue text. Rows of other kinds (characters), night variants ("33a") and
// comments are skipped. Fails, naming the line, on a malformed row, a figure outside
// 0-255, a repeated item or an item 0-47 of a kind without figures.
std::optional<std::string> ParseItemCatalogue(std::string_view text, const std::string& source,
                                              ItemCatalogue& out);
// The same from a file; the error names the file.
std::optional<std::string> LoadItemCatalogue(const std::string& path, ItemCatalogue& out);

}  // namespace cv::rules
