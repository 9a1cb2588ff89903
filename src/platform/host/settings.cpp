// Settings chosen at start-up: the folders, the window and the seed.
#include "settings.h"

#include "host_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

folder_set_record folder_set;
int resizable_mode = 1;
i32 screen_size[2] = {0, 0};
int window_scale = 3;
u8 sides_mode = 0;
i32 fixed_seed = -1;
const char *game_folder_named_by = nullptr;
int window_width = 960;
int window_height = 720;

namespace {

// The largest screen or window side taken from the environment; larger values are refused
// rather than handed to SDL (and 3 x the side must not overflow).
constexpr long MAX_SIDE = 8192;

bool file_opens(const char *path) {
    std::FILE *f = host_open_regular(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// "%s<sep>%s" into out; false when it does not fit.
bool join(char *out, std::size_t size, const char *a, const char *b) {
    const int n = std::snprintf(out, size, "%s%s", a, b);
    return n >= 0 && static_cast<std::size_t>(n) < size;
}

// Reads "<number>x<number>"; each part is optional as long as the x or one number is there, as
// far as the caller allows. Returns how many numbers were read (0, 1 or 2) in order.
int parse_pair(const char *text, long *first, long *second, bool *well_formed) {
    const char *x = std::strchr(text, 'x');
    *well_formed = false;
    if (!x) return settings_parse_number(text, -MAX_SIDE, MAX_SIDE, first) ? 1 : 0;
    char left[64];
    const std::size_t left_len = static_cast<std::size_t>(x - text);
    if (left_len >= sizeof left) return 0;
    std::memcpy(left, text, left_len);
    left[left_len] = '\0';
    if (!settings_parse_number(left, -MAX_SIDE, MAX_SIDE, first)) return 0;
    if (!settings_parse_number(x + 1, -MAX_SIDE, MAX_SIDE, second)) return 1;
    *well_formed = true;
    return 2;
}

// What named the game folder, as its lines say it after the folder's name.
std::string game_folder_source() {
    if (!game_folder_named_by)
        return "the default: neither a first argument nor KESTU_GAME names one";
    if (!game_folder_named_by[0]) return "found near the program";
    return std::string(game_folder_named_by) + " names it";
}

// The links from path on to the name that is not there, as a line says them: "a link to B,
// which is a link to C, which is not there" (each as the link holds it); "" when path is no
// link that leads nowhere. The host follows at most 40 links in a name, and so does this.
std::string links_to_nothing(const std::string &path) {
    std::string name = path;
    std::string said;
    for (int links = 0; links <= 40; ++links) {
        struct stat entry;
        if (lstat(name.c_str(), &entry) != 0)
            return errno == ENOENT && links > 0 ? said + ", which is not there" : "";
        if (!S_ISLNK(entry.st_mode)) return "";
        char target[1024];
        const ssize_t length = readlink(name.c_str(), target, sizeof target - 1);
        if (length < 0) return "";
        target[length] = '\0';
        said += (links == 0 ? "a link to " : ", which is a link to ") + settings_shown(target);
        // A relative target is taken from the link's own folder.
        const std::size_t slash = name.rfind('/');
        name = target[0] == '/' || slash == std::string::npos ? std::string(target)
                                                              : name.substr(0, slash + 1) + target;
    }
    return "";
}

// An empty name is no folder: taken as one, every save would go beside the root folder's names
// ("" + "/" + the file's name).
void say_empty_game_folder(bool argument) {
    std::fputs(argument ? "kestu: the game folder's name is empty (the first argument is \"\"); "
                          "give a folder (. for the current one), or no first argument for the "
                          "usual one\n"
                        : "kestu: the game folder's name is empty (KESTU_GAME is set to \"\"); "
                          "give a folder (. for the current one), or unset KESTU_GAME for the "
                          "usual one\n",
               stderr);
}

} // namespace

long settings_number(const char *value, long low, long high, long fallback) {
    long v = 0;
    return settings_parse_number(value, low, high, &v) ? v : fallback;
}

int settings_switch(const char *value, int fallback) {
    long v = 0;
    if (!settings_parse_number(value, LONG_MIN, LONG_MAX, &v)) return fallback;
    return v != 0 ? 1 : 0;
}

int settings_hd_scale(const char *value, bool verify) {
    const long v = settings_number(value, 0, 8, -1);
    return v == 0 || v == 2 || v == 3 || v == 4 || v == 6 || v == 8 ? static_cast<int>(v)
           : verify                                                 ? 0
                                                                    : 4;
}

int settings_parse_number(const char *text, long min, long max, long *out) {
    if (!text) return 0;
    errno = 0;
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE) return 0;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0' || v < min || v > max) return 0;
    *out = v;
    return 1;
}

void startup_apply_arguments(int argc, char **argv) {
    for (int i = 2; i < argc; ++i) {
        if (startup_is_setting(argv[i])) putenv(argv[i]);
    }
}

std::string startup_usage(const char *program, bool standalone) {
    std::string text = std::string("usage: ") + program + " [GAME_FOLDER] [KESTU_NAME=value ...]\n";
    text +=
        standalone
            ? "  GAME_FOLDER       where the saved games and the hall of honour go, made when "
              "missing\n"
            : "  GAME_FOLDER       the folder of the installed DOS game, which holds OSTRELL.EXE\n";
    text +=
        "                    (when not given: KESTU_GAME, else \"game\" near the program or in\n"
        "                    the current folder). The first argument is always the game folder,\n"
        "                    also when it reads KESTU_NAME=value; a folder whose name begins\n"
        "                    with \"-\" is given as ./-name\n"
        "  KESTU_NAME=value  a setting, after the game folder or in the environment;\n"
        "                    README.md, \"Configuration\", lists them all\n"
        "  -h, --help        this text\n";
    return text;
}

bool startup_is_setting(const char *argument) {
    return std::strncmp(argument, "KESTU_", 6) == 0 && std::strchr(argument, '=') != nullptr;
}

std::string startup_first_argument_line(int argc, char **argv, const char *program) {
    if (argc < 2) return "";
    const char *given = argv[1];
    if (std::strncmp(given, "KESTU_", 6) != 0) return "";
    const char *p = given + 6;
    while (std::isupper(static_cast<unsigned char>(*p)) ||
           std::isdigit(static_cast<unsigned char>(*p)) || *p == '_')
        ++p;
    if (p == given + 6 || *p != '=') return "";
    const std::string shown = settings_shown(given);
    const std::string invoked = settings_shown(argv[0] && argv[0][0] ? argv[0] : program);
    return "kestu: the first argument " + shown +
           " is the game folder, not a setting; a setting goes after the folder (" + invoked +
           " FOLDER " + shown + ") or into the environment (" + shown + " " + invoked + ")\n";
}

int startup_answer_options(int argc, char **argv, const char *program, bool standalone) {
    const std::string usage = startup_usage(program, standalone);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(usage.c_str(), stdout);
            return 0;
        }
    }
    if (argc >= 2 && argv[1][0] == '-') {
        const std::string given = settings_shown(argv[1]);
        std::fprintf(
            stderr,
            "kestu: %s is not an option and not a game folder (a folder of that name is given "
            "as ./%s)\n",
            given.c_str(), given.c_str());
        std::fputs(usage.c_str(), stderr);
        return 2;
    }
    if (argc >= 2 && argv[1][0] == '\0') {
        say_empty_game_folder(true);
        return 2;
    }
    // After the game folder only settings stand: anything else would be skipped unseen.
    for (int i = 2; i < argc; ++i) {
        if (startup_is_setting(argv[i])) continue;
        const std::string given = argv[i][0] != '\0' ? settings_shown(argv[i]) : "\"\"";
        std::fprintf(stderr,
                     "kestu: %s is not an option and not a setting (the game folder is the first "
                     "argument; a setting is given as KESTU_NAME=value)\n",
                     given.c_str());
        std::fputs(usage.c_str(), stderr);
        return 2;
    }
    return -1;
}

