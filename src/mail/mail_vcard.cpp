#include "mail/mail_vcard.h"

#include <cctype>

#include "cvutil/cvu_file.h"
#include "cvutil/cvu_text.h"

namespace cv {
namespace {

constexpr size_t kFieldMax = 1024;

std::string Trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
}

// Physical lines joined where a line break is followed by a blank (folding), and where
// a quoted-printable value ends in a soft break.
std::vector<std::string> LogicalLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string current;
    bool currentIsQp = false;
    size_t i = 0;
    while (i <= text.size()) {
        size_t end = text.find('\n', i);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(i, end - i);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        bool folded = !line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty() &&
                      current.empty();
        if (folded) {
            lines.back().append(line.substr(1));
        } else if (!current.empty()) {
            current.append(line);  // continuation after a quoted-printable soft break
        } else {
            current.assign(line);
            std::string_view head = line.substr(0, line.find(':'));
            currentIsQp = ToLower(head).find("quoted-printable") != std::string::npos;
        }
        if (!current.empty()) {
            if (currentIsQp && current.back() == '=') {
                current.pop_back();
            } else {
                lines.push_back(std::move(current));
                current.clear();
            }
        }
        if (end == text.size()) break;
        i = end + 1;
    }
    if (!current.empty()) lines.push_back(std::move(current));
    return lines;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string DecodeQuotedPrintable(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '=' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// vCard 3.0 and 4.0 text escapes.
std::string Unescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[++i];
            out += (n == 'n' || n == 'N') ? ' ' : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

struct Property {
    std::string name;    // lower case, group removed
    std::string params;  // lower case
    std::string value;
};

bool SplitProperty(const std::string& line, Property& p) {
    bool quoted = false;
    size_t colon = std::string::npos;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string::npos) return false;
    std::string head = line.substr(0, colon);
    size_t semi = head.find(';');
    std::string name = head.substr(0, semi);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name = name.substr(dot + 1);
    p.name = ToLower(Trim(name));
    p.params = semi == std::string::npos ? std::string() : ToLower(head.substr(semi + 1));
    p.value = line.substr(colon + 1);
    if (p.params.find("quoted-printable") != std::string::npos)
        p.value = DecodeQuotedPrintable(p.value);
    if (p.value.size() > kFieldMax) p.value.resize(kFieldMax);
    return true;
}

// "Family;Given;Middle;Prefix;Suffix" as "Given Family".
std::string NameFromN(const std::string& value) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= value.size(); ++i) {
        if (i == value.size() || (value[i] == ';' && (i == 0 || value[i - 1] != '\\'))) {
            parts.push_back(Trim(Unescape(value.substr(start, i - start))));
            start = i + 1;
        }
    }
    std::string given = parts.size() > 1 ? parts[1] : std::string();
    std::string family = parts.empty() ? std::string() : parts[0];
    if (given.empty()) return family;
    if (family.empty()) return given;
    return given + " " + family;
}

}  // namespace

std::vector<AddressEntry> ParseVCards(std::string_view text) {
    std::vector<AddressEntry> entries;
    bool inCard = false;
    std::string formatted, structured;
    std::vector<std::string> addresses;
    auto finish = [&]() {
        std::string name = !formatted.empty() ? formatted : structured;
        for (const std::string& a : addresses) {
            if (entries.size() >= kAddressBookMaxEntries) break;
            entries.push_back({name, a});
        }
    };
    for (const std::string& line : LogicalLines(text)) {
        Property p;
        if (!SplitProperty(line, p)) continue;
        if (p.name == "begin" && ToLower(Trim(p.value)) == "vcard") {
            inCard = true;
            formatted.clear();
            structured.clear();
            addresses.clear();
        } else if (!inCard) {
            continue;
        } else if (p.name == "end" && ToLower(Trim(p.value)) == "vcard") {
            finish();
            inCard = false;
        } else if (p.name == "fn") {
            formatted = Trim(Unescape(p.value));
        } else if (p.name == "n") {
            structured = NameFromN(p.value);
        } else if (p.name == "email") {
            std::string a = Trim(Unescape(p.value));
            if (!a.empty()) addresses.push_back(a);
        }
    }
    return entries;
}

bool LoadAddressBook(const std::string& path, std::vector<AddressEntry>& entries,
                     std::string& error) {
    entries.clear();
    auto bytes = ReadFileBytes(path, kAddressBookMaxBytes, &error);
    if (!bytes) return false;
    std::string text(bytes->begin(), bytes->end());
    entries = ParseVCards(text);
    return true;
}

}  // namespace cv
