// A lean emulated PC for the DOS, BIOS, EMS and port tests: cleared memory and registers, a
// temporary game folder, a clock the test drives and a plain-folder host in place of the
// modules around the services.
#pragma once

#include "bios.h"
#include "dos.h"
#include "ems.h"
#include "machine.h"
#include "poll.h"
#include "ports.h"
#include "settings.h"
#include "sound_chips.h"

#include "process_state.h"
#include "scoped_environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <optional>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace pc_test {

struct world {
    double clock_ms = 0;
    bool virtual_clock = true;
    int polls = 0;
    int pumps = 0;
    int opens = 0;
    std::vector<std::string> chained;
    std::function<void()> on_poll;
};
inline world the;

inline u32 fake_clock() {
    return static_cast<u32>(the.clock_ms);
}
inline bool fake_is_virtual() {
    return the.virtual_clock;
}
inline void fake_advance(double ms) {
    the.clock_ms += ms;
}
inline void fake_poll() {
    ++the.polls;
    if (the.on_poll) the.on_poll();
}
inline void fake_pump() {
    ++the.pumps;
}
inline u32 fake_wait(u32 ms) {
    the.clock_ms += ms;
    return fake_clock();
}
inline bool fake_quit() {
    return 0;
}
// The game folder's file whose name equals `name` ignoring case.
inline bool find_in_folder(const char *name, char *out) {
    std::snprintf(out, 2048, "%s/%s", folder_set.game, name);
    if (access(out, F_OK) == 0) return true;
    DIR *d = opendir(folder_set.game);
    if (!d) return false;
    bool found = false;
    while (const dirent *e = readdir(d)) {
        if (strcasecmp(e->d_name, name) == 0) {
            std::snprintf(out, 2048, "%s/%s", folder_set.game, e->d_name);
            found = true;
            break;
        }
    }
    closedir(d);
    return found;
}
inline std::FILE *fake_open(const char *name, const char *mode) {
    ++the.opens;
    char path[2048];
    if (!find_in_folder(name, path) && std::strchr(mode, 'r') && !std::strchr(mode, '+')) {
        return nullptr;
    }
    if (std::strchr(mode, 'w') && !find_in_folder(name, path)) {
        std::snprintf(path, sizeof path, "%s/%s", folder_set.game, name);
    }
    return std::fopen(path, mode);
}
inline int fake_game_path(const char *name, char *out) {
    return find_in_folder(name, out) ? 1 : 0;
}
inline void fake_chain(const char *line) {
    the.chained.emplace_back(line);
}
inline unsigned long long fake_host_ms() {
    return static_cast<unsigned long long>(the.clock_ms);
}

constexpr u16 SCRATCH = 0x2000; // strings and buffers of the tests

class pc : public ::testing::Test {
  protected:
    std::string folder;
    // The game folder, the DOS links and the switches as the test found them.
    kestu_test::kept_values as_found;
    std::optional<kestu_test::scoped_environment> switches;

    void SetUp() override {
        char tmpl[] = "/tmp/kestu-dos-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder = tmpl;
        as_found.set_text(folder_set.game, tmpl);
        the = world{};
        as_found.set(dos_links,
                     {fake_clock, fake_is_virtual, fake_advance, fake_poll, fake_pump, fake_wait,
                      fake_quit, fake_open, fake_game_path, fake_chain, fake_host_ms,
                      host_sync_file, host_sync_folder, host_open_regular});
        std::memset(dos_memory, 0, sizeof dos_memory);
        cpu_reset_registers();
        dos_close_all();
        dos_command_line[0] = '\0';
        switches.reset();
        switches.emplace(std::initializer_list<std::pair<const char *, const char *>>{
            {"KESTU_COMMAND_LINE", nullptr}, {"KESTU_MUSIC", nullptr}, {"KESTU_CLASSIC", nullptr}});
        dos_memory_setup();
        ems_boot();
        as_found.keep(pit_channel0_count); // the timer's rate, which a test may program
        ports_boot();
        as_found.keep(int33_state);
        as_found.keep(sb_dsp); // a block that a test starts would end at a later test's poll
        bios_mouse_reset();
        poll_active = 0;
        idle_throttle_state = {0xFFFFFFFFu, 0}; // the next read starts a new millisecond
        mem_write16(BIOS_DATA_SEGMENT, BIOS_KEY_HEAD, BIOS_KEY_BUFFER);
        mem_write16(BIOS_DATA_SEGMENT, BIOS_KEY_TAIL, BIOS_KEY_BUFFER);
    }

