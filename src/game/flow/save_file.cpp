#include "save_file.h"
#include "save_file_check.h"

#include "new_game_texts.h"

#include "colony_record.h"
#include "crt_stream.h"
#include "dos.h"
#include "game_header.h"
#include "glue_crt_data.h"
#include "glue_crt_file.h"
#include "glue_crt_stdio.h"
#include "glue_crt_stream.h"
#include "glue_crt_string.h"
#include "glue_file_helpers.h"
#include "glue_form.h"
#include "glue_map_file.h"
#include "glue_memory.h"
#include "glue_nation.h"
#include "glue_packed_file.h"
#include "glue_random.h"
#include "glue_save_file.h"
#include "glue_sound_music.h"
#include "map_file.h"
#include "map_layers.h"
#include "settings.h"
#include "sound_music.h"
#include "trade_route_record.h"
#include "unit.h"
#include "village_record.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The data segment's texts (data_segment.ledger).
constexpr u16 TEXT_READ = 0x01EA;    // "rb" (the map file's)
constexpr u16 TEXT_WRITE = 0x01ED;   // "wb"
constexpr u16 SIGNATURE_BUFFER = 80; // 79 characters and a NUL
constexpr u16 STRING_MAX = 79;
constexpr u16 LOAD_CHUNK = 512;
constexpr u16 COUNTED_ROOM_UNKNOWN = 0xFFFF;
constexpr u16 PLAYER_RECORDS_SIZE = PLAYER_RECORD_SIZE * PLAYER_RECORD_COUNT;
constexpr u16 TRAILER_SKIPPED = 4;
constexpr u8 SOUND_AIRS_BIT = 0x02;
constexpr u8 SOUND_TUNES_BIT = 0x04;
constexpr u8 SOUND_CUES_BIT = 0x08;
constexpr u16 SOUND_COMMAND_STOP = 1;
constexpr u16 DOS_FILE_NOT_FOUND = 2;

// The room of a counted block's table: the most records a load may bring.
u16 counted_room(u16 offset) {
    switch (offset) {
    case COLONY_RECORDS: return COLONY_MAX;
    case UNIT_RECORDS: return UNIT_MAX;
    case VILLAGE_RECORDS: return VILLAGE_MAX;
    default: return COUNTED_ROOM_UNKNOWN;
    }
}

u16 failure_code() {
    return ds_read16(MAP_TOO_LARGE) != 0 ? SAVE_FAILED_MAP_TOO_LARGE : SAVE_FAILED;
}

// The fixed trailer after the layers, in file order: {segment, offset, size}; a zero segment
// marks the four skipped bytes.
struct trailer_range {
    u16 segment;
    u16 offset;
    u16 size;
};
constexpr trailer_range TRAILER[] = {
    {DATA_SEGMENT, SAVE_SEA_GRID, SAVE_GRID_SIZE},
    {DATA_SEGMENT, SAVE_LAND_GRID, SAVE_GRID_SIZE},
    {DATA_SEGMENT, SAVE_PATH_DATA, 32},
    {DATA_SEGMENT, SAVE_GENERATOR_DATA, 32},
    {0, 0, TRAILER_SKIPPED},
    {DATA_SEGMENT, SAVE_TICKS, 4},
    {DATA_SEGMENT, MAP_SEED, 2},
    {TRADE_ROUTE_SEGMENT, 0, SAVE_TRADE_ROUTES_SIZE},
};

// Writes size bytes at DS:offset; false when the write failed.
bool write_near(u16 stream, u16 offset, u16 size) {
    return size == 0 || call_crt_fwrite(offset, 1, size, stream) == size;
}

bool write_far(u16 stream, far_pointer source, u32 size) {
    return size == 0 || call_file_write_far_block(size, stream, 1, source) != 0;
}

// Steps 2 to 8 of a save into the open stream; false at the first failed write.
bool write_game(u16 stream) {
    call_file_write_string(stream, SAVE_SIGNATURE);
    if (!write_near(stream, SAVE_VERSION, 2)) return false;
    for (u16 b = 0; b < SAVE_BLOCK_COUNT; ++b) {
        u16 size = save_block_size(b);
        if (!save_block_fixed(b))
            size = static_cast<u16>(size * ds_read16(save_block_count_word(b)));
        if (!write_near(stream, save_block_offset(b), size)) return false;
    }
    const u32 layer = map_layer_bytes();
    for (u16 l = 0; l < MAP_LAYER_COUNT; ++l)
        if (!write_far(stream, map_layer_pointer(l), layer)) return false;
    for (const trailer_range &t : TRAILER) {
        if (t.segment == 0) {
            // The reseed comes first; the four bytes have no content of their own.
            call_random_reseed();
            stack_frame zeros(TRAILER_SKIPPED);
            for (u16 i = 0; i < TRAILER_SKIPPED; ++i) ds_write8(zeros.at(i), 0);
            if (!write_near(stream, zeros.at(), TRAILER_SKIPPED)) return false;
        } else if (t.segment == DATA_SEGMENT) {
            if (!write_near(stream, t.offset, t.size)) return false;
        } else if (!write_far(stream, far_make(t.segment, t.offset), t.size)) {
            return false;
        }
    }
    return true;
}

// Writes the name with its extension replaced by ".TMP" into the near buffer.
void temporary_name(u16 buffer, u16 name) {
    u16 n = 0, dot = 0xFFFF;
    for (; n < SAVE_NAME_SIZE + 60; ++n) {
        const u8 c = ds_read8(static_cast<u16>(name + n));
        ds_write8(static_cast<u16>(buffer + n), c);
        if (c == 0) break;
        if (c == '.') dot = n;
        if (c == '\\' || c == '/' || c == ':') dot = 0xFFFF;
    }
    ds_write8(static_cast<u16>(buffer + n), 0);
    if (dot != 0xFFFF) ds_write8(static_cast<u16>(buffer + dot), 0);
    call_crt_strcat(buffer, TEXT_TMP);
}

// DOS rename (56h) of DS:from to DS:to; true when it worked.
bool dos_rename(u16 from, u16 to) {
    cpu.AX = 0x5600;
    cpu.DS = DATA_SEGMENT;
    cpu.ES = DATA_SEGMENT;
    cpu.DX = from;
    cpu.DI = to;
    return call_crt_dos_call() == 0;
}

