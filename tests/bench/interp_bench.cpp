// Interpreter speed: runs the CPU-bound INTERP_BENCH.COM and prints emulated instructions per
// second (one core).
#include "../dos/interp_com.h"
#include "tool_options.h"

#include <chrono>
#include <cstdio>

// Loads the program first, then reads the shared instruction counter and a steady clock on both
// sides of a single run, so loading stays out of the rate.
int main(int argc, char **argv) {
    static const char usage[] =
        "usage: kestu_bench_interp_bench\n"
        "Runs the CPU-bound INTERP_BENCH.COM in the interpreter and prints the emulated\n"
        "instructions a second (one core).\n"
        "ctest --test-dir build -L bench runs every benchmark.\n";
    // A negative status means carry on with the benchmark; zero or more becomes the exit status.
    if (const int status = tool_answer_options(argc, argv, "kestu_bench_interp_bench", usage);
        status >= 0)
        return status;
    using namespace interp_com;
    if (!com_load("INTERP_BENCH")) {
        std::fprintf(stderr, "interp_bench: cannot read INTERP_BENCH.COM\n");
        return 1;
    }
    const std::uint64_t before = interp_instructions;
    const auto t0 = std::chrono::steady_clock::now();
    const int code = com_run();
    const auto t1 = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    const std::uint64_t n = interp_instructions - before;
    // 50,000,000 instructions in 0.5 s print as 100.0 million a second.
    std::printf(
        "interp_bench: %llu instructions in %.3f s: %.1f million instructions/s (exit %d)\n",
        static_cast<unsigned long long>(n), seconds, n / seconds / 1e6, code);
    // Only a negative code fails the benchmark; a positive one is just printed.
    return code < 0 ? 1 : 0;
}
