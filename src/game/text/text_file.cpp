// The sectioned text-file reader and the string table.
//
// Mends: a string that does not fit the string table is not copied (the game copied it through
// the null piece to 0000:0000, over the interrupt vectors) and gets no index (FFFFh); adding
// the line at the end of the file adds the line buffer's last contents instead of the bytes at
// 0000:0000. Field copies stop at the field buffer's 80 bytes.
#include "text_file.h"

#include "crt_data.h"
#include "crt_stream.h"
#include "dispatch.h"
#include "dos.h"
#include "dos_journal.h"
#include "glue_crt_stdio.h"
#include "glue_crt_stream.h"
#include "glue_crt_string.h"
#include "glue_text_file.h"
#include "text_needs.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

far_pointer ds_far(u16 offset) {
    return far_make(DATA_SEGMENT, offset);
}

bool same_text(u16 a, u16 b) {
    for (u16 i = 0;; ++i) {
        const u8 x = ds_read8(static_cast<u16>(a + i));
        if (x != ds_read8(static_cast<u16>(b + i))) return false;
        if (x == 0) return true;
    }
}

// Reads the next line of the open file into the line buffer, cut at its LF and trimmed;
// 0 at the end of the file (which is then closed) or when no file is open.
bool read_trimmed_line() {
    const u16 file = ds_read16(TEXT_FILE_OPEN);
    if (file == 0) return false;
    if (call_crt_fgets(TEXT_FILE_LINE, TEXT_FILE_BUFFER_SIZE, file) == 0) {
        call_text_file_close();
        return false;
    }
    text_needs.string_cut_at_newline(ds_far(TEXT_FILE_LINE));
    text_needs.string_trim(ds_far(TEXT_FILE_LINE));
    return true;
}

// Reads lines until one is the marker: true at it, false at the end of the file.
bool search_from_here(u16 marker) {
    while (read_trimmed_line()) {
        if (same_text(TEXT_FILE_LINE, marker)) return true;
    }
    return false;
}

// ---- The sections' cache --------------------------------------------------------------------
//
// A search from the top of a file just opened reads every line before the section's own through
// the run-time's stream, one buffer fill of 512 bytes after another. The cache keeps, for a file
// (its DOS identity) and a section, the reader's state before the line whose fgets made the
// last fill: the stream's next and count words and flags, the handle's flags, the DOS file
// position, the stream's buffer (what the fill before left there) and the bytes of the line
// buffer that the lines before wrote (tails of longer lines included; the bytes past the longest
// keep what the caller's machine holds there). Its search then reads the first line as ever (the
// first fill takes the stream's buffer from the heap, where the search from the top takes it),
// puts that state back and reads the lines from there: the last fill and everything after it
// are the run-time's own calls, so the registers, the handle's flags, the position and the words
// the calls leave below the stack pointer come out as from the top.
//
// The calls of a search write nothing below the stack pointer that the calls after the last
// fill do not write again, with one exception: a fill whose 512 bytes end in a CR reads the next
// byte into the emulated stack. When a fill before the last one was such a fill, its line is
// read too (from its own state) before the last fill's. The glue's passages (the count behind
// the C poll) of a search are counted with the poll held off and then gone through as many
// times, whichever way the search went. A replay counts its own first line's (whose fill takes
// the stream's buffer from the near heap, which grows at times: then through more calls) and
// the recorded search's after it. Nothing is kept while another way of calling could
// watch the calls: a test's doubles, the verifier's DOS journal, a game's own DOS handler or
// the run-time's termination hook. Any DOS write drops the whole cache.

// The reader's state before a line.
struct line_state {
    u32 position; // DOS file position
    u16 next;     // the stream's next byte, from its buffer's base
    i16 count;    // the stream's count
    u8 flags;     // the stream's flags and flags2, the handle's flags
    u8 flags2;
    u8 handle_flags;
    u8 line_written; // the line buffer's bytes that the lines before wrote, from its start
    std::array<u8, TEXT_FILE_BUFFER_SIZE> line;
    std::vector<u8> buffer; // the stream's buffer
};