// Why the reads of an open stream came short: the host's reason when a read failed (a bad
// sector, a folder on a network gone), or empty at the file's end. A read that fails is never
// taken for a file cut short.
std::string read_fault(u16 stream) {
    if (!(stream_flags(stream) & CRT_STREAM_ERROR)) return {};
    const char *why = dos_host_error_text();
    return why ? why : "a read fault";
}

// The bytes of a file after its first 16 (signature, version, block 0), read whole.
std::vector<u8> read_rest(u16 stream, u32 limit) {
    std::vector<u8> data;
    stack_frame chunk(LOAD_CHUNK);
    while (data.size() < limit) {
        const u16 got = call_crt_fread(chunk.at(), 1, LOAD_CHUNK, stream);
        if (got == 0 || got > LOAD_CHUNK) break;
        const std::size_t at = data.size();
        data.resize(at + got);
        mem_read_block(cpu.SS, chunk.at(), data.data() + at, got);
        if (got < LOAD_CHUNK) break;
    }
    return data;
}

u16 staged16(const std::vector<u8> &data, std::size_t at) {
    return static_cast<u16>(data[at] | data[at + 1] << 8);
}

// Where each block of the file lies in the staged bytes (block 0 is not staged) and the
// bytes that blocks 1-41 take; false when a counted block's count is out of its table's room
// or the blocks run past the staged bytes.
bool place_blocks(const std::vector<u8> &data, std::vector<u32> &starts, u32 &end) {
    starts.assign(SAVE_BLOCK_COUNT, 0);
    u32 at = 0;
    for (u16 b = 1; b < SAVE_BLOCK_COUNT; ++b) {
        starts[b] = at;
        u32 size = save_block_size(b);
        if (!save_block_fixed(b)) {
            // The count comes from a block read before this one (the loaded header), or, if
            // no block holds it, from the game as it stands.
            const u16 word = save_block_count_word(b);
            u16 count = ds_read16(word);
            for (u16 e = 1; e < b; ++e) {
                const u16 o = save_block_offset(e);
                if (word >= o &&
                    static_cast<u32>(word) + 2 <= static_cast<u32>(o) + save_block_size(e)) {
                    if (starts[e] + (word - o) + 2 > data.size()) return false;
                    count = staged16(data, starts[e] + (word - o));
                }
            }
            const u16 room = counted_room(save_block_offset(b));
            if (static_cast<i16>(count) < 0 || (room != COUNTED_ROOM_UNKNOWN && count > room))
                return false;
            size *= count;
        }
        at += size;
        if (at > data.size()) return false;
    }
    end = at;
    return true;
}

u32 trailer_bytes() {
    u32 n = 0;
    for (const trailer_range &t : TRAILER) n += t.size;
    return n;
}

// Whether every colony and village of the staged file, and every unit on the map (x below
// 128), stands inside a map of w x h tiles: a size that disagrees with the one the file was
// written with (its sides swapped, say) puts some of them outside.
bool places_inside(const std::vector<u8> &data, const std::vector<u32> &starts, u32 end, i16 w,
                   i16 h) {
    for (u16 b = 1; b < SAVE_BLOCK_COUNT; ++b) {
        const u16 offset = save_block_offset(b);
        if (save_block_fixed(b) || counted_room(offset) == COUNTED_ROOM_UNKNOWN) continue;
        const u32 next = b + 1 < SAVE_BLOCK_COUNT ? starts[b + 1] : end;
        const u16 size = save_block_size(b);
        for (u32 at = starts[b]; size >= 2 && at + size <= next; at += size) {
            const u8 x = data[at], y = data[at + 1];
            if (offset == UNIT_RECORDS && x >= UNIT_FIRST_OFF_MAP_X) continue;
            if (x >= w || y >= h) return false;
        }
    }
    return true;
}

// The rest of a file after block 0 (staged), for the map size of block 0: its blocks lie where
// their counts put them, it holds the four layers of that size and the trailer and nothing
// more, and its colonies, villages and units stand inside that map. starts and end as
// place_blocks gives them.
bool staged_whole(const std::vector<u8> &data, i16 w, i16 h, std::vector<u32> &starts, u32 &end) {
    if (!map_size_playable(w, h) || !place_blocks(data, starts, end)) return false;
    const u32 tiles = static_cast<u32>(w) * static_cast<u32>(h);
    if (data.size() != end + 4 * tiles + trailer_bytes()) return false;
    return places_inside(data, starts, end, w, h) && save_file_check_records(data, starts).empty();
}

// Every block at its largest, the layers and the trailer: no file is read further.
u32 largest_rest() {
    u32 limit = 4 * MAP_LARGEST_TILE_COUNT + trailer_bytes();
    for (u16 b = 1; b < SAVE_BLOCK_COUNT; ++b) {
        const u16 room = save_block_fixed(b) ? 1 : counted_room(save_block_offset(b));
        limit += static_cast<u32>(save_block_size(b)) * room;
    }
    return limit;
}

// Why staged_whole refuses the staged rest of a file, as a line says it.
std::string staged_fault(const std::vector<u8> &data, i16 w, i16 h) {
    if (!map_size_playable(w, h))
        return "its map of " + std::to_string(w) + " x " + std::to_string(h) +
               " tiles is no size the game plays";
    std::vector<u32> starts;
    u32 end = 0;
    if (!place_blocks(data, starts, end)) {
        // A count out of its table's room, or records that run past the bytes there are.
        std::vector<u8> longer = data;
        longer.resize(largest_rest());
        if (place_blocks(longer, starts, end)) return "it is cut short (it ends in its records)";
        return "a count of its records is out of range";
    }
    const u32 tiles = static_cast<u32>(w) * static_cast<u32>(h);
    const u32 whole = end + 4 * tiles + trailer_bytes();
    if (data.size() < whole)
        return "it is cut short (" + std::to_string(whole - data.size()) + " bytes missing)";
    if (data.size() > whole) return "it is longer than a save of its map size";
    if (!places_inside(data, starts, end, w, h))
        return "a colony, village or unit of it lies outside its map of " + std::to_string(w) +
               " x " + std::to_string(h) + " tiles";
    return save_file_check_records(data, starts);
}

