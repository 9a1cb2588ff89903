// The message dialog: message_run shows a built message as a modal dialog and returns its
// answer (the chosen element's or icon's id, -1 after Escape, 0 without a choice). It sets up
// the portraits, lays the box out, saves the screen under it, polls keyboard and mouse until
// the dialog ends (editing the first text field, moving the selection, ticking check boxes,
// animating the king's face, keeping the music going), then restores the screen, writes the
// check-box states back to DS:1F54h and resets the next-box settings.
//
// text_input_text (DS:9820h): the first text field's text when the dialog ends.
#pragma once

#include "machine.h"

constexpr u16 TEXT_INPUT_TEXT = 0x9820;
// A dialog of the game playing itself gives up after this many clock ticks.
constexpr u32 MESSAGE_AUTOMATIC_TICKS = 120;

u16 message_run(far_pointer message);
