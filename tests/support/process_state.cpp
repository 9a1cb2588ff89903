#include "process_state.h"

#include "ai_strategy.h"
#include "audio.h"
#include "bios.h"
#include "colony_needs.h"
#include "crt_data.h"
#include "crt_needs.h"
#include "dispatch.h"
#include "dos.h"
#include "dos_journal.h"
#include "ems.h"
#include "exe_load.h"
#include "failing_reads.h"
#include "fixes.h"
#include "gfx_needs.h"
#include "hd_target.h"
#include "host_cursor.h"
#include "host_files.h"
#include "input.h"
#include "interp.h"
#include "machine.h"
#include "map_needs.h"
#include "map_view.h"
#include "map_view_needs.h"
#include "map_view_zoom.h"
#include "message_needs.h"
#include "natives_needs.h"
#include "poll.h"
#include "ports.h"
#include "renderer.h"
#include "renderer_hd.h"
#include "said_once.h"
#include "script.h"
#include "settings.h"
#include "sound_chips.h"
#include "sound_driver.h"
#include "status_line.h"
#include "text_needs.h"
#include "trial.h"
#include "trial_needs.h"
#include "unit_needs.h"
#include "verify.h"
#include "wide_mode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <type_traits>
#include <unistd.h>

extern char **environ;

