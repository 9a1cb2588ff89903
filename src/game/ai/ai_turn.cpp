#include "ai_turn.h"

#include "placeholder.h"

u16 ai_buy_unit(u16 k) {
    (void)k;
    placeholder_stop("ai_buy_unit"); // has no C function yet
}
