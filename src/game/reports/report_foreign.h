// The foreign affairs report: the four European powers one below the other, each with its
// leader and adjective, its relations with the others it has met, its rebels and tories, and,
// with founding father 4 or the whole map revealed, figures on its colonies, people and forces.
// After the declaration of independence an advisor's message stands in for it.
//
// The body reads its nation from the word at BP+6, as the game's far call leaves it; a C caller
// goes through the call wrapper, which pushes it and a return address. Frame (offsets below BP;
// 114 bytes): -80 the text buffer, -82 warships, -86 section y, -90 margin, -92 tories, -94 y,
// -96 a relation drawn, -98 x after a name, -102 nation i, -104 x, -106 rebels, -108 nation j,
// -112 peace.
#pragma once

#include "machine.h"

constexpr u16 REPORT_FOREIGN_FATHER = 4;
constexpr u16 REPORT_ADVISOR_PORTRAIT = 0x1F5E;

void report_foreign_affairs();
