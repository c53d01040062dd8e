#include "cvutil/cvu_ini.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cvutil/cvu_text.h"

namespace cv {
namespace {

constexpr size_t kMaxSettingsFile = 1 << 20;
constexpr size_t kMaxLine = 4096;

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

}  // namespace

bool IniFile::Load(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        loaded_ = false;
        return false;
    }
    std::string text;
    text.resize(kMaxSettingsFile);
    f.read(text.data(), static_cast<std::streamsize>(kMaxSettingsFile));
    text.resize(static_cast<size_t>(f.gcount()));
    return LoadFromText(text);
}

bool IniFile::LoadFromText(const std::string& text) {
    values_.clear();
    std::string section;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > kMaxLine) continue;  // an absurd line is ignored whole
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            if (close == std::string::npos) continue;
            section = ToLower(Trim(line.substr(1, close - 1)));
            values_[section];
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string name = ToLower(Trim(line.substr(0, eq)));
        std::string value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (!name.empty()) values_[section][name] = value;
    }
    loaded_ = true;
    return true;
}

bool IniFile::HasSection(const std::string& section) const {
    return values_.count(ToLower(section)) != 0;
}

std::optional<std::string> IniFile::GetString(const std::string& section,
                                              const std::string& name) const {
    auto s = values_.find(ToLower(section));
    if (s == values_.end()) return std::nullopt;
    auto v = s->second.find(ToLower(name));
    if (v == s->second.end()) return std::nullopt;
    return v->second;
}

std::optional<int64_t> IniFile::GetNumber(const std::string& section,
                                          const std::string& name) const {
    auto s = GetString(section, name);
    if (!s || s->empty()) return std::nullopt;
    const char* begin = s->c_str();
    char* end = nullptr;
    int base = (s->size() > 2 && (*s)[0] == '0' && ((*s)[1] == 'x' || (*s)[1] == 'X')) ? 16 : 10;
    long long v = std::strtoll(begin, &end, base);
    if (end == begin || *end != 0) return std::nullopt;
    if (v < -2147483648LL || v > 4294967295LL) return std::nullopt;  // not a 32-bit value
    return static_cast<int64_t>(v);
}

void IniFile::Set(const std::string& section, const std::string& name, const std::string& value) {
    values_[ToLower(section)][ToLower(name)] = value;
}

}  // namespace cv
