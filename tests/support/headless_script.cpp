#include "headless_script.h"

#include "dispatch.h"
#include "input.h"
#include "machine_boot.h"
#include "scoped_environment.h"
#include "wide_mode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace kestu_test {

namespace {

u32 fixed_host_ticks() {
    return 5000;
}

// What the window shows in the wide map mode: the display plane at its size (the present would
// draw the game's pointer into it; a headless run has none to draw). Otherwise nothing, and the
// shot takes the VGA frame.
bool wide_display_frame(std::vector<u8> &pixels, int &width, int &height) {
    const wide_mode_state_record &w = wide_mode_state;
    if (!w.on || !w.display || w.width <= 0 || w.height <= 0) return false;
    pixels.assign(w.display, w.display + static_cast<std::size_t>(w.width) * w.height);
    width = w.width;
    height = w.height;
    return true;
}

} // namespace

headless_script::headless_script(const std::string &script_text) {
    as_found.keep(poll_hooks);
    as_found.keep(script_out);
    as_found.keep(glue_poll_hook);
    as_found.at_end([on = machine_clock_is_virtual()] { machine_clock_use_virtual(on); });
    const std::string shots = folder.make_folder("shots");
    // The text boxes' slot audit watches every box the run builds (script.h).
    const std::string path = folder.write("run.script", "audit slots\n" + script_text);
    {
        const scoped_environment env({{"KESTU_SHOTS", shots.c_str()},
                                      {"KESTU_SCRIPT_QUIT", nullptr},
                                      {"KESTU_SHOT_INFO", nullptr},
                                      {"KESTU_HD_SHOTS", nullptr},
                                      {"KESTU_SHOT_POINTER", nullptr},
                                      {"KESTU_WINDOW_SHOTS", nullptr}});
        EXPECT_TRUE(script_load(path.c_str()));
    }
    // The machine as a boot leaves it: every vector at its BIOS service, the keyboard buffer.
    machine_reset_vectors();
    machine_setup_bios_data();
    // Polls without a window or a sound card: frames are not presented, the host's clock
    // stands still and the virtual clock runs as the machine waits.
    poll_hooks.present = [](int, int) {};
    poll_hooks.audio_step = [](u32) {};
    poll_hooks.host_ticks = fixed_host_ticks;
    script_out.present = [] {};
    script_out.read_window = [](std::vector<u32> &, int &, int &) { return false; };
    script_out.game_frame = wide_display_frame;
    script_out.hd_frame = [](std::vector<u32> &, int &, int &) { return false; };
    script_out.exit = [](int status) { ADD_FAILURE() << "the script ended the run: " << status; };
    next_frame_ms = 1u << 30;
    next_timer_tick_ms = 0;
    last_poll_ms = 0xFFFFFFFF;
    poll_active = 0;
    machine_clock_use_virtual(true);
    virtual_clock_ms = 0;
    glue_poll_hook = poll_from_c;
    cpu.flags.IF = 1;
}

headless_script::~headless_script() {
    EXPECT_EQ(script_audit_faults(), 0)
        << "a box showed a slot that its caller did not set (the audit's lines name it)";
    script_reset();
    host_key_ring.read = host_key_ring.write;
    machine_key_queue.read = machine_key_queue.write;
    as_found.restore();
}

bool headless_script::shot(const std::string &name, bmp_image &image) const {
    std::string why;
    const std::string path = folder.path("shots/" + name + ".bmp");
    if (const char *keep = std::getenv("KESTU_KEEP_SHOTS")) {
        std::error_code ignored;
        std::filesystem::copy_file(path, std::string(keep) + "/" + name + ".bmp",
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
    if (read_bmp(path, image, why) && image.bits == 8) return true;
    ADD_FAILURE() << "no shot " << name << ": " << why;
    return false;
}

std::set<u8> region_colours(const bmp_image &image, const shot_region &r) {
    std::set<u8> out;
    for (int y = r.y; y < r.y + r.height && y < image.height; ++y)
        for (int x = r.x; x < r.x + r.width && x < image.width; ++x)
            out.insert(image.index[static_cast<std::size_t>(y) * image.width + x]);
    return out;
}

int region_count(const bmp_image &image, const shot_region &r, u8 colour) {
    int n = 0;
    for (int y = r.y; y < r.y + r.height && y < image.height; ++y)
        for (int x = r.x; x < r.x + r.width && x < image.width; ++x)
            n += image.index[static_cast<std::size_t>(y) * image.width + x] == colour ? 1 : 0;
    return n;
}

} // namespace kestu_test
