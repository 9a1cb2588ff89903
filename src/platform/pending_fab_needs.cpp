// Placeholders for what the packed-file and text-file code needs from modules not built yet;
// delete each with the change that builds it.
#include "game_text.h"
#include "placeholder.h"

FILE *host_temp_file(const char *name, const void *data, size_t length) {
    (void)name, (void)data, (void)length;
    placeholder_stop("host_temp_file"); // has no C function yet
}

int host_find_file(const char *folder, const char *name, char *out_path, size_t path_size) {
    (void)folder, (void)name, (void)out_path, (void)path_size;
    placeholder_stop("host_find_file"); // has no C function yet
}

FILE *asset_pack_open(const char *name) {
    (void)name;
    placeholder_stop("asset_pack_open"); // has no C function yet
}
