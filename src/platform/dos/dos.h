// DOS services (interrupt 21h), the DOS memory arena and the program segment prefix.
//
// Memory control block (MCB), 16 bytes at segment s; the block's memory starts at s + 1:
//   +0  u8   type: 'M' another block follows, 'Z' the last block
//   +1  u16  owner: 0 free, 0100h allocated
//   +3  u16  size in paragraphs
// The chain starts at 00FFh and is walked by adding size + 1.
//
// Disk transfer area as find first/next fill it:
//   +21 u8 attribute (20h)  +22 u16 time (0)  +24 u16 date (1C21h)  +26 u32 size
//   +30 name, at most 12 characters and a NUL
#pragma once

#include "host_files.h"
#include "input.h"
#include "machine.h"
#include "poll.h"

#include <cstddef>
#include <cstdio>
#include <string>

// Runs the DOS service AH with the current registers.
void dos_int21();
// Builds the memory control block, the environment and the program segment prefix of the
// program to be started, with the command tail from dos_command_line.
void dos_memory_setup();
// The command line of the program being started (at most 127 characters).
extern char dos_command_line[128];

// The 12-byte key of the DOS call that the registers describe (the verifier's journal).
void dos_journal_key(u16 key[6]);
// Loads an MZ file's load module at load_segment and adds factor to its relocated words;
// 0, 2 (not found), 8 (does not fit) or 11 (not an MZ file).
int dos_load_overlay(const char *name, u16 load_segment, u16 factor);
// The next name of the find list that matches the pattern, written into the DTA; 1 found, 0 end.
int dos_find_next();
// Merges every free block with the free blocks after it; 0, or 7 when the chain is damaged.
int dos_mcb_merge();
// Rewrites the bytes of CONFIG.NVT that a read of count bytes from file position `position`
// just placed at segment:offset.
void dos_patch_music_config(u16 segment, u16 offset, long position, u32 count);
// Closes every DOS handle's host file and forgets the find list and a held quit (tests and
// shutdown); counts as a write (dos_write_count), so that what readers kept of files is dropped.
void dos_close_all();

// MCB fields.
constexpr u16 DOS_FIRST_MCB = 0x00FF;
constexpr u16 DOS_PSP_SEGMENT = 0x0100;
constexpr u16 DOS_ENV_SEGMENT = 0x00E0;
constexpr u16 DOS_MEMORY_TOP = 0x8FFF; // the paragraph after the program's memory
// Blocks must end at or below the 640 KB line; a chain that leaves it is damaged.
constexpr u32 DOS_CHAIN_LIMIT = 0xA000;
constexpr u16 MCB_TYPE = 0;
constexpr u16 MCB_OWNER = 1;
constexpr u16 MCB_SIZE = 3;
inline u8 mcb_type(u16 s) {
    return mem_read8(s, MCB_TYPE);
}
inline u16 mcb_owner(u16 s) {
    return mem_read16(s, MCB_OWNER);
}
inline u16 mcb_size(u16 s) {
    return mem_read16(s, MCB_SIZE);
}
inline void mcb_set(u16 s, u8 type, u16 owner, u16 size) {
    mem_write8(s, MCB_TYPE, type);
    mem_write16(s, MCB_OWNER, owner);
    mem_write16(s, MCB_SIZE, size);
}

