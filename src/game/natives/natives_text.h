// The GAME.TXT section names the natives show, in the data segment (rows of the ledger):
//   DS:1D80h "EXTINCT"   DS:1D88h "INDIANBURN"   DS:1D94h "INDIANGRUDGE"
//   DS:1DA2h "INDIANSURPRISE"
#pragma once

#include "machine.h"

constexpr u16 NATIVES_TEXT_EXTINCT = 0x1D80;
constexpr u16 NATIVES_TEXT_BURN = 0x1D88;
constexpr u16 NATIVES_TEXT_GRUDGE = 0x1D94;
constexpr u16 NATIVES_TEXT_SURPRISE = 0x1DA2;
