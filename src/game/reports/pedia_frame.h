// The encyclopaedia's page frame: the wood panel, the book's title, the line naming the thing
// and its category, and the page text: a PEDIA.TXT section shown as a text box without frame or
// background in the tiny font, below the page's drawing, after which the page waits for a key
// or a click.
//
// Data: "PEDIA" section DS:1EB2h, file DS:1EB8h, page-text file DS:1EBEh; "WOODPANL" DS:1EC4h;
// the tiny font DS:089Eh (byte 0 its height), the default message font DS:268Ah, the next box's
// flags DS:1F56h, x DS:1F58h, y DS:1F5Ah and font DS:1F9Eh, string slot 0 DS:9CD2h, the
// highlighted colour DS:0831h, label 108 the book's title.
//
// A page: pedia_draw_page_title gives y0 = h + 7; a buffer "(" + the name goes to
// pedia_draw_labelled_text, which draws the category line at y0 and gives h; the page draws
// from y0 + h; pedia_show_page_with_number shows the text section and waits.
#pragma once

#include "machine.h"

constexpr u16 PEDIA_SECTION_NAME = 0x1EB2;
constexpr u16 PEDIA_FILE_NAME = 0x1EB8;
constexpr u16 PEDIA_TEXT_FILE = 0x1EBE;
constexpr u16 PEDIA_PANEL_NAME = 0x1EC4;
constexpr u16 PEDIA_DEFAULT_FONT = 0x268A;
constexpr u16 PEDIA_COLOUR_PLAIN = 0x0830;
constexpr u16 PEDIA_COLOUR_HIGHLIGHT = 0x0831;
constexpr u16 PEDIA_COLOUR_SELECTED = 0x0835;
constexpr u16 PEDIA_LABEL_TITLE = 108;
// The page buffers' size: pedia_append_text appends no further than this (with the NUL).
constexpr u16 PEDIA_TEXT_SIZE = 80;

void screen_draw_wood_panel();
u16 pedia_append_text(u16 text, u16 n);
void pedia_show_text(u16 section);
u16 pedia_draw_page_title();
u16 pedia_draw_labelled_text(u16 text, u16 category, u16 y);
u16 pedia_show_text_and_wait(u16 section);
void pedia_show_page_with_number(u16 text, u16 prefix, u16 n, u16 y, u16 name);