constexpr int DOS_HANDLES = 40;
constexpr int DOS_FIRST_FILE_HANDLE = 5;
// The host's own text for why the last file call that failed did (its errno text: "Permission
// denied", "No space left on device", "Is a directory", or what stands in a file's place: "a
// link to a missing file", "not a regular file (a FIFO)"), or null when none failed since the
// last clear.
const char *dos_host_error_text();
// Whether the last file call that failed found no file at all (ENOENT): nothing stands there.
bool dos_host_error_is_missing();
// Whether it failed for what stands in the file's place: a folder, a FIFO, a device, a socket,
// a link to a missing file.
bool dos_host_error_is_not_a_file();
// The host call in which the last file call that failed did, so that a line names the call that
// really failed: the open of the file, a look at it (stat, lstat, or fstat of a file just
// opened, which fails the open), a read, a write (also one that a close's flush of a stream's
// buffer makes), the flush of its data to the disk (as it closes, before its rename), the close
// itself, the rename's opening of the file again for that flush, the rename, the delete. none
// when no call failed with a host reason since the last clear.
enum class dos_failed_call : u8 {
    none,
    open,
    look,
    read,
    write,
    flush,
    close,
    reopen,
    rename,
    remove,
};
dos_failed_call dos_host_error_call();
// Whether the last failure was at a rename's new name (a look at what stands there, or a file
// that stands there), not at the file to be renamed.
bool dos_host_error_at_new_name();
// The words of a line for the call: "could not be opened", "could not be looked at", "could not
// be read", "could not be written", "could not be flushed", "could not be closed", "could not be
// opened again to be flushed", "could not be renamed", "could not be removed"; null for none.
const char *dos_failed_call_words(dos_failed_call call);
// Forgets the last failure, and why the folder could not be flushed after a rename.
void dos_host_error_clear();
// Why the game folder could not be put on the disk after the last rename that was done since
// the last clear (the host's text: "Input/output error", or "Permission denied" for a folder
// that may be written but not read, which cannot be opened for its flush), else null. The
// rename stands: the file answers to its new name, whose entry the system writes to the disk
// later.
const char *dos_folder_unflushed_text();
// The host file behind a DOS handle (null for the standard handles and free ones).
std::FILE *dos_handle_file(int handle);

// Whether a quit request must wait, as the program could not end here without losing what is
// being saved: this program holds the game folder (a save from its first DOS call to its
// rename, between the close of its temporary file and the rename too; the hall of honour's
// record), a file is open for writing (a save's temporary file, the hall of honour, a map
// file), or the last DOS call deleted a saved game's file (COLONYnn.SAV) and the next call, the
// save's rename of its temporary file into the slot, has not begun. A hold ends at the latest
// DOS_QUIT_WAIT_MS of the host's time after it was first asked for, so that a program holding a
// file open for good still ends.
bool dos_quit_must_wait();
constexpr unsigned DOS_QUIT_WAIT_MS = 2000;
// While on, a quit waits too: the end of a game's pages lead to a new place of the hall of
// honour, which a quit records as the hall page's dismissal would (each wait for a key ends at
// once). Its bound is longer by the wait for the game folder's hold (dos_save_hold_wait_ms).
void dos_quit_hold_for_record(bool on);

// ---- Saves of one game folder by several programs ---------------------------------------------
// A save of a slot, from its first DOS call to its rename into the slot, and the put-back of a
// slot from its temporary file hold the game folder: an advisory lock (flock) on the folder
// itself, so that two programs on one folder never write, delete or rename each other's
// COLONYnn.TMP. The kernel drops the lock when the program ends, however it ends.
//
// Takes the hold. While another program holds the folder it waits, pumping the host's events,
// for at most dos_save_hold_wait_ms of the host's time (not at all when wait is false). 0 when
// this program holds the folder now, or when the folder cannot be held (it does not exist yet,
// or its file system keeps no locks: the save goes on as before); else the process id of the
// program holding it, or -1 when that cannot be told.
// What a program holds the game folder for; another program that finds the folder held says
// it (dos_save_hold_doing).
enum dos_hold_purpose : int {
    DOS_HOLD_SAVE = 1,      // a save of a slot
    DOS_HOLD_SLOT_PUT_BACK, // the put-back of slots from their temporary files
    DOS_HOLD_HALL_READ,     // the hall of honour's read, with its put-back of a write cut short
    DOS_HOLD_HALL_WRITE,    // the record of a place in the hall of honour
};
long dos_save_hold_take(bool wait, dos_hold_purpose purpose = DOS_HOLD_SAVE);
// The holder that dos_save_hold_take gave, as a line names it: "another program (pid N)", or
// "another program" when its process id cannot be told.
std::string dos_save_hold_holder(long holder);
// What the holder that the last refused dos_save_hold_take found is doing, as a line goes on
// after its name: "is saving in the game folder", "is writing the hall of honour", ...; "holds
// the game folder" when that cannot be told.
const char *dos_save_hold_doing();
// Ends this program's hold on the game folder (nothing when it holds none).
void dos_save_hold_release();
// Whether this program holds the game folder now.
bool dos_save_hold_held();
constexpr unsigned DOS_SAVE_HOLD_WAIT_MS = 5000;
extern unsigned dos_save_hold_wait_ms; // tests shorten it

