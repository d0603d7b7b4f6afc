// Compression into the LZ format that the platform's LZ functions expand: the "SZDD"
// header with the replaced last character of the file name and the original size, then
// LZSS data over a 4096-byte window.
#pragma once

#include <string>
#include <string_view>

namespace lzc {

// The compressed form of data; lastChar is the character the "_" of the name replaces.
std::string Compress(std::string_view data, char lastChar);

// The name of the compressed file: the last character replaced by "_" (a name without
// a character gets "_").
std::string CompressedName(std::string_view name);

}  // namespace lzc
