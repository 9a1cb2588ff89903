// The DOS program loader and the built-in data segment.
//
// MZ header fields read (little-endian words at these file offsets):
//   00h "MZ"   02h bytes in the last page   04h pages of 512 bytes   06h relocation count
//   08h header size in paragraphs   0Eh initial SS   10h initial SP   14h initial IP
//   16h initial CS   18h offset of the relocation table ({u16 offset, u16 segment} entries)
//
// Overlay directory inside the load module: 32-byte entries; +4 the overlay's size in
// paragraphs, +8 the file offset of its header (u32), +14 the number i + 2 of entry i.
// Overlay header at file offset g: +2 header size in paragraphs, +6 count m of 4-byte units
// before the relocations, +8 relocation count n; relocations from g + 16 + 4m, code from
// g + 16 x header size.
//
// Overlay call stub (12 or 14 bytes): 9A (AB|91) 0D 0D 11, EA off seg (far jump), the overlay
// number word at +10 (low 14 bits), and in 14-byte stubs a segment delta word at +12.
#include "exe_load.h"

#include "host_files.h"
#include "settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

overlay_table_record overlay_table;
exe_entry_record exe_entry;
int exe_dos_program_mode = 0;

namespace {

constexpr u16 GAME_ENTRY_CS = 0x0E2D;
constexpr u16 GAME_ENTRY_IP = 0x0150;
// The loaded program's memory ends where the EMS page frame begins.
constexpr u32 PROGRAM_MEMORY_END = 0x90000;
// The highest linear address a word can start at and still be formed by segment:offset.
constexpr u32 LAST_WORD_ADDRESS = 0x10FFFE;
constexpr u32 ADDRESSABLE_END = 0x110000;

// Far pointers of the game's data into its code: their segment words are relocated as the
// loader relocates the image.
constexpr u16 builtin_segment_words[] = {0x27D7, 0x2AC6, 0x2ACA, 0x2ACE, 0x2AD2,
                                         0x2AD6, 0x2ADA, 0x2B22, 0x2B34, 0x2B38};

u16 word_at(const u8 *p, std::size_t at) {
    return static_cast<u16>(p[at] | (p[at + 1] << 8));
}
u32 dword_at(const u8 *p, std::size_t at) {
    return word_at(p, at) | (static_cast<u32>(word_at(p, at + 2)) << 16);
}

void relocate_word(u32 linear) {
    if (linear > LAST_WORD_ADDRESS) return; // past what the machine can address: skipped
    const u16 v =
        static_cast<u16>((dos_memory[linear] | (dos_memory[linear + 1] << 8)) + LOAD_SEGMENT);
    dos_memory[linear] = lo_byte(v);
    dos_memory[linear + 1] = hi_byte(v);
}

bool stub_at(const u8 *m, std::size_t length, std::size_t s) {
    return s + 6 <= length && m[s] == 0x9A && (m[s + 1] == 0xAB || m[s + 1] == 0x91) &&
           m[s + 2] == 0x0D && m[s + 3] == 0x0D && m[s + 4] == 0x11 && m[s + 5] == 0xEA;
}

int damaged(const char *name) {
    std::fprintf(stderr, "kestu: %s is damaged\n", settings_shown(name).c_str());
    return -1;
}

// Loads the overlays of the directory at d. 0, or -1 when one does not fit the machine.
int load_overlays(const char *name, const u8 *file, std::size_t size, const u8 *module,
                  std::size_t length, std::size_t d) {
    u32 load_segment = OVERLAY_FIRST_SEGMENT;
    for (int i = 0; i < OVERLAY_MAX && d + 32u * (i + 1) <= length; ++i) {
        const std::size_t e = d + 32u * i;
        const u64 g = dword_at(module, e + 8);
        if (word_at(module, e + 14) != i + 2 || size < g + 16) break;
        const u32 paragraphs = word_at(module, e + 4);
        const u32 base = load_segment * 16;
        if (base + paragraphs * 16 > ADDRESSABLE_END) return damaged(name);
        overlay_table.count = i + 1;
        overlay_table.segment[i] = static_cast<u16>(load_segment);

        const u64 code = g + 16u * word_at(file, g + 2);
        const u64 available = code < size ? size - code : 0;
        const u64 bytes = available < paragraphs * 16u ? available : paragraphs * 16u;
        if (bytes > 0) std::memcpy(dos_memory + base, file + code, bytes);

        const u64 relocations = g + 16 + 4u * word_at(file, g + 6);
        const u32 n = word_at(file, g + 8);
        for (u32 r = 0; r < n; ++r) {
            const u64 at = relocations + 4u * r;
            if (at + 4 > size) break; // entries past the end of the file are skipped
            const u16 offset = word_at(file, at);
            const u16 segment = word_at(file, at + 2);
            relocate_word((load_segment + segment) * 16 + offset);
        }
        if (d + 32u * (i + 2) > length) break;
        load_segment += paragraphs;
    }
    return 0;
}

} // namespace

