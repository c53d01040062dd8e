// The address book: a vCard file (versions 2.1, 3.0 and 4.0), one entry per e-mail
// address of each card.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cv {

struct AddressEntry {
    std::string name;     // the card's formatted name (UTF-8 as in the file), may be empty
    std::string address;  // the EMAIL value as written
};

// Limits on outside data: bigger files are refused, further entries dropped.
constexpr size_t kAddressBookMaxBytes = 4u << 20;
constexpr size_t kAddressBookMaxEntries = 5000;

std::vector<AddressEntry> ParseVCards(std::string_view text);

// False (with a reason) when the file cannot be read or is too big.
bool LoadAddressBook(const std::string& path, std::vector<AddressEntry>& entries,
                     std::string& error);

}  // namespace cv
