// Booting the emulated PC: devices, memory layout, then the first program.
#include "machine_boot.h"

#include "audio.h"
#include "bios.h"
#include "dispatch.h"
#include "dos.h"
#include "ems.h"
#include "exe_load.h"
#include "interp.h"
#include "poll.h"
#include "ports.h"
#include "program_chain.h"
#include "renderer.h"
#include "script.h"
#include "settings.h"
#include "sound_chips.h"
#include "trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// BIOS data area (segment 0040h):
//   +10h  u16 equipment word          +13h  u16 memory size in KB
//   +1Ah  u16 keyboard buffer head    +1Ch  u16 keyboard buffer tail
//   +49h  u8  video mode              +63h  u16 CRT controller port
//   +6Ch  u32 timer ticks             +80h  u16 keyboard buffer start
//   +82h  u16 keyboard buffer end     +84h  u8  text rows minus one
constexpr u16 BIOS_DATA = 0x0040;
constexpr u16 BDA_EQUIPMENT = 0x10;
constexpr u16 BDA_MEMORY_KB = 0x13;
constexpr u16 BDA_KEY_HEAD = 0x1A;
constexpr u16 BDA_KEY_TAIL = 0x1C;
constexpr u16 BDA_VIDEO_MODE = 0x49;
constexpr u16 BDA_CRTC_PORT = 0x63;
constexpr u16 BDA_TIMER_TICKS = 0x6C;
constexpr u16 BDA_KEY_START = 0x80;
constexpr u16 BDA_KEY_END = 0x82;
constexpr u16 BDA_ROWS = 0x84;

constexpr u16 BIOS_STUBS = 0xF000;
constexpr u16 EMS_DRIVER = 0x0070;
#if KESTU_STANDALONE
constexpr u16 GAME_ENTRY_CS = 0x0E2D;
constexpr u16 GAME_ENTRY_IP = 0x0150;
// The standalone build has no program header to take its stack from.
constexpr u16 STANDALONE_SS = 0x26F5;
constexpr u16 STANDALONE_SP = 0x4096;
#endif

// Memory that a chained program gets fresh: its memory control block, program segment prefix
// and memory, up to the EMS page frame.
constexpr u32 PROGRAM_AREA_START = 0x0FF0;
constexpr u32 PROGRAM_AREA_END = 0x90000;

bool set_and_not_empty(const char *text) {
    return text && text[0] != '\0';
}

[[noreturn]] void returned_from_entry() {
    std::fprintf(stderr, "kestu: the program returned from its entry point\n");
    machine_exit(0);
}

} // namespace

void machine_reset_vectors() {
    for (u16 n = 0; n < 256; ++n)
        mem_write_far(0, static_cast<u16>(4 * n), far_make(BIOS_STUBS, n));
    mem_write_far(0, 4 * 0x67, far_make(EMS_DRIVER, 0x0067));
}

void machine_setup_bios_data() {
    mem_write16(BIOS_DATA, BDA_EQUIPMENT, 0x0026);
    mem_write16(BIOS_DATA, BDA_MEMORY_KB, 640);
    mem_write16(BIOS_DATA, BDA_KEY_HEAD, 0x001E);
    mem_write16(BIOS_DATA, BDA_KEY_TAIL, 0x001E);
    mem_write16(BIOS_DATA, BDA_KEY_START, 0x001E);
    mem_write16(BIOS_DATA, BDA_KEY_END, 0x003E);
    mem_write8(BIOS_DATA, BDA_VIDEO_MODE, 3);
    mem_write16(BIOS_DATA, BDA_CRTC_PORT, 0x03D4);
    mem_write8(BIOS_DATA, BDA_ROWS, 24);
}

u32 machine_boot_tick_count(bool seeded, int hours, int minutes, int seconds) {
    if (seeded) return 0;
    const u64 since_midnight = static_cast<u64>(hours) * 3600 + minutes * 60 + seconds;
    return static_cast<u32>(since_midnight * 1193182 / 65536);
}

bool machine_opening_wanted(const char *opening, const char *script, const char *ai_trial) {
    // Unset, empty or not a number: on, unless a script runs.
    bool wanted = settings_switch(opening, script == nullptr ? 1 : 0) != 0;
    if (settings_switch(ai_trial, 0) != 0) wanted = false;
    return wanted;
}

void machine_boot() {
    machine_clock_use_virtual(machine_clock_virtual_wanted());
    renderer_select();
    machine_reset_vectors();
    machine_setup_bios_data();
    bios_mouse_reset();

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    mem_write32(BIOS_DATA, BDA_TIMER_TICKS,
                machine_boot_tick_count(settings_seed_given(std::getenv("KESTU_SEED")) != 0,
                                        local.tm_hour, local.tm_min, local.tm_sec));
    mem_write8(BIOS_STUBS, 0xFFFE, 0xFC);

    ports_boot();
    sb_dsp_reset();
    audio_boot();
    opl_reset();
    dos_memory_setup();
    ems_boot();
    trace_frames_init();
    trace_sound_init();
    script_boot();
    // fixed_seed was read with the other settings at start-up (main), before the load.

    if (exe_dos_program_mode) machine_start();
    machine_run_first_program();
}

void machine_run_first_program() {
    const bool opening = machine_opening_wanted(
        std::getenv("KESTU_OPENING"), std::getenv("KESTU_SCRIPT"), std::getenv("KESTU_AI_TRIAL"));
    const char *first = std::getenv("KESTU_FIRST_PROGRAM");
    if (set_and_not_empty(first)) {
        machine_chain_program(first);
    } else if (opening) {
        machine_chain_program("opening -g");
    }
    machine_start();
}

void machine_start() {
    cpu_reset_registers();
#if KESTU_STANDALONE
    cpu.SS = STANDALONE_SS;
    cpu.SP = STANDALONE_SP;
    next_timer_tick_ms = machine_clock();
    dispatch_build();
    cpu_push16(0); // a zero return address: the start-up has no caller
    cpu_push16(0);
    cpu_far_call(GAME_ENTRY_CS, GAME_ENTRY_IP);
#else
    cpu.SS = exe_entry.ss;
    cpu.SP = exe_entry.sp;
    next_timer_tick_ms = machine_clock();
    if (exe_dos_program_mode) {
        cpu.whole_program_x86 = 1;
        interp_run(exe_entry.cs, exe_entry.ip);
    } else {
        dispatch_build();
        cpu_push16(0); // a zero return address: the start-up has no caller
        cpu_push16(0);
        cpu_far_call(exe_entry.cs, exe_entry.ip);
    }
#endif
    returned_from_entry();
}

void machine_reset_for_program(const char *command_line) {
    machine_reset_vectors();
    std::memset(dos_memory + PROGRAM_AREA_START, 0, PROGRAM_AREA_END - PROGRAM_AREA_START);
    std::snprintf(dos_command_line, sizeof dos_command_line, "%.127s", command_line);
    cpu_reset_registers();
    call_trail.depth = 0;
    call_trail.unwind_target = -1;
}
