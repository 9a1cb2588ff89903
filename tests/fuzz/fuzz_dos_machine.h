// The run-time library over the real DOS services in a fresh game folder, for the harnesses of
// readers that open their files by name: set up before each input, taken down after it. The
// folder is emptied file by file (the test fixture's own teardown runs a shell, too slow for a
// fuzzer).
#pragma once

#include "crt_file.h"
#include "crt_pc_fixture.h"
#include "exe_load.h"
#include "renderer.h"

#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>

struct fuzz_dos_machine : pc_test::crt_pc {
    // With the game's built-in data segment under the run-time's data.
    void before_runtime_data() override {
        if (exe_load_builtin_data() != 0) std::abort();
    }
    // The vga renderer stands behind the screen, as the shutdown paths of failed loads reset the
    // video mode and the pointer.
    void start() {
        SetUp();
        renderer_current = &renderer_vga_ops;
    }
    void stop() {
        dos_close_all();
        crt_int21 = saved_int21;
        glue_poll_hook = saved_poll;
        dos_links = dos_links_default;
        if (DIR *d = opendir(folder.c_str())) {
            while (const dirent *e = readdir(d))
                if (e->d_name[0] != '.') unlink(path(e->d_name).c_str());
            closedir(d);
        }
        rmdir(folder.c_str());
    }
    const std::string &game_folder() const { return folder; }
    void TestBody() override {}
    using pc::read_file;
    using pc::write_file;
};
