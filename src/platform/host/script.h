// The script runner: input commands and screen shots from KESTU_SCRIPT.
//
// A script is a text file of command lines, as many as it has, each taken whole however long it
// is; a line ends at a line feed, a carriage return and line feed, or a carriage return alone. A
// "#" at the line's start or after a blank starts a comment; within a word it is text. The machine
// poll runs script_step once per working poll; a step runs every line whose time has come. Keys
// go into the machine's key queue as the machine takes them, so that none is lost however many a
// line has; the mouse position and buttons replace the host's while a script is loaded, and shots
// are written as BMP files into KESTU_SHOTS.
#pragma once

#include "machine.h"

#include <vector>

// Loads KESTU_SCRIPT (and KESTU_SHOTS) at boot; the runner is then active.
void script_boot();
// True when a script is loaded.
bool script_active();
// Runs the commands due at now.
void script_step(u32 now_ms);

// Loads the script at path (what script_boot does with KESTU_SCRIPT); reads KESTU_SHOTS,
// KESTU_SCRIPT_QUIT, KESTU_SHOT_INFO, KESTU_SHOT_POINTER and KESTU_HD_SHOTS. False (with
// "kestu: cannot read ...") when the file cannot be opened; script_boot then ends the run with
// status 1 under KESTU_SCRIPT_QUIT.
//
// A line that the runner refuses (an unknown command or key, more keys than a key line presses,
// text that type has no key for, a NUL byte, numbers it cannot read, more than the line takes, a
// mouse position off the screen, a bad shot name or one too long for the host's file names,
// never cut), a shot it cannot write, or keys the game did not take, is named on the standard
// error stream as "script: FILE:LINE: ..." and skipped, nothing of a refused line done; the script
// goes on, and its end (a quit line, or the last line under KESTU_SCRIPT_QUIT) then has status 1
// instead of 0. Without KESTU_SCRIPT_QUIT a line says when the last line has run and the program
// goes on.
bool script_load(const char *path);
// Forgets the script and its mouse: no script is active afterwards.
void script_reset();

// The line "audit slots" turns on the text boxes' slot audit for the rest of the run: after each
// box that message_load builds, the placeholder slots hold a poison value, so a later box that
// shows it names a slot that its caller did not set. True while it is on.
bool script_slot_audit();
// One fault the audit found: "script: FILE: audit: TEXT" on the standard error stream, and the
// script's end (a quit line, or the last line under KESTU_SCRIPT_QUIT) has status 1.
void script_audit_fault(const char *text);
// How many faults the audit has named since the script was loaded.
int script_audit_faults();

// The game's screen in script pixels: 320 x 200, or the wide map mode's plane while it is on.
void script_screen_size(int &width, int &height);

// The script's mouse in game pixels (320 x 200), buttons bit 0 left, bit 1 right.
struct script_mouse_state {
    int x, y, buttons;
};
script_mouse_state script_mouse();
// True while a down line of the script holds the key of that scan code (make code), until an up
// line lets it go: the keys that the runner leaves down on purpose.
bool script_key_held(u8 code);

// PC scan code (set 1 make code) of a key name of the script ("Return", "F1", "KP_5" ...);
// -1 when the name is not in the table.
int script_key_name_code(const char *name);
// Scan code of a character on a US keyboard, -1 when it has none; shift is set for the
// characters typed with Shift.
int script_scancode_from_char(int c, bool &shift);
// The room that script_out.key_room gives by default: the machine key queue's free bytes, and
// the BIOS keyboard buffer's free entries less the key presses still queued for it.
void script_machine_key_room(int &queue_bytes, int &buffer_keys);
// True for a shot name that stays inside the shots folder: letters, digits, ".", "_" and "-"
// only, not empty, without "..".
bool script_shot_name_ok(const char *name);

// BMP files of shots: 8-bit with a 256-entry ARGB palette, or 32-bit ARGB. Rows top to bottom
// in the buffers; false when the file cannot be created or written, with errno the failing
// call's (0 for a size out of range: nothing was tried) and host_whole_last what stays under the
// name (host_files.h).
bool script_write_bmp8(const char *path, const u8 *pixels, int width, int height,
                       const u32 *palette_argb);
