// Name keys: every look-up by name compares these 32-bit keys.
#pragma once

#include <cstdint>
#include <string_view>

namespace cv {

// CRC-32, polynomial 0x04C11DB7, MSB first, initial 0, no final XOR. Case-sensitive;
// the empty name gives 0, and key 0 means "no name".
uint32_t NameKey(std::string_view name);

// Key of the lower-cased name (textures, samples, loose files).
uint32_t NameKeyLower(std::string_view name);

// Builds the table; NameKey also builds it on first use.
void InitNameKeys();

}  // namespace cv
