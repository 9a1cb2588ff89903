// Text building. Numbers are written as the run-time's printf writes "%d", "%ld" and "%ld$".
#include "text_build.h"

#include "crt_data.h"
#include "glue_crt_string.h"
#include "glue_text_build.h"
#include "glue_text_file.h"
#include "text_needs.h"

#include <cstdio>

namespace {

// Appends text at the end of the string at p (offsets wrap within the segment).
void append_far(far_pointer p, const char *text) {
    // Finds the NUL and writes over it, then closes the string again. Only the offset moves, so a
    // string never runs on into the next segment.
    u16 at = far_offset(p);
    const u16 seg = far_segment(p);
    while (mem_read8(seg, at) != 0) at = static_cast<u16>(at + 1);
    for (; *text; ++text, at = static_cast<u16>(at + 1))
        mem_write8(seg, at, static_cast<u8>(*text));
    mem_write8(seg, at, 0);
}

void append(u16 s, const char *text) {
    append_far(far_make(DATA_SEGMENT, s), text);
}

// Appends the string at a far pointer.
void append_far_string(u16 s, far_pointer from) {
    // Copies byte by byte up to and including the source's NUL. The test on i ends the copy after
    // 65536 bytes if no NUL turns up, before i would wrap to 0 and start again.
    u16 at = s;
    while (ds_read8(at) != 0) at = static_cast<u16>(at + 1);
    for (u16 i = 0;; ++i, at = static_cast<u16>(at + 1)) {
        const u8 c = far_read8(far_add(from, i));
        ds_write8(at, c);
        if (c == 0 || i == 0xFFFF) break;
    }
}

// The result is a string-table index, not text: country 3 is the word at 8D42h + 6 = 8D48h.
u16 name_index(u16 table, u16 i) {
    return ds_read16(static_cast<u16>(table + 2 * i));
}

bool is_upper(u8 c) {
    // The + 1 steps over the table's first entry, which the run-time keeps for EOF (-1); bit 0
    // marks a capital letter.
    return (ds_read8(static_cast<u16>(CRT_CTYPE_TABLE + 1 + c)) & 0x01) != 0;
}

} // namespace

// Like the other one-piece functions below, returns s itself, not the new end, so each further
// call looks for the end again.
u16 text_append_close_parenthesis(u16 s) {
    append(s, ")");
    return s;
}
u16 text_append_open_parenthesis(u16 s) {
    append(s, "(");
    return s;
}
u16 text_append_colon(u16 s) {
    append(s, ": ");
    return s;
}
u16 text_append_comma(u16 s) {
    append(s, ", ");
    return s;
}
// Adds two blanks after the stop, ready for a next sentence.
u16 text_append_full_stop(u16 s) {
    append(s, ".  ");
    return s;
}
u16 text_append_highlight_on(u16 s) {
    append(s, "{");
    return s;
}
u16 text_append_highlight_off(u16 s) {
    append(s, "}");
    return s;
}
u16 text_append_minus(u16 s) {
    append(s, "-");
    return s;
}
u16 text_append_plus(u16 s) {
    append(s, "+");
    return s;
}
u16 text_append_percent(u16 s) {
    append(s, "%");
    return s;
}
u16 text_append_times(u16 s) {
    append(s, "x");
    return s;
}
u16 text_append_space(u16 s) {
    append(s, " ");
    return s;
}

// n is signed: 0 or a negative count, such as FFFFh, leaves the string alone, and the result is
// then not s.
u16 text_append_spaces(u16 s, u16 n) {
    if (static_cast<i16>(n) <= 0) return cpu.AX; // AX stays as it was
    for (i16 i = 0; i < static_cast<i16>(n); ++i) append(s, " ");
    return s;
}

// The word is printed as signed, so 65535 gives "-1". The longest text, "-32768", takes 7 of the 8
// bytes with its NUL.
far_pointer text_append_number(far_pointer s, u16 v) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%d", static_cast<i16>(v));
    append_far(s, digits);
    return s;
}

// Signed as well; "-2147483648" needs 12 bytes with its NUL.
far_pointer text_append_long_number(far_pointer s, u32 v) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(static_cast<i32>(v)));
    append_far(s, digits);
    return s;
}

far_pointer text_append_gold(far_pointer s, u32 v) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%ld$", static_cast<long>(static_cast<i32>(v)));
    append_far(s, digits);
    return s;
}

// Writes at least eight binary digits, and more if v is above 255: 5 gives "00000101", 256 gives
// "100000000". Sixteen digits and a NUL are the most, hence the 17 bytes.
far_pointer text_append_binary_byte(far_pointer s, u16 v) {
    char digits[17];
    int n = 0;
    // Lowest first, until what is left is 0 or 1 (so 0 gives one digit).
    while (v > 1) {
        digits[n++] = static_cast<char>('0' + (v & 1));
        v = static_cast<u16>(v >> 1);
    }
    digits[n++] = static_cast<char>('0' + v);
    char text[17];
    int at = 0;
    // The digits were gathered lowest first, so the zeros go in front and the digits are then read
    // backwards.
    for (int pad = n; pad < 8; ++pad) text[at++] = '0';
    while (n > 0) text[at++] = digits[--n];
    text[at] = '\0';
    append_far(s, text);
    return s;
}