// What one search from the top did.
struct section_search {
    // The states to read one line from: none when the search is read from the top as ever
    // (its section lies in the first 512 bytes, or the file read in an unusual way); else the
    // line of a CR-ended fill (at most one, read alone) and the last fill's, read on to the end.
    std::vector<line_state> from;
    // The state before the section's line when a line without a fill lies between it and the
    // last fill's: only its line buffer and the stream's next and count words count.
    std::optional<line_state> section_line;
    bool found;
    u32 passages;   // the glue's passages of the whole search
    u32 first_line; // those of its first line (and first fill)
};

using section_key =
    std::tuple<const void *, u64, u64, u64, long long, long long, long long, std::string>;

struct section_cache_state {
    int use = -1; // the mode, -1 until KESTU_TEXT_CACHE is read
    u32 writes = 0;
    std::map<section_key, section_search> searches;
    text_file_cache_counts counts;
};
section_cache_state section_cache;

constexpr i32 POLL_HELD = 0x40000000;
constexpr u16 STREAM_BUFFER = 512;
constexpr u8 CR = 0x0D;
constexpr std::size_t SECTION_CACHE_MAX = 4096;

bool section_cache_on() {
    if (section_cache.use < 0) {
        const char *v = std::getenv("KESTU_TEXT_CACHE");
        section_cache.use = v && std::strcmp(v, "0") == 0       ? TEXT_FILE_CACHE_OFF
                            : v && std::strcmp(v, "check") == 0 ? TEXT_FILE_CACHE_CHECKED
                                                                : TEXT_FILE_CACHE_ON;
    }
    return section_cache.use != TEXT_FILE_CACHE_OFF;
}

// The machine after a search, for the check of a replayed search against the reads from the
// top (KESTU_TEXT_CACHE=check).
struct machine_seen {
    bool found;
    std::vector<u8> memory;
    register_file registers;
    u16 flags;
    long long position;
    u32 passages;
};

machine_seen machine_now(bool found, u8 handle, u32 passages) {
    return {found,
            std::vector<u8>(dos_memory, dos_memory + DOS_MEMORY_SIZE),
            cpu,
            cpu_flags(),
            dos_handle_position(handle),
            passages};
}

// What differs between two searches' machines, or "".
std::string machine_difference(const machine_seen &a, const machine_seen &b) {
    char text[96];
    if (a.found != b.found) return "the result";
    for (u32 i = 0; i < DOS_MEMORY_SIZE; ++i) {
        if (a.memory[i] != b.memory[i]) {
            std::snprintf(text, sizeof text, "memory at %05X (%02X, from the top %02X)", i,
                          a.memory[i], b.memory[i]);
            return text;
        }
    }
    const register_file &r = a.registers, &t = b.registers;
    if (r.AX != t.AX || r.BX != t.BX || r.CX != t.CX || r.DX != t.DX || r.SI != t.SI ||
        r.DI != t.DI || r.BP != t.BP || r.SP != t.SP || r.DS != t.DS || r.ES != t.ES ||
        r.SS != t.SS || a.flags != b.flags || r.irq_countdown != t.irq_countdown)
        return "the registers";
    if (a.position != b.position) return "the DOS position";
    if (a.passages != b.passages) return "the glue's passages";
    return "";
}

// Whether the calls of a search can be left out unseen.
bool calls_unwatched() {
    return glue_double_hook == nullptr && dos_journal_mode == DOS_JOURNAL_PASS &&
           mem_read16(0, 0x21 * 4) == 0x21 && mem_read16(0, 0x21 * 4 + 2) == BIOS_SEGMENT &&
           ds_read16(CRT_TERMINATION_HOOKS) != CRT_TERMINATION_SIGNATURE;
}

bool stream_buffer_usual(u16 stream) {
    return (stream_flags(stream) & CRT_STREAM_HEAP_BUFFER) &&
           !(stream_flags(stream) & CRT_STREAM_UNBUFFERED) &&
           stream_buffer_size(stream) == STREAM_BUFFER;
}

