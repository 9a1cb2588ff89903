// Where the project's asset pack places a sprite sheet's figure on the screen, for the tests
// that check rendered shots of our own art.
#pragma once

#include "asset_convert.h"
#include "asset_pack.h"

#include <string>

namespace kestu_test {

// A rectangle of the screen, its edges included.
struct box {
    int left, top, right, bottom;
    bool holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// The asset pack the build made.
inline std::string pack_folder() {
    return std::string(KESTU_TEST_BINARY_DIR) + "/assets";
}

// The sheet's position words (centre column, bottom row) and the size of its first sprite,
// one pixel of slack around; an empty box when the pack lacks the sheet.
inline box pack_figure_box(const std::string &sheet) {
    const asset_set_row *set = asset_layout_set(sheet.c_str());
    const asset_sprite_row *s = set ? asset_layout_set_sprite(set, 0) : nullptr;
    if (!s) return {0, 0, -1, -1};
    asset_png_image image;
    const std::string png = pack_folder() + "/sprites/" + sheet + "/000.png";
    if (asset_load_png(png.c_str(), &image) != 0) return {0, 0, -1, -1};
    const int w = image.width, h = image.height;
    asset_png_free(&image);
    return {s->hot_x - w / 2 - 1, s->hot_y - h - 1, s->hot_x + w / 2 + 1, s->hot_y + 1};
}

} // namespace kestu_test
