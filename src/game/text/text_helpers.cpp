// Strings, numbers and file names.
#include "text_helpers.h"

#include "crt_data.h"
#include "dispatch.h"
#include "glue_crt_number.h"
#include "glue_crt_string.h"
#include "glue_text_helpers.h"

#include <algorithm>

namespace {

// Counts the characters before the NUL. The append, right-trim and path routines measure their
// text with it; string_trim alone uses mem_strlen.
u16 far_length(far_pointer s) {
    return call_crt_far_strlen(s);
}

bool blank(u8 c) {
    return c == ' ' || c == '\t';
}

// Only characters that the run-time library's table classes as lower case move down by 20h, so
// digits and signs pass through unchanged.
u8 upper(u8 c) {
    return (crt_ctype(c) & CRT_CTYPE_LOWER) ? static_cast<u8>(c - 0x20) : c;
}

void set_empty(far_pointer s) {
    far_write8(s, 0);
}

} // namespace

// Cuts at the last LF, so an earlier one stays in the text. A text without LF is left as it is.
void string_cut_at_newline(far_pointer s) {
    const far_pointer lf = call_crt_far_strrchr(s, '\n');
    if (!far_is_null(lf)) far_write8(lf, 0);
}

void string_append_newline(far_pointer s) {
    // The end is worked out before the NUL is overwritten, since the length can't be measured
    // afterwards. The buffer needs one spare byte past the old NUL.
    const far_pointer end = far_add(s, far_length(s));
    far_write8(end, '\n');
    far_write8(far_add(end, 1), 0);
}

void string_trim_right(far_pointer s) {
    u16 n = far_length(s);
    // Each trailing blank becomes a NUL in turn. The test on n comes first, so an empty or
    // all-blank text stops at its first character.
    while (n > 0 && blank(far_read8(far_add(s, static_cast<u16>(n - 1))))) {
        --n;
        far_write8(far_add(s, n), 0);
    }
}

void string_trim(far_pointer s) {
    // Trimming the right end first turns an all-blank text into an empty one, so the scan for
    // leading blanks then finds none. "  ab " becomes "  ab", lead is 2 and two characters move to
    // the front.
    call_string_trim_right(s);
    u16 lead = 0;
    while (blank(far_read8(far_add(s, lead))) && lead < 0xFFFF) ++lead;
    // The game moves the text through a 256-byte buffer: a longer text is cut to 255 characters.
    const far_pointer from = far_add(s, lead);
    const u16 n = static_cast<u16>(
        std::min<u32>(TEXT_TRIM_MAX, mem_strlen(far_segment(from), far_offset(from))));
    // Forward, byte by byte in effect, as the game moves it.
    mem_copy(far_segment(s), far_offset(s), far_segment(from), far_offset(from), n);
    // The copy moves no NUL, so the new end has to be written here.
    far_write8(far_add(s, n), 0);
}

// Reads digits up to the first character that is not one and gives 0 if there is none. "1f" gives
// 1 * 16 + 15 = 31. Only the low 16 bits are kept, so "12345" gives 2345h.
u16 string_parse_hex(u16 s) {
    u16 value = 0;
    for (u16 p = s;; p = static_cast<u16>(p + 1)) {
        const u8 c = upper(ds_read8(p));
        if (c >= '0' && c <= '9') {
            value = static_cast<u16>(value * 16 + (c - '0'));
        } else if (c >= 'A' && c <= 'F') {
            value = static_cast<u16>(value * 16 + (c - 'A' + 10));
        } else {
            break;
        }
    }
    // The result goes into AX as well as the return value, for callers that read the machine's
    // registers.
    cpu.AX = value;
    return value;
}

// Stops at the first character other than '0' or '1': "1012" gives 5. Past sixteen digits the
// upper bits drop out.
u16 string_parse_binary(u16 s) {
    u16 value = 0;
    for (u16 p = s;; p = static_cast<u16>(p + 1)) {
        const u8 c = ds_read8(p);
        if (c != '0' && c != '1') break;
        value = static_cast<u16>(value * 2 + (c - '0'));
    }
    cpu.AX = value;
    return value;
}

u16 string_parse_number(u16 s) {
    // The prefixes 0B, 0X and 0D, in either case, select binary, hexadecimal and decimal, and
    // parsing starts after them: "0x1F" gives 31. A plain "0" has the NUL as its second character
    // and falls through to atoi.
    if (ds_read8(s) == '0') {
        const u8 second = upper(ds_read8(static_cast<u16>(s + 1)));
        const u16 rest = static_cast<u16>(s + 2);
        if (second == 'B') return call_string_parse_binary(rest);
        if (second == 'X') return call_string_parse_hex(rest);
        if (second == 'D') return call_crt_atoi(rest);
    }
    return call_crt_atoi(s);
}

