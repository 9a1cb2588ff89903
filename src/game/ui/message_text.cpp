// Message sections and placeholders (see message_text.h).
#include "message_text.h"

#include "error_report.h"
#include "font.h"
#include "game_header.h"
#include "game_text.h"
#include "glue_crt_number.h"
#include "glue_message.h"
#include "glue_message_text.h"
#include "glue_text_build.h"
#include "glue_text_file.h"
#include "message.h"
#include "said_once.h"
#include "script.h"
#include "settings.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The section name kept for the error report: its 80-byte text.
constexpr u16 ERROR_SECTION_MAX = 79;
// message_load's default-text buffer and the country name's work buffer.
constexpr u16 DEFAULT_TEXT_BUFFER = 80;
constexpr u16 COUNTRY_BUFFER = 80;

// The expansion's destination, which never grows past MESSAGE_LINE_MAX characters.
struct bounded_text {
    u16 at;
    u16 length;
    void append(far_pointer text, u16 count) {
        for (u16 i = 0; i < count && length < MESSAGE_LINE_MAX; ++i) {
            const u8 c = far_read8(far_add(text, i));
            if (c == 0) break;
            ds_write8(static_cast<u16>(at + length++), c);
        }
        ds_write8(static_cast<u16>(at + length), 0);
    }
    void append(const char *text) {
        for (; *text && length < MESSAGE_LINE_MAX; ++text)
            ds_write8(static_cast<u16>(at + length++), static_cast<u8>(*text));
        ds_write8(static_cast<u16>(at + length), 0);
    }
};

bool keyword_at(u16 at, const char *keyword) {
    for (u16 i = 0; keyword[i]; ++i) {
        u8 c = ds_read8(static_cast<u16>(at + i));
        if (c >= 'a' && c <= 'z') c = static_cast<u8>(c - 32);
        if (c != static_cast<u8>(keyword[i])) return false;
    }
    return true;
}

// From the placeholder at p (its "%" already cut to a NUL) to p + skip, stopping at the
// text's end when the placeholder is shorter than its keyword and digit.
u16 skip_within(u16 p, u16 skip) {
    u16 q = static_cast<u16>(p + 1);
    for (u16 i = 1; i < skip; ++i, ++q)
        if (ds_read8(q) == 0) return q;
    return q;
}

// Copies a text into string slot n, cut at 63 characters; a slot outside the five is left
// alone.
far_pointer set_slot(u16 n, far_pointer text) {
    const u16 slot = message_string_slot(n);
    if (n < MESSAGE_STRING_SLOT_COUNT)
        message_far_copy(ds_far(slot), text, MESSAGE_STRING_SLOT_SIZE - 1);
    return ds_far(slot);
}

// A directive's rest (upper-cased) against a keyword: its first `compared` characters, and
// with compared 0 the whole rest.
bool directive_is(u16 rest, const char *keyword, u16 compared = 0) {
    const u16 n = compared ? compared : static_cast<u16>(std::strlen(keyword) + 1);
    for (u16 i = 0; i < n; ++i)
        if (ds_read8(static_cast<u16>(rest + i)) != static_cast<u8>(keyword[i])) return false;
    return true;
}

// The number of a directive line: crt_atoi from its first decimal digit on, 0 without one.
u16 directive_number(u16 line) {
    for (u16 p = line; ds_read8(p) != 0; ++p)
        if (ds_read8(p) >= '0' && ds_read8(p) <= '9') return call_crt_atoi(p);
    return 0;
}

// True when the built-in copy of the text file holds the section: a section absent there is
// absent on purpose (a box the game does not show).
bool builtin_has_section(const std::string &file, const std::string &section) {
    const embedded_file *builtin = game_text_builtin(file.c_str());
    if (!builtin) return false;
    std::string marker = "@" + section;
    for (char &c : marker) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string text(builtin->data, builtin->length);
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::size_t stop = end;
        while (stop > at && std::isspace(static_cast<unsigned char>(text[stop - 1]))) --stop;
        if (text.compare(at, stop - at, marker) == 0) return true;
        at = end + 1;
    }
    return false;
}