namespace kestu_test {

namespace {

using part_check = std::function<void(std::vector<std::string> &)>;

// An object compared and copied byte for byte (pointers, tables of pointers, plain records).
template <typename T> state_part bytes_part(const char *name, T &object) {
    static_assert(std::is_trivially_copyable_v<T>);
    auto saved = std::make_shared<T>();
    std::memcpy(static_cast<void *>(saved.get()), &object, sizeof(T));
    return {name, [name, &object, saved](std::vector<std::string> &differed) {
                if (std::memcmp(saved.get(), &object, sizeof(T)) == 0) return;
                differed.emplace_back(name);
                std::memcpy(static_cast<void *>(&object), saved.get(), sizeof(T));
            }};
}

// A NUL-terminated text in a fixed array: compared up to its end.
template <std::size_t N> state_part text_part(const char *name, char (&text)[N]) {
    auto saved = std::make_shared<std::string>(text, strnlen(text, N));
    return {name, [name, &text, saved](std::vector<std::string> &differed) {
                if (*saved == std::string(text, strnlen(text, N))) return;
                differed.emplace_back(name);
                std::memset(text, 0, N);
                std::memcpy(text, saved->data(), saved->size());
            }};
}

part_check environment_part() {
    auto saved = std::make_shared<std::map<std::string, std::string>>();
    for (char **e = environ; e && *e; ++e) {
        const char *eq = std::strchr(*e, '=');
        if (eq) (*saved)[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
    }
    return [saved](std::vector<std::string> &differed) {
        std::map<std::string, std::string> now;
        for (char **e = environ; e && *e; ++e) {
            const char *eq = std::strchr(*e, '=');
            if (eq) now[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
        }
        for (const auto &[name, value] : now) {
            const auto was = saved->find(name);
            if (was == saved->end()) {
                differed.push_back("environment " + name);
                unsetenv(name.c_str());
            } else if (was->second != value) {
                differed.push_back("environment " + name);
                setenv(name.c_str(), was->second.c_str(), 1);
            }
        }
        for (const auto &[name, value] : *saved) {
            if (now.count(name)) continue;
            differed.push_back("environment " + name);
            setenv(name.c_str(), value.c_str(), 1);
        }
    };
}

part_check working_folder_part() {
    char buffer[4096];
    auto saved = std::make_shared<std::string>(getcwd(buffer, sizeof buffer) ? buffer : "");
    return [saved](std::vector<std::string> &differed) {
        char now[4096];
        if (saved->empty() || (getcwd(now, sizeof now) && *saved == now)) return;
        differed.emplace_back("the working folder");
        if (chdir(saved->c_str()) != 0) differed.emplace_back("the working folder (not restored)");
    };
}

// The run-time dispatch table. (A copy that does nothing when it goes: the state taken lives on
// in a death test's child, whose exit must not build tables of modules already torn down.)
part_check dispatch_table_part() {
    auto saved = std::make_shared<dispatch_table_copy>();
    return [saved](std::vector<std::string> &differed) {
        if (saved->unchanged()) return;
        differed.emplace_back("the dispatch table");
        saved->restore();
    };
}

// Host buffers a test makes only through the game's own code: named when they stay.
part_check wide_mode_part() {
    const wide_mode_state_record w = wide_mode_state;
    i32 pitch = 0;
    const u8 *terrain = map_view_terrain_buffer(&pitch);
    const u8 *objects = map_view_zoom_buffer();
    return [w, terrain, objects](std::vector<std::string> &differed) {
        const wide_mode_state_record &n = wide_mode_state;
        if (n.on != w.on || n.plane0 != w.plane0 || n.plane1 != w.plane1 ||
            n.display != w.display || n.redirection_count != w.redirection_count)
            differed.emplace_back("the wide map mode (wide_mode_state)");
        i32 p = 0;
        if (map_view_terrain_buffer(&p) != terrain || map_view_zoom_buffer() != objects)
            differed.emplace_back("the map view's zoom buffers");
    };
}

// A cache of the switches: put back without a word (every call fills it anew).
part_check glue_flags_part() {
    auto saved = std::make_shared<std::vector<glue_flag_set>>();
    for (i32 i = 0; i < glue_flag_set_count; ++i) saved->push_back(*glue_flag_sets[i]);
    return [saved](std::vector<std::string> &) {
        for (i32 i = 0; i < glue_flag_set_count; ++i)
            *glue_flag_sets[i] = (*saved)[static_cast<std::size_t>(i)];
    };
}

// The faults planned for the emulated DOS's files (failing_reads.h).
part_check failing_reads_part() {
    return [](std::vector<std::string> &differed) {
        if (failing_reads::unplanned()) return;
        differed.emplace_back("the faults planned in failing_reads");
        failing_reads::reset();
    };
}

// The fixes' set, read from the environment on first use: forgotten without a word (a fresh
// process has not read it).
part_check fixes_part() {
    return [](std::vector<std::string> &) { fixes_forget(); };
}

// The mouse driver's event handler: a later poll would call it, into code long gone.
part_check mouse_handler_part() {
    const u16 mask = int33_state.handler_mask, segment = int33_state.handler_seg,
              offset = int33_state.handler_off;
    return [mask, segment, offset](std::vector<std::string> &differed) {
        if (int33_state.handler_mask == mask && int33_state.handler_seg == segment &&
            int33_state.handler_off == offset)
            return;
        differed.emplace_back("the mouse driver's handler (int33_state)");
        int33_state.handler_mask = mask;
        int33_state.handler_seg = segment;
        int33_state.handler_off = offset;
    };
}

// Keys pushed and not yet taken: a later test's first key would be one of them.
part_check keys_waiting_part() {
    return [](std::vector<std::string> &differed) {
        if (host_key_ring.read != host_key_ring.write)
            differed.emplace_back("keys left in host_key_ring");
        if (machine_key_queue.read != machine_key_queue.write)
            differed.emplace_back("scan codes left in machine_key_queue");
        host_key_ring.read = host_key_ring.write;
        machine_key_queue.read = machine_key_queue.write;
    };
}

// The Sound Blaster's DSP: a block left running ends at a later test's poll, which raises the
// card's interrupt through whatever vector that test has. The running block and a pending
// interrupt are named; the rest of the DSP's record (what a machine's start sets) is put back
// without a word.
part_check sound_blaster_part() {
    const sb_dsp_state taken = sb_dsp;
    return [taken](std::vector<std::string> &differed) {
        if (sb_dsp.block_end_ms != taken.block_end_ms ||
            sb_dsp.block_running != taken.block_running)
            differed.emplace_back("a Sound Blaster block left running (sb_dsp)");
        if (sb_dsp.interrupt_pending != taken.interrupt_pending)
            differed.emplace_back("a Sound Blaster interrupt left pending (sb_dsp)");
        sb_dsp = taken;
    };
}

// A script left loaded steps at every later poll, typing its keys into another test.
part_check script_part() {
    return [](std::vector<std::string> &differed) {
        if (!script_active()) return;
        differed.emplace_back("a script left running (script_reset)");
        script_reset();
    };
}

part_check virtual_clock_part() {
    const bool on = machine_clock_is_virtual();
    return [on](std::vector<std::string> &differed) {
        if (machine_clock_is_virtual() == on) return;
        differed.emplace_back("the virtual clock (machine_clock_use_virtual)");
        machine_clock_use_virtual(on);
    };
}

part_check sound_driver_part() {
    const sound_driver_record *record = sound_driver_current();
    const u16 segment = sound_driver_segment();
    return [record, segment](std::vector<std::string> &differed) {
        if (sound_driver_current() == record && sound_driver_segment() == segment) return;
        differed.emplace_back("the sound driver's binding");
        if (record)
            sound_driver_bind(record, segment);
        else
            sound_driver_forget();
    };
}

// What every emulated instruction and every poll moves, put back without a word, so that a test
// that calls into the poll or the emulated code without setting them (a countdown to the next
// poll, the clock of the last one, the next frame and timer tick) finds a fresh process's values,
// not those of the test before it.
part_check moving_machine_part() {
    const register_file registers = cpu;
    const double timer_tick = next_timer_tick_ms, clock = virtual_clock_ms;
    const u32 frame = next_frame_ms, last_poll = last_poll_ms;
    return [=](std::vector<std::string> &) {
        cpu = registers;
        next_timer_tick_ms = timer_tick;
        virtual_clock_ms = clock;
        next_frame_ms = frame;
        last_poll_ms = last_poll;
    };
}

// The lines said once a run (said_once.h): put back without a word, so that each test meets every
// such line as a fresh run would (saying a line is what the code does, not a leak).
part_check said_once_part() {
    auto saved = std::make_shared<said_once_record>(said_once_take());
    return [saved](std::vector<std::string> &) { said_once_put_back(*saved); };
}

// The trial's settings, read from the environment on first use: put back without a word.
part_check trial_settings_part() {
    auto saved = std::make_shared<trial_settings_record>(trial_settings);
    return [saved](std::vector<std::string> &) { trial_settings = *saved; };
}

#define PART(object) bytes_part(#object, object)

} // namespace

dispatch_table_copy::dispatch_table_copy()
    : rows(dispatch_rows(), dispatch_rows() + dispatch_row_count()) {
    for (u16 k = 1; k <= OVERLAY_MAX; ++k) overlays.push_back(dispatch_segment(k, 0));
}

bool dispatch_table_copy::unchanged() const {
    if (dispatch_row_count() != static_cast<i32>(rows.size())) return false;
    for (u16 k = 1; k <= OVERLAY_MAX; ++k)
        if (dispatch_segment(k, 0) != overlays[k - 1u]) return false;
    const dispatch_row *now = dispatch_rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const dispatch_row &a = rows[i], &b = now[i];
        if (a.segment != b.segment || a.offset != b.offset || a.thunk != b.thunk ||
            a.synthetic != b.synthetic)
            return false;
    }
    return true;
}

void dispatch_table_copy::restore() const {
    // Built again from its rows as resident ones: 0110h + (segment - 0110h) is the segment.
    std::vector<dispatch_entry> entries;
    for (const dispatch_row &r : rows)
        entries.push_back({0, 0, static_cast<u16>(r.segment - RESIDENT_SEGMENT), r.offset, r.thunk,
                           r.synthetic, nullptr});
    dispatch_build_from(entries.data(), static_cast<i32>(entries.size()), overlays.data(),
                        static_cast<i32>(overlays.size()));
}

process_state process_state_take() {
    process_state s;
    s.parts = {
        // The seams between the modules.
        PART(interp_hooks),
        PART(glue_interp_hook),
        PART(glue_verify_hook),
        PART(glue_poll_hook),
        PART(glue_double_hook),
        PART(dispatch_bios_hook),
        PART(dispatch_sound_driver_hook),
        PART(machine_exit_hook),
        PART(ems_before_page_write),
        PART(hd_allocate),
        PART(host_files_clock),
        PART(crt_int21),
        PART(crt_divide_trap),
        PART(wide_mode_allocate),
        PART(wide_mode_output_size),
        PART(map_view_zoom_allocate),
        PART(status_wide_width),
        PART(map_view_wide_on),
        PART(map_view_window_size),
        PART(trial_clock_seconds),
        PART(ai_strategy_decide_double),
        PART(dos_links),
        PART(host_looks),
        PART(host_writes),
        PART(poll_hooks),
        PART(script_out),
        PART(renderer_current),
        PART(audio_queue),
        PART(host_cursor_host),
        PART(crt_needs),
        PART(text_needs),
        PART(gfx_io),
        PART(message_needs),
        PART(map_needs),
        PART(map_view_needs),
        PART(unit_needs),
        PART(colony_needs),
        PART(natives_needs),
        PART(trial_needs),
        // The settings.
        text_part("folder_set.game", folder_set.game),
        text_part("folder_set.custom", folder_set.custom),
        text_part("folder_set.asset", folder_set.asset),
        text_part("folder_set.openvast", folder_set.openvast),
        PART(resizable_mode),
        PART(screen_size),
        PART(window_scale),
        PART(sides_mode),
        PART(fixed_seed),
        PART(game_folder_named_by),
        PART(window_width),
        PART(window_height),
        PART(dos_save_hold_wait_ms),
        PART(dos_journal_mode),
        PART(exe_dos_program_mode),
        PART(hd_smoothing),
        PART(hd_scale),
        PART(hd_debug_level),
        PART(sound_trace_level),
        PART(host_refusals_quiet),
        // The emulated PC's devices that a later test's waits and input run by: the timer's
        // rate, the mouse driver (its handler), the video mode, the keys waiting.
        PART(pit_channel0_count),
        {"sb_dsp", sound_blaster_part()},
        {"the script", script_part()},
        PART(poll_active),
        PART(verify_nesting),
        {"int33_state's handler", mouse_handler_part()},
        PART(bios_video_mode),
        PART(bios_shift_state),
        {"the keys waiting", keys_waiting_part()},
        {"cpu and the poll's clocks", moving_machine_part()},
        {"trial_settings", trial_settings_part()},
        {"the fixes' set", fixes_part()},
        {"the lines said once", said_once_part()},
        {"failing_reads", failing_reads_part()},
        {"the virtual clock", virtual_clock_part()},
        // What the glue and the drivers remember of the switches.
        {"glue_flag_sets", glue_flags_part()},
        {"the sound driver's binding", sound_driver_part()},
        {"the dispatch table", dispatch_table_part()},
        {"wide_mode_state", wide_mode_part()},
        // The process.
        {"the environment", environment_part()},
        {"the working folder", working_folder_part()},
    };
    return s;
}

#undef PART

std::vector<std::string> process_state::restore() const {
    std::vector<std::string> differed;
    for (const state_part &part : parts) part.put_back(differed);
    return differed;
}

std::vector<std::string> process_state::part_names() const {
    std::vector<std::string> names;
    for (const state_part &part : parts) names.push_back(part.name);
    return names;
}

} // namespace kestu_test
