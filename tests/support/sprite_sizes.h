// The sprite sizes of the project's own asset pack, as tools/make_assets.py lists them in the
// pack's sprite_sizes.txt ("SET NUMBER WIDTH HEIGHT", sprites numbered from 1): tests of drawing
// code take their sizes from here instead of writing them down.
#pragma once

#include "machine.h"

#include <string>

namespace kestu_test {

struct sprite_size {
    int width = 0, height = 0;
};

// The size of sprite number (from 1) of the set; a test failure and 0 x 0 when the manifest has
// no such sprite.
sprite_size pack_sprite_size(const std::string &set, int number);
// How many sprites the manifest lists for the set.
int pack_sprite_count(const std::string &set);
// A sheet of the set's sprites with the manifest's sizes at segment:0 (no rows, like
// fake_sprite_sheet: for the recording renderer); its far pointer.
far_pointer pack_sized_sprite_sheet(u16 segment, const std::string &set);
// The same sheet with rows for the vga renderer: every sprite a solid block of one colour. The
// sheet and its rows take at most the 64 KB from segment:0.
far_pointer pack_solid_sprite_sheet(u16 segment, const std::string &set, u8 colour);

} // namespace kestu_test
