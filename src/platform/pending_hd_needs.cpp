// What the hd renderer needs of modules built elsewhere. Delete each stand-in when its provider
// exists.
#include "hd_art.h"
#include "settings.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

// ---- asset pack: the HD art search --------------------------------------------------------------
// A working stand-in (the search order of the asset pack) until the asset pack module has it.
int asset_find_hd_art(const char *name, char *out, std::size_t size) {
    auto exists = [&](const char *folder, const char *prefix) {
        if (!folder || !*folder) return false;
        const int n = std::snprintf(out, size, "%s/%s%s", folder, prefix, name);
        struct stat info;
        return n > 0 && static_cast<std::size_t>(n) < size && stat(out, &info) == 0;
    };
    if (exists(folder_set.custom, "hd/")) return 1;
    const char *art = std::getenv("KESTU_HD_ART");
    if (art && *art) return exists(art, "") ? 1 : 0;
    if (exists(folder_set.openvast, "hd/") || exists(folder_set.asset, "hd/")) return 1;
    return 0;
}