int startup_find_game_folder(int argc, char **argv, const char *base, const char *marker_upper,
                             const char *marker_lower, char *out, std::size_t size, bool needed) {
    const char *given = argc >= 2 ? argv[1] : std::getenv("KESTU_GAME");
    if (given) {
        game_folder_named_by = argc >= 2 ? "the first argument" : "KESTU_GAME";
        if (given[0] == '\0') {
            out[0] = '\0';
            say_empty_game_folder(argc >= 2);
            return -2;
        }
        // A file named as the folder would let the game play and fail at every save.
        struct stat st;
        const bool too_long = !join(out, size, given, "");
        const bool no_folder = !too_long && stat(given, &st) == 0 && !S_ISDIR(st.st_mode);
        if ((too_long || no_folder) && !needed) {
            // A run that keeps nothing there goes on without it: nothing is read from it, and
            // nothing written.
            out[0] = '\0';
            return 0;
        }
        if (too_long) {
            out[0] = '\0';
            std::fprintf(stderr, "kestu: the game folder's path is too long (%s): %s\n",
                         game_folder_source().c_str(), settings_shown(given).c_str());
            return -1;
        }
        if (no_folder) {
            std::fprintf(stderr, "kestu: the game folder %s (%s) is not a folder\n",
                         settings_shown(given).c_str(), game_folder_source().c_str());
            return -1;
        }
        return 0;
    }
    game_folder_named_by = "";
    static const char *const candidates[] = {"game", "../../../game", "../../game", ".",
                                             "../../.."};
    for (const char *candidate : candidates) {
        char folder[1024];
        char path[1200];
        if (!join(folder, sizeof folder, base, candidate)) continue;
        const char *markers[] = {marker_upper, marker_lower};
        for (const char *marker : markers) {
            std::snprintf(path, sizeof path, "%s/%s", folder, marker);
            if (file_opens(path) && join(out, size, folder, "")) return 0;
        }
    }
    game_folder_named_by = nullptr;
    join(out, size, "game", "");
    return 0;
}

