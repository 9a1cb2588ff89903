// The Europe screen's keyboard: the commands of the buttons, buying and selling the goods under
// the market cursor, unloading, leaving, the encyclopaedia and the reports, the keyboard cursor
// in the market, the ships in port and the docks, and the debug keys of the cheat menu.
#pragma once

#include "machine.h"

void europe_screen_handle_key(u16 key);
u16 europe_screen_market_key(u16 buy, u16 key);
