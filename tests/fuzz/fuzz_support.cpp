// The shared part of the fuzz harnesses: the machine_exit hook, the per-process folder, and
// under libFuzzer the seed writer (KESTU_FUZZ_SEEDS=<folder> writes the seeds and the
// dictionary, then ends).
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

// Turns the end of the emulated program into an exception the harnesses catch, so one input cannot
// end the process, and gives them a private folder, file helpers and a memory reset. fuzz_init
// must run before any emulated code, since it installs that hook. In a libFuzzer build
// LLVMFuzzerInitialize runs ahead of the first input and may write the corpus instead of fuzzing.
[[noreturn]] void throw_machine_ended(int status) {
    throw fuzz_machine_ended{status};
}

} // namespace

// Weak, so a harness's own definition replaces it at link time; a harness without one gets the
// empty body.
void fuzz_dictionary(std::vector<std::string> &) __attribute__((weak));
void fuzz_dictionary(std::vector<std::string> &) {}

void fuzz_init() {
    static bool done = false;
    if (done) return;
    done = true;
    machine_exit_hook = throw_machine_ended;
    // The final 0 keeps a driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

const std::string &fuzz_folder() {
    // Built once, on first use; the process id keeps parallel runs out of each other's files.
    static const std::string folder = [] {
        const char *tmp = std::getenv("TMPDIR");
        std::filesystem::path p = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
                                  ("kestu-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        return p.string();
    }();
    return folder;
}

// Folders within the name must already exist. An empty input still leaves an empty file, and the
// stream's destructor flushes it before the caller opens the path.
std::string fuzz_write(const char *name, const std::uint8_t *data, std::size_t size) {
    const std::string path = fuzz_folder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (size) out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    return path;
}

fuzz_bytes fuzz_read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return fuzz_bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

fuzz_bytes fuzz_text(const std::string &text) {
    return fuzz_bytes(text.begin(), text.end());
}

void fuzz_machine_reset() {
    std::memset(dos_memory, 0, sizeof dos_memory);
    cpu_reset_registers();
}

#ifdef KESTU_FUZZ_ENGINE
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz_init();
    const char *seeds = std::getenv("KESTU_FUZZ_SEEDS");
    if (!seeds || !*seeds) return 0;
    std::filesystem::create_directories(seeds);
    std::vector<fuzz_bytes> all;
    fuzz_seeds(all);
    for (std::size_t i = 0; i < all.size(); ++i) {
        std::ofstream out(std::string(seeds) + "/seed-" + std::to_string(i), std::ios::binary);
        out.write(reinterpret_cast<const char *>(all[i].data()),
                  static_cast<std::streamsize>(all[i].size()));
    }
    std::vector<std::string> words;
    fuzz_dictionary(words);
    if (!words.empty()) {
        // Beside the seed folder, not in it, as libFuzzer would take a file in there for an input.
        std::ofstream dict(std::string(seeds) + ".dict");
        for (const std::string &w : words) {
            dict << '"';
            for (unsigned char c : w) {
                char b[8];
                // A newline becomes \x0A; unsigned char keeps 0xFF as \xFF instead of a
                // sign-extended value.
                if (c == '"' || c == '\\' || c < 0x20 || c > 0x7E)
                    std::snprintf(b, sizeof b, "\\x%02X", c);
                else
                    std::snprintf(b, sizeof b, "%c", c);
                dict << b;
            }
            dict << "\"\n";
        }
    }
    // _Exit flushes no stdio buffers; the seed and dictionary streams have already closed with
    // their scopes.
    std::fflush(stdout);
    std::_Exit(0);
}
#endif
