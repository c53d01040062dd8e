// The item catalogue (data/knights/catalogue.txt): one row per lance, shield, armour,
// horse and character, with its colours and pattern words.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cv::knightgen {

struct Item {
    std::string kind;    // lance, shield, armour, horse, character
    int number = 0;      // item number; textures use number + 1
    bool night = false;  // the night variant of the item ("33a")
    std::string name;
    std::vector<uint32_t> colours;
    std::string pattern;                         // first pattern word
    std::map<std::string, std::string> options;  // key=value words
    std::vector<std::string> flags;              // other words

    uint32_t Colour(size_t i, uint32_t fallback = 0x808080) const {
        return i < colours.size() ? colours[i] : fallback;
    }
    std::string Option(const std::string& key, const std::string& fallback = "") const;
    bool Has(const std::string& flag) const;
};

// Reads the table; false with a message naming the line on the first malformed row.
bool ReadCatalogue(const std::string& path, std::vector<Item>& out, std::string& error);

// The item of that kind and number (the day version), or null.
const Item* FindItem(const std::vector<Item>& items, const std::string& kind, int number,
                     bool night = false);

}  // namespace cv::knightgen