line_state state_now(u16 stream, u32 position, u8 line_written) {
    line_state s;
    s.position = position;
    s.line_written = line_written;
    s.next = static_cast<u16>(stream_next(stream) - stream_base(stream));
    s.count = stream_count(stream);
    s.flags = stream_flags(stream);
    s.flags2 = stream_flags2(stream);
    s.handle_flags = crt_handle_flags(stream_handle(stream));
    mem_read_block(DATA_SEGMENT, TEXT_FILE_LINE, s.line.data(), TEXT_FILE_BUFFER_SIZE);
    return s;
}

void state_put(u16 stream, const line_state &s) {
    const u8 handle = stream_handle(stream);
    const u16 base = stream_base(stream);
    mem_write_block(DATA_SEGMENT, base, s.buffer.data(), static_cast<u32>(s.buffer.size()));
    mem_write_block(DATA_SEGMENT, TEXT_FILE_LINE, s.line.data(), s.line_written);
    stream_set_next(stream, static_cast<u16>(base + s.next));
    stream_set_count(stream, s.count);
    stream_set_flags(stream, s.flags);
    stream_set_flags2(stream, s.flags2);
    crt_set_handle_flags(handle, s.handle_flags);
    dos_handle_set_position(handle, s.position);
}

std::vector<u8> buffer_now(u16 stream) {
    std::vector<u8> b(STREAM_BUFFER);
    mem_read_block(DATA_SEGMENT, stream_base(stream), b.data(), STREAM_BUFFER);
    return b;
}

// n passages through the glue, as n calls of glue_poll make them: the counter goes down by
// one each, and a passage that finds it at 0 or below runs the C poll.
void glue_passages(u32 n) {
    while (n > 0) {
        if (glue_poll_counter > 0) {
            const u32 k = std::min<u32>(n, static_cast<u32>(glue_poll_counter));
            glue_poll_counter -= static_cast<i32>(k);
            n -= k;
        } else {
            glue_poll();
            --n;
        }
    }
}

// The search from the top, watched: true at the marker.
bool search_recorded(u16 stream, u16 marker, section_search *out) {
    const u8 handle = stream_handle(stream);
    std::vector<u8> buffer; // what the last fill left in the stream's buffer
    std::optional<line_state> last_fill, last_cr;
    bool usual = true;
    u8 written = 0; // the line buffer's bytes written so far, from its start
    for (u32 line = 0;; ++line) {
        const long long before = dos_handle_position(handle);
        const i16 count = stream_count(stream);
        const u16 next = stream_next(stream);
        std::optional<line_state> start;
        if (line > 0 && usual) start = state_now(stream, static_cast<u32>(before), written);
        if (!read_trimmed_line()) break;
        if (line == 0) out->first_line = static_cast<u32>(POLL_HELD - glue_poll_counter);
        const long long after = dos_handle_position(handle);
        // fgets wrote the bytes it took from the stream and a NUL (the line's cut and trim stay
        // within them): what was left of the buffer and what it took of a new fill's.
        const u32 taken = after == before
                              ? static_cast<u16>(stream_next(stream) - next)
                              : (count > 0 ? static_cast<u32>(count) : 0u) +
                                    static_cast<u16>(stream_next(stream) - stream_base(stream));
        written = static_cast<u8>(
            std::max<u32>(written, std::min<u32>(taken + 1, TEXT_FILE_BUFFER_SIZE)));
        if (after != before && usual) {
            if (after < before || after - before > STREAM_BUFFER || !stream_buffer_usual(stream)) {
                usual = false;
            } else if (line > 0) {
                start->buffer = buffer;
                u8 end = 0;
                const bool cr_end =
                    dos_handle_read_at(handle, static_cast<u32>(after - 1), &end, 1) == 1 &&
                    end == CR;
                if (cr_end) {
                    last_cr = std::move(*start);
                    last_fill.reset();
                } else {
                    last_fill = std::move(*start);
                }
            }
            buffer = buffer_now(stream);
        }
        if (same_text(TEXT_FILE_LINE, marker)) {
            out->found = true;
            if (after == before && start) out->section_line = std::move(*start);
            break;
        }
    }
    if (usual && last_cr) out->from.push_back(std::move(*last_cr));
    if (usual && last_fill) out->from.push_back(std::move(*last_fill));
    if (!usual || out->from.empty()) {
        out->from.clear();
        out->section_line.reset();
    }
    return out->found;
}