// A section that the game's own copy of the text file holds but the file read does not (a
// damaged or foreign copy in the game folder) gives one "kestu: " line, once a section; the
// box is not shown and the game goes on.
void report_missing_section(u16 section, u16 file) {
    if (file == 0) return;
    const std::string name = ds_read_string(section, ERROR_SECTION_MAX),
                      in = ds_read_string(file, ERROR_SECTION_MAX) + ".TXT";
    if (!builtin_has_section(in, name) || !say_once("message text: a section missing", name))
        return;
    std::fprintf(stderr, "kestu: %s has no section %s; its box is not shown\n",
                 settings_shown(in).c_str(), settings_shown(name).c_str());
}

// The slot audit of scripted runs ("audit slots", script.h): the poison that the slots hold
// after each box, as a string and as the numbers show it (%NUMBER, %HEX).
constexpr const char *POISON_TEXT = "<slot not set>";
constexpr u32 POISON_NUMBER = 987654321;
constexpr const char *POISON_DECIMAL = "987654321", *POISON_HEX = "3ade68b1";

std::string far_string(far_pointer p) {
    std::string s;
    for (u16 i = 0; i < MESSAGE_LINE_MAX && p; ++i) {
        const u8 c = far_read8(far_add(p, i));
        if (c == 0) break;
        s += static_cast<char>(c);
    }
    return s;
}

// Names each text of the built box (its lines, choices and field labels) that shows the
// poison: a slot that nobody set since the last box.
void audit_box(u16 section, far_pointer m) {
    std::string shown;
    const auto look = [&](far_pointer text) {
        const std::string s = far_string(text);
        if (s.find(POISON_TEXT) == std::string::npos &&
            s.find(POISON_DECIMAL) == std::string::npos && s.find(POISON_HEX) == std::string::npos)
            return;
        shown += (shown.empty() ? "\"" : " / \"") + s + "\"";
    };
    for (far_pointer l = message_far(m, MESSAGE_FIRST_LINE); l; l = message_far(l, LINE_NEXT))
        look(message_far(l, LINE_TEXT));
    for (far_pointer e = message_far(m, MESSAGE_FIRST_ELEMENT); e; e = message_far(e, ELEMENT_NEXT))
        look(message_far(e, ELEMENT_TEXT));
    for (far_pointer f = message_far(m, MESSAGE_FIRST_FIELD); f; f = message_far(f, FIELD_NEXT))
        look(message_far(f, FIELD_LABEL));
    if (!shown.empty())
        script_audit_fault((ds_read_string(section, ERROR_SECTION_MAX) +
                            " shows a slot that was not set: " + shown)
                               .c_str());
}

// Fills every string and number slot with the poison for the next box.
void poison_slots() {
    for (u16 n = 0; n < MESSAGE_STRING_SLOT_COUNT; ++n) {
        const u16 slot = message_string_slot(n);
        u16 i = 0;
        for (; POISON_TEXT[i]; ++i)
            ds_write8(static_cast<u16>(slot + i), static_cast<u8>(POISON_TEXT[i]));
        ds_write8(static_cast<u16>(slot + i), 0);
    }
    for (u16 n = 0; n < MESSAGE_NUMBER_SLOT_COUNT; ++n)
        ds_write32(message_number_slot(n), POISON_NUMBER);
}

void reset_after_failure() {
    ds_write16(MESSAGE_TRIBE_PORTRAIT, 0xFFFF);
    ds_write16(MESSAGE_ADVISOR_PORTRAIT, 0xFFFF);
    ds_write16(MESSAGE_EUROPEAN_PORTRAIT, 0xFFFF);
    ds_write16(MESSAGE_HELP_ALLOWED, 0);
}

} // namespace

