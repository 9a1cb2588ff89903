// Serving the built-in text files: a pack's own copy when it has one (GAME.TXT excepted, whose
// wording is always the system's), else the embedded lines written out with DOS line ends.
#include "game_text.h"

#include "settings.h"

#include <cctype>
#include <string>

const game_text_host game_text_host_default = {host_find_file, host_temp_file, asset_pack_open};

namespace {

int game_text_same_name(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b)))
            return 0;
    return *a == *b;
}

// The embedded text as lines ended by CR LF; a stored CR before LF is not doubled, and a last
// line without its LF still gets one.
void game_text_append_lines(std::string *out, const embedded_file *file) {
    size_t start = 0;
    while (start < file->length) {
        size_t end = start;
        while (end < file->length && file->data[end] != '\n') ++end;
        size_t stop = end;
        if (stop > start && file->data[stop - 1] == '\r') --stop;
        out->append(file->data + start, stop - start);
        out->append("\r\n");
        start = end + 1;
    }
}

// The pack's "text/<NAME>" in one folder, opened for reading; null when absent.
FILE *game_text_from_folder(const char *folder, const char *name, const game_text_host *host) {
    if (!folder[0]) return nullptr;
    std::string relative = std::string("text/") + name;
    char path[2400];
    if (!host->find_file(folder, relative.c_str(), path, sizeof path)) return nullptr;
    return std::fopen(path, "rb");
}

} // namespace

const embedded_file *game_text_builtin(const char *name) {
    if (!name) return nullptr;
    for (size_t i = 0; i < game_text_files_count; ++i)
        if (game_text_same_name(game_text_files[i].name, name)) return &game_text_files[i];
    return nullptr;
}

FILE *game_text_open_with(const char *name, const game_text_host *host) {
    const embedded_file *file = game_text_builtin(name);
    if (!file) {
        if (!name || (!folder_set.asset[0] && !folder_set.openvast[0])) return nullptr;
        return host->pack_open(name);
    }
    std::string text;
    if (game_text_same_name(file->name, "GAME.TXT")) {
        text = GAME_TEXT_BANNER;
        text += "\r\n\r\n";
    } else {
        if (FILE *f = game_text_from_folder(folder_set.openvast, file->name, host)) return f;
        if (FILE *f = game_text_from_folder(folder_set.asset, file->name, host)) return f;
    }
    game_text_append_lines(&text, file);
    return host->temp_file(file->name, text.data(), text.size());
}

FILE *game_text_open(const char *name) {
    return game_text_open_with(name, &game_text_host_default);
}
