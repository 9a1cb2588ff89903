// The sound list files of the files driver: sound/music.txt and sound/effects.txt in the custom
// folder, read line by line to find the file a music or effect command plays. Whatever the list
// says, a file it names lies inside its sound folder. The input's first byte picks the list,
// the rest is the list file; the commands asked for are the first word of each of its lines
// read as a hexadecimal number, and a few fixed ones.
#include "fuzz_support.h"

#include "files_driver.h"
#include "settings.h"
#include "temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

const char *const kinds[] = {"music", "effects"};

// The custom folder, made once: a few sound files inside the sound folders and one beside them.
const kestu_test::temp_folder &custom_folder() {
    static const kestu_test::temp_folder folder;
    static bool made = false;
    if (!made) {
        for (const char *name : {"sound/music/a.wav", "sound/music/sub/g.wav",
                                 "sound/effects/b.wav", "sound/outside.wav", "secret.txt"})
            folder.write(name, "RIFF");
        made = true;
    }
    return folder;
}

std::set<u16> commands_of(const std::string &list) {
    std::set<u16> commands = {0x00, 0x20, 0x21, 0x8020};
    std::size_t at = 0;
    while (at < list.size() && commands.size() < 40) {
        const std::size_t end = std::min(list.find('\n', at), list.size());
        const std::string line = list.substr(at, end - at);
        commands.insert(static_cast<u16>(std::strtoul(line.c_str(), nullptr, 16)));
        at = end + 1;
    }
    return commands;
}

// The path lies under the folder and none of its parts after it climbs out ("..").
bool inside(const std::string &path, const std::string &folder) {
    if (path.compare(0, folder.size(), folder) != 0) return false;
    std::size_t part = folder.size();
    for (std::size_t at = part;; ++at) {
        if (at == path.size() || path[at] == '/' || path[at] == '\\') {
            if (at - part == 2 && path.compare(part, 2, "..") == 0) return false;
            if (at == path.size()) return true;
            part = at + 1;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz_init();
    if (size == 0) return 0;
    const kestu_test::temp_folder &folder = custom_folder();
    const char *kind = kinds[data[0] % 2];
    const std::string list(data + 1, data + size);
    folder.write(std::string("sound/") + kind + ".txt", list);
    std::remove(folder.path(std::string("sound/") + kinds[(data[0] + 1) % 2] + ".txt").c_str());
    const folder_set_record saved = folder_set;
    std::memset(&folder_set, 0, sizeof folder_set);
    std::snprintf(folder_set.custom, sizeof folder_set.custom, "%s", folder.root.c_str());
    files_driver_forget();
    const std::string sound_folder = folder.path(std::string("sound/") + kind + "/");
    for (const u16 command : commands_of(list)) {
        char path[FILES_DRIVER_PATH] = "";
        int loop = -1;
        if (files_driver_find_file(kind, command, path, &loop) != 1) continue;
        if (!inside(path, sound_folder) || (loop != 0 && loop != 1)) {
            std::fprintf(stderr, "the %s list named %s (loop %d) for %04x\n", kind, path, loop,
                         command);
            std::abort();
        }
    }
    files_driver_forget();
    folder_set = saved;
    return 0;
}

void fuzz_seeds(std::vector<fuzz_bytes> &out) {
    const char *const lists[] = {
        "\x00"
        "20 a.wav loop   # the theme\n0x21 sub/g.wav\n22x a.wav\n23 a.wav Loop\n# 24 a.wav\n25\n",
        "\x00"
        "26 ../outside.wav\n27 /etc/hostname\n28 \\a.wav\n29 C:a.wav\n2A sub/../../outside.wav\n",
        "\x01"
        "4A b.wav\n4B ../../secret.txt\n8020 b.wav loop\n",
    };
    for (const char *l : lists) {
        const std::size_t n = 1 + std::strlen(l + 1);
        out.emplace_back(l, l + n);
    }
}

void fuzz_dictionary(std::vector<std::string> &out) {
    for (const char *word : {"..", "/", "\\", ":", "#", "loop", "0x", "\n", " ", "sub/"})
        out.emplace_back(word);
}