// ---- What a reader may keep of a file between its openings ----------------------------------

// Writes through any handle so far, a write of no bytes (which cuts a file) included: what a
// reader keeps of a file's bytes is dropped when this has changed.
u32 dos_write_count();
// What the file behind a DOS handle is: a stream over memory kept for the run by its bytes,
// a host file by its device, inode, size and times. Two openings with equal identities, while
// dos_write_count stays, read the same bytes (a host file rewritten by another program within
// the file system's clock step keeps its times, which the identity cannot see).
struct dos_file_identity {
    const void *memory; // the stream's bytes, or null for a host file
    u64 memory_length;
    u64 device;
    u64 inode;
    long long size;
    long long modified_ns;
    long long changed_ns;
};
// 1 with the identity of the handle's file; 0 for a free, standard or device handle, CONFIG.NVT
// (whose reads are patched), a handle open for writing, a stream over memory that was not noted
// and a host file that fstat cannot describe.
int dos_handle_identity(u16 handle, dos_file_identity *out);
// The handle's file position, or -1 for a handle without a file.
long long dos_handle_position(u16 handle);
// Moves the handle's file position as a seek from the start (4200h) would, without the call:
// 1, or 0 for a handle without a file or a failed seek.
int dos_handle_set_position(u16 handle, u32 position);
// Reads up to count bytes at position without moving the handle's file position (host side
// only, nothing of the machine changes): the count read.
u32 dos_handle_read_at(u16 handle, u32 position, u8 *out, u32 count);

// ---- Calls out of this module -----------------------------------------------------------------
// The DOS, BIOS and port emulation reach the clock, the host's input and the host's files only
// through this table, so that a test can give them a clock it drives and a plain folder.
struct dos_links_table {
    u32 (*clock)();                   // machine_clock
    bool (*clock_is_virtual)();       // the virtual clock is on
    void (*clock_advance)(double ms); // adds to the virtual clock
    void (*poll)();                   // machine_poll
    void (*pump_events)();            // input_pump_events
    u32 (*wait)(u32 ms);              // input_wait: pumps and sleeps; the tick count last read
    bool (*quit_requested)();         // the host asked to quit
    std::FILE *(*open)(const char *name, const char *mode); // host_fopen
    int (*game_path)(const char *name, char *out_path);     // host_game_path (2048 bytes)
    void (*chain_program)(const char *command_line);        // machine_chain_program
    unsigned long long (*host_ms)(); // the host's steady clock in ms (a held quit's bound)
    // Put on the disk (host_sync_file, host_sync_folder): the data of a file written through a
    // handle as it closes and of a file about to be renamed, the folder after a delete or a
    // rename in it. 0 or an errno value.
    int (*sync_file)(int fd);
    int (*sync_folder)(const char *folder);
    // host_open_regular: a rename's opening of the file again, at its path, for its flush.
    std::FILE *(*open_path)(const char *path, const char *mode);
};
extern dos_links_table dos_links;
// The table of the real functions.
extern const dos_links_table dos_links_default;