far_pointer message_load(u16 section, u16 file, u16 default_choice) {
    message_far_copy(ds_far(ERROR_LAST_SECTION), ds_far(section), ERROR_SECTION_MAX);
    if (call_text_file_open_section(file, section) != 0) {
        report_missing_section(section, file);
        reset_after_failure();
        return 0;
    }
    const far_pointer m =
        call_message_create(ds_read16(MESSAGE_TEXT_SPACE), ds_read_far(MESSAGE_FONT));
    if (!m) {
        reset_after_failure();
        return 0;
    }
    message_stack_buffer default_text(DEFAULT_TEXT_BUFFER);
    ds_write8(default_text.at, 0);
    const bool input = ds_read16(TEXT_INPUT_MODE) != 0;
    if (input && ds_read16(TEXT_INPUT_BUFFER) != 0)
        message_far_copy(default_text.far(), ds_far(ds_read16(TEXT_INPUT_BUFFER)),
                         DEFAULT_TEXT_BUFFER - 1);
    message_stack_buffer expanded(MESSAGE_LINE_MAX + 1);
    u16 mode = 1, id = 1;
    bool boxes = false;
    while (mode <= 2) {
        const far_pointer read = call_text_file_read_line();
        const u16 line = far_offset(read);
        if (!read || ds_read8(line) == 0) {
            ++mode;
            continue;
        }
        if (ds_read8(line) == '@') {
            const u16 rest = static_cast<u16>(line + 1);
            for (u16 p = rest; ds_read8(p) != 0; ++p) {
                const u8 c = ds_read8(p);
                if (c >= 'a' && c <= 'z') ds_write8(p, static_cast<u8>(c - 32));
            }
            if (directive_is(rest, "OPTIONS") || directive_is(rest, "PROMPT")) {
                mode = 2;
            } else if (directive_is(rest, "TEXT")) {
                mode = 1;
            } else if (directive_is(rest, "SMALLFONT")) {
                message_set_far(message_style(m), STYLE_FONT, ds_read_far(TINY_FONT));
            } else if (ds_read8(rest) == 'Y') {
                message_set_word(m, MESSAGE_REQUESTED_Y, directive_number(line));
            } else if (ds_read8(rest) == 'X') {
                message_set_word(m, MESSAGE_REQUESTED_X, directive_number(line));
            } else if (directive_is(rest, "WIDTH", 5)) {
                message_set_word(m, MESSAGE_TEXT_WIDTH, directive_number(line));
            } else if (directive_is(rest, "LENGTH", 6)) {
                if (ds_read16(TEXT_INPUT_LENGTH) == 0)
                    ds_write16(TEXT_INPUT_LENGTH, directive_number(line));
            } else if (directive_is(rest, "CHECKBOX", 7)) {
                message_set_word(m, MESSAGE_FLAGS,
                                 message_flags(m) | MESSAGE_CLICK_ENDS | MESSAGE_CHECK_BOXES);
                boxes = true;
            } else if (directive_is(rest, "DEFAULT", 7)) {
                if (input) {
                    if (ds_read16(TEXT_INPUT_BUFFER) == 0) {
                        u16 p = rest;
                        while (ds_read8(p) != 0 && ds_read8(p) != '=') ++p;
                        if (ds_read8(p) == '=') ++p;
                        message_far_copy(default_text.far(), ds_far(p), DEFAULT_TEXT_BUFFER - 1);
                    }
                } else if (default_choice == 0) {
                    default_choice = directive_number(line);
                }
            } else {
                break; // not a keyword: the section ends here
            }
            continue;
        }
        call_message_expand_text(line, expanded.at);
        if (mode == 1) {
            call_message_add_line(m, expanded.far());
        } else if (input) {
            if (ds_read16(TEXT_INPUT_LENGTH) == 0) ds_write16(TEXT_INPUT_LENGTH, 5);
            call_message_add_text_field(m, expanded.far(), default_text.far(),
                                        ds_read16(TEXT_INPUT_LENGTH));
        } else {
            const far_pointer e = call_message_add_element(m, expanded.far(), id);
            if (e && boxes) message_set_word(e, ELEMENT_VALUE, 0);
            if (e && id == default_choice) message_set_far(m, MESSAGE_SELECTED_ELEMENT, e);
            ++id;
        }
    }
    if (script_slot_audit()) {
        audit_box(section, m);
        poison_slots();
    }
    return m;
}

