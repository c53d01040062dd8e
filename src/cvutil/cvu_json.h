// A writer of JSON documents (objects, arrays, strings, numbers), indented for people to
// read. Strings are written as valid UTF-8 whatever they hold: well-formed UTF-8 passes,
// control characters are escaped, and a byte that is no part of a UTF-8 character is
// taken as the Latin-1 character of that code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cv {

// text as a JSON string, quotes included.
std::string JsonQuoted(std::string_view text);

class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    // The name of the next member of the open object.
    JsonWriter& Key(std::string_view name);
    JsonWriter& String(std::string_view text);
    JsonWriter& Number(int64_t value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();
    // The document, ending in a line break once everything opened is closed.
    std::string Text() const { return text_ + "\n"; }

private:
    void BeforeValue();
    void Open(char bracket);
    void Close(char bracket);
    std::string text_;
    std::vector<int> counts_;  // members or elements so far, per open level
    bool afterKey_ = false;
};

}  // namespace cv
