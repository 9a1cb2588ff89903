// The script runner's lines (KESTU_SCRIPT): every command with any arguments, played to the end
// under a moving clock, with the mouse mapped as the emulated driver maps it.
#include "fuzz_support.h"

#include "input.h"
#include "renderer.h"
#include "script.h"

#include <cstdlib>

namespace {

script_output_table quiet_outputs() {
    script_output_table t = script_default_outputs();
    t.key_push = [](u8) { return true; };
    // A machine that takes every key at once.
    t.key_room = [](int &queue_bytes, int &buffer_keys) {
        queue_bytes = MACHINE_KEY_QUEUE_SIZE;
        buffer_keys = MACHINE_KEY_QUEUE_SIZE;
    };
    t.mouse = [](int, int, int) {};
    t.warp_mouse = [](int, int) {};
    t.present = [] {};
    t.set_window_size = [](int, int) {};
    t.set_pointer_overlay = [](int, int, int, int, const u8 *) {};
    t.pointer_state = [](pointer_state_record &out) { out = {}; };
    t.save_pointer = [](const char *) { return true; };
    t.read_window = [](std::vector<u32> &, int &, int &) { return false; };
    t.shot_cursor = [](shot_cursor_view &) { return false; };
    t.game_frame = [](std::vector<u8> &, int &, int &) { return false; };
    t.hd_frame = [](std::vector<u32> &, int &, int &) { return false; };
    t.exit = [](int) {};
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz_init();
    setenv("KESTU_SHOTS", fuzz_folder().c_str(), 1);
    renderer_current = &renderer_vga_ops;
    script_out = quiet_outputs();
    script_reset();
    const std::string path = fuzz_write("fuzz.script", data, size);
    if (!script_load(path.c_str())) return 0;
    // Long enough for a few hundred lines; waits beyond it are not played out.
    u32 now = 1000;
    for (int step = 0; step < 2000 && script_active(); ++step) {
        script_step(now);
        int x = 0, y = 0, buttons = 0;
        input_mouse_state(&x, &y, &buttons);
        now += 50;
    }
    script_reset();
    return 0;
}

void fuzz_seeds(std::vector<fuzz_bytes> &out) {
    out.push_back(fuzz_text("wait 0.2\ntype Hi!\nkey Return\nclick 100 50\nwait 0.3\nshot echo\n"
                            "key Escape\n"));
    out.push_back(fuzz_text("move 10 20\npress 5 5\nrelease 6 6\nclick 300 190 right\n"
                            "window_mouse 1 1\npointer_cover 3 4\npointer p1\nscreen 480x200\n"
                            "down Control_L\nkey Alt_L + F4\nup Control_L\nquit\n"));
}

void fuzz_dictionary(std::vector<std::string> &out) {
    out = {"wait ",
           "key ",
           "down ",
           "up ",
           "type ",
           "click ",
           "move ",
           "press ",
           "release ",
           "screen ",
           "shot ",
           "quit",
           "pointer ",
           "pointer_cover ",
           "window_mouse ",
           "right",
           "Return",
           "Control_L",
           "Shift_L",
           "+",
           "x",
           "\n"};
}
