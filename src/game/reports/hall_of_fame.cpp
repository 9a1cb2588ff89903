#include "hall_of_fame.h"

#include "crt_stream.h"
#include "dos.h"
#include "font.h"
#include "game_header.h"
#include "glue_crt_data.h"
#include "glue_crt_file.h"
#include "glue_crt_stdio.h"
#include "glue_crt_stream.h"
#include "glue_draw.h"
#include "glue_exploits.h"
#include "glue_font.h"
#include "glue_game_flow_needs.h"
#include "glue_hall_of_fame.h"
#include "glue_input_helpers.h"
#include "glue_picture.h"
#include "glue_score.h"
#include "glue_screen_show.h"
#include "glue_text_file.h"
#include "host_files.h"
#include "names.h"
#include "score.h"
#include "score_text.h"
#include "settings.h"
#include "surface.h"
#include "text_file.h"

#include <cstdio>
#include <string>

namespace {

// Labels of the hall (line k of the MISC section).
constexpr u16 LABEL_OF_THE = 19;
constexpr u16 LABEL_COLONIES = 95;
constexpr u16 LABEL_FREE = 191;
constexpr u16 LABEL_TITLE = 192;
constexpr u16 LABEL_TO = 193;
constexpr u16 LABEL_AD = 194;
constexpr u16 LABEL_PRESIDENT = 195;
constexpr u16 LABEL_COMMANDER = 196;
constexpr u16 LABEL_LEADER = 197;
constexpr u16 LABEL_SCORE = 198;
constexpr u16 LABEL_RATING = 199;

// Frame of hall_of_fame_show (offsets below its BP).
constexpr u16 BP_READ = 2, BP_RECORDS = 256, BP_TEXT = 336, BP_NEW_PLACE = 340, BP_Y = 344,
              BP_STREAM = 348;
// The names of the write's temporary and set-aside files, in the text buffer once the page
// is done with it.
constexpr u16 TEMP_NAME_AT = 0, SET_ASIDE_NAME_AT = 16;

// Frame of game_end_show_score.
constexpr u16 END_FRAME_SIZE = 44;
constexpr u16 END_BP_RECORD = 42, END_BP_RANK = 44;

constexpr u16 DOS_RENAME = 0x5600;
constexpr u16 DOS_ATTRIBUTES = 0x4300;

i16 word_at(u16 record, u16 field) {
    return static_cast<i16>(mem_read16(cpu.SS, static_cast<u16>(record + field)));
}
void set_word(u16 record, u16 field, i16 v) {
    mem_write16(cpu.SS, static_cast<u16>(record + field), static_cast<u16>(v));
}

// An empty place: no name (all its bytes 0, so that no stack bytes reach the file), nation,
// score, percentage and rank -1, the other words 0.
void place_clear(u16 record) {
    mem_fill(cpu.SS, static_cast<u16>(record + HALL_NAME), 0, HALL_NAME_SIZE);
    set_word(record, HALL_NATION, -1);
    set_word(record, HALL_SCORE, -1);
    set_word(record, HALL_PERCENT, -1);
    for (u16 field : {HALL_DIFFICULTY, HALL_YEAR, HALL_SEASON, HALL_INDEPENDENCE, HALL_WAR_WON})
        set_word(record, field, 0);
    set_word(record, HALL_RANK, -1);
}

// A place of the file as the page and the next write may trust it; false when it was cleared.
bool place_check(u16 record) {
    mem_write8(cpu.SS, static_cast<u16>(record + HALL_NAME_SIZE - 1), 0);
    const i16 nation = word_at(record, HALL_NATION);
    const i16 difficulty = word_at(record, HALL_DIFFICULTY);
    if (nation >= -1 && nation <= 3 && difficulty >= 0 && difficulty <= 4) return true;
    place_clear(record);
    return false;
}

// DOS rename (AH=56h) of two names of the stack segment; true when done.
bool dos_rename(u16 from, u16 to) {
    const u16 ds = cpu.DS, es = cpu.ES;
    cpu.AX = DOS_RENAME;
    cpu.DS = cpu.SS;
    cpu.DX = from;
    cpu.ES = cpu.SS;
    cpu.DI = to;
    const bool failed = call_crt_dos_call() != 0;
    cpu.DS = ds;
    cpu.ES = es;
    return !failed;
}

// The words for the call that failed: the caller's own (words) when the DOS call it made failed
// in the host call of that kind, else the words of the host call that really failed in it (the
// look at a file just opened, a close's write of the last bytes or flush of the data, a rename's
// look at a name or opening of the file again for its flush).
std::string call_said(dos_failed_call made, const char *words) {
    const dos_failed_call failed = dos_host_error_call();
    return failed == made || failed == dos_failed_call::none ? words
                                                             : dos_failed_call_words(failed);
}

// What the folder's entry says of a name.
enum class entry { missing, there, unknown };

// What a look at a name's entry found, and for an entry it could not look at the host's reason.
struct entry_look {
    entry found = entry::there;
    std::string why;
};

// DOS get attributes (4300h) of a name of the stack segment. A look that fails for another
// reason than the file's absence (an I/O error on the folder) is no absence: the file may stand
// there, and its why is the host's reason.
entry_look dos_entry(u16 name) {
    const u16 ds = cpu.DS;
    dos_host_error_clear();
    cpu.AX = DOS_ATTRIBUTES;
    cpu.DS = cpu.SS;
    cpu.DX = name;
    const bool failed = call_crt_dos_call() != 0;
    cpu.DS = ds;
    const char *host = dos_host_error_text();
    entry_look look;
    if (failed && (!host || dos_host_error_is_missing()))
        look.found = entry::missing;
    else if (failed)
        look = {entry::unknown, host};
    dos_host_error_clear();
    return look;
}

// The names of the write's temporary and set-aside files into the buffer at names.
void put_write_names(u16 names) {
    score_put_text(static_cast<u16>(names + TEMP_NAME_AT), "HALLFAME.TMP", 16);
    score_put_text(static_cast<u16>(names + SET_ASIDE_NAME_AT), "HALLFAME.BAK", 16);
}

// What a look at one of the hall's files found.
enum class hall_found {
    missing, // nothing stands there
    unread,  // something stands there that could not be opened or read: its hall is unknown
    damaged, // read, but cut short or with a place the read does not keep
    other,   // no file (a folder, a FIFO): no write of the hall left it, and it holds no hall
    whole,   // a whole hall as the read takes one
};
struct hall_look {
    hall_found found = hall_found::missing;
    std::string why; // unread: the call that failed and the host's reason ("could not be
                     // opened: Permission denied")
};

// Reads the file's five places, the whole hall into buffer or, with one_place, each place in
// turn into the 42 bytes at buffer; the hall is whole when its first 210 bytes are there and
// every place is one the read keeps. A file whose open or read fails is told from one cut
// short: the hall it holds is unknown, so it may be neither replaced nor dropped.
hall_look hall_file_look(u16 name, u16 buffer, bool one_place) {
    const entry_look e = dos_entry(name);
    if (e.found == entry::missing) return {};
    if (e.found == entry::unknown) return {hall_found::unread, "could not be looked at: " + e.why};
    const u16 stream = call_crt_fopen(name, HALL_READ_MODE);
    if (stream == 0) {
        // Gone since the look at the folder's entry, or no file; else it stands there unread.
        const char *host = dos_host_error_text();
        hall_look look{hall_found::unread, call_said(dos_failed_call::open, "could not be opened") +
                                               (host ? ": " : "") + (host ? host : "")};
        if (host && dos_host_error_is_missing())
            look = {};
        else if (host && dos_host_error_is_not_a_file())
            look.found = hall_found::other;
        dos_host_error_clear();
        return look;
    }
    dos_host_error_clear(); // the run-time's look for the file is no fault of its read
    bool whole = true;
    for (u16 i = 0; i < HALL_PLACES; ++i) {
        const u16 record = one_place ? buffer : static_cast<u16>(buffer + HALL_RECORD_SIZE * i);
        if (call_crt_fread(record, HALL_RECORD_SIZE, 1, stream) != 1) {
            whole = false;
            break;
        }
        const i16 nation = word_at(record, HALL_NATION);
        const i16 difficulty = word_at(record, HALL_DIFFICULTY);
        if (nation < -1 || nation > 3 || difficulty < 0 || difficulty > 4) whole = false;
    }
    hall_look look{whole ? hall_found::whole : hall_found::damaged, ""};
    if (stream_flags(stream) & CRT_STREAM_ERROR) {
        const char *host = dos_host_error_text();
        look = {hall_found::unread,
                std::string("could not be read: ") + (host ? host : "a read fault")};
    }
    call_crt_fclose(stream);
    dos_host_error_clear();
    return look;
}

// A file of the hall that stands in the folder but could not be read, so that the hall is
// unknown: its name and the host's reason; none when name is null. Stuck: a whole file left by
// a write cut short that could not be put back as HALLFAME.DAT (its own line said so); the next
// write would go through its name or drop it.
struct hall_unread {
    const char *name = nullptr;
    std::string why;
    bool stuck = false;
};

// The start of a line about a hall that could not be read: the file and the host's reason.
std::string unread_said(const hall_unread &u) {
    const std::string name = u.name;
    if (u.stuck)
        return "HALLFAME.DAT is missing, and " + name + ", which holds the hall of honour whole, " +
               u.why;
    if (name == "HALLFAME.DAT") return name + " " + u.why;
    return "HALLFAME.DAT is missing, and " + name + ", left by a write cut short, " + u.why;
}

// The file that the last DOS call failed on, the call ("could not be removed") and the host's
// reason: made is the DOS call, words its line's words; another host call that failed in it is
// named with its own words, and on new_name (null for no rename) when it failed at a rename's
// new name.
std::string failed_at(const char *name, dos_failed_call made, const char *words,
                      const char *new_name) {
    const char *why = dos_host_error_text();
    const dos_failed_call failed = dos_host_error_call();
    const char *named =
        new_name && failed != made && dos_host_error_at_new_name() ? new_name : name;
    return std::string(named) + " " + call_said(made, words) +
           (why ? std::string(": ") + why : std::string());
}

// Why a rename to new_name failed, as the words after "could not be put back in its place":
// ": REASON" when the rename itself failed, else the call that failed in it, on the file it
// failed on: ", as it could not be flushed: REASON", ", as HALLFAME.DAT could not be looked at:
// REASON".
std::string rename_fault(const char *new_name) {
    const char *why = dos_host_error_text();
    const std::string reason = why ? std::string(": ") + why : std::string();
    const dos_failed_call failed = dos_host_error_call();
    if (failed == dos_failed_call::rename || failed == dos_failed_call::none) return reason;
    return ", as " + std::string(dos_host_error_at_new_name() ? new_name : "it") + " " +
           dos_failed_call_words(failed) + reason;
}

// "; not surely on the disk yet: ..." when the game folder could not be flushed after the last
// rename, else empty.
std::string unflushed_said() {
    const char *why = dos_folder_unflushed_text();
    return why ? std::string("; not surely on the disk yet: the game folder could not be "
                             "flushed: ") +
                     why
               : std::string();
}

// A write cut short between its renames (a kill, a crash, a power cut) leaves no HALLFAME.DAT:
// the new hall whole in HALLFAME.TMP, the old one in HALLFAME.BAK. Before the hall is read the
// newer whole one of them takes the name again, said in one line. HALLFAME.TMP is the newer
// only when it can be read: one that cannot may hold the newest hall, so the older one is not
// put back (the next write would go through HALLFAME.TMP) and the hall is unknown while it
// stands there; the same for a HALLFAME.BAK that cannot be read when it is the only one left.
hall_unread hall_recover(u16 records, u16 names) {
    const entry_look hall = dos_entry(HALL_READ_NAME);
    if (hall.found == entry::there) return {};
    if (hall.found == entry::unknown)
        return {"HALLFAME.DAT", "could not be looked at: " + hall.why};
    put_write_names(names);
    const u16 temp = static_cast<u16>(names + TEMP_NAME_AT);
    const u16 aside = static_cast<u16>(names + SET_ASIDE_NAME_AT);
    for (const u16 source : {temp, aside}) {
        const char *name = source == temp ? "HALLFAME.TMP" : "HALLFAME.BAK";
        const hall_look look = hall_file_look(source, records, false);
        if (look.found == hall_found::unread) return {name, look.why};
        if (look.found != hall_found::whole) continue;
        dos_host_error_clear();
        if (!dos_rename(source, HALL_WRITE_NAME)) {
            // The lines that name the file later say the call that failed on it (its flush, say).
            const std::string why = rename_fault("HALLFAME.DAT");
            const char *host = dos_host_error_text();
            const hall_unread stuck{
                name,
                dos_host_error_at_new_name()
                    ? "could not be renamed to HALLFAME.DAT" + why
                    : call_said(dos_failed_call::rename, "could not be renamed to HALLFAME.DAT") +
                          (host ? std::string(": ") + host : std::string()),
                true};
            std::fprintf(stderr,
                         "kestu: HALLFAME.DAT is missing; %s holds the hall of honour whole but "
                         "could not be put back in its place%s; it stays as it is\n",
                         name, why.c_str());
            dos_host_error_clear();
            return stuck;
        }
        const std::string unflushed = unflushed_said();
        dos_host_error_clear();
        if (source == temp)
            std::fprintf(stderr,
                         "kestu: HALLFAME.DAT was missing; put back from HALLFAME.TMP, a whole "
                         "hall of honour cut short before it took the file's name%s\n",
                         unflushed.c_str());
        else
            std::fprintf(stderr,
                         "kestu: HALLFAME.DAT was missing; put back from HALLFAME.BAK, the hall "
                         "of honour set aside by a write cut short%s\n",
                         unflushed.c_str());
        return {};
    }
    return {};
}

// What a write of the hall left in the game folder.
struct hall_written {
    bool recorded = false;   // HALLFAME.DAT holds the new places
    std::string failed;      // else the file that failed and the host's reason
    bool left_aside = false; // else too, and no HALLFAME.DAT: the new hall whole in
                             // HALLFAME.TMP, the old one in HALLFAME.BAK
    bool had_file = false;   // HALLFAME.DAT stood there before the write
    std::string unflushed;   // recorded, but not surely on the disk: unflushed_said(); and
                             // the set-aside old hall that could not be removed
    std::string temp_stays;  // not recorded, and the HALLFAME.TMP the write made could not be
                             // removed: "; HALLFAME.TMP, which ..., could not be removed: ..."
};

// Removes a file that the write made (HALLFAME.TMP, or HALLFAME.BAK where it set the old hall
// aside; holding: what it holds, "which holds the new hall"); why it stays when it cannot be
// removed and is not found missing, else empty.
std::string remove_made(u16 file, const char *name, const char *holding) {
    dos_host_error_clear();
    if (call_crt_remove(file) == 0) return {};
    if (dos_host_error_is_not_a_file()) return {}; // no file the write made
    const char *host = dos_host_error_text();
    const std::string reason = host ? std::string(": ") + host : std::string();
    const std::string call = call_said(dos_failed_call::remove, "could not be removed");
    if (dos_entry(file).found == entry::missing) return {};
    return "; " + std::string(name) + ", " + holding + ", stays: it " + call + reason;
}

// Writes the five places: a temporary file first, which replaces HALLFAME.DAT only once it
// is written and closed whole; the old file is set aside meanwhile and put back on failure.
// A set-aside file that an earlier write cut short left behind is replaced by this one's,
// said in one line, once it is read (into the sixth place, which the write does not write):
// one that cannot be read may hold a hall that the folder has nowhere else, so it is kept and
// nothing is written. What stands in the way of a name the write uses (a folder, a file that
// may not be removed) stops the write, named with the host's reason.
hall_written hall_write(u16 records, u16 names) {
    const u16 temp = static_cast<u16>(names + TEMP_NAME_AT);
    const u16 aside = static_cast<u16>(names + SET_ASIDE_NAME_AT);
    put_write_names(names);
    const u16 hall = HALL_WRITE_NAME;
    hall_written w;
    w.had_file = dos_entry(hall).found != entry::missing;
    const u16 sixth = static_cast<u16>(records + HALL_RECORD_SIZE * HALL_PLACES);
    const hall_look left = hall_file_look(aside, sixth, true);
    if (left.found == hall_found::unread) {
        w.failed = "HALLFAME.BAK, an older hall of honour left by a write cut short, could not be "
                   "checked (it " +
                   left.why + ") and is kept";
        return w;
    }
    // A HALLFAME.TMP beside HALLFAME.DAT is what a write cut short before its renames left;
    // the write makes it anew, but only over a file it could read: one it could not may hold a
    // hall that is nowhere else.
    const hall_look before = hall_file_look(temp, sixth, true);
    if (before.found == hall_found::unread) {
        w.failed = "HALLFAME.TMP, left by a write cut short, could not be checked (it " +
                   before.why + ") and is kept";
        return w;
    }
    const bool temp_was_there = before.found != hall_found::missing;
    dos_host_error_clear();
    const u16 stream = call_crt_fopen(temp, HALL_WRITE_MODE);
    if (stream == 0) {
        w.failed = failed_at("HALLFAME.TMP", dos_failed_call::open, "could not be made and opened",
                             nullptr);
        // The run-time makes the file before it opens it: a file made here goes again.
        if (!temp_was_there && dos_entry(temp).found != entry::missing)
            w.temp_stays = remove_made(temp, "HALLFAME.TMP", "which the write made");
        return w;
    }
    // The run-time looks for an existing file before it makes one: that miss is no fault.
    dos_host_error_clear();
    const u16 written = call_crt_fwrite(records, HALL_FILE_SIZE, 1, stream);
    if (written != 1)
        w.failed =
            failed_at("HALLFAME.TMP", dos_failed_call::write, "could not be written", nullptr);
    dos_host_error_clear();
    // The close writes the run-time's buffered bytes (the whole hall) and flushes the data: the
    // line names the call of them that failed.
    const u16 closed = call_crt_fclose(stream);
    if (written == 1 && closed != 0)
        w.failed =
            failed_at("HALLFAME.TMP", dos_failed_call::close, "could not be closed", nullptr);
    if (w.failed.empty() && left.found != hall_found::missing) {
        dos_host_error_clear();
        if (call_crt_remove(aside) == 0)
            std::fprintf(stderr, "kestu: HALLFAME.BAK, an older hall of honour left by a write "
                                 "cut short, is removed\n");
        else
            w.failed =
                failed_at("HALLFAME.BAK", dos_failed_call::remove, "could not be removed", nullptr);
    }
    bool set_aside = false;
    if (w.failed.empty() && w.had_file) {
        dos_host_error_clear();
        set_aside = dos_rename(hall, aside);
        // A folder or another thing in HALLFAME.BAK's place is that name's fault, else the
        // hall's own (its data could not be flushed, the folder may not be written).
        if (!set_aside)
            w.failed = dos_host_error_is_not_a_file()
                           ? failed_at("HALLFAME.BAK", dos_failed_call::rename,
                                       "stands in the way of setting HALLFAME.DAT aside", nullptr)
                           : failed_at("HALLFAME.DAT", dos_failed_call::rename,
                                       "could not be set aside as HALLFAME.BAK", "HALLFAME.BAK");
    }
    if (w.failed.empty()) {
        dos_host_error_clear();
        w.recorded = dos_rename(temp, hall);
        if (w.recorded) {
            w.unflushed = unflushed_said();
            if (set_aside)
                w.unflushed += remove_made(aside, "HALLFAME.BAK", "which holds the hall before it");
            return w;
        }
        w.failed = dos_host_error_is_not_a_file()
                       ? failed_at("HALLFAME.DAT", dos_failed_call::rename,
                                   "stands in the way of the new file", nullptr)
                       : failed_at("HALLFAME.TMP", dos_failed_call::rename,
                                   "could not be renamed to HALLFAME.DAT", "HALLFAME.DAT");
        // The old hall takes its name back; should that fail too, both halls stay whole under
        // their other names, which the next reading of the hall puts back (the newer first).
        if (set_aside && !dos_rename(aside, hall)) {
            w.left_aside = true;
            return w;
        }
    }
    w.temp_stays = remove_made(temp, "HALLFAME.TMP", "which holds the new hall");
    return w;
}

// Reads HALLFAME.DAT into the six places, the sixth cleared: a missing or short file reads as
// five empty places, a damaged place as an empty one. With recover, a file that a write cut
// short left under another name is put back first (only while no other program may be
// writing it). The damage is said in one line unless quiet; whether it was found. A file that
// stands there but could not be read leaves the hall unknown: five empty places, and no write.
struct hall_read {
    bool read = false;    // 210 bytes were read
    bool damaged = false; // a short file, or places cleared
    hall_unread unread;   // the file that stands there but could not be read, if any
};
hall_read hall_load(u16 records, u16 names, bool recover, bool quiet) {
    auto place = [&](i16 i) { return static_cast<u16>(records + HALL_RECORD_SIZE * i); };
    hall_read r;
    if (recover) r.unread = hall_recover(records, names);
    dos_host_error_clear();
    const u16 stream = r.unread.name ? 0 : call_crt_fopen(HALL_READ_NAME, HALL_READ_MODE);
    if (r.unread.name) {
        // HALLFAME.DAT is missing or unknown, and a file that may hold the hall could not be
        // read or put back.
    } else if (stream != 0) {
        dos_host_error_clear(); // the run-time's look for the file is no fault of its read
        r.read = call_crt_fread(records, HALL_FILE_SIZE, 1, stream) != 0;
        // A read that fails (a bad sector, a folder on a network gone) is no short file: the
        // hall it holds is unknown, and a write must not put a hall of one place in its stead.
        if (!r.read && (stream_flags(stream) & CRT_STREAM_ERROR)) {
            const char *why = dos_host_error_text();
            r.unread = {"HALLFAME.DAT",
                        std::string("could not be read: ") + (why ? why : "a read fault")};
        }
        call_crt_fclose(stream);
    } else if (const char *why = dos_host_error_text(); why && !dos_host_error_is_missing()) {
        // Something stands under the hall's name that cannot be read (no permission, not a
        // file): the page shows no places, and a write must not put a hall of one place in
        // its stead.
        r.unread = {"HALLFAME.DAT",
                    call_said(dos_failed_call::open, "could not be opened") + ": " + why};
    }
    dos_host_error_clear();
    int cleared = 0;
    for (i16 i = 0; i <= static_cast<i16>(HALL_PLACES); ++i) {
        if (i == static_cast<i16>(HALL_PLACES) || !r.read)
            place_clear(place(i));
        else if (!place_check(place(i)))
            ++cleared;
    }
    const bool short_file = stream != 0 && !r.read && !r.unread.name;
    r.damaged = short_file || cleared > 0;
    // A damaged file is said once: the page shows what is left of it and the next write of a
    // new place puts the cleaned places back.
    if (quiet) return r;
    if (short_file)
        std::fprintf(stderr, "kestu: HALLFAME.DAT is damaged (cut short); the hall of honour "
                             "starts empty\n");
    else if (cleared > 0)
        std::fprintf(stderr, "kestu: HALLFAME.DAT is damaged; %d of its places were cleared\n",
                     cleared);
    return r;
}

// Puts the record (a near pointer of the data segment) into the five places as they stand:
// below every place whose percentage it does not pass, the places below it moving down one
// and the fifth into the sixth. Its place, 5 when it falls out.
i16 hall_insert(u16 records, u16 record) {
    auto place = [&](i16 i) { return static_cast<u16>(records + HALL_RECORD_SIZE * i); };
    const i16 percent = static_cast<i16>(ds_read16(static_cast<u16>(record + HALL_PERCENT)));
    i16 at = static_cast<i16>(HALL_PLACES);
    for (i16 i = 0; i < static_cast<i16>(HALL_PLACES); ++i) {
        if (word_at(place(i), HALL_PERCENT) < percent) {
            at = i;
            break;
        }
    }
    for (i16 i = static_cast<i16>(HALL_PLACES); i > at; --i)
        mem_copy(cpu.SS, place(i), cpu.SS, place(static_cast<i16>(i - 1)), HALL_RECORD_SIZE);
    mem_copy(cpu.SS, place(at), DATA_SEGMENT, record, HALL_RECORD_SIZE);
    return at;
}

// The record as the lines name it: its leader and percentage, the colonial rating that the page
// shows under the place.
std::string place_named(u16 record) {
    return "the place of " + settings_shown(score_near_string(record, HALL_NAME_SIZE)) +
           " (colonial rating " +
           std::to_string(static_cast<i16>(ds_read16(static_cast<u16>(record + HALL_PERCENT)))) +
           "%)";
}

// The page's new record written into the hall as it stands when the page is done: another
// program on the same game folder may have recorded a place meanwhile. Under the game
// folder's hold (which the saves take too, so one program at a time writes HALLFAME.TMP) the
// file is read again, the record put into it by the rule of the page and the five places
// written. One line says what became of the record: recorded (and where, when the page showed
// another place or could not read the hall), not high enough for the hall as it now stands, or
// not recorded and why.
void hall_record(u16 record, u16 records, u16 names, i16 shown, const hall_read &page) {
    const std::string whose = place_named(record);
    if (const long holder = dos_save_hold_take(true, DOS_HOLD_HALL_WRITE)) {
        const std::string who = dos_save_hold_holder(holder);
        std::fprintf(stderr,
                     "kestu: HALLFAME.DAT could not be written: %s %s; %s is not recorded\n",
                     who.c_str(), dos_save_hold_doing(), whose.c_str());
        return;
    }
    host_files_written(); // what the folder held before the hold may have changed since
    const hall_read now = hall_load(records, names, true, page.damaged);
    if (now.unread.name) {
        dos_save_hold_release();
        const bool own = std::string(now.unread.name) == "HALLFAME.DAT";
        std::fprintf(
            stderr, "kestu: %s; %s and %s is not recorded\n", unread_said(now.unread).c_str(),
            own ? "the hall of honour keeps its file" : "it is kept as it is,", whose.c_str());
        return;
    }
    const i16 at = hall_insert(records, record);
    if (at >= static_cast<i16>(HALL_PLACES)) {
        dos_save_hold_release();
        std::fprintf(stderr,
                     "kestu: %s is not recorded: it is not above any of the hall of honour's five "
                     "places as they now stand\n",
                     whose.c_str());
        return;
    }
    const hall_written written = hall_write(records, names);
    dos_save_hold_release();
    if (written.left_aside) {
        std::fprintf(stderr,
                     "kestu: HALLFAME.DAT could not be written: %s; the hall of honour with %s is "
                     "left whole in HALLFAME.TMP and the one before it in HALLFAME.BAK, and the "
                     "hall's next showing puts the newer back as HALLFAME.DAT\n",
                     written.failed.c_str(), whose.c_str());
        return;
    }
    if (!written.recorded) {
        std::fprintf(stderr,
                     "kestu: HALLFAME.DAT could not be written: %s; the hall of honour %s and %s "
                     "is not recorded%s\n",
                     written.failed.c_str(),
                     written.had_file ? "keeps its old file" : "still has no file", whose.c_str(),
                     written.temp_stays.c_str());
        return;
    }
    std::string moved;
    if (page.unread.name)
        // The page showed the record in an empty hall: it is no hall that changed since.
        moved = std::string("; the page could not ") + (page.unread.stuck ? "put back " : "read ") +
                page.unread.name + " (it " + page.unread.why + ") and showed " +
                (shown < HALL_PLACES ? "it alone" : "no places");
    else if (shown != at)
        moved = shown >= static_cast<i16>(HALL_PLACES)
                    ? "; the page showed it below the five places, the hall having changed since"
                    : "; the page showed place " + std::to_string(shown + 1) +
                          ", the hall having changed since";
    std::fprintf(stderr, "kestu: %s is recorded as place %d of the hall of honour%s%s\n",
                 whose.c_str(), at + 1, moved.c_str(), written.unflushed.c_str());
}

// The three lines of place i, numbered d + 1; the y after them.
i16 place_draw(u16 record, i16 d, i16 y, u8 colour, u16 text_at) {
    const u16 large_h = score_font_height(LARGE_FONT);
    const u8 shadow = ds_read8(COLOUR_SHADOW);
    const i16 nation = word_at(record, HALL_NATION);
    const bool declared = word_at(record, HALL_INDEPENDENCE) != 0;
    std::string s =
        std::to_string(d + 1) + ".  " +
        score_table_string(
            ds_read16(static_cast<u16>(NAMES_DIFFICULTY + 2 * word_at(record, HALL_DIFFICULTY)))) +
        " " + score_near_string(record, HALL_NAME_SIZE) + " " + score_label(LABEL_OF_THE) + " ";
    if (declared) s += score_label(LABEL_FREE) + " ";
    s += score_adjective(static_cast<u16>(nation));
    call_large_text_draw_colored(score_put_text(text_at, s), 10, static_cast<u16>(y), colour,
                                 shadow);
    y = static_cast<i16>(y + large_h + 2);

    if (word_at(record, HALL_WAR_WON) != 0) {
        call_text_file_read_section_line(names_string_offset("NAMES"), HALL_INDEPENDENT_SECTION,
                                         static_cast<u16>(nation));
        s = score_label(LABEL_PRESIDENT) + ", " + score_near_string(TEXT_FILE_LINE, 80);
    } else if (declared) {
        s = score_label(LABEL_COMMANDER);
    } else {
        s = score_label(LABEL_LEADER) + ", " + score_adjective(static_cast<u16>(nation)) + " " +
            score_label(LABEL_COLONIES);
    }
    s += " " + score_label(LABEL_TO) + " " + score_label(LABEL_AD) + " " +
         std::to_string(word_at(record, HALL_YEAR)) + ".  " + score_label(LABEL_SCORE) + ": " +
         std::to_string(word_at(record, HALL_SCORE));
    call_large_text_draw_colored(score_put_text(text_at, s), 25, static_cast<u16>(y), colour,
                                 shadow);
    y = static_cast<i16>(y + large_h + 2);

    s = score_near_string(HALL_RULE_BEFORE, 8) + score_label(LABEL_RATING) + ": " +
        std::to_string(word_at(record, HALL_PERCENT)) + "%" + score_near_string(HALL_RULE_AFTER, 8);
    call_large_text_draw_centered(score_put_text(text_at, s), 0, 320, static_cast<u16>(y), colour,
                                  shadow);
    return static_cast<i16>(y + large_h + 1);
}

// The page's read when another program held the game folder past the wait (a write stopped
// midway, say): HALLFAME.DAT was read as it stands, without the put-back, and one line says so.
// Where that write has set HALLFAME.DAT aside the page shows the newer whole one of its files,
// read only: the renames are the holder's. A HALLFAME.TMP that cannot be read may be the newer:
// the page then shows no places and says why.
void hall_look_while_held(u16 records, u16 names, long holder, const hall_read &read) {
    const std::string who = dos_save_hold_holder(holder) + " " + dos_save_hold_doing();
    if (read.read || read.unread.name || dos_entry(HALL_READ_NAME).found != entry::missing) {
        std::fprintf(stderr, "kestu: %s; the page shows HALLFAME.DAT as it stands meanwhile\n",
                     who.c_str());
        return;
    }
    put_write_names(names);
    auto place = [&](i16 i) { return static_cast<u16>(records + HALL_RECORD_SIZE * i); };
    const char *shown = nullptr;
    hall_unread unread;
    for (const u16 source :
         {static_cast<u16>(names + TEMP_NAME_AT), static_cast<u16>(names + SET_ASIDE_NAME_AT)}) {
        const char *name = source == names + TEMP_NAME_AT ? "HALLFAME.TMP" : "HALLFAME.BAK";
        const hall_look look = hall_file_look(source, records, false);
        if (look.found == hall_found::unread) unread = {name, look.why};
        if (look.found == hall_found::unread || look.found == hall_found::whole) {
            if (look.found == hall_found::whole) shown = name;
            break;
        }
    }
    for (i16 i = 0; i <= static_cast<i16>(HALL_PLACES); ++i) {
        if (i == static_cast<i16>(HALL_PLACES) || !shown)
            place_clear(place(i));
        else
            place_check(place(i));
    }
    if (shown)
        std::fprintf(stderr,
                     "kestu: %s; HALLFAME.DAT is missing meanwhile, and the page shows the hall "
                     "from %s\n",
                     who.c_str(), shown);
    else if (unread.name)
        std::fprintf(stderr,
                     "kestu: %s; HALLFAME.DAT is missing meanwhile, and the page shows no "
                     "places: %s, left by that write, %s; it is kept as it is\n",
                     who.c_str(), unread.name, unread.why.c_str());
    else
        std::fprintf(stderr,
                     "kestu: %s; HALLFAME.DAT is missing meanwhile, and the page shows no "
                     "places\n",
                     who.c_str());
}

} // namespace