u16 overlay_segment(int k) {
    if (k < 1 || k > overlay_table.count) return 0;
    return overlay_table.segment[k - 1];
}

int exe_find_overlay_table(const u8 *module, std::size_t length) {
    for (std::size_t d = 0; d + 208 <= length; d += 2) {
        bool match = true;
        for (u16 j = 0; j < 6 && match; ++j) match = word_at(module, d + 14 + 32u * j) == j + 2;
        if (match) return static_cast<int>(d);
    }
    return -1;
}

void exe_patch_overlay_stubs(const u8 *module, std::size_t length) {
    const u32 image = static_cast<u32>(LOAD_SEGMENT) * 16;
    std::size_t previous = 0;
    bool have_previous = false;
    std::size_t size = 12;
    for (std::size_t s = 0; s + 15 <= length; ++s) {
        if (!stub_at(module, length, s)) continue;
        std::size_t next_distance = 0;
        for (std::size_t gap = 12; gap <= 14 && next_distance == 0; ++gap)
            if (stub_at(module, length, s + gap)) next_distance = gap;
        if (next_distance == 12 || next_distance == 14) {
            size = next_distance;
        } else if (have_previous && (s - previous == 12 || s - previous == 14)) {
            size = s - previous;
        }
        previous = s;
        have_previous = true;

        u8 *stub = dos_memory + image + s;
        if (module[s + 1] == 0xAB) {
            const int k = word_at(module, s + 10) & 0x3FFF;
            const u16 delta = size == 14 ? word_at(module, s + 12) : 0;
            const u16 segment = static_cast<u16>(overlay_segment(k) + delta);
            stub[8] = lo_byte(segment);
            stub[9] = hi_byte(segment);
        }
        std::memmove(stub, stub + 5, 5);
    }
}

int exe_load_builtin_data_from(const builtin_data_run *runs, int count) {
    mem_fill(DATA_SEGMENT, 0, 0, DATA_SEGMENT_INITIALISED);
    u32 end = 0;
    for (int i = 0; i < count; ++i) {
        const builtin_data_run &run = runs[i];
        if (run.offset != end ||
            static_cast<u32>(run.offset) + run.length > DATA_SEGMENT_INITIALISED)
            return -1;
        end = static_cast<u32>(run.offset) + run.length;
        if (run.kind == BUILTIN_ZEROS) continue;
        if (!run.content) return -1;
        if (run.kind == BUILTIN_WORDS) {
            const u16 *words = static_cast<const u16 *>(run.content);
            for (u32 w = 0; w < run.length / 2u; ++w)
                ds_write16(static_cast<u16>(run.offset + 2 * w), words[w]);
        } else {
            mem_write_block(DATA_SEGMENT, run.offset, run.content, run.length);
        }
    }
    if (end != DATA_SEGMENT_INITIALISED) return -1;
    for (u16 at : builtin_segment_words)
        ds_write16(at, static_cast<u16>(ds_read16(at) + LOAD_SEGMENT));
    return 0;
}

int exe_load_builtin_data() {
    return exe_load_builtin_data_from(builtin_data_runs, builtin_data_run_count);
}

#if KESTU_STANDALONE

// The standalone build carries no program image: only the data segment, always built in.
int exe_load(const char *name) {
    (void)name;
    overlay_table.count = 0;
    if (exe_load_builtin_data() != 0) {
        std::fprintf(stderr, "kestu: the built-in data segment is damaged\n");
        return -1;
    }
    return 0;
}

#else

namespace {

// The game folder as the not-found line names it: its whole path, also when it is relative to
// the current folder and does not exist (the fallback "game" of a run that names none); an
// empty name (an empty first argument) as ''.
std::string game_folder_shown() {
    std::string folder = folder_set.game;
    if (folder.empty()) return "''";
    if (char *full = realpath(folder_set.game, nullptr)) {
        folder = full;
        std::free(full);
    } else if (folder[0] != '/') {
        char current[4096];
        if (getcwd(current, sizeof current)) folder = std::string(current) + "/" + folder;
    }
    return settings_shown(folder);
}

} // namespace