int startup_find_pack_folder(const char *variable, const char *env_value, const char *base,
                             const char *name, const char *marker, char *out, std::size_t size) {
    out[0] = '\0';
    // An empty value names no folder: the start-up check has said so, and the folder is looked
    // for as when the variable is unset (KESTU_ASSETS refuses the run before it gets here).
    if (env_value && env_value[0] != '\0') {
        if (std::strcmp(env_value, "none") == 0) return 0;
        if (!join(out, size, env_value, "")) {
            out[0] = '\0';
            std::fprintf(stderr, "kestu: %s is too long a path\n", variable);
            return -1;
        }
        if (const int error = host_folder_error(env_value))
            std::fprintf(stderr,
                         "kestu: cannot look into %s, the %s folder that %s names: %s; nothing "
                         "is taken from it\n",
                         settings_shown(env_value).c_str(),
                         std::strcmp(name, "assets") == 0 ? "asset pack's" : "Openvast", variable,
                         std::strerror(error));
        return 0;
    }
    static const char *const prefixes[] = {"", "../", "../Resources/"};
    char folder[1100];
    char path[1300];
    for (const char *prefix : prefixes) {
        if (std::snprintf(folder, sizeof folder, "%s%s%s", base, prefix, name) >=
            static_cast<int>(sizeof folder))
            continue;
        std::snprintf(path, sizeof path, "%s/%s", folder, marker);
        if (file_opens(path) && join(out, size, folder, "")) return 0;
    }
    std::snprintf(path, sizeof path, "%s/%s", name, marker);
    if (file_opens(path)) join(out, size, name, "");
    return 0;
}

std::string startup_unwritable_game_folder_line(const char *folder, int write_error,
                                                int read_error) {
    if (write_error == 0) return "";
    const std::string start =
        "kestu: the game folder " + settings_shown(folder) + " (" + game_folder_source() + ")";
    const std::string written = std::strerror(write_error);
    if (read_error == 0)
        return start + " cannot be written: " + written +
               "; no game can be saved there (the games saved in it can still be loaded)\n";
    const std::string read = std::strerror(read_error);
    return start +
           (read_error == write_error
                ? " cannot be written or read: " + written
                : " cannot be written (" + written + ") or read (" + read + ")") +
           "; no game can be saved there or loaded from it\n";
}

void startup_say_unwritable_game_folder(const char *folder) {
    std::fputs(startup_unwritable_game_folder_line(folder, host_folder_write_error(folder),
                                                   host_folder_read_error(folder))
                   .c_str(),
               stderr);
}