// Why an open file's header could not be read whole: its read failed, or it ends too soon.
std::string header_fault(u16 stream) {
    const std::string fault = read_fault(stream);
    if (!fault.empty()) return "it could not be read: " + fault;
    return call_crt_ftell(stream) == 0 ? "it is empty (0 bytes)" : "it is cut short";
}

// What the last save_file_read_header found, for the listing's lines (so that the slot's file
// is not opened again): why it refused its file for a failed open or read, or why the rest of a
// file whose header reads would not load.
struct header_outcome {
    bool opened = false;
    std::string call;        // not opened: the call that failed ("could not be opened")
    std::string why;         // the host's reason, or how the file ended
    bool missing = false;    // no file stands there
    bool not_a_file = false; // a folder, a FIFO, a device, a link to a missing file
    bool read_failed = false;
    std::string load_fault; // a header that reads: why the rest would not load
    bool load_read_failed = false;
};
header_outcome last_header;

// The temporary files that the last put-back could not read, by the slot's name, with why.
std::vector<std::pair<std::string, std::string>> temporary_faults;

// What the listing showed of each slot, and the one that the next save keeps to.
struct listing_note {
    std::string name;
    slot_shown shown = slot_shown::empty;
    std::string why;
};
std::vector<listing_note> listing_notes;
listing_note listing_bound;
bool listing_binds = false;

// The data-segment bytes that allocating the layers writes, kept to undo a failed load.
struct allocation_snapshot {
    u8 pointers[4 * MAP_LAYER_COUNT];
    far_pointer layers[MAP_LAYER_COUNT];
    u8 size[4];
    u8 dimensions[4];
    u8 view[4];
    u8 surfaces[8 * MAP_LAYER_COUNT];
    void take() {
        mem_read_block(DATA_SEGMENT, MAP_LAYER_POINTERS, pointers, sizeof pointers);
        for (u16 l = 0; l < MAP_LAYER_COUNT; ++l) layers[l] = map_layer_pointer(l);
        mem_read_block(DATA_SEGMENT, MAP_LAYER_SIZE, size, sizeof size);
        mem_read_block(DATA_SEGMENT, MAP_WIDTH, dimensions, sizeof dimensions);
        mem_read_block(DATA_SEGMENT, MAP_VIEW_PIXEL_WIDTH, view, sizeof view);
        mem_read_block(DATA_SEGMENT, MAP_LAYER_SURFACE, surfaces, sizeof surfaces);
    }
    void restore() const {
        mem_write_block(DATA_SEGMENT, MAP_LAYER_POINTERS, pointers, sizeof pointers);
        mem_write_block(DATA_SEGMENT, MAP_LAYER_SIZE, size, sizeof size);
        mem_write_block(DATA_SEGMENT, MAP_WIDTH, dimensions, sizeof dimensions);
        mem_write_block(DATA_SEGMENT, MAP_VIEW_PIXEL_WIDTH, view, sizeof view);
        mem_write_block(DATA_SEGMENT, MAP_LAYER_SURFACE, surfaces, sizeof surfaces);
    }
};

// Frees every layer the failed load allocated and puts the words back as they were.
void undo_allocation(const allocation_snapshot &before) {
    for (u16 l = 0; l < MAP_LAYER_COUNT; ++l) {
        const far_pointer p = map_layer_pointer(l);
        if (!far_is_null(p) && p != before.layers[l]) call_memory_free(p);
    }
    before.restore();
}

// Copies the staged file into the game.
void copy_staged(const std::vector<u8> &data, const std::vector<u32> &starts, u32 end) {
    for (u16 b = 1; b < SAVE_BLOCK_COUNT; ++b) {
        const u32 next = b + 1 < SAVE_BLOCK_COUNT ? starts[b + 1] : end;
        mem_write_block(DATA_SEGMENT, save_block_offset(b), data.data() + starts[b],
                        next - starts[b]);
    }
    u32 at = end;
    const u32 layer = map_layer_bytes();
    for (u16 l = 0; l < MAP_LAYER_COUNT; ++l) {
        const far_pointer p = map_layer_pointer(l);
        mem_write_block(far_segment(p), far_offset(p), data.data() + at, layer);
        at += layer;
    }
    for (const trailer_range &t : TRAILER) {
        if (t.segment != 0) mem_write_block(t.segment, t.offset, data.data() + at, t.size);
        at += t.size;
    }
}

// The follow-up of a load: the saved sound switches, a new seed, the powers' colours and the
// cheat menu's item.
void after_load() {
    const u8 sound = game_header_sound_and_advice_flags();
    ds_write16(MUSIC_BACKGROUND_AIRS, sound & SOUND_AIRS_BIT);
    ds_write16(MUSIC_EVENT_TUNES, sound & SOUND_TUNES_BIT);
    ds_write16(SAVE_SOUND_CUES, sound & SOUND_CUES_BIT);
    if ((sound & (SOUND_AIRS_BIT | SOUND_TUNES_BIT | SOUND_CUES_BIT)) !=
        (SOUND_AIRS_BIT | SOUND_TUNES_BIT | SOUND_CUES_BIT))
        call_sound_driver_command(SOUND_COMMAND_STOP);
    call_random_reseed();
    if (game_header_state_flags() & STATE_FLAG_INDEPENDENCE) call_tory_nation_set_color();
    call_nation_colors_reset();
    const far_pointer bar = ds_read_far(SAVE_MENU_BAR_FORM);
    if (!far_is_null(bar))
        call_form_item_set_hidden(bar, SAVE_MENU_CHEAT_ITEM,
                                  (game_header_game_options() & SAVE_OPTION_CHEAT_MENU) ? 0 : 1);
}

