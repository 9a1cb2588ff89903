// Showing messages: load a section of a game text file, run it as a dialog and free it, in one
// call; with a portrait, a text field or a number field; and the program's warning box.
//   DS:087Ch "GAME", DS:25BBh "DEBUG", DS:25B4h "DANGER"
#pragma once

#include "machine.h"

constexpr u16 MESSAGE_FILE_GAME = 0x087C;
constexpr u16 MESSAGE_FILE_DEBUG = 0x25BB;
constexpr u16 MESSAGE_SECTION_DANGER = 0x25B4;

u16 message_show(u16 section, u16 file, u16 default_choice);
u16 message_show_game_text(u16 section);
u16 message_show_with_advisor(u16 section, u16 advisor);
u16 message_show_with_european(u16 section, u16 nation);
u16 message_show_with_king(u16 section);
u16 message_show_with_tribe_leader(u16 section, u16 tribe);
u16 message_show_text_input(u16 section, u16 file, u16 buffer, u16 max_length);
u16 message_show_number_input(u16 section, u16 file, u16 number);
u16 debug_warning(u16 text, u16 first, u16 second, u16 third);
