// The opening menu: the game program's first screen, between the start-up and the turn loop.
// It ends with a game ready to play (new or loaded) or with the player leaving; besides the
// menu it resumes the game saved at the end of the last one (the W switch) and runs the
// demonstration's and the AI trial's start (the D switch).
#pragma once

#include "machine.h"

constexpr u16 OPENING_MENU_PICTURE_ROWS = 176; // rows the opening left on the screen
constexpr u16 OPENING_MENU_CHOICES = 5;

// 0 when a game has been set up or loaded, 1 when the player left or the set-up failed.
u16 opening_menu();
// The screen when the menu's picture is missing: a cleared background and screen, and the
// palette kept at A000:FC00 copied into the near 768-byte buffer.
void opening_menu_prepare_screen(u16 palette);
// Replaces the colour pairs {6, 7}, {9, 8}, {14, 15} on the whole background surface.
void opening_menu_replace_colors();
// The screen cleared for the game (the current palette, the game's message style) or for the
// opening (the opening's message style).
void screen_prepare_for_game();
void screen_prepare_for_opening();
