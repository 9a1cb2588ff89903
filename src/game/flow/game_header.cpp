// The game header's one game function: the country name the screens show for a power.
//
// Kept as the game gives it: after independence the tory power shows the human power's country
// name (the crown's side fights under the land it wants back), not its own.
#include "game_header.h"

u16 player_country_name(u16 n) {
    if ((game_header_state_flags() & STATE_FLAG_INDEPENDENCE) != 0 &&
        static_cast<i16>(n) == game_header_tory_nation())
        n = static_cast<u16>(game_header_human_nation());
    return player_country_name_offset(n);
}