int exe_load(const char *name) {
    std::size_t size = 0;
    // A folder or a pipe in the program's place is said by the line below, with the rest.
    const bool quiet = host_refusals_quiet;
    host_refusals_quiet = true;
    errno = 0;
    u8 *file = host_read_game_file(name, &size);
    const int error = errno;
    host_refusals_quiet = quiet;
    if (!file) {
        const char *role = exe_dos_program_mode ? "the DOS program that KESTU_DOS_PROGRAM names"
                                                : "the game's DOS program";
        // The file the reader tried first: the custom folder's copy comes before the game
        // folder's (host_fopen).
        char path[HOST_PATH_SIZE];
        const bool custom = folder_set.custom[0] != '\0' &&
                            host_find_file(folder_set.custom, name, path, sizeof path);
        if (!custom && !host_game_path(name, path)) {
            std::fprintf(stderr,
                         "kestu: %s not found in the game folder %s, where %s is looked "
                         "for: %s\n",
                         settings_shown(name).c_str(), game_folder_shown().c_str(), role,
                         std::strerror(ENOENT));
        } else {
            // There, but it could not be opened or read. The reader went on to the built-in
            // files after the failed open, so the open is asked again for its reason; one that
            // opens now had its read fail. errno is cleared first: an open that succeeds leaves
            // it as it was, the failed read's reason, which an open's reason is never taken for.
            errno = 0;
            std::FILE *again = host_open_regular_unsaid(path, "rb");
            const int open_error = errno;
            if (again) std::fclose(again);
            const int why = again ? (error != 0 ? error : EIO) : open_error;
            std::fprintf(stderr, "kestu: cannot read %s, %s: %s\n", settings_shown(path).c_str(),
                         role, host_open_reason(why));
        }
        return -1;
    }
    const int result = exe_load_image(name, file, size);
    std::free(file);
    return result;
}

#endif

int exe_load_image(const char *name, const u8 *file, std::size_t size) {
    if (size < 64 || file[0] != 'M' || file[1] != 'Z') {
        std::fprintf(stderr, "kestu: %s is not a DOS program\n", settings_shown(name).c_str());
        return -1;
    }
    const u32 last_page = word_at(file, 2);
    const u32 pages = word_at(file, 4);
    const u32 image_length = last_page != 0 ? pages * 512 - 512 + last_page : pages * 512;
    const u32 header = word_at(file, 8) * 16u;
    const u32 relocation_count = word_at(file, 6);
    const u32 relocation_table = word_at(file, 0x18);
    if (pages == 0 || size < image_length || image_length <= header ||
        relocation_table + 4 * relocation_count > size)
        return damaged(name);
    const u8 *module = file + header;
    const std::size_t length = image_length - header;
    const u32 image = static_cast<u32>(LOAD_SEGMENT) * 16;
    if (image + length > PROGRAM_MEMORY_END) return damaged(name);

    std::memcpy(dos_memory + image, module, length);
    for (u32 r = 0; r < relocation_count; ++r) {
        const u32 at = relocation_table + 4 * r;
        relocate_word(image + word_at(file, at + 2) * 16u + word_at(file, at));
    }

    overlay_table.count = 0;
    exe_entry.ss = static_cast<u16>(word_at(file, 0x0E) + LOAD_SEGMENT);
    exe_entry.sp = word_at(file, 0x10);
    if (exe_dos_program_mode) {
        exe_entry.cs = static_cast<u16>(word_at(file, 0x16) + LOAD_SEGMENT);
        exe_entry.ip = word_at(file, 0x14);
        return 0;
    }
    exe_entry.cs = GAME_ENTRY_CS;
    exe_entry.ip = GAME_ENTRY_IP;

    const int d = exe_find_overlay_table(module, length);
    if (d < 0) {
        std::fprintf(stderr, "kestu: %s has no overlay table (not Norvast's OSTRELL.EXE?)\n",
                     settings_shown(name).c_str());
        return -1;
    }
    if (load_overlays(name, file, size, module, length, static_cast<std::size_t>(d)) != 0)
        return -1;
    exe_patch_overlay_stubs(module, length);

    const char *builtin = std::getenv("KESTU_BUILTIN_DATA");
    if (builtin && std::strcmp(builtin, "1") == 0) {
        if (exe_load_builtin_data() != 0) {
            std::fprintf(stderr, "kestu: the built-in data segment is damaged\n");
            return -1;
        }
    }
    return 0;
}
