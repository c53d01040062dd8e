// A small settings-file reader: [sections] of name = value lines, ';' or '#' comments.
// Section and value names ignore case, as registry names did.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace cv {

class IniFile {
public:
    // False when the file cannot be opened (the settings "key" cannot be opened).
    bool Load(const std::string& path);
    bool LoadFromText(const std::string& text);
    bool Loaded() const { return loaded_; }
    bool HasSection(const std::string& section) const;

    std::optional<std::string> GetString(const std::string& section, const std::string& name) const;
    // Decimal or 0x-prefixed hexadecimal, as a 32-bit number; none when absent or not a number.
    std::optional<int64_t> GetNumber(const std::string& section, const std::string& name) const;

    void Set(const std::string& section, const std::string& name, const std::string& value);

private:
    bool loaded_ = false;
    std::map<std::string, std::map<std::string, std::string>> values_;
};

}  // namespace cv