int startup_make_game_folder(const char *folder) {
    if (!folder[0]) return 0;
    struct stat st;
    if (stat(folder, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            // The start goes on, for the games already saved there; every save would fail.
            startup_say_unwritable_game_folder(folder);
            return 0;
        }
        // A file where the fallback "game" would be (a folder that was given is looked at when
        // it is found).
        std::fprintf(stderr, "kestu: the game folder %s (%s) is not a folder\n",
                     settings_shown(folder).c_str(), game_folder_source().c_str());
        return -1;
    }
    std::string failed;
    if (const int error = host_make_folder(folder, &failed)) {
        // The folder on its path that could not be made is named, with its own reason.
        std::string whole = folder;
        while (whole.size() > 1 && whole.back() == '/') whole.pop_back();
        const std::string where = failed == whole ? "" : settings_shown(failed) + ": ";
        // A link there is named as such: mkdir says "File exists" of one that leads nowhere,
        // and the host's "Too many levels of symbolic links" does not say which name loops.
        struct stat entry;
        const bool link = lstat(failed.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
        const std::string chain = link && error == EEXIST ? links_to_nothing(failed) : "";
        if (!chain.empty()) {
            std::fprintf(stderr,
                         "kestu: the game folder %s (%s) does not exist and cannot be made: "
                         "%s%s\n",
                         settings_shown(folder).c_str(), game_folder_source().c_str(),
                         where.c_str(), chain.c_str());
        } else if (link && error == ELOOP) {
            std::fprintf(stderr,
                         "kestu: the game folder %s (%s) does not exist and cannot be made: %sa "
                         "link in a loop of links (%s)\n",
                         settings_shown(folder).c_str(), game_folder_source().c_str(),
                         where.c_str(), std::strerror(error));
        } else {
            std::fprintf(stderr,
                         "kestu: the game folder %s (%s) does not exist and cannot be made: %s%s\n",
                         settings_shown(folder).c_str(), game_folder_source().c_str(),
                         where.c_str(), std::strerror(error));
        }
        return -1;
    }
    char *full = realpath(folder, nullptr);
    std::fprintf(stderr,
                 "kestu: made the game folder %s (it did not exist; %s); saved games and the "
                 "hall of honour go there\n",
                 settings_shown(full ? full : folder).c_str(), game_folder_source().c_str());
    std::free(full);
    return 1;
}

int startup_custom_folder(const char *env_value, const char *game, char *out, std::size_t size) {
    // An empty value names no folder: the default is taken, as the start-up check has said.
    if (env_value && env_value[0] == '\0') env_value = nullptr;
    // No game folder (a trial's that could not be kept), no custom folder inside it: "/custom"
    // would be the root folder's.
    const int n = env_value ? std::snprintf(out, size, "%s", env_value)
                  : game[0] ? std::snprintf(out, size, "%s/custom", game)
                            : std::snprintf(out, size, "%s", "");
    if (n < 0 || static_cast<std::size_t>(n) >= size) {
        out[0] = '\0';
        std::fprintf(stderr, "kestu: the custom folder's path is too long\n");
        return -1;
    }
    // The default "<game>/custom" is there only when the user makes it; one that KESTU_CUSTOM
    // names is meant to be there.
    if (env_value) {
        if (const int error = host_folder_error(env_value))
            std::fprintf(stderr,
                         "kestu: cannot look into %s, the custom folder that KESTU_CUSTOM names: "
                         "%s; nothing is taken from it\n",
                         settings_shown(env_value).c_str(), std::strerror(error));
    }
    return 0;
}

std::string startup_no_display_line(const char *requested, const char *current,
                                    const char *ai_trial, const char *script,
                                    const char *script_quit) {
    if (requested && requested[0] != '\0') return "";
    if (current && std::strcmp(current, "offscreen") != 0 && std::strcmp(current, "dummy") != 0)
        return "";
    if (settings_switch(ai_trial, 0) != 0) return "";
    if (script && script_quit) return "";
    return std::string("kestu: no display: ") +
           (current
                ? std::string("SDL's video driver here is ") + current + ", which shows no window"
                : std::string("no video driver of SDL started")) +
           "; to play without one, by script, see README.md, \"Playing by script, headless\"\n";
}

u8 settings_parse_sides(const char *value) {
    if (!value) return 0;
    if (std::strcmp(value, "blur") == 0) return 1;
    if (std::strcmp(value, "edges") == 0) return 2;
    if (std::strcmp(value, "black") == 0) return 3;
    return 0;
}

void settings_read_screen(const char *resizable, const char *verify, const char *screen) {
    bool resizing_off = false;
    if (resizable) {
        long v = 0;
        if (settings_parse_number(resizable, -2147483647L, 2147483647L, &v)) {
            resizable_mode = v != 0;
            resizing_off = v == 0;
        } else {
            // Not a number: the default, as when unset.
            resizable_mode = verify ? 0 : 1;
            std::fprintf(stderr, "kestu: KESTU_RESIZABLE=%s: not a number; taken as %d\n",
                         settings_shown(resizable).c_str(), resizable_mode);
        }
    } else {
        resizable_mode = verify ? 0 : 1;
    }
    screen_size[0] = 0;
    screen_size[1] = 0;
    if (!screen) return;
    long w = 0, h = 0;
    bool well_formed = false;
    if (parse_pair(screen, &w, &h, &well_formed) != 2 || !well_formed) {
        std::fprintf(stderr,
                     "kestu: KESTU_SCREEN=%s: not WIDTHxHEIGHT (each up to %ld); taken as unset "
                     "(the map screen follows the window)\n",
                     settings_shown(screen).c_str(), MAX_SIDE);
        return;
    }
    if (resizing_off) {
        std::fprintf(stderr,
                     "kestu: KESTU_SCREEN=%s: not with KESTU_RESIZABLE=%s, which keeps every "
                     "screen at 320x200; taken as unset\n",
                     settings_shown(screen).c_str(), settings_shown(resizable).c_str());
        return;
    }
    // The least screen is the game's own, 320 x 200: a smaller side is raised to it.
    screen_size[0] = static_cast<i32>(std::max(w, 320L));
    screen_size[1] = static_cast<i32>(std::max(h, 200L));
    if (screen_size[0] != w || screen_size[1] != h)
        std::fprintf(stderr, "kestu: KESTU_SCREEN=%s: not at least 320x200; taken as %dx%d\n",
                     settings_shown(screen).c_str(), screen_size[0], screen_size[1]);
    resizable_mode = 1;
}

void settings_read_window(const char *window) {
    window_scale = 3;
    if (screen_size[0] > 0) {
        window_width = window_scale * screen_size[0];
        window_height = window_scale * screen_size[1];
        if (window)
            std::fprintf(stderr,
                         "kestu: KESTU_WINDOW=%s: not with KESTU_SCREEN, whose window is three "
                         "times the screen; taken as %dx%d\n",
                         settings_shown(window).c_str(), window_width, window_height);
        return;
    }
    window_width = 960;
    window_height = 720;
    if (!window) return;
    long w = 0, h = 0;
    bool well_formed = false;
    const int read = parse_pair(window, &w, &h, &well_formed);
    // "800" is a width alone; anything else but WIDTHxHEIGHT ("800x", "x600", "0x0") is refused
    // whole and the default size taken.
    const bool width_alone = read == 1 && !std::strchr(window, 'x');
    if (!(width_alone || (read == 2 && well_formed)) || w < 1 || (read == 2 && h < 1)) {
        std::fprintf(stderr,
                     "kestu: KESTU_WINDOW=%s: not WIDTHxHEIGHT or WIDTH (each from 1 to %ld); "
                     "taken as %dx%d\n",
                     settings_shown(window).c_str(), MAX_SIDE, window_width, window_height);
        return;
    }
    // The least window shows the game's own 320 x 200 screen at one window pixel a game pixel:
    // a smaller side is raised to it, as for KESTU_SCREEN.
    window_width = static_cast<int>(std::max(w, 320L));
    if (read == 2) window_height = static_cast<int>(std::max(h, 200L));
    if (window_width != w || (read == 2 && window_height != h))
        std::fprintf(stderr, "kestu: KESTU_WINDOW=%s: not at least 320x200; taken as %dx%d\n",
                     settings_shown(window).c_str(), window_width, window_height);
}

void settings_read_seed(const char *seed) {
    if (!seed) {
        fixed_seed = -1;
        return;
    }
    long v = 0;
    if (!settings_parse_number(seed, -2147483647L - 1, 2147483647L, &v)) {
        std::fprintf(stderr,
                     "kestu: KESTU_SEED=%s: not a whole number from -2147483648 to 2147483647; "
                     "taken as unset (a seed from the clock)\n",
                     settings_shown(seed).c_str());
        fixed_seed = -1;
        return;
    }
    fixed_seed = static_cast<i32>(v & 0x7FFF);
}

int settings_seed_given(const char *seed) {
    long v = 0;
    return settings_parse_number(seed, -2147483647L - 1, 2147483647L, &v);
}
