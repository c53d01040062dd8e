#include "knightgen/catalogue.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace cv::knightgen {

std::string Item::Option(const std::string& key, const std::string& fallback) const {
    auto it = options.find(key);
    return it == options.end() ? fallback : it->second;
}

bool Item::Has(const std::string& flag) const {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

namespace {

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cell;
    std::istringstream in(s);
    while (std::getline(in, cell, sep)) out.push_back(Trim(cell));
    return out;
}

bool ParseHex(const std::string& s, uint32_t& out) {
    if (s.size() != 6) return false;
    uint32_t v = 0;
    for (char c : s) {
        int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        v = v * 16 + static_cast<uint32_t>(d);
    }
    out = v;
    return true;
}

}  // namespace

bool ReadCatalogue(const std::string& path, std::vector<Item>& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        auto bad = [&](const std::string& why) {
            error = path + ":" + std::to_string(lineNo) + ": " + why;
            return false;
        };
        const auto cells = Split(t, '|');
        // The sixth column, the item's figures, is the rules' and paints nothing.
        if (cells.size() != 5 && cells.size() != 6) return bad("expected 5 or 6 columns");
        Item item;
        item.kind = cells[0];
        std::string num = cells[1];
        if (!num.empty() && num.back() == 'a') {
            item.night = true;
            num.pop_back();
        }
        if (num.empty() || num.size() > 3 ||
            num.find_first_not_of("0123456789") != std::string::npos)
            return bad("bad item number");
        item.number = std::stoi(num);
        item.name = cells[2];
        for (const auto& c : Split(cells[3], ',')) {
            uint32_t v;
            if (!ParseHex(c, v)) return bad("bad colour '" + c + "'");
            item.colours.push_back(v);
        }
        std::istringstream words(cells[4]);
        std::string w;
        while (words >> w) {
            const size_t eq = w.find('=');
            if (item.pattern.empty() && eq == std::string::npos)
                item.pattern = w;
            else if (eq != std::string::npos)
                item.options[w.substr(0, eq)] = w.substr(eq + 1);
            else
                item.flags.push_back(w);
        }
        if (item.pattern.empty()) return bad("no pattern");
        out.push_back(std::move(item));
    }
    return true;
}

const Item* FindItem(const std::vector<Item>& items, const std::string& kind, int number,
                     bool night) {
    for (const Item& i : items)
        if (i.kind == kind && i.number == number && i.night == night) return &i;
    return nullptr;
}

}  // namespace cv::knightgen
