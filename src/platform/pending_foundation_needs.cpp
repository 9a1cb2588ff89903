// Placeholders for what the host file layer needs from modules not built yet; delete each with
// its module. Each returns "nothing here" only where the real function certainly would (no
// source file for it exists) and stops otherwise.
#include "host_files.h"

#include "placeholder.h"
#include "settings.h"

#include <cctype>
#include <cstring>

namespace {

bool same_ignoring_case(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b)))
            return false;
    }
    return *a == *b;
}

bool custom_has(const char *name) {
    char path[HOST_PATH_SIZE];
    return host_find_file(folder_set.custom, name, path, sizeof path) != 0;
}

} // namespace

std::FILE *asset_custom_replacement(const char *name) {
    if (std::strchr(name, '/') || std::strchr(name, '\\')) return nullptr;
    const char *dot = std::strrchr(name, '.');
    const std::size_t base_len = dot ? static_cast<std::size_t>(dot - name) : std::strlen(name);
    if (base_len > 63) return nullptr;
    char base[64];
    std::memcpy(base, name, base_len);
    base[base_len] = '\0';
    const char *ext = dot ? dot + 1 : "";
    char source[128];
    bool has_source = false;
    if (same_ignoring_case(ext, "PIK")) {
        std::snprintf(source, sizeof source, "%s.png", base);
        has_source = custom_has(source);
    } else if (same_ignoring_case(ext, "SS")) {
        has_source = custom_has(base);
    } else {
        std::snprintf(source, sizeof source, "%s.hex", name);
        has_source = custom_has(source);
        std::snprintf(source, sizeof source, "%s.gpl", base);
        has_source = has_source || (same_ignoring_case(ext, "PAL") && custom_has(source));
        std::snprintf(source, sizeof source, "%s.png", base);
        has_source = has_source || (same_ignoring_case(ext, "FF") && custom_has(source));
    }
    // Without a source in the custom folder nothing is built.
    if (!has_source) return nullptr;
    placeholder_stop("asset_custom_replacement"); // has no C function yet
}
