// Whether a one-pixel frame that a screen draws around what is chosen stands out from the
// picture it is drawn on, for the screen tests that measure frames in their shots.
#pragma once

#include "contrast.h"
#include "dos_run.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kestu_test {

// A one-pixel frame from (x0, y0) to (x1, y1), both corners in it, in the colour `colour`: ""
// when every pixel of it has that colour and at least `share` of them stand 3 : 1 from a
// neighbour across the line (above or below on the top and bottom lines, left or right on the
// sides), so that the eye finds the frame on the picture; else what is wrong.
inline std::string frame_check(const bmp_image &shot, int x0, int y0, int x1, int y1,
                               std::uint8_t colour, double share) {
    int pixels = 0, standing = 0, wrong = 0;
    const auto look = [&](int x, int y, int dx, int dy) {
        ++pixels;
        if (shot.index[static_cast<std::size_t>(y * shot.width + x)] != colour) ++wrong;
        double best = 1;
        for (const int s : {-1, 1}) {
            const int nx = x + s * dx, ny = y + s * dy;
            if (nx < 0 || ny < 0 || nx >= shot.width || ny >= shot.height) continue;
            best = std::max(best, contrast(shot.rgb(nx, ny), shot.palette[colour]));
        }
        if (best >= 3.0) ++standing;
    };
    for (int x = x0; x <= x1; ++x) {
        look(x, y0, 0, 1);
        look(x, y1, 0, 1);
    }
    for (int y = y0 + 1; y < y1; ++y) {
        look(x0, y, 1, 0);
        look(x1, y, 1, 0);
    }
    if (wrong > 0) return std::to_string(wrong) + " pixels not in the frame's colour";
    if (standing < share * pixels)
        return std::to_string(standing) + " of " + std::to_string(pixels) +
               " pixels stand out from their ground";
    return "";
}

} // namespace kestu_test
