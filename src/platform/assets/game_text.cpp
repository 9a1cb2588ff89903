// Serving the built-in text files: a pack's own copy when it has one (GAME.TXT excepted, whose
// wording is always the system's), else the embedded lines written out with DOS line ends.
#include "game_text.h"

#include "settings.h"

#include <cctype>
#include <map>
#include <string>

namespace {

// The served texts are built once and kept (see served_text), so the platform serves them as
// read-only streams over memory: no temporary file is written at each opening of GAME.TXT,
// which the game opens for every box it shows.
FILE *memory_file(const char *name, const void *data, size_t length) {
    if (length == 0) return host_temp_file(name, data, length);
    FILE *f = fmemopen(const_cast<void *>(data), length, "rb");
    host_memory_stream_note(f, data, length);
    return f;
}

} // namespace

const game_text_host game_text_host_default = {host_find_file, memory_file, asset_pack_open};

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
    return host_open_path(path, "rb");
}

// The text served for a built-in file (the banner first for GAME.TXT), built at its first use
// and kept for the rest of the run.
const std::string &served_text(const embedded_file *file) {
    static std::map<const embedded_file *, std::string> served;
    auto [at, added] = served.try_emplace(file);
    if (added) {
        if (game_text_same_name(file->name, "GAME.TXT")) {
            at->second = GAME_TEXT_BANNER;
            at->second += "\r\n\r\n";
        }
        game_text_append_lines(&at->second, file);
    }
    return at->second;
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
    if (!game_text_same_name(file->name, "GAME.TXT")) {
        if (FILE *f = game_text_from_folder(folder_set.openvast, file->name, host)) return f;
        if (FILE *f = game_text_from_folder(folder_set.asset, file->name, host)) return f;
    }
    const std::string &text = served_text(file);
    return host->temp_file(file->name, text.data(), text.size());
}

FILE *game_text_open(const char *name) {
    return game_text_open_with(name, &game_text_host_default);
}