// The header check and the map size of an open file: 0 when it fits, else the code to return.
// The width and height come back through w and h.
u16 check_file(u16 stream, i16 &w, i16 &h) {
    stack_frame frame(SIGNATURE_BUFFER + 2 + 4);
    const u16 signature = frame.at(), version = frame.at(SIGNATURE_BUFFER),
              size = frame.at(SIGNATURE_BUFFER + 2);
    const u16 checked = call_save_file_check_header(stream, signature, version, size);
    if (checked == SAVE_NOT_SAVED_GAME || checked == SAVE_OLDER_VERSION) return checked;
    if (checked != 0) return failure_code();
    w = static_cast<i16>(ds_read16(size));
    h = static_cast<i16>(ds_read16(static_cast<u16>(size + 2)));
    const u32 tiles = static_cast<u32>(static_cast<i32>(w) * static_cast<i32>(h));
    const u32 layer = map_layer_bytes();
    if (layer != 0 && tiles != layer) return SAVE_OTHER_MAP_SIZE;
    return 0;
}

// Whether DS:name is a file: DOS get attributes (4300h) answers for it.
bool dos_file_exists(u16 name) {
    cpu.AX = 0x4300;
    cpu.DS = DATA_SEGMENT;
    cpu.DX = name;
    return call_crt_dos_call() == 0;
}

// Whether the DOS call that just failed found no file: its host reason, if it has one, is the
// name's absence.
bool host_missing() {
    return !dos_host_error_text() || dos_host_error_is_missing();
}

// DOS delete (41h) of DS:name; 0 when it went, else the DOS error code.
u16 dos_delete(u16 name) {
    cpu.AX = 0x4100;
    cpu.DS = DATA_SEGMENT;
    cpu.DX = name;
    return call_crt_dos_call() == 0 ? 0 : cpu.AX;
}

// The host's reason of the last failed DOS call, or empty.
std::string host_reason() {
    const char *why = dos_host_error_text();
    return why ? why : "";
}

// The words for the call that failed: the caller's own (words) when the DOS call it made
// failed in the host call of that kind, else the words of the host call that really failed in it
// (the look at a file just opened, a close's write of the last bytes or flush of the data, a
// rename's look at a name or opening of the file again for its flush).
std::string call_said(dos_failed_call made, const char *words) {
    const dos_failed_call failed = dos_host_error_call();
    return failed == made || failed == dos_failed_call::none ? words
                                                             : dos_failed_call_words(failed);
}

// The call that failed on the file and the host's reason, as a line says it ("COLONY01.TMP
// could not be written: No space left on device"); the file's name at DS:file, or at
// DS:new_name for a rename that failed at its new name otherwise than by the rename itself (a
// look at it).
std::string failed_call(u16 file, dos_failed_call made, const char *words, u16 new_name = 0) {
    const std::string why = host_reason();
    const dos_failed_call failed = dos_host_error_call();
    const u16 named =
        new_name != 0 && failed != made && dos_host_error_at_new_name() ? new_name : file;
    return settings_shown(ds_read_string(named, SAVE_NAME_SIZE + 60)) + " " +
           call_said(made, words) + (why.empty() ? "" : ": " + why);
}

// Why a rename of a file to DS:to failed, as the words after "could not be put back
// in its place": ": REASON" when the rename itself failed, else the call that failed in it, on
// the file it failed on: ", as it could not be flushed: REASON", ", as COLONY01.SAV could not
// be looked at: REASON".
std::string rename_fault(u16 to) {
    const std::string why = host_reason();
    const dos_failed_call failed = dos_host_error_call();
    if (failed == dos_failed_call::rename || failed == dos_failed_call::none)
        return why.empty() ? "" : ": " + why;
    const std::string who = dos_host_error_at_new_name()
                                ? settings_shown(ds_read_string(to, SAVE_NAME_SIZE + 60))
                                : std::string("it");
    return ", as " + who + " " + dos_failed_call_words(failed) + (why.empty() ? "" : ": " + why);
}

// How a save through the temporary file ended when it failed: the file that failed (the
// temporary file while it is made, written and closed, the slot's file at its delete and the
// rename), the call that failed on it with the host's reason (failed_call), and what the slot's
// delete gave (0 gone, 2 there was none).
struct save_failure {
    u16 file = 0;
    std::string why;
    u16 removed = DOS_FILE_NOT_FOUND;
    bool in_temporary = false; // the new game stays whole in the temporary file
    std::string stays;         // the temporary file this save made could not be removed:
                               // "; COLONY01.TMP, which the save made, stays: ..."
};

// Removes the temporary file that the save made, after the save failed; why it stays when it
// could not be removed and is not found missing (a look at it that fails), else empty.
std::string remove_own_temporary(u16 temporary) {
    dos_host_error_clear();
    if (dos_delete(temporary) == 0) return {};
    // A folder, a FIFO or a device there is no file the save made: its own line named it.
    if (dos_host_error_is_not_a_file()) return {};
    const std::string why = host_reason();
    const std::string call = call_said(dos_failed_call::remove, "could not be removed");
    dos_host_error_clear();
    const bool missing = !dos_file_exists(temporary) && host_missing();
    dos_host_error_clear();
    if (missing) return {};
    return "; " + settings_shown(ds_read_string(temporary, SAVE_NAME_SIZE + 60)) +
           ", which the save made, stays: it " + call + (why.empty() ? "" : ": " + why);
}

