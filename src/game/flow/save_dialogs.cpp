#include "save_dialogs.h"

#include "font.h"
#include "game_flow.h"
#include "game_header.h"
#include "glue_crt_file.h"
#include "glue_crt_string.h"
#include "glue_font.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_message_dialog.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_save_dialogs.h"
#include "glue_save_file.h"
#include "glue_text_file.h"
#include "host_files.h"
#include "message.h"
#include "message_show.h"
#include "names.h"
#include "new_game_texts.h"
#include "save_file.h"
#include "settings.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr u16 LINE_BUFFER = 160;
constexpr u16 PLAYER_RECORDS_SIZE = PLAYER_RECORD_SIZE * PLAYER_RECORD_COUNT;
constexpr u16 MESSAGE_MENU_FLAGS = 10; // byte +10 of a message record
constexpr u16 FIND_RECORD = 44;        // the DOS find record; the name at +30
constexpr u16 FIND_NAME = 30;
constexpr u16 FIND_NORMAL_FILES = 0;
constexpr u16 MISC_OF_THE = 19;
constexpr u16 SPACING_MEASURED = 1;

std::string far_text(far_pointer p, u16 limit = 255) {
    std::string s;
    if (far_is_null(p)) return s;
    for (u16 i = 0; i < limit; ++i) {
        const u8 c = far_read8(far_add(p, i));
        if (c == 0) break;
        s.push_back(static_cast<char>(c));
    }
    return s;
}

std::string table_text(u16 word) {
    return far_text(call_string_table_entry_far(ds_read16(word)));
}

// Writes the text with its NUL into DS:buffer (at most size bytes in all).
void write_text(u16 buffer, const std::string &s, u16 size) {
    const u16 n = static_cast<u16>(s.size() < size ? s.size() : size - 1);
    mem_write_block(DATA_SEGMENT, buffer, s.data(), n);
    ds_write8(static_cast<u16>(buffer + n), 0);
}

// The text's width in pixels in the font (a far pointer kept at DS:font), measured in a DS
// buffer.
u16 width_in(u16 font, const std::string &s) {
    stack_frame buffer(LINE_BUFFER);
    write_text(buffer.at(), s, LINE_BUFFER);
    return call_font_text_width(SPACING_MEASURED, buffer.far(), ds_read_far(font));
}

// What a saved or live game is: its difficulty name, leader, "of the" and nationality; the
// power is the first one a human plays (power 0 when none is).
struct game_description {
    std::string difficulty, leader, of_the, nationality, season;
    int year = 0;
};

game_description describe(u16 header, u16 players) {
    game_description d;
    u16 power = 0;
    for (u16 n = 0; n < PLAYER_RECORD_COUNT; ++n)
        if (ds_read8(static_cast<u16>(players + PLAYER_RECORD_SIZE * n + PLAYER_CONTROLLER)) ==
            PLAYER_HUMAN) {
            power = n;
            break;
        }
    const u8 difficulty = ds_read8(static_cast<u16>(header + GAME_HEADER_DIFFICULTY));
    d.difficulty = table_text(static_cast<u16>(NAMES_DIFFICULTY + 2 * (difficulty & 0x7F)));
    d.leader =
        far_text(far_make(DATA_SEGMENT, static_cast<u16>(players + PLAYER_RECORD_SIZE * power)),
                 PLAYER_NAME_SIZE - 1);
    d.of_the = far_text(call_string_table_entry_far(names_misc_label(MISC_OF_THE)));
    d.nationality = table_text(static_cast<u16>(NAMES_NATIONALITY + 2 * power));
    const u16 season = ds_read16(static_cast<u16>(header + GAME_HEADER_SEASON)) & 1;
    d.season = table_text(static_cast<u16>(NAMES_SEASONS + 2 * season));
    d.year = static_cast<i16>(ds_read16(static_cast<u16>(header + GAME_HEADER_YEAR)));
    return d;
}

std::string slot_line(const game_description &d, const std::string &leader) {
    return d.difficulty + " " + leader + " " + d.of_the + " " + d.nationality + ", " + d.season +
           " " + std::to_string(d.year);
}

// The slot's line: the leader's name is cut until it is at most 100 pixels wide in the small
// font, and further until the whole line fits the menu's 304 pixels.
std::string slot_line_fitted(u16 header, u16 players) {
    const game_description d = describe(header, players);
    std::string leader = d.leader;
    while (!leader.empty() && width_in(TINY_FONT, leader) > SAVE_SLOT_LEADER_WIDTH_MAX)
        leader.pop_back();
    while (!leader.empty() &&
           width_in(MESSAGE_FONT, slot_line(d, leader)) > SAVE_SLOT_LINE_WIDTH_MAX)
        leader.pop_back();
    return slot_line(d, leader);
}

void set_string(u16 slot, u16 text) {
    call_message_set_string(slot, far_make(DATA_SEGMENT, text));
}

