// The saved-game file: a straight copy of the game's state as it lies in the data segment and
// the map layers, and its writer and readers.
//
// COLONYnn.SAV (nn the slot, two digits), little-endian, back to back:
//   10 bytes  "TRELLWIN", its NUL, 1Ah (DS:217Ah)
//    2 bytes  the version word DS:081Ah (73)
//   blocks 0-41 of save_block_table (DS:0F00h, 42 x {u16 offset, u16 size, u16 count word}):
//             a fixed block is written whole; a counted block (4 colonies, 5 units, 7 villages:
//             the clear bits of SAVE_FIXED_BLOCK_MASK) is size x its count word, nothing for 0
//   4 x S     the terrain, flags, occupation and visibility layers, S = DS:0180h
//   270, 270  the sea grid DS:86F6h, the land grid DS:85E8h
//   32, 32    DS:945Eh, DS:85C8h
//    4        zeros (readers skip them)
//    4, 2     DS:8D80h, the map seed DS:0190h
//   888       the trade routes, 1C32:0000
//
// A load reads the whole file into a host staging buffer, checks its counts, map size and
// length, and only then copies it into the game: a refused file changes nothing, and layers
// that the load allocated for itself are freed again. A save writes a temporary file beside
// the slot's file and puts it in the slot's place only when it is whole.
#pragma once

#include "machine.h"

#include <string>

constexpr u16 SAVE_BLOCK_TABLE = 0x0D1D;
constexpr u16 SAVE_BLOCK_COUNT = 42;
constexpr u16 SAVE_BLOCK_ENTRY_SIZE = 6;
constexpr u64 SAVE_FIXED_BLOCK_MASK = 0x3FFFFFFFF4Full;
constexpr u16 SAVE_VERSION = 0x081A; // u16: 73
constexpr u16 SAVE_VERSION_CURRENT = 73;
constexpr u16 SAVE_SIGNATURE = 0x217A;    // "TRELLWIN"
constexpr u16 SAVE_SIGNATURE_LENGTH = 10; // the text, its NUL and 1Ah
constexpr u16 SAVE_SEA_GRID = 0x86F6;     // 270 bytes
constexpr u16 SAVE_LAND_GRID = 0x85E8;    // 270 bytes
constexpr u16 SAVE_GRID_SIZE = 270;
constexpr u16 SAVE_PATH_DATA = 0x945E;      // 32 bytes
constexpr u16 SAVE_GENERATOR_DATA = 0x85C8; // 32 bytes
constexpr u16 SAVE_TICKS = 0x8D80;          // 4 bytes
constexpr u16 SAVE_TRADE_ROUTES_SIZE = 888;
constexpr u16 SAVE_NAME_SIZE = 16;         // "COLONY10.SAV" and its NUL fit
constexpr u16 SAVE_SLOT_END = 10;          // the end-of-game save that the W switch resumes
constexpr u16 SAVE_MENU_BAR_FORM = 0x0896; // far pointer
constexpr u16 SAVE_MENU_CHEAT_ITEM = 6;
constexpr u8 SAVE_OPTION_CHEAT_MENU = 0x20; // game_options bit 5
constexpr u16 SAVE_SOUND_CUES = 0x00A4;

// game_load_file's and save_file_read_header's codes
constexpr u16 SAVE_LOADED = 0;
constexpr u16 SAVE_FAILED = 1;
constexpr u16 SAVE_NOT_SAVED_GAME = 2; // or from a newer version
constexpr u16 SAVE_OLDER_VERSION = 3;
constexpr u16 SAVE_OTHER_MAP_SIZE = 4;
constexpr u16 SAVE_FAILED_MAP_TOO_LARGE = 5;

// One entry of save_block_table.
inline u16 save_block_offset(u16 b) {
    return ds_read16(static_cast<u16>(SAVE_BLOCK_TABLE + SAVE_BLOCK_ENTRY_SIZE * b));
}
inline u16 save_block_size(u16 b) {
    return ds_read16(static_cast<u16>(SAVE_BLOCK_TABLE + SAVE_BLOCK_ENTRY_SIZE * b + 2));
}
inline u16 save_block_count_word(u16 b) {
    return ds_read16(static_cast<u16>(SAVE_BLOCK_TABLE + SAVE_BLOCK_ENTRY_SIZE * b + 4));
}
inline bool save_block_fixed(u16 b) {
    return ((SAVE_FIXED_BLOCK_MASK >> b) & 1) != 0;
}

