// The files driver.
#include "files_driver.h"

#include "host_files.h"
#include "poll.h"
#include "said_once.h"
#include "settings.h"
#include "sound_channel.h"
#include "sound_driver.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <initializer_list>
#include <string>
#include <unordered_map>

namespace {

constexpr int FOLDERS = 4;
constexpr int NOT_FOUND_SIZE = 1024;
constexpr int FADE_SHORT_MS = 120;
constexpr int FADE_LONG_MS = 2000;
constexpr int LIST_LINE = 512;

struct pending_fetch {
    u16 piece; // 0 = none
    int command;
    int loop;
    int music_paused;
    char path[FILES_DRIVER_PATH];
};

struct files_driver_state {
    u16 playing_piece;
    pending_fetch pending;
    int round_robin;
    u8 not_found[NOT_FOUND_SIZE];
    int trace; // -1 not read yet
    int classic;
};
files_driver_state state = {0, {}, 0, {}, -1, -1};
// Said once a run: the files play in place of the driver the game asked for.
constexpr const char *IN_PLACE_OF_A_DRIVER = "files driver: in place of a sound driver";

// The file found for a command (by its not-found index), taken as it stands for the host file
// layer's trust interval after it was found: a piece the game asks for again within it is not
// probed for again, and a file another program adds or removes is seen after it.
struct found_file {
    std::string path;
    int loop;
    long long found_ns; // host_files_clock()
};
std::unordered_map<int, found_file> found_files;

bool tracing() {
    if (state.trace < 0) state.trace = std::getenv("KESTU_TRACE_MUSIC") ? 1 : 0;
    return state.trace != 0;
}

bool classic() {
    if (state.classic < 0) {
        const char *v = std::getenv("KESTU_CLASSIC");
        state.classic = v && std::strcmp(v, "0") == 0 ? 0 : 1;
    }
    return state.classic != 0;
}

// The sound folders in their order; returns how many are set.
int sound_folders(const char *out[FOLDERS]) {
    int n = 0;
    const char *all[FOLDERS] = {folder_set.custom, classic() ? folder_set.game : "",
                                folder_set.openvast, folder_set.asset};
    for (const char *f : all) {
        if (f && *f) out[n++] = f;
    }
    return n;
}

// snprintf into a path buffer; false when the path does not fit.
[[gnu::format(printf, 2, 3)]] bool make_path(char *out, const char *format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(out, FILES_DRIVER_PATH, format, args);
    va_end(args);
    return n >= 0 && static_cast<std::size_t>(n) < FILES_DRIVER_PATH;
}

bool opens(const char *path) {
    std::FILE *f = host_open_path(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// 1 when the sound folder's index has the entry (its exact name: "sound/music/20.ogg" looks
// for "20.ogg" in F/sound/music), as the host file layer keeps folder indexes: a folder missing,
// or a name it lacks, costs no open while the index stands.
bool listed(const char *folder, const char *name) {
    char path[FILES_DRIVER_PATH];
    return host_find_file(folder, name, path, sizeof path) != 0;
}

bool folder_opens(const char *path) {
    DIR *d = opendir(path);
    if (!d) return false;
    closedir(d);
    return true;
}

int not_found_index(const char *kind, u16 command) {
    return (std::strcmp(kind, "music") == 0 ? 0 : 512) + ((command & 0x8000) ? 256 : 0) +
           (command & 0xFF);
}

// A list-file name must stay inside its sound folder: no ".." part, no leading "/" or "\",
// no drive colon.
bool list_name_allowed(const char *name) {
    if (name[0] == '/' || name[0] == '\\' || std::strchr(name, ':')) return false;
    const char *part = name;
    for (const char *p = name;; ++p) {
        if (*p == '/' || *p == '\\' || *p == '\0') {
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (*p == '\0') break;
            part = p + 1;
        }
    }
    return true;
}

// A list line: its command in hexadecimal (the whole word), a file name and an optional option.
// 1 when it names a file for the command.
int list_line_match(char *line, u16 command, char name[256], int *loop) {
    if (char *hash = std::strchr(line, '#')) *hash = '\0';
    char number[16], option[16] = "";
    if (std::sscanf(line, "%15s %255s %15s", number, name, option) < 2) return 0;
    char *end = nullptr;
    const unsigned long value = std::strtoul(number, &end, 16);
    if (end == number || *end != '\0' || value != command) return 0;
    *loop = std::strcmp(option, "loop") == 0 ? 1 : 0;
    return 1;
}

// The sound folders' file for the command, probed in their order: 1 with its path and loop flag,
// else 0.
int probe_file(const char *kind, u16 command, char *path, int *loop);

void pending_clear() {
    state.pending = {};
}

void set_result(u16 ax) {
    cpu.AX = ax;
    cpu.SP = static_cast<u16>(cpu.SP + 4);
}

u16 piece_counter() {
    return mem_read16(sound_driver_segment(), FILES_DRIVER_PIECE_COUNTER);
}

void play_effect(u16 c) {
    char path[FILES_DRIVER_PATH];
    int loop = 0;
    const int found = files_driver_find_file("effects", c, path, &loop);
    if (found < 0) return;
    if (found == 0) {
        files_driver_trace("effect %02x: no file%s", c, "");
        return;
    }
    int channel = 0;
    for (int k = 1; k <= 5 && channel == 0; ++k) {
        if (!sound_channels[k].active) channel = k;
    }
    if (channel == 0) {
        channel = state.round_robin + 1;
        state.round_robin = (state.round_robin + 1) % 5;
    }
    if (sound_channel_open(channel, path, loop, FILES_DRIVER_EFFECT_VOLUME))
        files_driver_trace("effect %02x: %s", c, path);
    else
        files_driver_trace("effect %02x: %s cannot be read", c, path);
}

} // namespace

const sound_driver_record files_driver_record = {
    "files_driver",
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    {{0x10, "files_driver_init", files_driver_init},
     {0x11, "files_driver_command", files_driver_command},
     {0x12, "files_driver_shutdown", files_driver_shutdown},
     {0x13, "files_driver_tick", files_driver_tick},
     {0x14, "files_driver_service", files_driver_service}},
    nullptr,
    "files_driver_irq_test",
    "files_driver_irq"};

int files_driver_forced() {
    const char *music = std::getenv("KESTU_MUSIC");
    return music && std::strcmp(music, "files") == 0 ? 1 : 0;
}

int files_driver_install(const char *name, u16 load_segment) {
    if (!files_driver_forced()) {
        const char *folders[FOLDERS];
        const int n = sound_folders(folders);
        if (n == 0) return 0;
        bool any = false;
        for (int i = 0; i < n && !any; ++i) {
            for (const char *entry : {"sound/music.txt", "sound/effects.txt"}) {
                char path[FILES_DRIVER_PATH];
                any = any || (listed(folders[i], entry) &&
                              make_path(path, "%s/%s", folders[i], entry) && opens(path));
            }
            for (const char *entry : {"sound/music", "sound/effects"}) {
                char path[FILES_DRIVER_PATH];
                any = any || (listed(folders[i], entry) &&
                              make_path(path, "%s/%s", folders[i], entry) && folder_opens(path));
            }
        }
        if (!any) return 0;
#if !KESTU_STANDALONE
        // A driver file of the game exists: the game's loading of name is left to fail. (The
        // standalone build runs no driver's x86 code, so it takes any driver file's place.)
        for (const char *driver : {"ASOUND.NVT", "PSOUND.NVT", "RSOUND.NVT", "GSOUND.NVT"}) {
            if (std::FILE *f = host_fopen(driver, "rb")) {
                std::fclose(f);
                return 0;
            }
        }
#endif
    }
    mem_fill(load_segment, 0, 0, 0x100);
    mem_write16(load_segment, 0x28, load_segment);
    mem_write16(load_segment, 0x2A, load_segment);
    mem_write16(load_segment, 0x2C, 0x0100);
    for (u16 i = 0; i < 5; ++i) {
        mem_write16(load_segment, static_cast<u16>(0x32 + 2 * i),
                    static_cast<u16>(files_driver_record.entries[i].offset));
    }
    sound_driver_bind(&files_driver_record, load_segment);
    state.playing_piece = 0;
    pending_clear();
    files_driver_trace("loaded at %04x in place of %s", load_segment, name);
    if (say_once(IN_PLACE_OF_A_DRIVER)) {
        std::fprintf(stderr,
                     "kestu: no sound driver %s: the music and sound effects from files "
                     "(Openvast's: %s)\n",
                     settings_shown(name).c_str(),
                     folder_set.openvast[0] ? settings_shown(folder_set.openvast).c_str() : "none");
    }
    return 1;
}

void files_driver_init() {
    set_result(0);
}

void files_driver_command() {
    const u16 c = mem_read16(cpu.SS, static_cast<u16>(cpu.SP + 4));
    u16 ax = 0;
    files_driver_poll_fetch();
    if (c <= 31 && c != 8) files_driver_trace("command %x%s", c, "");
    switch (c) {
    case 0:
    case 1:
        pending_clear();
        sound_channel_fade(0, FADE_SHORT_MS);
        files_driver_fade_effects(FADE_SHORT_MS);
        break;
    case 2:
        pending_clear();
        sound_channel_fade(0, FADE_LONG_MS);
        break;
    case 3:
        pending_clear();
        sound_channel_fade(0, FADE_SHORT_MS);
        break;
    case 4: files_driver_fade_effects(FADE_LONG_MS); break;
    case 5: files_driver_fade_effects(FADE_SHORT_MS); break;
    case 6:
        state.pending.music_paused = 1;
        if (sound_channels[0].active) sound_channels[0].paused = 1;
        break;
    case 7:
        state.pending.music_paused = 0;
        if (sound_channels[0].active) sound_channels[0].paused = 0;
        break;
    case 8: {
        const u16 counter = piece_counter();
        ax = counter != 0 && ((counter == state.playing_piece && sound_channels[0].active) ||
                              counter == state.pending.piece)
                 ? 1
                 : 0;
        break;
    }
    default:
        if ((c >= 32 && c <= 63) || (c >= 0x8020 && c <= 0x8026))
            files_driver_play_music(c);
        else if (c >= 64 && c <= 93)
            play_effect(c);
        break;
    }
    set_result(ax);
}

void files_driver_shutdown() {
    pending_clear();
    for (int k = 0; k < SOUND_CHANNELS; ++k) sound_channel_close(k);
    set_result(0);
}

void files_driver_tick() {
    // Only a fetch to finish reaches the sound (the music's channel opens): the audio steps a
    // wait owes are made first then, and left owed otherwise.
    if (state.pending.piece != 0) {
        machine_audio_settle();
        files_driver_poll_fetch();
    }
    set_result(0);
}

void files_driver_service() {
    set_result(0);
}

void files_driver_play_music(u16 command) {
    sound_channel_close(0);
    const u16 segment = sound_driver_segment();
    u16 piece = static_cast<u16>(piece_counter() + 1);
    if (piece == 0) piece = 1;
    mem_write16(segment, FILES_DRIVER_PIECE_COUNTER, piece);
    state.playing_piece = 0;
    pending_clear();
    char path[FILES_DRIVER_PATH];
    int loop = 0;
    const int found = files_driver_find_file("music", command, path, &loop);
    if (found < 0) return;
    if (found == 0) {
        files_driver_trace("music %04x: no file%s", command, "");
        return;
    }
    if (host_file_available(path) == 0) {
        state.pending.piece = piece;
        state.pending.command = command;
        state.pending.loop = loop;
        state.pending.music_paused = 0;
        std::memcpy(state.pending.path, path, sizeof path);
        files_driver_trace("music %04x: %s being fetched", command, path);
        return;
    }
    if (sound_channel_open(0, path, loop, FILES_DRIVER_MUSIC_VOLUME)) {
        state.playing_piece = piece;
        files_driver_trace("music %04x: %s", command, path);
    } else {
        files_driver_trace("music %04x: %s cannot be read", command, path);
    }
}

void files_driver_poll_fetch() {
    if (state.pending.piece == 0) return;
    if (piece_counter() != state.pending.piece) {
        pending_clear();
        return;
    }
    const int available = host_file_available(state.pending.path);
    if (available == 0) return;
    const pending_fetch taken = state.pending;
    pending_clear();
    if (available == 1 &&
        sound_channel_open(0, taken.path, taken.loop, FILES_DRIVER_MUSIC_VOLUME)) {
        state.playing_piece = taken.piece;
        if (taken.music_paused && sound_channels[0].active) sound_channels[0].paused = 1;
        files_driver_trace("music %04x: %s (fetched)", taken.command, taken.path);
        std::fprintf(stderr, "kestu: playing %s (fetched)\n", settings_shown(taken.path).c_str());
    } else {
        files_driver_trace("music %04x: %s cannot be fetched", taken.command, taken.path);
        std::fprintf(stderr, "kestu: cannot play %s (fetched)\n",
                     settings_shown(taken.path).c_str());
    }
}

int files_driver_find_file(const char *kind, u16 command, char *path, int *loop) {
    const int index = not_found_index(kind, command);
    if (state.not_found[index]) return -1;
    const long long now_ns = host_files_clock();
    const auto known = found_files.find(index);
    if (known != found_files.end() && now_ns >= known->second.found_ns &&
        now_ns - known->second.found_ns < FOLDER_TRUST_NS) {
        std::memcpy(path, known->second.path.c_str(), known->second.path.size() + 1);
        *loop = known->second.loop;
        return 1;
    }
    const int found = probe_file(kind, command, path, loop);
    if (found)
        found_files[index] = {path, *loop, now_ns};
    else
        state.not_found[index] = 1;
    return found;
}

namespace {

int probe_file(const char *kind, u16 command, char *path, int *loop) {
    const char *folders[FOLDERS];
    const int n = sound_folders(folders);
    const int width = command < 256 ? 2 : 4;
    for (int i = 0; i < n; ++i) {
        // Only the names that the folders' indexes hold are opened.
        const char *const numbered[] = {"sound/%s/%0*X.ogg", "sound/%s/%0*X.wav",
                                        "sound/%s/%0*x.ogg", "sound/%s/%0*x.wav"};
        for (const char *format : numbered) {
            char name[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            std::snprintf(name, sizeof name, format, kind, width, command);
#pragma GCC diagnostic pop
            if (listed(folders[i], name) && make_path(path, "%s/%s", folders[i], name) &&
                opens(path)) {
                *loop = 0;
                return 1;
            }
        }
        char list_name[64];
        std::snprintf(list_name, sizeof list_name, "sound/%s.txt", kind);
        char list_path[FILES_DRIVER_PATH];
        if (!listed(folders[i], list_name) || !make_path(list_path, "%s/%s", folders[i], list_name))
            continue;
        std::FILE *list = host_open_path(list_path, "r");
        if (!list) continue;
        char line[LIST_LINE];
        while (std::fgets(line, sizeof line, list)) {
            char name[256];
            int line_loop = 0;
            if (!list_line_match(line, command, name, &line_loop)) continue;
            if (!list_name_allowed(name)) continue;
            if (!make_path(path, "%s/sound/%s/%s", folders[i], kind, name)) continue;
            if (host_file_available(path) == -1) break; // on with the next folder
            std::fclose(list);
            *loop = line_loop;
            return 1;
        }
        std::fclose(list);
    }
    return 0;
}

} // namespace

void files_driver_fade_effects(int ms) {
    for (int k = 1; k <= 5; ++k) {
        if (sound_channels[k].active) sound_channel_fade(k, ms);
    }
}

void files_driver_trace(const char *format, ...) {
    if (!tracing()) return;
    // The line names files of the sound folders: shown whole, its control bytes as \xNN.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "files_driver: %s\n", settings_shown(text).c_str());
}

void files_driver_forget() {
    state = {0, {}, 0, {}, -1, -1};
    found_files.clear();
    say_once_again(IN_PLACE_OF_A_DRIVER);
}