u16 message_expand_text(u16 source, u16 destination) {
    bounded_text out{destination, 0};
    ds_write8(destination, 0);
    u16 pos = source;
    for (;;) {
        u16 p = pos;
        while (ds_read8(p) != 0 && ds_read8(p) != '%') ++p;
        if (ds_read8(p) == 0) {
            out.append(ds_far(pos), static_cast<u16>(p - pos));
            return destination;
        }
        ds_write8(p, 0); // the source is left cut at each placeholder
        out.append(ds_far(pos), static_cast<u16>(p - pos));
        const u16 k = static_cast<u16>(p + 1);
        char digits[16];
        if (keyword_at(k, "STRING")) {
            const u16 n = call_crt_atoi(static_cast<u16>(p + 7));
            if (n < MESSAGE_STRING_SLOT_COUNT)
                out.append(ds_far(message_string_slot(n)), MESSAGE_STRING_SLOT_SIZE - 1);
            pos = skip_within(p, 8);
        } else if (keyword_at(k, "NUMBER")) {
            const u16 n = call_crt_atoi(static_cast<u16>(p + 7));
            if (n < MESSAGE_NUMBER_SLOT_COUNT) {
                std::snprintf(
                    digits, sizeof digits, "%ld",
                    static_cast<long>(static_cast<i32>(ds_read32(message_number_slot(n)))));
                out.append(digits);
            }
            pos = skip_within(p, 8);
        } else if (keyword_at(k, "HEX")) {
            const u16 n = call_crt_atoi(static_cast<u16>(p + 4));
            if (n < MESSAGE_NUMBER_SLOT_COUNT) {
                std::snprintf(digits, sizeof digits, "%04lx",
                              static_cast<unsigned long>(ds_read32(message_number_slot(n))));
                out.append(digits);
            }
            pos = skip_within(p, 5);
        } else if (keyword_at(k, "COUNTRY")) {
            message_stack_buffer name(COUNTRY_BUFFER);
            ds_write8(name.at, 0);
            call_text_append_country_name(static_cast<u16>(game_header_human_nation()), 0, name.at);
            out.append(name.far(), COUNTRY_BUFFER - 1);
            pos = skip_within(p, 8);
        } else if (keyword_at(k, "YEAR")) {
            std::snprintf(digits, sizeof digits, "%d", static_cast<int>(game_header_year()));
            out.append(digits);
            pos = skip_within(p, 5);
        } else if (ds_read8(k) == '%') {
            out.append("%");
            pos = static_cast<u16>(p + 2);
        } else {
            pos = static_cast<u16>(p + 1); // not a placeholder: the "%" is dropped
        }
    }
}

far_pointer message_set_string(u16 slot, far_pointer text) {
    return set_slot(slot, text);
}

void message_set_number(u16 slot, u32 value) {
    if (slot < MESSAGE_NUMBER_SLOT_COUNT) ds_write32(message_number_slot(slot), value);
}

far_pointer message_set_table_string(u16 slot, u16 entry) {
    return set_slot(slot, call_string_table_entry_far(entry));
}

far_pointer message_set_country_name(u16 slot, u16 capital, u16 nation) {
    message_stack_buffer name(COUNTRY_BUFFER);
    ds_write8(name.at, 0);
    call_text_append_country_name(nation, capital, name.at);
    return set_slot(slot, name.far());
}

void message_set_version_strings() {
    call_message_set_string(0, ds_far(MESSAGE_VERSION_TEXT));
    call_message_set_string(1, ds_far(MESSAGE_DATE_TEXT));
}
