// Showing messages (see message_show.h).
#include "message_show.h"

#include "glue_crt_number.h"
#include "glue_memory.h"
#include "glue_message_dialog.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "message.h"
#include "message_dialog.h"
#include "message_text.h"

#include <cstdio>

namespace {

// The number field's text: a sign and five digits.
constexpr u16 NUMBER_BUFFER = 8;
// Goes to the text input as its max_length; it is not the size of the buffer above.
constexpr u16 NUMBER_FIELD_LENGTH = 5;
// Stored in the tribe portrait word, where message_layout puts 8 on the left of the box.
constexpr u16 KING_PORTRAIT = 8;

// Keeps negative values negative in the 32-bit number slots: 0xFFFF becomes 0xFFFFFFFF, shown as
// -1.
u32 sign_extended(u16 v) {
    return static_cast<u32>(static_cast<i32>(static_cast<i16>(v)));
}

} // namespace

// A section that cannot be loaded answers 0 without showing a box. The message is owned here and
// freed once the dialog has ended.
u16 message_show(u16 section, u16 file, u16 default_choice) {
    const far_pointer m = call_message_load(section, file, default_choice);
    if (!m) return 0;
    const u16 answer = call_message_run(m);
    call_memory_free(m);
    return answer;
}

u16 message_show_game_text(u16 section) {
    return call_message_show(section, MESSAGE_FILE_GAME, 0);
}

// The portrait word has to be set before the load; message_load puts it back to 0xFFFF when it
// fails.
u16 message_show_with_advisor(u16 section, u16 advisor) {
    ds_write16(MESSAGE_ADVISOR_PORTRAIT, advisor);
    return call_message_show_game_text(section);
}

u16 message_show_with_european(u16 section, u16 nation) {
    ds_write16(MESSAGE_EUROPEAN_PORTRAIT, nation);
    return call_message_show_game_text(section);
}

u16 message_show_with_king(u16 section) {
    ds_write16(MESSAGE_TRIBE_PORTRAIT, KING_PORTRAIT);
    return call_message_show_game_text(section);
}

u16 message_show_with_tribe_leader(u16 section, u16 tribe) {
    ds_write16(MESSAGE_TRIBE_PORTRAIT, tribe);
    return call_message_show_game_text(section);
}

// message_load reads these words while building the box, so they are set first. A max_length of 0
// leaves the length to the section's LENGTH directive, or else 5; a buffer of 0 leaves the first
// text to DEFAULT. Clearing the mode lets the next box have options again.
u16 message_show_text_input(u16 section, u16 file, u16 buffer, u16 max_length) {
    ds_write16(TEXT_INPUT_MODE, 1);
    ds_write16(TEXT_INPUT_LENGTH, max_length);
    ds_write16(TEXT_INPUT_BUFFER, buffer);
    const u16 answer = call_message_show(section, file, 0);
    ds_write16(TEXT_INPUT_MODE, 0);
    return answer;
}

u16 message_show_number_input(u16 section, u16 file, u16 number) {
    message_stack_buffer text(NUMBER_BUFFER);
    char digits[NUMBER_BUFFER];
    // The longest text, -32768, takes 7 bytes with its NUL.
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(static_cast<i16>(number)));
    for (u16 i = 0;; ++i) {
        ds_write8(static_cast<u16>(text.at + i), static_cast<u8>(digits[i]));
        if (digits[i] == '\0') break;
    }
    const u16 answer = call_message_show_text_input(section, file, text.at, NUMBER_FIELD_LENGTH);
    // The low 16 bits of what is typed: 99999 gives -31073.
    ds_write16(MESSAGE_LAST_NUMBER, call_crt_atoi(TEXT_INPUT_TEXT));
    return answer;
}

// The slots are filled before the show because the placeholders are expanded during loading. The
// text is cut at 63 characters.
u16 debug_warning(u16 text, u16 first, u16 second, u16 third) {
    call_message_set_string(0, ds_far(text));
    call_message_set_number(0, sign_extended(first));
    call_message_set_number(1, sign_extended(second));
    call_message_set_number(2, sign_extended(third));
    return call_message_show(MESSAGE_SECTION_DANGER, MESSAGE_FILE_DEBUG, 0);
}
