// The loader of the game's DOS program: the MZ load module at 0110h with its relocations, the
// overlays from B000h, the overlay call stubs turned into direct jumps, and the game's initial
// data segment rebuilt from the table built into the program.
#pragma once

#include "machine.h"

#include <cstddef>

constexpr u16 LOAD_SEGMENT = 0x0110;
constexpr u16 OVERLAY_FIRST_SEGMENT = 0xB000;
constexpr int OVERLAY_MAX = 64;

// The overlays loaded, in load order. Overlay k (1-based) is entry k - 1.
struct overlay_table_record {
    i32 count;
    u16 segment[OVERLAY_MAX];
};
extern overlay_table_record overlay_table;

// The load segment of overlay k (1-based); 0 for overlay 0 or one beyond the count.
u16 overlay_segment(int k);

// Where machine_start enters the loaded program and its stack.
struct exe_entry_record {
    u16 cs, ip, ss, sp;
};
extern exe_entry_record exe_entry;

// DOS-program mode (KESTU_DOS_PROGRAM): the program runs from its own entry wholly as x86 code
// and no overlays are loaded. Set by main before the load.
extern int exe_dos_program_mode;

// Loads the named program from the game's files. 0, or -1 after its one-line message.
int exe_load(const char *name);
// The same for a file already in a buffer (name only for the messages).
int exe_load_image(const char *name, const u8 *file, std::size_t size);

// The offset of the overlay directory in the load module (found by its numbers 2 to 7), or -1.
int exe_find_overlay_table(const u8 *module, std::size_t length);
// Rewrites the overlay call stubs of the load module (as read from the file) in dos_memory.
void exe_patch_overlay_stubs(const u8 *module, std::size_t length);

// ---- Built-in data segment ------------------------------------------------------------------

enum builtin_run_kind : u8 {
    BUILTIN_STRING = 0, // NUL-terminated string (the NUL is counted in the length)
    BUILTIN_BYTES = 1,
    BUILTIN_WORDS = 2,
    BUILTIN_ZEROS = 3,
};

// One run of the table: 16 bytes on a 64-bit host.
struct builtin_data_run {
    u16 offset; // into the data segment
    u16 length; // bytes
    u8 kind;    // builtin_run_kind
    u8 reserved[3];
    const void *content; // u8 for strings and bytes, u16 for words, null for zeros
};

// The table generated from the data-segment ledger.
extern const builtin_data_run builtin_data_runs[];
extern const int builtin_data_run_count;

// Rebuilds the data segment from the built-in table. 0, or -1 when the table is damaged.
int exe_load_builtin_data();
// The same from any table (the tests give damaged ones).
int exe_load_builtin_data_from(const builtin_data_run *runs, int count);
