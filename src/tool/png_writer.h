#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace spirelle::tool {

// Writes an 8-bit RGB picture (rows top to bottom, R G B per pixel) as PNG.
// Returns an empty text on success, else what went wrong.
std::string write_png(const std::string& path, std::int32_t width, std::int32_t height,
                      const std::vector<std::uint8_t>& rgb);

} // namespace spirelle::tool