    void TearDown() override {
        dos_close_all();
        switches.reset();
        as_found.restore();
        std::string cmd = "rm -rf '" + folder + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }

    std::string path(const std::string &name) const { return folder + "/" + name; }

    void write_file(const std::string &name, const std::string &data) const {
        std::FILE *f = std::fopen(path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    std::string read_file(const std::string &name) const {
        std::string out;
        std::FILE *f = std::fopen(path(name).c_str(), "rb");
        if (!f) return "<missing>";
        int c;
        while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<char>(c));
        std::fclose(f);
        return out;
    }
    bool exists(const std::string &name) const { return access(path(name).c_str(), F_OK) == 0; }

    // A NUL-terminated string at SCRATCH:off.
    static void put_string(u16 off, const char *s) {
        mem_write_block(SCRATCH, off, s, static_cast<u32>(std::strlen(s) + 1));
    }
    static bool carry() { return (cpu_flags() & FLAG_CF) != 0; }

    // int 21h with AX and the name at DS:DX.
    static void dos_name_call(u16 ax, const char *name) {
        put_string(0x0000, name);
        cpu.DS = SCRATCH;
        cpu.DX = 0x0000;
        cpu.AX = ax;
        dos_int21();
    }
    // Opens (3Dh with mode al); the handle, or -(error) on failure.
    static int dos_open(const char *name, u8 al = 2) {
        dos_name_call(static_cast<u16>(0x3D00 | al), name);
        return carry() ? -static_cast<int>(cpu.AX) : cpu.AX;
    }
    static int dos_create(const char *name) {
        cpu.CX = 0;
        dos_name_call(0x3C00, name);
        return carry() ? -static_cast<int>(cpu.AX) : cpu.AX;
    }
    // Writes data through handle h from SCRATCH:1000h; AX, or -(error).
    static int dos_write(int h, const std::string &data) {
        mem_write_block(SCRATCH, 0x1000, data.data(), static_cast<u32>(data.size()));
        cpu.AX = 0x4000;
        cpu.BX = static_cast<u16>(h);
        cpu.CX = static_cast<u16>(data.size());
        cpu.DS = SCRATCH;
        cpu.DX = 0x1000;
        dos_int21();
        return carry() ? -static_cast<int>(cpu.AX) : cpu.AX;
    }
    // Reads count bytes into SCRATCH:2000h; the bytes read, or "<error n>".
    static std::string dos_read(int h, u16 count) {
        cpu.AX = 0x3F00;
        cpu.BX = static_cast<u16>(h);
        cpu.CX = count;
        cpu.DS = SCRATCH;
        cpu.DX = 0x2000;
        dos_int21();
        if (carry()) return "<error " + std::to_string(cpu.AX) + ">";
        std::string out(cpu.AX, '\0');
        mem_read_block(SCRATCH, 0x2000, out.data(), cpu.AX);
        return out;
    }
    static int dos_close(int h) {
        cpu.AX = 0x3E00;
        cpu.BX = static_cast<u16>(h);
        dos_int21();
        return carry() ? -static_cast<int>(cpu.AX) : 0;
    }
};

// Runs fn in a child process; true when it returns without stopping the machine (a callee whose
// module is not built yet stops it). Its standard error stream is silenced.
inline bool runs_without_stopping(void (*fn)()) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stderr)) _exit(2);
        fn();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace pc_test
