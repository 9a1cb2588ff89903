// The wide map mode's part in picture loading: every picture load first notes the picture's name
// (the present shows a sidebar picture by that name) and leaves the wide map mode when the picture
// is to go into one of the mode's host planes; while the mode is off there is nothing to leave.
// The mode itself (its planes, redirections and the wide side panel) is not built yet, so it is
// never on, and the leaving path is still a placeholder.
#pragma once

#include "machine.h"

// Notes the name of a picture being loaded (DS address): screen_picture_name becomes its base
// name, upper-cased, without folder or extension ("PICS\foo.pik" gives "FOO"). With
// KESTU_SCREEN_NAMES set, "kestu: screen <name>" goes to the standard error stream.
void screen_picture_name_note(u16 name); // not a game function
// At the picture loader's entry (SS:SP+6 its eight-byte surface argument): leaves the wide map
// mode and points the loader at the restored 320 x 200 surface when the picture would go into
// one of the mode's host planes; nothing while the mode is off.
void picture_load_hook(); // not a game function