// The game is written whole into the slot's temporary file (its name at DS:temporary), which
// then takes the slot's name.
u16 save_through_temporary(u16 name, u16 temporary, u16 result, save_failure &failure) {
    // A temporary file left by a save that was cut short goes first (the caller has read it):
    // none of it may reach the slot. A host error of that delete (there was no such file) is
    // not the save's.
    dos_delete(temporary);
    dos_host_error_clear();
    failure.file = temporary;
    const u16 stream = call_crt_fopen(temporary, TEXT_WRITE);
    if (stream == 0) {
        // What stands there now is what this save made of it: an empty file (the run-time makes
        // the file, then opens it again), or none.
        failure.why = failed_call(temporary, dos_failed_call::open, "could not be made and opened");
        failure.stays = remove_own_temporary(temporary);
        return result;
    }
    // The run-time looks for an existing file before it makes one: that miss is no fault.
    dos_host_error_clear();
    // A write that failed in a flush of the run-time's buffer (a putc or an fwrite into the
    // buffer that filled it) leaves only the stream's error: the later writes into the buffer
    // succeed, and the file would lack those bytes.
    const bool written = write_game(stream) && !(stream_flags(stream) & CRT_STREAM_ERROR);
    if (!written)
        failure.why = failed_call(temporary, dos_failed_call::write, "could not be written");
    dos_host_error_clear();
    const bool closed = call_crt_fclose(stream) == 0;
    // The close writes the run-time's last buffered bytes and flushes the data: the line names
    // the call of them that failed.
    if (written && !closed)
        failure.why = failed_call(temporary, dos_failed_call::close, "could not be closed");
    if (!written || !closed) {
        failure.stays = remove_own_temporary(temporary);
        return result;
    }
    // The slot's old file goes only now that the new one is whole, and on the disk (its close
    // flushed it). Should the rename fail after the old file went, the whole game stays in the
    // temporary file (the slot is put back from it when the slots are next listed, after a
    // crash or a power cut too); should the old file still stand (a folder, a FIFO or a file
    // that may not be removed in its place), the temporary file goes, and the delete's reason
    // is the one said.
    failure.file = name;
    failure.removed = dos_delete(name);
    const bool stands = failure.removed != 0 && failure.removed != DOS_FILE_NOT_FOUND;
    if (stands && dos_host_error_text()) {
        failure.why = failed_call(name, dos_failed_call::remove, "could not be removed");
        failure.stays = remove_own_temporary(temporary); // the delete's reason stands
        return result;
    }
    dos_host_error_clear();
    if (!dos_rename(temporary, name)) {
        // Its flush of the file's data, the opening of the file for it or a look at either name
        // may be what failed: the line names that call.
        failure.why =
            failed_call(temporary, dos_failed_call::rename, "could not be renamed to it", name);
        if (stands)
            failure.stays = remove_own_temporary(temporary);
        else
            failure.in_temporary = true;
        return result;
    }
    return 0;
}

// Says that the temporary file beside the missing slot's file could not be looked at, opened or
// read, with the host's reason ("could not be read: Input/output error"), and notes it for the
// listing and the save; what a save refused for it says.
std::string say_unread_temporary(u16 slot_name, u16 temporary, const std::string &why) {
    const std::string slot = settings_shown(ds_read_string(slot_name, SAVE_NAME_SIZE)),
                      temporary_text = settings_shown(ds_read_string(temporary, SAVE_NAME_SIZE));
    std::fprintf(stderr,
                 "kestu: %s is missing; %s beside it %s; it is kept, and a save into the slot is "
                 "refused while it stands there\n",
                 slot.c_str(), temporary_text.c_str(), why.c_str());
    temporary_faults.emplace_back(slot, "it " + why);
    return temporary_text + " beside it could not be checked (it " + why + ")";
}

// Puts the slot's game back from its temporary file beside the missing slot's file, when that
// is a whole save (its length and blocks agree with its size: the length is all a save cut short
// while it wrote can differ in), with one line; the game folder is held. When the temporary file
// could not be read, or is a whole save that could not take the slot's name, it stays, a line
// says so, and what a save refused for it says comes back; else empty.
std::string put_back(u16 slot_name, u16 temporary) {
    // The temporary file is a whole save when its length and blocks agree with its size
    // (the length is all a save cut short while it wrote can differ in).
    // A look at it that fails is no absence: it may hold the slot's only game.
    dos_host_error_clear();
    if (!dos_file_exists(temporary)) {
        std::string fault;
        if (!host_missing())
            fault = say_unread_temporary(
                slot_name, temporary,
                call_said(dos_failed_call::look, "could not be looked at") + ": " + host_reason());
        dos_host_error_clear();
        return fault;
    }
    dos_host_error_clear();
    const u16 stream = call_crt_fopen(temporary, TEXT_READ);
    if (stream == 0) {
        std::string fault;
        if (!host_missing() && !dos_host_error_is_not_a_file())
            fault = say_unread_temporary(slot_name, temporary,
                                         call_said(dos_failed_call::open, "could not be opened") +
                                             ": " + host_reason());
        dos_host_error_clear();
        return fault;
    }
    dos_host_error_clear();
    i16 w = 0, h = 0;
    stack_frame header(SIGNATURE_BUFFER + 2 + 4);
    const u16 size = header.at(SIGNATURE_BUFFER + 2);
    bool whole =
        call_save_file_check_header(stream, header.at(), header.at(SIGNATURE_BUFFER), size) == 0;
    std::vector<u8> data;
    if (whole) {
        w = static_cast<i16>(ds_read16(size));
        h = static_cast<i16>(ds_read16(static_cast<u16>(size + 2)));
        data = read_rest(stream, largest_rest());
    }
    // A file that could not be read may be the slot's only game: it stays, and the save into
    // the slot is refused while it stands there.
    const std::string fault = read_fault(stream);
    dos_host_error_clear();
    call_crt_fclose(stream);
    if (!fault.empty())
        return say_unread_temporary(slot_name, temporary, "could not be read: " + fault);
    std::vector<u32> starts;
    u32 end = 0;
    if (!whole || !staged_whole(data, w, h, starts, end)) return {};
    const std::string slot_text = settings_shown(ds_read_string(slot_name, SAVE_NAME_SIZE)),
                      temporary_text = settings_shown(ds_read_string(temporary, SAVE_NAME_SIZE));
    dos_host_error_clear();
    if (!dos_rename(temporary, slot_name)) {
        // A read-only game folder, say: the whole save stays in the temporary file, where
        // the player can find it.
        const std::string why = rename_fault(slot_name);
        std::fprintf(stderr,
                     "kestu: %s is missing; %s beside it is a whole save but could not be "
                     "put back in its place%s; it stays as it is\n",
                     slot_text.c_str(), temporary_text.c_str(), why.c_str());
        dos_host_error_clear();
        return temporary_text +
               " beside it is a whole save that could not be put back in its "
               "place" +
               why;
    }
    const char *unflushed = dos_folder_unflushed_text();
    std::fprintf(stderr,
                 "kestu: %s was missing; put back from %s, a whole save cut short "
                 "before it took the slot's name%s%s\n",
                 slot_text.c_str(), temporary_text.c_str(),
                 unflushed ? "; not surely on the disk yet: the game folder could not be "
                             "flushed: "
                           : "",
                 unflushed ? unflushed : "");
    dos_host_error_clear();
    return {};
}

} // namespace