// A slot whose file is there but does not read lists as empty, and a save into it replaces
// the file without a question, as the game has it: one line, each time the slots are listed,
// names the file and says why, so that nothing the player kept there goes unsaid. A file that
// could not be opened or read is not replaced: it may be a game the player keeps. What the line
// promised is noted for the save that follows.
void say_unread_slot(u16 name, u16 result) {
    slot_unread kind = slot_unread::replaced;
    const std::string why = save_file_unread_reason(name, result, &kind);
    if (why.empty()) {
        // No file: unless the put-back has just said that the temporary file beside it could
        // not be read, the slot is simply empty.
        const std::string temporary = save_file_temporary_fault(name);
        save_file_listing_note(name, temporary.empty() ? slot_shown::empty : slot_shown::temporary,
                               temporary);
        return;
    }
    const char *save = kind == slot_unread::replaced ? "and a save into it replaces the file"
                       : kind == slot_unread::fails
                           ? "and a save into it fails while that stands there"
                           : "and a save into it is refused while the file stands there";
    std::fprintf(stderr,
                 "kestu: %s does not read as a saved game: %s; its slot lists as empty, %s\n",
                 settings_shown(ds_read_string(name, SAVE_NAME_SIZE)).c_str(), why.c_str(), save);
    save_file_listing_note(name,
                           kind == slot_unread::replaced ? slot_shown::replaced
                           : kind == slot_unread::fails  ? slot_shown::fails
                                                         : slot_shown::kept,
                           why);
}

// A slot whose header reads lists as a game, as the game has it; when the rest of its file
// would not load, or could not be read in the same look, one line says so and why before the
// player picks it.
void say_unloadable_slot(u16 name) {
    bool read_failed = false;
    const std::string why = save_file_load_fault(name, &read_failed);
    save_file_listing_note(name, read_failed ? slot_shown::kept : slot_shown::game, why);
    if (why.empty()) return;
    if (read_failed)
        std::fprintf(stderr,
                     "kestu: %s lists as a game, but %s; a save into it is refused while the "
                     "file stands there\n",
                     settings_shown(ds_read_string(name, SAVE_NAME_SIZE)).c_str(), why.c_str());
    else
        std::fprintf(stderr, "kestu: %s lists as a game but does not load: %s\n",
                     settings_shown(ds_read_string(name, SAVE_NAME_SIZE)).c_str(), why.c_str());
}

} // namespace

far_pointer save_slots_message_create(u16 section, u16 count) {
    // A folder, a FIFO or a device in a slot's place is named by the slot's own line below,
    // once a listing: the host's line about a file it does not read is left out meanwhile.
    const bool quiet = host_refusals_quiet;
    host_refusals_quiet = true;
    // A slot that a save cut short left only in its temporary file is listed again.
    save_file_recover_slots();
    const u16 space = ds_read16(MESSAGE_TEXT_SPACE);
    call_message_set_font(ds_read_far(TINY_FONT), space);
    const far_pointer m = call_message_load(section, MESSAGE_FILE_GAME, 0);
    if (!far_is_null(m)) {
        const far_pointer flags = far_add(m, MESSAGE_MENU_FLAGS);
        far_write8(flags, static_cast<u8>(far_read8(flags) | 1));
        stack_frame frame(GAME_HEADER_SIZE + PLAYER_RECORDS_SIZE + SAVE_NAME_SIZE + LINE_BUFFER);
        const u16 header = frame.at(), players = frame.at(GAME_HEADER_SIZE),
                  name = frame.at(GAME_HEADER_SIZE + PLAYER_RECORDS_SIZE),
                  line = frame.at(GAME_HEADER_SIZE + PLAYER_RECORDS_SIZE + SAVE_NAME_SIZE);
        for (u16 slot = 0; slot < count; ++slot) {
            call_save_file_name(name, slot);
            const u16 result = call_save_file_read_header(name, header, players);
            const bool readable = result == 0;
            ds_write8(static_cast<u16>(SAVE_SLOT_FILE_TABLE + slot), readable ? 1 : 0);
            if (readable) {
                write_text(line, slot_line_fitted(header, players), LINE_BUFFER);
                say_unloadable_slot(name);
            } else {
                call_crt_strcpy(line, TEXT_EMPTY);
                say_unread_slot(name, result);
            }
            call_message_add_element(m, far_make(DATA_SEGMENT, line), static_cast<u16>(slot + 1));
        }
    }
    host_refusals_quiet = quiet;
    call_message_set_font(ds_read_far(FLOW_MAIN_FONT), space);
    return m;
}

void game_save_dialog() {
    const far_pointer m = call_save_slots_message_create(TEXT_SAVEGAME, SAVE_SLOTS_SAVE);
    if (far_is_null(m)) return;
    const i16 slot = static_cast<i16>(static_cast<i16>(call_message_run(m)) - 1);
    call_memory_free(m);
    if (slot < 0) return;
    stack_frame frame(SAVE_NAME_SIZE + LINE_BUFFER);
    const u16 name = frame.at(), text = frame.at(SAVE_NAME_SIZE);
    call_save_file_name(name, static_cast<u16>(slot));
    // The save keeps to what the list said of the slot the player picked.
    save_file_keep_to_listing(name);
    const u16 r = call_game_save_file(name);
    set_string(0, name);
    u16 section = TEXT_SAVEERROR;
    if (r == 0) {
        const game_description d = describe(GAME_HEADER, PLAYER_RECORDS);
        write_text(text,
                   d.difficulty + " " + d.leader + " " + d.of_the + " " + d.nationality + " (" +
                       d.season + " " + std::to_string(d.year) + ")",
                   LINE_BUFFER);
        set_string(1, text);
        section = TEXT_SAVEGOOD;
    } else if (r == 2) {
        section = TEXT_SAVEMEM;
    }
    call_message_show(section, MESSAGE_FILE_GAME, 0);
}