far_pointer file_name_add_default_extension(far_pointer extension, far_pointer name) {
    // One dot anywhere in the name is enough to keep it from getting the extension. The name grows
    // in place, so its buffer must have room for the dot and the extension.
    if (far_is_null(call_crt_far_strrchr(name, '.'))) {
        call_crt_far_strcat(name, far_make(DATA_SEGMENT, TEXT_DOT_ADD));
        call_crt_far_strcat(name, extension);
    }
    call_crt_far_strupr(name);
    cpu.AX = far_offset(name);
    cpu.DX = far_segment(name);
    return name;
}

far_pointer file_name_set_extension(far_pointer extension, far_pointer source,
                                    far_pointer destination) {
    // The two may be the same buffer; copying is then skipped, as strcpy is not defined for
    // overlapping strings.
    if (source != destination) call_crt_far_strcpy(destination, source);
    const far_pointer dot = call_crt_far_strrchr(destination, '.');
    // Cutting at the last dot drops the old extension, so "map.sav" with "bak" gives "MAP.BAK".
    // Without a dot the new extension is simply added.
    if (!far_is_null(dot)) far_write8(dot, 0);
    call_crt_far_strcat(destination, far_make(DATA_SEGMENT, TEXT_DOT_SET));
    call_crt_far_strcat(destination, extension);
    call_crt_far_strupr(destination);
    cpu.AX = far_offset(destination);
    cpu.DX = far_segment(destination);
    return destination;
}

far_pointer file_path_directory(far_pointer path, far_pointer destination) {
    const u16 n = far_length(path);
    if (n > TEXT_PATH_MAX) {
        // Does not fit the game's 82-byte buffer: refused, the caller gets an empty path.
        set_empty(destination);
    } else {
        // Starts as the whole length, so a path without a backslash is copied complete.
        u16 cut = n;
        for (u16 i = n; i > 0; --i) {
            if (far_read8(far_add(path, static_cast<u16>(i - 1))) == '\\') {
                // For "DATA\A.TXT" the backslash is found at i = 5 and cut becomes 4, leaving
                // "DATA". A backslash at the very end has i == n, so the path is kept whole with
                // its separator.
                if (i < n) cut = static_cast<u16>(i - 1);
                break;
            }
        }
        for (u16 i = 0; i < cut; ++i)
            far_write8(far_add(destination, i), far_read8(far_add(path, i)));
        far_write8(far_add(destination, cut), 0);
        call_crt_far_strupr(destination);
    }
    cpu.AX = far_offset(destination);
    cpu.DX = far_segment(destination);
    return destination;
}

far_pointer file_path_join(far_pointer name, far_pointer folder, far_pointer destination) {
    const u16 folder_length = far_length(folder);
    const u16 name_length = far_length(name);
    const bool ends_in_separator =
        folder_length > 0 &&
        far_read8(far_add(folder, static_cast<u16>(folder_length - 1))) == '\\';
    // Summed in 32 bits, so two long strings can't wrap round to a small total that passes the
    // test below. An empty folder still counts one separator.
    const u32 total = folder_length + (ends_in_separator ? 0u : 1u) + name_length;
    // The joined name goes into the callers' 80-byte buffers: one that does not fit with its NUL
    // is refused (an empty name, so the open that follows fails).
    if (folder_length > TEXT_PATH_MAX || total > TEXT_PATH_MAX - 1u) {
        set_empty(destination);
    } else {
        call_crt_far_strcpy(destination, folder);
        if (!ends_in_separator)
            call_crt_far_strcat(destination, far_make(DATA_SEGMENT, TEXT_BACKSLASH));
        call_crt_far_strcat(destination, name);
        call_crt_far_strupr(destination);
    }
    cpu.AX = far_offset(destination);
    cpu.DX = far_segment(destination);
    return destination;
}

// Position is the DS offset of a word that holds the scan pointer, and that word is updated.
// Searching "x=5" for '=' leaves it on '5' and returns 1.
u16 argument_skip_past(u16 position, u8 c) {
    u16 p = ds_read16(position);
    u16 result = 0;
    if (ds_read8(p) != 0) {
        for (u16 guard = 0; guard < 0xFFFF; ++guard) {
            const u8 ch = ds_read8(p);
            if (ch == 0) break;
            p = static_cast<u16>(p + 1);
            if (ch == c) {
                result = 1;
                break;
            }
        }
    }
    // A scan that ends on the NUL steps back one, so after "x=" the pointer rests on '=' while the
    // result is still 1.
    if (ds_read8(p) == 0) p = static_cast<u16>(p - 1);
    ds_write16(position, p);
    cpu.AX = result;
    return result;
}