void save_file_name(u16 buffer, u16 slot) {
    call_crt_strcpy(buffer, TEXT_COLONY);
    call_text_append_zero_padded_number(slot, 2, far_make(DATA_SEGMENT, buffer));
    call_crt_strcat(buffer, TEXT_SAV);
}

// Says where the game of a save whose rename was refused (its flush of the new file failed, say)
// is: whole in the temporary file. The put-back fills only a missing slot: when the slot's name
// still answers (another program's file came there since its delete) the temporary file goes and
// the slot keeps that file; when the slot cannot be looked at, the temporary file stays until the
// slot's file is found missing (a save into the slot is refused meanwhile).
void say_left_in_temporary(u16 name, u16 temporary, const save_failure &failure) {
    const std::string slot = settings_shown(ds_read_string(name, SAVE_NAME_SIZE + 60)),
                      temporary_text =
                          settings_shown(ds_read_string(temporary, SAVE_NAME_SIZE + 60));
    const char *gone = failure.removed == 0 ? "the slot's older file is gone; " : "";
    dos_host_error_clear();
    const bool there = dos_file_exists(name);
    const std::string look = there || host_missing() ? ""
                                                     : failed_call(name, dos_failed_call::look,
                                                                   "could not be looked at");
    dos_host_error_clear();
    if (there) {
        const std::string stays = remove_own_temporary(temporary);
        std::fprintf(stderr,
                     "kestu: %s could not be saved: %s; the file that stands in the slot now "
                     "is kept%s\n",
                     slot.c_str(), failure.why.c_str(), stays.c_str());
    } else if (!look.empty()) {
        std::fprintf(stderr,
                     "kestu: %s could not be saved in its place: %s; %sthe new game is whole in "
                     "%s, not surely on the disk, and as %s, it takes the slot's place only at "
                     "the first listing of the slots or start that finds the slot's file "
                     "missing\n",
                     slot.c_str(), failure.why.c_str(), gone, temporary_text.c_str(), look.c_str());
    } else {
        std::fprintf(stderr,
                     "kestu: %s could not be saved in its place: %s; %sthe new game is whole in "
                     "%s, not surely on the disk, and the next listing of the slots or the next "
                     "start puts it in the slot's place\n",
                     slot.c_str(), failure.why.c_str(), gone, temporary_text.c_str());
    }
}

// Why the save must leave what stands in the slot and beside it alone, as a line's words after
// "could not be saved: ", or empty when the save may go on. The listing that the player picked
// the slot from binds the save to what its line said; the save's own look refuses besides
// whatever it could not read.
std::string save_refusal(u16 name, u16 temporary) {
    const bool bound = listing_binds && listing_bound.name == ds_read_string(name, SAVE_NAME_SIZE);
    listing_binds = false;
    const std::string temporary_text =
        settings_shown(ds_read_string(temporary, SAVE_NAME_SIZE + 60));
    const std::string keep = "; it is kept, so move it away to save into this slot";
    if (bound && listing_bound.shown == slot_shown::kept)
        return "the file in the slot could not be checked (" + listing_bound.why + ")" + keep;
    if (bound && listing_bound.shown == slot_shown::temporary)
        return temporary_text + " beside it could not be checked (" + listing_bound.why + ")" +
               keep;
    // A whole save that a save cut short left beside the missing slot's file is the slot's game:
    // it takes the slot's name first, so that it goes only once the new game is whole.
    dos_host_error_clear();
    if (!dos_file_exists(name) && host_missing() && (dos_file_exists(temporary) || !host_missing()))
        if (const std::string kept = put_back(name, temporary); !kept.empty()) return kept + keep;
    // A file in the slot that cannot be read may be a game the player keeps: it is not
    // replaced without the player's word (the file moved away by hand), as the listing says.
    bool game = false;
    if (const std::string fault = save_file_read_fault(name, &game); !fault.empty())
        return "the file in the slot could not be checked (" + fault + ")" + keep;
    // So may the temporary file beside it: a leftover that reads goes as ever.
    if (const std::string fault = save_file_read_fault(temporary); !fault.empty())
        return temporary_text + " beside it could not be checked (" + fault + ")" + keep;
    // A game that another program saved there since the list was shown is not the one the
    // player chose to replace.
    if (bound && game && listing_bound.shown != slot_shown::game)
        return std::string("a saved game now stands in the slot, which the list showed ") +
               (listing_bound.shown == slot_shown::empty ? "as empty" : "as no saved game") +
               "; it is kept, so pick the slot again to save over it";
    return {};
}

u16 game_save_file(u16 name) {
    const u16 result = ds_read16(MAP_TOO_LARGE) != 0 ? 2 : 1;
    dos_host_error_clear();
    const std::string slot = settings_shown(ds_read_string(name, SAVE_NAME_SIZE + 60));
    // Another program saving in the same game folder would write, delete and rename the same
    // temporary file: the save waits for the folder (a while), or saves nothing and says who
    // holds it.
    if (const long holder = dos_save_hold_take(true)) {
        listing_binds = false;
        const std::string who = dos_save_hold_holder(holder);
        std::fprintf(stderr, "kestu: %s could not be saved: %s %s\n", slot.c_str(), who.c_str(),
                     dos_save_hold_doing());
        return result;
    }
    stack_frame frame(SAVE_NAME_SIZE + 64);
    const u16 temporary = frame.at();
    temporary_name(temporary, name);
    if (const std::string refusal = save_refusal(name, temporary); !refusal.empty()) {
        dos_save_hold_release();
        std::fprintf(stderr, "kestu: %s could not be saved: %s\n", slot.c_str(),
                     settings_shown(refusal).c_str());
        return result;
    }
    save_failure failure;
    const u16 r = save_through_temporary(name, temporary, result, failure);
    dos_save_hold_release();
    if (r == 0) {
        // Saved: the slot holds the new file, whose data is on the disk. A folder that could not
        // be flushed after the rename leaves its new name to the system's own writing.
        if (const char *why = dos_folder_unflushed_text())
            std::fprintf(stderr,
                         "kestu: %s is saved, but not surely on the disk yet: the game folder "
                         "could not be flushed: %s\n",
                         slot.c_str(), why);
        // A quit that came during the save (the window closed, a signal, the terminal closed)
        // waited for it and ends the program at the next poll; whoever closed it learns that the
        // game reached its slot first.
        if (dos_links.quit_requested())
            std::fprintf(stderr,
                         "kestu: %s is saved; the quit that came during the save ends the "
                         "program now\n",
                         slot.c_str());
    } else if (failure.in_temporary) {
        say_left_in_temporary(name, temporary, failure);
    } else if (!failure.why.empty()) {
        // The game's box says that the save failed; the file and the call that failed, with the
        // host's reason, go to the standard error.
        std::fprintf(stderr, "kestu: %s could not be saved: %s%s\n", slot.c_str(),
                     failure.why.c_str(), failure.stays.c_str());
    }
    return r;
}

