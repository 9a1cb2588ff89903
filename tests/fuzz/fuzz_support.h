// What every fuzz harness shares. A harness is one source file, tests/fuzz/<name>_fuzz.cpp, that
// defines LLVMFuzzerTestOneInput (one input, never ending the process) and fuzz_seeds (its seed
// corpus, made by the project's own writers and tools). Built with KESTU_FUZZ=ON it links
// libFuzzer; otherwise replay_main.cpp replays the seeds, a fixed set of their mutations and
// every input kept in tests/fuzz/regressions/<name>/ (ctest -L fuzz).
#pragma once

#include "machine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using fuzz_bytes = std::vector<std::uint8_t>;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
void fuzz_seeds(std::vector<fuzz_bytes> &out);
// The harness's dictionary entries (keywords of the format); none by default.
void fuzz_dictionary(std::vector<std::string> &out);

// machine_exit throws this while a harness runs (the emulated program stopped or ended).
struct fuzz_machine_ended {
    int status;
};

// Installs the machine_exit hook and keeps SDL's dummy drivers; called once per process.
void fuzz_init();
// A folder of this process for the files an input is written to.
const std::string &fuzz_folder();
// Writes the bytes to fuzz_folder()/name and returns the path.
std::string fuzz_write(const char *name, const std::uint8_t *data, std::size_t size);
// A file's bytes (empty when it cannot be read), for seeds taken from the build's asset pack.
fuzz_bytes fuzz_read(const std::string &path);
// The same for a seed's text.
fuzz_bytes fuzz_text(const std::string &text);
// Clears the emulated memory and registers.
void fuzz_machine_reset();

// memory_allocate_named and memory_free as the map layers of a harness's world need them: up to
// eight blocks of 16 KB from segment 7000h on, none larger (DX:AX size, a far name on the
// stack, callee pops). A harness sets fuzz_layer_allocations to 0 before each input.
inline int fuzz_layer_allocations = 0;
inline u32 fuzz_layer_allocate() {
    const u32 size = (static_cast<u32>(cpu.DX) << 16) | cpu.AX;
    cpu.DX = size > 0x4000 || fuzz_layer_allocations >= 8
                 ? 0
                 : static_cast<u16>(0x7000 + 0x400 * fuzz_layer_allocations);
    ++fuzz_layer_allocations;
    cpu.AX = 0;
    cpu.SP = static_cast<u16>(cpu.SP + 4 + 4);
    return 0;
}
inline u32 fuzz_layer_free() {
    cpu.AX = 0;
    cpu.SP = static_cast<u16>(cpu.SP + 4 + 4);
    return 0;
}

// The input cut at its NUL bytes into `count` values (missing ones empty, extra ones dropped).
inline std::vector<std::string> fuzz_nul_separated(const std::uint8_t *data, std::size_t size,
                                                   std::size_t count) {
    std::vector<std::string> values(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            values.emplace_back();
        else
            values.back() += static_cast<char>(data[i]);
    }
    values.resize(count);
    return values;
}
