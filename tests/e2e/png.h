// Writes true-colour PNG files without a compression library: the image data goes into
// stored (uncompressed) deflate blocks. Standard C++ only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// rgb holds 3 bytes a pixel, rows top to bottom. False when the sizes do not agree or the
// file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb);

}  // namespace e2e
