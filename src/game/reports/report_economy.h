// The economy report, two pages: the power's trade with Europe by good (net tons, net money, the
// market's bid and ask), then the colony goods table (each colony's stock of every good, amounts
// coloured by size and shortened to thousands above 999; seventeen colonies a page).
//
// report_economic_advisor's frame (offsets below BP; 140 bytes): -4 the amount being written
// (i32), -84 the text buffer, -88 first column x, -90 row y, -130 the suffix buffer (40), -132
// good, -134 column x, -138 colour, -140 last width. report_economic_colony_goods' (102 bytes):
// -80 the text buffer, -82 page done, -84 amount, -86 row x, -88 row y, -90 amount x, -92 colony,
// -96 good, -98 column x, -100 rows, -102 colour. Its title's (6 bytes): -2 column x, -4 y 25,
// -6 index.
#pragma once

#include "machine.h"

constexpr u16 REPORT_MONEY_SUFFIX = 0x11B4; // "$"

void report_economic_advisor(u16 nation);
// Writes the signed 32-bit amount at DS:amount into the text at DS:text, 10000 and more as
// thousands with the suffix label (the amount divided in place), then the string at DS:extra
// (0 none). DS:scratch receives the suffix.
void report_append_amount(u16 text, u16 amount, u16 scratch, u16 extra);
void report_economic_colony_goods(u16 nation);
void report_economic_colony_goods_title(u16 nation);
// This file's copies of the frame's title and last step: the title across the whole screen.
void report_economy_draw_title_string(u16 n, u16 y, u16 colour);
u16 report_economy_finish_and_wait();