u16 save_file_check_header(u16 file, u16 signature_buffer, u16 version, u16 size) {
    // The signature up to its NUL (at most 79 characters), then the 1Ah after it.
    u16 n = 0;
    for (;;) {
        const u16 c = call_crt_getc(file);
        if (c == 0xFFFF) return 0xFFFF;
        ds_write8(static_cast<u16>(signature_buffer + n), static_cast<u8>(c));
        if (static_cast<u8>(c) == 0) break;
        if (++n >= STRING_MAX) {
            ds_write8(static_cast<u16>(signature_buffer + n), 0);
            break;
        }
    }
    if (call_crt_getc(file) == 0xFFFF) return 0xFFFF;
    if (call_crt_strcmp(signature_buffer, SAVE_SIGNATURE) != 0) return SAVE_NOT_SAVED_GAME;
    if (call_crt_fread(version, 2, 1, file) != 1) return 0xFFFF;
    const u16 v = ds_read16(version), ours = ds_read16(SAVE_VERSION);
    if (v > ours) return SAVE_NOT_SAVED_GAME;
    if (v < ours) return SAVE_OLDER_VERSION;
    if (call_crt_fread(size, 4, 1, file) != 1) return 0xFFFF;
    return 0;
}

u16 save_file_read_header(u16 name, u16 header_buffer, u16 player_buffer) {
    last_header = {};
    dos_host_error_clear();
    const u16 stream = call_crt_fopen(name, TEXT_READ);
    if (stream == 0) {
        const char *why = dos_host_error_text();
        last_header.missing = !why || dos_host_error_is_missing();
        last_header.not_a_file = dos_host_error_is_not_a_file();
        last_header.call = call_said(dos_failed_call::open, "could not be opened");
        if (why) last_header.why = why;
        dos_host_error_clear();
        return failure_code();
    }
    last_header.opened = true;
    dos_host_error_clear(); // the run-time's look for the file is no fault of its read
    i16 w = 0, h = 0;
    u16 result = check_file(stream, w, h);
    if (result == 0) {
        if (call_crt_fread(header_buffer, GAME_HEADER_SIZE, 1, stream) != 1 ||
            (player_buffer != 0 &&
             call_crt_fread(player_buffer, PLAYER_RECORDS_SIZE, 1, stream) != 1))
            result = failure_code();
    }
    if (result == SAVE_FAILED || result == SAVE_FAILED_MAP_TOO_LARGE) {
        last_header.read_failed = !read_fault(stream).empty();
        last_header.why = header_fault(stream);
    } else if (result == 0) {
        // The rest is read in the same opening: a second look could find what the first did
        // not, and the listing's line would then say what no look found.
        std::vector<u8> data(GAME_HEADER_SIZE + PLAYER_RECORDS_SIZE);
        mem_read_block(DATA_SEGMENT, header_buffer, data.data(), GAME_HEADER_SIZE);
        stack_frame players(PLAYER_RECORDS_SIZE);
        const u16 read_players = player_buffer != 0 ? player_buffer : players.at();
        bool whole = true;
        if (player_buffer == 0)
            whole = call_crt_fread(read_players, PLAYER_RECORDS_SIZE, 1, stream) == 1;
        mem_read_block(player_buffer != 0 ? DATA_SEGMENT : cpu.SS, read_players,
                       data.data() + GAME_HEADER_SIZE, PLAYER_RECORDS_SIZE);
        if (whole) {
            const std::vector<u8> rest = read_rest(stream, largest_rest());
            data.insert(data.end(), rest.begin(), rest.end());
        } else {
            data.resize(GAME_HEADER_SIZE);
        }
        if (const std::string fault = read_fault(stream); !fault.empty()) {
            last_header.load_read_failed = true;
            last_header.load_fault = "the rest of it could not be read just now: " + fault;
        } else {
            last_header.load_fault = staged_fault(data, w, h);
        }
    }
    dos_host_error_clear();
    call_crt_fclose(stream);
    return result;
}

// Says why a load of the file failed, in one line: the box says only that it could not.
void say_not_loaded(u16 name, const std::string &why) {
    std::fprintf(stderr, "kestu: %s could not be loaded: %s\n",
                 settings_shown(ds_read_string(name, SAVE_NAME_SIZE + 60)).c_str(), why.c_str());
}