void hall_of_fame_show(u16 record) {
    const stack_frame frame(HALL_FRAME_SIZE);
    auto local = [&](u16 k) { return frame.at(static_cast<u16>(HALL_FRAME_SIZE - k)); };
    const u16 records = local(BP_RECORDS);
    auto place = [&](i16 i) { return static_cast<u16>(records + HALL_RECORD_SIZE * i); };

    // A quit while a page with a new record is up records it as the page's dismissal would.
    if (record != 0) dos_quit_hold_for_record(true);
    // The put-back of a file cut short renames files that another program's write may be
    // renaming that moment: it waits for the game folder's hold, as that write holds it.
    const long holder = dos_save_hold_take(true, DOS_HOLD_HALL_READ);
    const bool held = holder == 0;
    if (held) host_files_written();
    const hall_read read = hall_load(records, local(BP_TEXT), held, false);
    if (held)
        dos_save_hold_release();
    else
        hall_look_while_held(records, local(BP_TEXT), holder, read);
    // A page without a new place writes nothing; a file it could not read is said all the same,
    // so that its empty page is not taken for an empty hall (a page with one says it as the
    // place is recorded or not).
    if (record == 0 && read.unread.name && !read.unread.stuck)
        std::fprintf(stderr, "kestu: %s; the page shows no places, and the file is kept as it is\n",
                     unread_said(read.unread).c_str());
    mem_write16(cpu.SS, local(BP_STREAM), 0);
    mem_write16(cpu.SS, local(BP_READ), read.read ? 1 : 0);

    const i16 new_place = record != 0 ? hall_insert(records, record) : -1;
    mem_write16(cpu.SS, local(BP_NEW_PLACE), static_cast<u16>(new_place));

    // A missing background leaves the page in colour 8; the hall is shown and kept all the
    // same.
    const dos_surface_value screen = dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE);
    if (call_picture_load_into_surface(HALL_BACKGROUND, screen, 0) != 0)
        call_surface_fill(8, screen);
    const u16 text_at = local(BP_TEXT);
    call_large_text_draw_centered(score_put_text(text_at, score_label(LABEL_TITLE)), 0, 320, 3,
                                  ds_read8(COLOUR_TEXT), ds_read8(COLOUR_SHADOW));
    i16 y = 16;
    for (i16 i = 0; i < static_cast<i16>(HALL_PLACES); ++i) {
        const i16 d = (i == 4 && new_place == 5) ? 5 : i;
        if (word_at(place(i), HALL_NATION) < 0) continue;
        const u8 colour = ds_read8(d == new_place ? COLOUR_TITLE : COLOUR_TEXT);
        y = static_cast<i16>(y + 4);
        y = place_draw(place(i), d, y, colour, text_at);
        mem_write16(cpu.SS, local(BP_Y), static_cast<u16>(y));
    }
    call_screen_show_rectangle(0, 0, 0, 200, 320, 0);
    call_keyboard_flush();
    call_wait_for_key_or_click();
    // A page without a new record writes nothing: the file stays as the other programs on the
    // game folder leave it.
    if (record == 0) return;
    hall_record(record, records, text_at, new_place, read);
    dos_quit_hold_for_record(false);
}

