// A headless run of game code inside a test through the script runner (KESTU_SCRIPT keys and
// shots) under the virtual clock (KESTU_VCLOCK): the test's machine gets the BIOS vectors and
// data area of a booted one, polls deliver the timer and keyboard interrupts, the script's keys
// go through the machine's key queue, and its shots are written as BMP files of the frame the
// vga renderer shows (segment A000h), or in the wide map mode of the display plane at its size,
// into a folder of the test's own. Nothing touches a window.
//
//   headless_script run("wait 0.2\nshot map\nkey Return\n");
//   call_something_that_waits_for_a_key();
//   bmp_image shot;
//   ASSERT_TRUE(run.shot("map", shot));
//   EXPECT_EQ(region_colours(shot, {16, 24, 16, 16}).count(DEBUG_COLOUR), 1u);
#pragma once

#include "dos_run.h"
#include "machine.h"
#include "poll.h"
#include "process_state.h"
#include "script.h"
#include "temp_folder.h"

#include <set>
#include <string>

namespace kestu_test {

// The frame's pixels start here: a surface record naming this segment draws onto the shot.
constexpr u16 HEADLESS_VGA_SEGMENT = 0xA000;

class headless_script {
  public:
    // Writes the script into a fresh folder (after the line "audit slots": a box that shows a
    // slot its caller did not set fails the test when the run ends), loads it and prepares the
    // machine as said above.
    explicit headless_script(const std::string &script_text);
    // Forgets the script, drops the keys it pushed that the run did not take, and gives the
    // poll, the clock and the runner's outputs back as they were found.
    ~headless_script();
    headless_script(const headless_script &) = delete;
    headless_script &operator=(const headless_script &) = delete;

    // Reads the shot of that name; false (with a test failure) when it was not written. With
    // KESTU_KEEP_SHOTS naming a folder, the shot is also copied there to be looked at.
    bool shot(const std::string &name, bmp_image &image) const;

  private:
    temp_folder folder;
    kept_values as_found;
};

struct shot_region {
    int x, y, width, height;
};
// The colour indexes found inside the region of an 8-bit shot.
std::set<u8> region_colours(const bmp_image &image, const shot_region &r);
// How many pixels of the region have the colour index.
int region_count(const bmp_image &image, const shot_region &r, u8 colour);

} // namespace kestu_test
