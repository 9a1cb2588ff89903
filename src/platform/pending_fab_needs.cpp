// Placeholders for what the packed-file and text-file code needs from modules not built yet;
// delete each with the change that builds it.
#include "game_text.h"
#include "placeholder.h"

FILE *asset_pack_open(const char *name) {
    (void)name;
    placeholder_stop("asset_pack_open"); // has no C function yet
}
