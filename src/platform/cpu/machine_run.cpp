// Ends of the run: the emulation-fault stop and the process exit.
#include "machine.h"

#include "audio.h"
#include "host_files.h"
#include "present.h"
#include "script.h"
#include "settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void print_calls_in_progress() {
    std::fprintf(stderr, "calls in progress (return addresses, innermost first):\n");
    int printed = 0;
    for (i32 level = call_trail.depth - 1; level >= 0 && printed < 40; --level, ++printed) {
        const u32 ret = call_trail.entries[level];
        std::fprintf(stderr, "  %04x:%04x\n", ret >> 16, ret & 0xFFFF);
    }
}

} // namespace

void machine_stop() {
    std::fprintf(stderr,
                 "kestu: stopped (ax=%04x bx=%04x cx=%04x dx=%04x si=%04x di=%04x bp=%04x sp=%04x "
                 "ds=%04x es=%04x ss=%04x)\n",
                 cpu.AX, cpu.BX, cpu.CX, cpu.DX, cpu.SI, cpu.DI, cpu.BP, cpu.SP, cpu.DS, cpu.ES,
                 cpu.SS);
    print_calls_in_progress();
    machine_exit(255);
}

void machine_stop_too_deep() {
    std::fprintf(stderr, "kestu: calls nested too deeply\n");
    machine_stop();
}

void (*machine_exit_hook)(int status) = nullptr;

void machine_exit(int status) {
    if (machine_exit_hook) machine_exit_hook(status);
    // A shutdown step that stops the machine itself comes back here: end at once then.
    static int exiting = 0;
    if (exiting) {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(status);
    }
    exiting = 1;
    if (status != 0 && std::getenv("KESTU_TRACE_EXIT")) print_calls_in_progress();
    const char *dump = std::getenv("KESTU_DUMP_MEMORY");
    if (dump && dump[0] != '\0') {
        // The first megabyte only, not the 64 KB above it.
        // Whole or not at all: a dump cut by a full disk would read as memory that holds zeros,
        // and an earlier run's dump is not left to be taken for this one's. Where the dump can
        // only be written in place, or the earlier one cannot be removed, the line says what
        // stays under the name. It is on the disk, its name too, before the program ends.
        host_whole_outcome outcome;
        int error = host_write_whole_file(dump, dos_memory, 0x100000,
                                          HOST_WHOLE_REMOVE_OLD | HOST_WHOLE_SYNC, &outcome);
        if (error != 0)
            std::fprintf(stderr,
                         "kestu: cannot write %s, the memory dump that KESTU_DUMP_MEMORY names: "
                         "%s\n",
                         settings_shown(dump).c_str(),
                         host_whole_said(error, outcome, "run").c_str());
        else if (!outcome.folder.empty() && (error = host_sync_folder(outcome.folder.c_str())) != 0)
            std::fprintf(stderr,
                         "kestu: cannot flush the name of %s, the memory dump that "
                         "KESTU_DUMP_MEMORY names, to the disk: %s\n",
                         settings_shown(dump).c_str(), std::strerror(error));
    }
    status = script_exit_status(status);
    std::fflush(stdout);
    audio_shutdown();
    platform_shutdown();
    std::fflush(stderr);
    std::exit(status);
}
