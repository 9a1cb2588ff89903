// A renderer for the tests of drawing code that records what is drawn: sprites with their
// numbers, terrain tiles, glyphs and filled rectangles, each with its position, as short texts
// ("S149 16,0", "T8 16,0", "G- 19,5 c0", "F 18,3 5x8 c9"). Pixels, copies and lines go on to
// the vga renderer, so surfaces still hold what those draw.
//
// Fake drawing data for the same tests: a sprite sheet whose every sprite is 16 x 16 (no rows:
// the recording renderer never reads them), and a tiny font whose every glyph is 3 pixels wide
// and 5 high, both in free memory and named by the data segment's far pointers.
#pragma once

#include "machine.h"
#include "renderer.h"

#include <string>
#include <vector>

namespace kestu_test {

class recording_renderer {
  public:
    recording_renderer();
    ~recording_renderer();
    recording_renderer(const recording_renderer &) = delete;
    recording_renderer &operator=(const recording_renderer &) = delete;

    std::vector<std::string> ops;
    // The records that start with the prefix ("S", "T", "G", "F").
    std::vector<std::string> only(const std::string &prefix) const;
    void clear() { ops.clear(); }

  private:
    const renderer_ops *saved = nullptr;
};

// A sheet of count sprites of 16 x 16 at segment:0; its far pointer.
far_pointer fake_sprite_sheet(u16 segment, u16 count);
// A font of glyphs 3 wide and 5 high at segment:0; its far pointer.
far_pointer fake_tiny_font(u16 segment);

} // namespace kestu_test