u16 game_load_dialog() {
    const far_pointer m = call_save_slots_message_create(TEXT_LOADGAME, SAVE_SLOTS_LOAD);
    if (far_is_null(m)) return 1;
    const i16 slot = static_cast<i16>(static_cast<i16>(call_message_run(m)) - 1);
    if (slot < 0 || slot >= static_cast<i16>(SAVE_SLOTS_LOAD) ||
        ds_read8(static_cast<u16>(SAVE_SLOT_FILE_TABLE + slot)) == 0) {
        call_memory_free(m);
        return 1;
    }
    call_memory_free(m);
    stack_frame frame(SAVE_NAME_SIZE);
    const u16 name = frame.at();
    call_save_file_name(name, static_cast<u16>(slot));
    const u16 r = call_game_load_file(name);
    set_string(0, name);
    u16 result = 1, section = TEXT_LOADERROR;
    switch (r) {
    case SAVE_LOADED:
        section = TEXT_LOADGOOD;
        result = 0;
        break;
    case SAVE_NOT_SAVED_GAME: section = TEXT_LOADNOT; break;
    case SAVE_OLDER_VERSION: section = TEXT_LOADOLD; break;
    case SAVE_OTHER_MAP_SIZE: section = TEXT_LOADSIZE; break;
    case SAVE_FAILED_MAP_TOO_LARGE: section = TEXT_SAVEMEM; break;
    default: break; // refused whole: nothing changed, so the player stays where they were
    }
    call_message_show(section, MESSAGE_FILE_GAME, 0);
    return result;
}

u16 file_choose_dialog(u16 file, u16 section, u16 pattern, u16 name_buffer) {
    stack_frame frame(FIND_RECORD + FILE_CHOICE_NAME_SIZE * FILE_CHOICE_PAGE);
    const u16 record = frame.at(), names = frame.at(FIND_RECORD);
    u16 count = 0;
    for (u16 r = call_crt_dos_findfirst(pattern, FIND_NORMAL_FILES, record); r == 0;
         r = call_crt_dos_findnext(record))
        ++count;
    const u16 pages = static_cast<u16>((count + FILE_CHOICE_PAGE - 1) / FILE_CHOICE_PAGE);
    u16 page = 0;
    for (;;) {
        u16 k = 0, index = 0;
        for (u16 r = call_crt_dos_findfirst(pattern, FIND_NORMAL_FILES, record);
             r == 0 && k < FILE_CHOICE_PAGE; r = call_crt_dos_findnext(record), ++index) {
            if (index < page * FILE_CHOICE_PAGE) continue;
            const u16 at = static_cast<u16>(names + FILE_CHOICE_NAME_SIZE * k);
            for (u16 i = 0; i < FILE_CHOICE_NAME_SIZE; ++i) {
                const u8 c = ds_read8(static_cast<u16>(record + FIND_NAME + i));
                ds_write8(static_cast<u16>(at + i), i + 1 < FILE_CHOICE_NAME_SIZE ? c : 0);
                if (c == 0) break;
            }
            ++k;
        }
        if (k == 0) return 0xFFFF;
        const far_pointer m = call_message_load(section, file, 0);
        if (far_is_null(m)) return 0xFFFE;
        if (page > 0)
            call_message_add_element(m, far_make(DATA_SEGMENT, TEXT_MORE), FILE_CHOICE_MORE_BACK);
        for (u16 i = 0; i < k; ++i)
            call_message_add_element(
                m, far_make(DATA_SEGMENT, static_cast<u16>(names + FILE_CHOICE_NAME_SIZE * i)),
                static_cast<u16>(i + 1));
        if (page + 1 < pages)
            call_message_add_element(m, far_make(DATA_SEGMENT, TEXT_MORE), FILE_CHOICE_MORE_ON);
        const i16 answer = static_cast<i16>(call_message_run(m));
        call_memory_free(m);
        if (answer == FILE_CHOICE_MORE_BACK) {
            --page;
            continue;
        }
        if (answer == FILE_CHOICE_MORE_ON) {
            ++page;
            continue;
        }
        const i16 chosen = static_cast<i16>(answer - 1);
        if (chosen >= 0 && chosen < static_cast<i16>(k))
            call_crt_strcpy(name_buffer, static_cast<u16>(names + FILE_CHOICE_NAME_SIZE * chosen));
        else if (chosen >= 0)
            return 0xFFFE;
        return static_cast<u16>(chosen);
    }
}