// The search as recorded: the first line, then each kept state and its lines. *followed is
// false when the first fill got another buffer than the recorded search's (the search then
// went on from the top); *first_line is the glue's passages of the first line.
bool search_replayed(u16 stream, u16 marker, const section_search &s, bool *followed,
                     u32 *first_line) {
    *followed = false;
    const bool read = read_trimmed_line();
    *first_line = static_cast<u32>(POLL_HELD - glue_poll_counter);
    if (!read) return false;
    if (same_text(TEXT_FILE_LINE, marker)) return true;
    if (!stream_buffer_usual(stream)) return search_from_here(marker);
    *followed = true;
    for (const line_state &from : s.from) {
        state_put(stream, from);
        if (&from != &s.from.back()) {
            read_trimmed_line(); // the CR-ended fill's line, for what it leaves on the stack
            continue;
        }
        if (!s.section_line) return search_from_here(marker);
        // The last fill's line, then the section's: the lines between them call what the
        // section's line calls, with the same arguments, and change nothing else but the line
        // buffer and the stream's next and count words.
        read_trimmed_line();
        mem_write_block(DATA_SEGMENT, TEXT_FILE_LINE, s.section_line->line.data(),
                        s.section_line->line_written);
        stream_set_next(stream, static_cast<u16>(stream_base(stream) + s.section_line->next));
        stream_set_count(stream, s.section_line->count);
        return search_from_here(marker);
    }
    return false;
}

// The search from the top of the file just opened, through the cache when it may.
bool section_cache_search(u16 marker) {
    const u16 stream = ds_read16(TEXT_FILE_OPEN);
    dos_file_identity id;
    if (!section_cache_on() || !calls_unwatched() ||
        !dos_handle_identity(stream_handle(stream), &id))
        return search_from_here(marker);
    if (section_cache.writes != dos_write_count()) {
        section_cache.searches.clear();
        section_cache.writes = dos_write_count();
    }
    std::string name;
    for (u16 p = marker; ds_read8(p) != 0; p = static_cast<u16>(p + 1))
        name.push_back(static_cast<char>(ds_read8(p)));
    const section_key key{id.memory, id.memory_length, id.device,     id.inode,
                          id.size,   id.modified_ns,   id.changed_ns, name};
    const i32 counter = glue_poll_counter;
    glue_poll_counter = POLL_HELD;
    bool found;
    u32 passages;
    const auto known = section_cache.searches.find(key);
    if (known != section_cache.searches.end() && !known->second.from.empty()) {
        ++section_cache.counts.replayed;
        const u8 handle = stream_handle(stream);
        std::vector<u8> memory;
        const register_file registers = cpu;
        const long long position = dos_handle_position(handle);
        if (section_cache.use == TEXT_FILE_CACHE_CHECKED)
            memory.assign(dos_memory, dos_memory + DOS_MEMORY_SIZE);
        bool followed = false;
        u32 first_line = 0;
        found = search_replayed(stream, marker, known->second, &followed, &first_line);
        passages = followed ? first_line + known->second.passages - known->second.first_line
                            : static_cast<u32>(POLL_HELD - glue_poll_counter);
        if (section_cache.use == TEXT_FILE_CACHE_CHECKED && found) {
            // The same search from the top, from the same machine: both must end alike.
            const machine_seen replayed = machine_now(found, handle, passages);
            std::memcpy(dos_memory, memory.data(), DOS_MEMORY_SIZE);
            cpu = registers;
            dos_handle_set_position(handle, static_cast<u32>(position));
            glue_poll_counter = POLL_HELD;
            found = search_from_here(marker);
            passages = static_cast<u32>(POLL_HELD - glue_poll_counter);
            const std::string d =
                machine_difference(replayed, machine_now(found, handle, passages));
            ++section_cache.counts.checked;
            if (!d.empty()) {
                ++section_cache.counts.check_failed;
                std::fprintf(stderr, "kestu: text cache check: %s differs for %s\n", d.c_str(),
                             name.c_str());
            }
        }
    } else if (known != section_cache.searches.end()) {
        ++section_cache.counts.from_top;
        found = search_from_here(marker);
        passages = static_cast<u32>(POLL_HELD - glue_poll_counter);
    } else {
        ++section_cache.counts.recorded;
        if (section_cache.searches.size() >= SECTION_CACHE_MAX) section_cache.searches.clear();
        section_search s{};
        found = search_recorded(stream, marker, &s);
        passages = s.passages = static_cast<u32>(POLL_HELD - glue_poll_counter);
        section_cache.searches.emplace(key, std::move(s));
    }
    glue_poll_counter = counter;
    glue_passages(passages);
    return found;
}

} // namespace