u16 text_append_table_string(u16 s, u16 n) {
    append_far_string(s, call_string_table_entry_far(n));
    return s;
}

u16 text_append_highlighted_table_string(u16 s, u16 n) {
    append(s, "{");
    call_text_append_table_string(s, n);
    append(s, "}");
    return s;
}

// A negative type has one name for all. Types 8-23 are two words, the record's name and the forest
// word: type 9 reads its name index at 2F74h + 144 = 3004h.
u16 text_append_terrain_name(u16 s, u16 t) {
    const i16 type = static_cast<i16>(t);
    if (type < 0) return call_text_append_table_string(s, ds_read16(NAMES_NEGATIVE_TERRAIN));
    call_text_append_table_string(
        s, ds_read16(static_cast<u16>(NAMES_TERRAIN_RECORDS + NAMES_TERRAIN_RECORD_SIZE * t)));
    if (type >= 8 && type <= 23) {
        append(s, " ");
        call_text_append_table_string(s, ds_read16(NAMES_FOREST_WORD));
    }
    return s;
}

// The string comes last here, unlike in most of its neighbours. Country 3 alone gets a word before
// its name.
u16 text_append_country_name(u16 p, u16 capital, u16 s) {
    if (p == 3) {
        call_text_append_table_string(s, ds_read16(NAMES_COUNTRY3_PREFIX));
        append(s, " ");
        const u8 first = ds_read8(s);
        // Adding 32 turns an ASCII capital into its small letter. The letter tested is the first
        // of the whole string, so the prefix is the one lowered only if s came in empty.
        if (capital == 0 && is_upper(first)) ds_write8(s, static_cast<u8>(first + 32));
    }
    return call_text_append_table_string(s, name_index(NAMES_COUNTRY, p));
}

u16 text_append_nation_gold(u16 p, u16 s) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%ld$", static_cast<long>(nation_gold_field(p)));
    append(s, digits);
    return s;
}

// Tries the places in order: off the map, home port, colony, and last the bare coordinates.
u16 text_append_tile_location(u16 s, u16 x, u16 y, u16 nation, u16 flag) {
    const i16 sx = static_cast<i16>(x), sy = static_cast<i16>(y);
    const i16 width = static_cast<i16>(ds_read16(MAP_WIDTH));
    const i16 height = static_cast<i16>(ds_read16(MAP_HEIGHT));
    // The outermost ring of tiles counts as off the map: with a width of 58, x must be 1-56.
    if (!(sx > 0 && sx < width - 1 && sy > 0 && sy < height - 1)) {
        // A unit in a nation's Europe has x = 236 + nation.
        if (static_cast<i16>(nation) >= 0 && lo_byte(static_cast<u16>(nation - x)) == 20)
            return call_text_append_table_string(s, name_index(NAMES_HOME_PORT, nation));
        return call_text_append_table_string(s, ds_read16(NAMES_OFF_MAP));
    }
    // With flag 0 the terrain is not looked up at all, and such a tile is named like the others.
    if (flag != 0 && text_needs.map_terrain_type(sx, sy) == 26)
        return call_text_append_table_string(s, name_index(NAMES_HOME_PORT, nation));
    const u16 colony = text_needs.colony_at(x, y);
    // Changes the selected colony for the rest of the game code, also when no colony is there and
    // the index is negative.
    ds_write16(SELECTED_COLONY_INDEX, colony);
    if (static_cast<i16>(colony) < 0) {
        char place[24];
        std::snprintf(place, sizeof place, "(%d, %d)", sx, sy);
        append(s, place);
        return s;
    }
    // The colony's name replaces what the string held.
    call_crt_strcpy(s, colony_name_offset(colony));
    return s;
}

// Picks a name from the job row, lets some pairs of type and row replace it, and appends nothing
// if the specialty is to go unnamed.
u16 text_append_unit_specialty(u16 s, u16 u, u16 flag) {
    // 28 (none), and a byte past the job table, are named by the free colonist's row.
    const u16 k = job_row_of_specialty(unit_specialty(u));
    const u8 type = unit_type(u);
    bool named = true;
    u16 name = job_worker_name(k);
    // With flag 0, rows 19 and 25-28 are left out for every type but 0; a nonzero flag names them
    // all.
    if (flag == 0 && type != 0 && (k == 19 || (k >= 25 && k <= 28))) named = false;
    // These pairs take their name from a word of their own: type 3 with row 24 uses
    // NAMES_SPECIAL_UNIT_B, whatever flag says.
    if ((type == 1 || type == 4) && k == 21) {
        name = ds_read16(NAMES_SPECIAL_UNIT_A);
        named = true;
    } else if ((type == 5 && k == 22) || (type == 3 && k == 24)) {
        name = ds_read16(NAMES_SPECIAL_UNIT_B);
        named = true;
    }
    if (named) call_text_append_table_string(s, name);
    return s;
}