bool script_write_bmp32(const char *path, const u32 *argb, int width, int height);
// Flushes to the disk the shots and pointer pictures written since the last call, and the names
// they took in their folders, so that a power cut after the run leaves them: the number of files
// and folders that failed, each said in one line. The script's end calls it (a failure fails the
// script), and so does the program's end, through script_exit_status.
int script_flush_shots();
// The status of the program's end (machine_exit), with the shots flushed: where a script is
// loaded whose end did not take the status, a line says which of its lines the end left (not
// run, or their keys not all in the machine; a wait that the end cuts short is no line left),
// and a 0 becomes 1, with the script's closing line, when a line was left, refused or not
// carried out (its shots' flush too) or the slot audit found a fault. Any other status stays.
int script_exit_status(int status);

// ---------------------------------------------------------------------------------------------
// What the runner needs from the other host modules.

// The pointer cursor as the pointer command reports it.
struct pointer_state_record {
    int active;  // the colour cursor is in use
    int visible; // host cursor shown (active) or the game pointer's visibility flag
    int width, height, hot_x, hot_y;
    int game_hot_x, game_hot_y;
    int n;      // HD factor of the source image
    u32 image;  // hash of the game pointer's source image
    u32 pixels; // hash of the cursor's pixels
};

// The colour cursor as a window shot blends it in.
struct shot_cursor_view {
    std::vector<u32> argb; // width x height cursor pixels
    int width, height, hot_x, hot_y;
    int mouse_x, mouse_y;            // the host mouse's last position in window coordinates
    int window_width, window_height; // the window's size in window coordinates
};

// provided by present: replaces the pointer overlay with a 16-byte-stride image.
void present_set_pointer_overlay(int x, int y, int width, int height, const u8 *image);
// provided by present: the host pointer cursor's state.
void present_pointer_state(pointer_state_record &out);
// provided by present: saves the pointer's source image as a 32-bit BMP; false on failure, with
// errno as script_write_bmp32 leaves it (untouched when there is no image to save).
bool present_save_pointer(const char *path);
// provided by present: the last presented window as ARGB (KESTU_WINDOW_SHOTS); false when
// there is no read-back.
bool present_read_window(std::vector<u32> &argb, int &width, int &height);
// provided by present: the colour cursor for KESTU_SHOT_POINTER; false when no colour cursor
// is in use or the host cursor is hidden.
bool present_shot_cursor(shot_cursor_view &out);
// provided by present: in the resizable mode, the 8-bit frame the last present showed (the HD
// renderer's game frame or the 8-bit present's last frame, any size); false otherwise.
bool present_game_frame(std::vector<u8> &pixels, int &width, int &height);
// provided by the hd renderer: the composed frame of the last present when it went through the
// hd renderer (scale x game size, ARGB); false otherwise.
bool hd_shot_frame(std::vector<u32> &argb, int &width, int &height);

// The runner's outputs, defaulting to the functions above (and machine_exit); tests replace
// entries to watch keys, mouse and shots without a machine.
struct script_output_table {
    bool (*key_push)(u8 scan_code);
    // What the machine can take now: the bytes its key queue has room for, and the keys its
    // keyboard buffer can still hold once the keys already queued are in it.
    void (*key_room)(int &queue_bytes, int &buffer_keys);
    void (*mouse)(int x, int y, int buttons);
    void (*warp_mouse)(int x, int y);
    void (*present)();
    void (*set_window_size)(int w, int h);
    void (*set_pointer_overlay)(int x, int y, int width, int height, const u8 *image);
    void (*pointer_state)(pointer_state_record &out);
    bool (*save_pointer)(const char *path);
    bool (*read_window)(std::vector<u32> &argb, int &width, int &height);
    bool (*shot_cursor)(shot_cursor_view &out);
    bool (*game_frame)(std::vector<u8> &pixels, int &width, int &height);
    bool (*hd_frame)(std::vector<u32> &argb, int &width, int &height);
    // The game's screen in the pixels that script positions use.
    void (*screen_size)(int &width, int &height);
    void (*exit)(int status); // the real one does not return
};
extern script_output_table script_out;
// The table with the real functions.
script_output_table script_default_outputs();
