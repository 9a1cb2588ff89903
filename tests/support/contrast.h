// The relative luminance of a colour 00RRGGBBh and the contrast ratio of two colours, as the
// accessibility guidelines define them (from 1 : 1 to 21 : 1), for the tests that check that a
// text or a frame stands out from its ground.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kestu_test {

inline double luminance(std::uint32_t c) {
    const auto channel = [](std::uint32_t v) {
        const double s = static_cast<double>(v & 0xFF) / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c >> 16) + 0.7152 * channel(c >> 8) + 0.0722 * channel(c);
}

inline double contrast(std::uint32_t a, std::uint32_t b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace kestu_test