void text_file_write_initial() {
    mem_write_block(DATA_SEGMENT, TEXT_FILE_EXTENSION, "TXT", 4);
    mem_write_block(DATA_SEGMENT, TEXT_FILE_MODE, "rt", 3);
    mem_write_block(DATA_SEGMENT, STRING_TABLE_NAME, "$STRING", 8);
}

u16 text_file_open_section(u16 file, u16 section) {
    stack_frame marker(TEXT_FILE_BUFFER_SIZE);
    if (section != 0) {
        ds_write8(marker.base, '@');
        u16 i = 0;
        for (; i < TEXT_FILE_BUFFER_SIZE - 2; ++i) {
            u8 c = ds_read8(static_cast<u16>(section + i));
            if (c == 0) break;
            if (c >= 'a' && c <= 'z') c = static_cast<u8>(c - 32);
            ds_write8(static_cast<u16>(marker.base + 1 + i), c);
        }
        ds_write8(static_cast<u16>(marker.base + 1 + i), 0);
    }
    if (file != 0) {
        call_text_file_close();
        stack_frame name(TEXT_FILE_BUFFER_SIZE);
        // Room is left for the extension.
        u16 i = 0;
        for (; i < TEXT_FILE_BUFFER_SIZE - 5; ++i) {
            const u8 c = ds_read8(static_cast<u16>(file + i));
            if (c == 0) break;
            ds_write8(static_cast<u16>(name.base + i), c);
        }
        ds_write8(static_cast<u16>(name.base + i), 0);
        text_needs.file_name_add_default_extension(ds_far(TEXT_FILE_EXTENSION), ds_far(name.base));
        const u16 opened = text_needs.game_file_open(TEXT_FILE_MODE, ds_far(name.base));
        ds_write16(TEXT_FILE_OPEN, opened);
        if (opened == 0) {
            call_text_file_close();
            return 1;
        }
    }
    if (section == 0) return 0;
    if (file != 0 ? !section_cache_search(marker.base) : !search_from_here(marker.base)) return 1;
    u16 end = TEXT_FILE_LINE;
    while (ds_read8(end) != 0) end = static_cast<u16>(end + 1);
    ds_write16(TEXT_FILE_FIELD_POSITION, end);
    return 0;
}

void text_file_close() {
    const u16 file = ds_read16(TEXT_FILE_OPEN);
    if (file != 0) call_crt_fclose(file);
    ds_write16(TEXT_FILE_OPEN, 0);
}

far_pointer text_file_read_line() {
    if (!read_trimmed_line()) return 0;
    for (u16 p = TEXT_FILE_LINE; ds_read8(p) != 0; p = static_cast<u16>(p + 1))
        if (ds_read8(p) == '_') ds_write8(p, ' ');
    ds_write16(TEXT_FILE_FIELD_POSITION, TEXT_FILE_LINE);
    return ds_far(TEXT_FILE_LINE);
}