u16 game_load_file(u16 name) {
    const u16 failed = failure_code();
    dos_host_error_clear();
    const u16 stream = call_crt_fopen(name, TEXT_READ);
    if (stream == 0) {
        const char *why = dos_host_error_text();
        say_not_loaded(name, !why || dos_host_error_is_missing()
                                 ? std::string("it is not there")
                                 : "it " + call_said(dos_failed_call::open, "could not be opened") +
                                       ": " + host_reason());
        dos_host_error_clear();
        return failed;
    }
    dos_host_error_clear(); // the run-time's look for the file is no fault of its read
    i16 w = 0, h = 0;
    u16 result = check_file(stream, w, h);
    if (result != 0) {
        if (result == failed) say_not_loaded(name, header_fault(stream));
        dos_host_error_clear();
        call_crt_fclose(stream);
        return result;
    }
    // A size that the map file's reader would refuse is no world the game can make or draw,
    // even when its tile count matches the layers of the game being played; a file whose
    // length or places disagree with its size was written with another size.
    const std::vector<u8> data = read_rest(stream, largest_rest());
    const std::string fault = read_fault(stream);
    dos_host_error_clear();
    call_crt_fclose(stream);
    std::vector<u32> starts;
    u32 end = 0;
    if (!fault.empty()) {
        say_not_loaded(name, "it could not be read: " + fault);
        return failed;
    }
    if (!staged_whole(data, w, h, starts, end)) {
        say_not_loaded(name, staged_fault(data, w, h));
        return failed;
    }
    const u32 tiles = static_cast<u32>(w) * static_cast<u32>(h);
    const bool allocated = map_layer_bytes() != 0;

    allocation_snapshot before;
    before.take();
    if (!allocated) {
        map_set_width(w);
        map_set_height(h);
        const bool made = call_map_allocate_layers(0) == 0;
        if (!made || map_layer_bytes() != tiles) {
            undo_allocation(before);
            return failed;
        }
    }
    map_set_width(w);
    map_set_height(h);
    copy_staged(data, starts, end);
    after_load();
    return SAVE_LOADED;
}

u16 game_save_slot(u16 slot) {
    stack_frame name(SAVE_NAME_SIZE);
    call_save_file_name(name.at(), slot);
    return call_game_save_file(name.at());
}

void save_file_recover_slots() {
    stack_frame frame(2 * SAVE_NAME_SIZE);
    const u16 slot_name = frame.at(), temporary = frame.at(SAVE_NAME_SIZE);
    bool held = false;
    temporary_faults.clear();
    for (u16 slot = 0; slot <= SAVE_SLOT_END; ++slot) {
        call_save_file_name(slot_name, slot);
        dos_host_error_clear();
        // A slot's file whose look fails for another reason than its absence is no missing one.
        if (dos_file_exists(slot_name) || !host_missing()) continue;
        temporary_name(temporary, slot_name);
        dos_host_error_clear();
        if (!dos_file_exists(temporary) && host_missing()) continue;
        // A temporary file beside a missing slot may be another program's save under way: it
        // is looked at only while this program holds the game folder, and not at all while
        // another program does (that save puts it in the slot itself).
        if (!held) {
            if (dos_save_hold_take(false, DOS_HOLD_SLOT_PUT_BACK) != 0) break;
            held = true;
            // Looked at again under the hold; a look that fails is no missing slot's file (the
            // put-back looks at the temporary file itself, and says a look that fails).
            dos_host_error_clear();
            if (dos_file_exists(slot_name) || !host_missing()) continue;
        }
        put_back(slot_name, temporary);
    }
    if (held) dos_save_hold_release();
}

std::string save_file_unread_reason(u16 name, u16 result, slot_unread *kind) {
    (void)name;
    *kind = slot_unread::replaced;
    switch (result) {
    case SAVE_NOT_SAVED_GAME: return "it is another kind of file, or a save of a newer version";
    case SAVE_OLDER_VERSION: return "it is a save of an older version";
    case SAVE_OTHER_MAP_SIZE: return "its map is not the size of the game being played";
    default: break;
    }
    // The header could not be read: the file is missing, cannot be opened, cannot be read, or
    // ends too soon. The header's read said which; the file is not opened again.
    if (!last_header.opened) {
        if (last_header.missing) return {};
        // A folder, a FIFO, a device or a dangling link fails the save's delete; a file that
        // could not be opened (an I/O error, no read right) may be a game the player keeps, and
        // the save leaves it alone.
        if (last_header.not_a_file) {
            *kind = slot_unread::fails;
            return last_header.why;
        }
        *kind = slot_unread::refused;
        return "it " + last_header.call + ": " + last_header.why;
    }
    if (last_header.read_failed) *kind = slot_unread::refused;
    return last_header.why;
}

std::string save_file_load_fault(u16 name, bool *read_failed) {
    (void)name;
    *read_failed = last_header.load_read_failed;
    return last_header.load_fault;
}

std::string save_file_temporary_fault(u16 name) {
    const std::string slot = ds_read_string(name, SAVE_NAME_SIZE + 60);
    for (const auto &[named, why] : temporary_faults)
        if (named == slot) return why;
    return {};
}

void save_file_listing_note(u16 name, slot_shown shown, const std::string &why) {
    const std::string slot = ds_read_string(name, SAVE_NAME_SIZE + 60);
    for (listing_note &n : listing_notes)
        if (n.name == slot) {
            n.shown = shown;
            n.why = why;
            return;
        }
    listing_notes.push_back({slot, shown, why});
}

void save_file_keep_to_listing(u16 name) {
    const std::string slot = ds_read_string(name, SAVE_NAME_SIZE + 60);
    listing_binds = false;
    for (const listing_note &n : listing_notes)
        if (n.name == slot) {
            listing_bound = n;
            listing_binds = true;
        }
}

std::string save_file_read_fault(u16 name, bool *game) {
    if (game) *game = false;
    dos_host_error_clear();
    if (!dos_file_exists(name)) {
        // Only a name that is not there is no file; a look at it that failed for another reason
        // (an I/O error under the folder) may hide a game.
        const std::string fault =
            host_missing() ? ""
                           : "it " + call_said(dos_failed_call::look, "could not be looked at") +
                                 ": " + host_reason();
        dos_host_error_clear();
        return fault;
    }
    dos_host_error_clear();
    const u16 stream = call_crt_fopen(name, TEXT_READ);
    if (stream == 0) {
        std::string fault;
        if (!host_missing() && !dos_host_error_is_not_a_file())
            fault = "it " + call_said(dos_failed_call::open, "could not be opened") + ": " +
                    host_reason();
        dos_host_error_clear();
        return fault;
    }
    dos_host_error_clear();
    i16 w = 0, h = 0;
    const bool header = check_file(stream, w, h) == 0;
    stack_frame chunk(LOAD_CHUNK);
    while (call_crt_fread(chunk.at(), 1, LOAD_CHUNK, stream) == LOAD_CHUNK) {
    }
    const std::string fault = read_fault(stream);
    if (game) *game = header && fault.empty();
    dos_host_error_clear();
    call_crt_fclose(stream);
    return fault.empty() ? fault : "it could not be read: " + fault;
}
