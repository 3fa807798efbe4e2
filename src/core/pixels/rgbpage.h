#pragma once

#include <cstdint>
#include <vector>

namespace inkveil {

// One rendered page: 8-bit RGB (channels 3) or grey (channels 1), rows top to bottom, no
// padding.
struct RgbPage {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<std::uint8_t> pixels;
};

} // namespace inkveil