void game_end_show_score() {
    const stack_frame frame(END_FRAME_SIZE);
    const u16 record = frame.at(END_FRAME_SIZE - END_BP_RECORD);
    const u16 rank = frame.at(END_FRAME_SIZE - END_BP_RANK);
    const u16 n = static_cast<u16>(game_header_human_nation());
    const u8 state = game_header_state_flags();
    // The game's place is at stake from here: a quit on the score or exploits page ends their
    // waits at once and the hall records the place as on the dismissal of its page.
    dos_quit_hold_for_record(true);
    mem_copy(cpu.SS, record, DATA_SEGMENT, player_leader_name_offset(n), HALL_NAME_SIZE);
    mem_write8(cpu.SS, static_cast<u16>(record + HALL_NAME_SIZE - 1), 0);
    set_word(record, HALL_NATION, static_cast<i16>(n));
    set_word(record, HALL_INDEPENDENCE, state & STATE_FLAG_INDEPENDENCE);
    set_word(record, HALL_WAR_WON, state & STATE_FLAG_WAR_WON);
    set_word(record, HALL_YEAR, game_header_year());
    set_word(record, HALL_SEASON, game_header_season());
    set_word(record, HALL_DIFFICULTY, game_header_difficulty());
    set_word(record, HALL_SCORE, static_cast<i16>(call_report_score(0)));
    set_word(record, HALL_PERCENT, static_cast<i16>(call_score_show_exploits(1, rank)));
    set_word(record, HALL_RANK, static_cast<i16>(mem_read16(cpu.SS, rank)));
    call_hall_of_fame_show(record);
    dos_quit_hold_for_record(false);
}
