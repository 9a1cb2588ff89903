#include "pedia_frame.h"

#include "font.h"
#include "glue_crt_string.h"
#include "glue_draw.h"
#include "glue_font.h"
#include "glue_input_helpers.h"
#include "glue_message.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_pedia_frame.h"
#include "glue_picture.h"
#include "glue_screen_show.h"
#include "glue_text_build.h"
#include "glue_text_file.h"
#include "message.h"
#include "names.h"
#include "surface.h"
#include "text_file.h"

namespace {

dos_surface_value screen() {
    return dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE);
}

far_pointer label(u16 k) {
    return call_string_table_entry_far(names_misc_label(k));
}

// Puts the next box's settings back as the box system leaves them after it made a box: a page
// whose section is missing makes none, and no later text box may inherit the page's settings.
void next_box_defaults() {
    ds_write16(MESSAGE_NEXT_FLAGS, 0);
    ds_write16(MESSAGE_NEXT_X, 0xFFFF);
    ds_write16(MESSAGE_NEXT_Y, 0xFFFF);
    ds_write_far(MESSAGE_FONT, ds_read_far(PEDIA_DEFAULT_FONT));
}

} // namespace

void screen_draw_wood_panel() {
    if (call_picture_load_into_surface(PEDIA_PANEL_NAME, screen(), 0) != 0)
        call_surface_fill(8, screen());
    call_surface_copy_rectangle(0, 0, 320, 200, dos_surface_read(DATA_SEGMENT, BACKGROUND_SURFACE),
                                screen());
}

// Appends nothing when the PEDIA section cannot be read (the line buffer would hold a stale
// line), and no further than PEDIA_TEXT_SIZE bytes with the NUL: a line of a game-folder file
// can be as long as the reader's buffer.
u16 pedia_append_text(u16 text, u16 n) {
    ds_write8(TEXT_FILE_LINE, 0);
    if (call_text_file_read_section_line(PEDIA_FILE_NAME, PEDIA_SECTION_NAME, n) != 0) return text;
    u16 length = 0;
    while (length < PEDIA_TEXT_SIZE - 1 && ds_read8(static_cast<u16>(text + length)) != 0) ++length;
    for (u16 i = 0; i < TEXT_FILE_BUFFER_SIZE && length < PEDIA_TEXT_SIZE - 1; ++i, ++length) {
        const u8 c = ds_read8(static_cast<u16>(TEXT_FILE_LINE + i));
        if (c == 0) break;
        ds_write8(static_cast<u16>(text + length), c);
    }
    ds_write8(static_cast<u16>(text + length), 0);
    return text;
}

void pedia_show_text(u16 section) {
    call_surface_copy_rectangle(0, 0, 320, 200, dos_surface_read(DATA_SEGMENT, BACKGROUND_SURFACE),
                                screen());
    call_message_next_without_box();
    ds_write16(MESSAGE_NEXT_FLAGS, static_cast<u16>(ds_read16(MESSAGE_NEXT_FLAGS) | 0x20));
    ds_write_far(MESSAGE_FONT, ds_read_far(TINY_FONT));
    call_message_show(section, PEDIA_TEXT_FILE, 0);
    next_box_defaults();
}

u16 pedia_draw_page_title() {
    call_screen_draw_wood_panel();
    call_tiny_text_draw_centered(label(PEDIA_LABEL_TITLE), 0, 320, 5,
                                 ds_read8(PEDIA_COLOUR_HIGHLIGHT));
    return static_cast<u16>(far_read8(ds_read_far(TINY_FONT)) + 7);
}

u16 pedia_draw_labelled_text(u16 text, u16 category, u16 y) {
    call_text_append_colon(text);
    call_pedia_append_text(text, category);
    call_text_append_close_parenthesis(text);
    call_tiny_text_draw_centered(far_make(DATA_SEGMENT, text), 0, 320, y,
                                 ds_read8(PEDIA_COLOUR_HIGHLIGHT));
    return far_read8(ds_read_far(TINY_FONT));
}

u16 pedia_show_text_and_wait(u16 section) {
    call_pedia_show_text(section);
    call_screen_show_rectangle(0, 0, 0, 200, 320, 0);
    return call_wait_for_key_or_click();
}

void pedia_show_page_with_number(u16 text, u16 prefix, u16 n, u16 y, u16 name) {
    call_crt_strcpy(text, prefix);
    call_text_append_number(far_make(DATA_SEGMENT, text), n);
    ds_write16(MESSAGE_NEXT_Y, y);
    call_message_set_table_string(0, name);
    call_pedia_show_text_and_wait(text);
}
