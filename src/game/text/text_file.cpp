// The sectioned text-file reader and the string table.
//
// Mends: a string that does not fit the string table is not copied (the game copied it through
// the null piece to 0000:0000, over the interrupt vectors) and gets no index (FFFFh); adding
// the line at the end of the file adds the line buffer's last contents instead of the bytes at
// 0000:0000. Field copies stop at the field buffer's 80 bytes.
#include "text_file.h"

#include "glue_crt_stdio.h"
#include "glue_crt_stream.h"
#include "glue_crt_string.h"
#include "glue_text_file.h"
#include "text_needs.h"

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
    while (read_trimmed_line()) {
        if (same_text(TEXT_FILE_LINE, marker.base)) {
            u16 end = TEXT_FILE_LINE;
            while (ds_read8(end) != 0) end = static_cast<u16>(end + 1);
            ds_write16(TEXT_FILE_FIELD_POSITION, end);
            return 0;
        }
    }
    return 1;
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

far_pointer string_table_entry_far(u16 n) {
    far_pointer p = ds_read_far(STRING_TABLE_MEMORY);
    for (u16 i = 0; i < n; ++i)
        p = far_add(p, static_cast<u16>(mem_strlen(far_segment(p), far_offset(p)) + 1));
    return p;
}