far_pointer text_file_read_field() {
    u16 p = ds_read16(TEXT_FILE_FIELD_POSITION);
    u16 n = 0;
    for (u8 c = ds_read8(p); c != 0 && c != ','; c = ds_read8(p)) {
        if (n < TEXT_FILE_BUFFER_SIZE - 1) ds_write8(static_cast<u16>(TEXT_FILE_FIELD + n++), c);
        p = static_cast<u16>(p + 1);
    }
    ds_write8(static_cast<u16>(TEXT_FILE_FIELD + n), 0);
    if (ds_read8(p) == ',') p = static_cast<u16>(p + 1);
    ds_write16(TEXT_FILE_FIELD_POSITION, p);
    text_needs.string_trim(ds_far(TEXT_FILE_FIELD));
    return ds_far(TEXT_FILE_FIELD);
}

u16 text_file_read_number() {
    call_text_file_read_field();
    return text_needs.string_parse_number(TEXT_FILE_FIELD);
}

u16 text_file_read_binary_number() {
    call_text_file_read_field();
    u16 value = 0;
    for (u16 p = TEXT_FILE_FIELD;; p = static_cast<u16>(p + 1)) {
        const u8 c = ds_read8(p);
        if (c != '0' && c != '1') break;
        value = static_cast<u16>(value * 2 + (c - '0'));
    }
    return value & 0xFF;
}

u16 text_file_read_line_to_string_table() {
    call_text_file_read_line();
    return call_string_table_add(ds_far(TEXT_FILE_LINE));
}

u16 text_file_read_field_to_string_table() {
    return call_string_table_add(call_text_file_read_field());
}

u16 text_file_read_section_line(u16 file, u16 section, u16 n) {
    const u16 result = call_text_file_open_section(file, section);
    if (result == 0)
        for (u32 i = 0; i <= n; ++i) call_text_file_read_line();
    call_text_file_close();
    return result;
}

u16 string_table_create(u32 size) {
    const u16 result = text_needs.arena_create(STRING_TABLE_ARENA_ID, ds_far(STRING_TABLE_NAME),
                                               size, ds_far(STRING_TABLE_ARENA));
    ds_write16(STRING_TABLE_COUNT, 0);
    return result;
}

u16 string_table_add(far_pointer string) {
    u16 length = 0;
    while (length < 0xFFFF && far_read8(far_add(string, length)) != 0) ++length;
    const far_pointer piece =
        text_needs.arena_allocate(static_cast<u32>(length) + 1, ds_far(STRING_TABLE_ARENA));
    if (piece == 0) return 0xFFFF; // reported by the arena; nothing is copied
    for (u16 i = 0; i <= length; ++i) far_write8(far_add(piece, i), far_read8(far_add(string, i)));
    const u16 index = ds_read16(STRING_TABLE_COUNT);
    ds_write16(STRING_TABLE_COUNT, static_cast<u16>(index + 1));
    return index;
}

void text_file_cache_clear() {
    section_cache.searches.clear();
    section_cache.counts = {};
}

void text_file_cache_use(int mode) {
    section_cache.use = mode;
}

text_file_cache_counts text_file_cache_count() {
    return section_cache.counts;
}

far_pointer string_table_entry_far(u16 n) {
    // A number at or past the count (a word read from the wrong place) names no string: it
    // gives an empty one, so that its caller shows nothing instead of whatever lies after the
    // table.
    if (n >= ds_read16(STRING_TABLE_COUNT)) return far_make(DATA_SEGMENT, STRING_TABLE_NO_STRING);
    far_pointer p = ds_read_far(STRING_TABLE_MEMORY);
    for (u16 i = 0; i < n; ++i)
        p = far_add(p, static_cast<u16>(mem_strlen(far_segment(p), far_offset(p)) + 1));
    return p;
}
