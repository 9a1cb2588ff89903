// Helpers of the encyclopaedia's pages: a text built in a buffer of the data segment (a local of
// the page's frame) with a bound, and the first and last steps every page shares. All inline:
// none is a game function.
#pragma once

#include "glue_font.h"
#include "glue_pedia_frame.h"
#include "glue_text_build.h"
#include "glue_text_file.h"
#include "machine.h"
#include "names.h"
#include "pedia_frame.h"

#include <cstdio>

// A NUL-terminated text of at most size - 1 bytes at DS:at; every addition is cut to fit.
struct pedia_text {
    u16 at;
    u16 size = PEDIA_TEXT_SIZE;

    far_pointer far() const { return far_make(DATA_SEGMENT, at); }
    u16 length() const {
        u16 n = 0;
        while (n < size && ds_read8(static_cast<u16>(at + n)) != 0) ++n;
        return n;
    }
    const pedia_text &clear() const {
        ds_write8(at, 0);
        return *this;
    }
    const pedia_text &add_far(far_pointer s) const {
        u16 n = length();
        for (u16 i = 0; n + 1 < size; ++i, ++n) {
            const u8 c = far_read8(far_add(s, i));
            if (c == 0) break;
            ds_write8(static_cast<u16>(at + n), c);
        }
        ds_write8(static_cast<u16>(at + (n < size ? n : size - 1)), 0);
        return *this;
    }
    const pedia_text &add(const char *s) const {
        u16 n = length();
        for (; *s != 0 && n + 1 < size; ++s, ++n)
            ds_write8(static_cast<u16>(at + n), static_cast<u8>(*s));
        ds_write8(static_cast<u16>(at + (n < size ? n : size - 1)), 0);
        return *this;
    }
    const pedia_text &add_number(int v) const {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", v);
        return add(digits);
    }
    // String-table entry n.
    const pedia_text &add_table(u16 n) const { return add_far(call_string_table_entry_far(n)); }
    // Label k of LABELS.TXT's MISC section.
    const pedia_text &add_label(u16 k) const { return add_table(names_misc_label(k)); }
};

// Draws the text in the tiny font at (x, y) in the colour byte DS:colour; the x after it.
inline i16 pedia_draw(const pedia_text &t, i16 x, i16 y, u16 colour) {
    return static_cast<i16>(call_tiny_text_draw_colored(t.far(), static_cast<u16>(x),
                                                        static_cast<u16>(y), ds_read8(colour)));
}

struct pedia_page_top {
    u16 y0; // the category line's y
    u16 h;  // the tiny font's height
};

// Steps 1 and 2 of a page: the wood panel and title, then "(" + the name and the category
// line, drawn with the buffer t.
inline pedia_page_top pedia_page_begin(const pedia_text &t, u16 name, u16 category) {
    const u16 y0 = call_pedia_draw_page_title();
    t.clear();
    call_text_append_open_parenthesis(t.at);
    t.add_table(name);
    const u16 h = call_pedia_draw_labelled_text(t.at, category, y0);
    return {y0, h};
}

// The last step: the section prefix + n shown below y, with string slot 0 the name.
inline void pedia_page_end(const pedia_text &t, const char *prefix, u16 n, u16 y, u16 name) {
    const stack_frame local(16);
    const pedia_text p{local.at(), 16};
    p.clear().add(prefix);
    call_pedia_show_page_with_number(t.at, p.at, n, y, name);
}
