// The run-time library over the real DOS services in a fresh game folder, for the harnesses of
// readers that open their files by name: set up before each input, taken down after it. The
// folder is emptied file by file (the test fixtures' own teardown runs a shell, too slow for a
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

// One of the run-time fixtures of the tests (pc_test::crt_pc or one made from it), driven by
// hand.
template <class fixture> struct fuzz_machine_on : fixture {
    // The vga renderer stands behind the screen, as the shutdown paths of failed loads reset the
    // video mode and the pointer.
    // The folder is thrown away after each input: its files are not flushed to the disk (the
    // flushes of one save or hall write take some 25 ms on a disk, far more than an input).
    void start() {
        this->SetUp();
        renderer_current = &renderer_vga_ops;
        dos_links.sync_file = [](int) { return 0; };
        dos_links.sync_folder = [](const char *) { return 0; };
    }
    void stop() {
        dos_close_all();
        // The hooks, the links, the folders and the switches as the fixture found them.
        this->switches.reset();
        this->as_found.restore();
        if (DIR *d = opendir(this->folder.c_str())) {
            while (const dirent *e = readdir(d))
                if (e->d_name[0] != '.') unlink(this->path(e->d_name).c_str());
            closedir(d);
        }
        rmdir(this->folder.c_str());
    }
    const std::string &game_folder() const { return this->folder; }
    void TestBody() override {}
    using fixture::read_file;
    using fixture::write_file;
};

// With the game's built-in data segment under the run-time's data.
struct fuzz_builtin_data_pc : pc_test::crt_pc {
    void before_runtime_data() override {
        if (exe_load_builtin_data() != 0) std::abort();
    }
};
using fuzz_dos_machine = fuzz_machine_on<fuzz_builtin_data_pc>;