// Writes "COLONY", the slot in two digits and ".SAV" into the near buffer.
void save_file_name(u16 buffer, u16 slot);
// Saves the game into the file (near name): 0 done, 1 failed, 2 failed while the map is too
// large (DS:015Ah). The save holds the game folder against other programs' saves
// (dos_save_hold_take) from its first DOS call to its rename. It replaces, renames over or
// removes no file that it, or the listing the player picked the slot from, could not read (the
// slot's file and COLONYnn.TMP beside it), and no game that the listing did not show; a whole
// save in COLONYnn.TMP beside a missing slot's file takes the slot's name first. Each refusal and
// each failure says in one line what stands on the disk.
u16 game_save_file(u16 name);
// Loads the game from the file: the codes above.
u16 game_load_file(u16 name);
// Checks the file and reads its game header (142 bytes) and, unless player_buffer is 0, its
// player records (208 bytes) into near buffers; changes nothing in the game. The codes above.
u16 save_file_read_header(u16 name, u16 header_buffer, u16 player_buffer);
// Reads the signature into the near buffer (at most 79 characters, then a skipped byte), the
// version word into version and block 0 (4 bytes) into size, from the open stream: 2 a wrong
// signature or a newer version, 3 an older version, FFFFh a failed read, 0 when all fits.
u16 save_file_check_header(u16 file, u16 signature_buffer, u16 version, u16 size);
// Saves into slot n without a dialog; game_save_file's result.
u16 game_save_slot(u16 slot);
// Puts back every slot (0 to 10) whose file is missing while its temporary file (COLONYnn.TMP)
// holds a whole save, as a save cut short between its delete of the slot's old file and its
// rename leaves it: the temporary file takes the slot's name, with one line on the standard
// error; one that cannot take the slot's name (a read-only game folder) stays, with one line
// that says so; so does one that could not be looked at, opened or read (it may be the slot's
// only game, and a save into the slot is refused while it stands there). A temporary file that
// is cut or damaged stays as it is, and while another program holds the game folder (its save
// under way) none is touched. Run at the start and before the slots are listed.
// not a game function
void save_file_recover_slots();

// What a save into a slot meets in a file there that does not read as a saved game.
enum class slot_unread {
    replaced, // a regular file that reads: the save replaces it, as the game has it
    fails,    // a folder, a FIFO, a device: the save fails while it stands there
    refused,  // a file that could not be opened or read: it may hold a game, and the save
              // leaves it alone
};
// Why a slot's file that save_file_read_header refused with result (its last call, on the same
// name) does not read as a saved game, as a sentence ("it is empty (0 bytes)", "it is another
// kind of file, or a save of a newer version", "it is cut short", "it could not be read:
// Input/output error", "it could not be opened: Permission denied", "not a regular file (a
// FIFO)"...); empty when no file is there (the slot is simply empty). The file is not opened
// again. kind tells what a save into the slot does.
// not a game function
std::string save_file_unread_reason(u16 name, u16 result, slot_unread *kind);
// Why the file that the last save_file_read_header read whole (result 0, on the same name)
// would not load ("it is cut short (N bytes missing)", "the rest of it could not be read just
// now: REASON", ...), or empty when it loads; read_failed tells a read that failed. The header's
// reader reads the rest of the file in the same opening, so that the listing looks at each file
// once and its lines say what that one look found.
// not a game function
std::string save_file_load_fault(u16 name, bool *read_failed);
// Why the last put-back (save_file_recover_slots) left the temporary file beside the missing
// slot's file (a whole save, or one it could not check: "it could not be looked at: REASON",
// "...opened: ...", "...read: ..."), or empty when it left none there that it could not read.
// not a game function
std::string save_file_temporary_fault(u16 name);

// What the slots' listing showed of a slot: the save through the dialog that follows keeps to it,
// so that the save does what the listing's line promised whatever a second look would find.
enum class slot_shown {
    empty,     // no file
    game,      // its header reads: a save replaces it, as the game has it
    replaced,  // a file that is no saved game: a save replaces it
    fails,     // a folder, a FIFO, a device: a save fails
    kept,      // a file that could not be opened or read: a save is refused
    temporary, // missing, while COLONYnn.TMP beside it could not be read: a save is refused
};
// Notes what the listing showed of the slot (why: the reason its line gave, for a refusal).
// not a game function
void save_file_listing_note(u16 name, slot_shown shown, const std::string &why);
// The next game_save_file of that name keeps to what the listing showed of it (the save dialog
// calls it for the slot picked in the list it has just shown); one save only.
// not a game function
void save_file_keep_to_listing(u16 name);
// Why the file could not be checked: the call that failed and the host's reason ("it could not
// be looked at: REASON", "it could not be opened: REASON", "it could not be read: REASON"), or
// empty when it is not there, is no regular file (a save fails at it anyway) or reads to its end.
// A save never replaces, renames over or removes such a file. game tells a file whose header
// reads.
// not a game function
std::string save_file_read_fault(u16 name, bool *game = nullptr);
