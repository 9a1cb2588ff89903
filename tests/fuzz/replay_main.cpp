// The fuzz harnesses in the ordinary build: each seed, a fixed set of its mutations
// (truncations and byte changes from a fixed seed), and every file of the folders given on the
// command line (the inputs kept from earlier findings) go through the harness once. A crash or
// a sanitizer report fails the test; the run prints how many inputs it replayed.
#include "fuzz_support.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

void run(const fuzz_bytes &input) {
    LLVMFuzzerTestOneInput(input.data(), input.size());
}

// A small fixed-seed generator: the same mutations on every run.
struct mutation_random {
    std::uint32_t state = 0x2545F491u;
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

constexpr int TRUNCATIONS = 16;
constexpr int CHANGES = 48;

int replay_mutations(const fuzz_bytes &seed, mutation_random &random) {
    int count = 0;
    for (int i = 1; i <= TRUNCATIONS && !seed.empty(); ++i) {
        run(fuzz_bytes(seed.begin(),
                       seed.begin() + static_cast<long>(seed.size() * i / (TRUNCATIONS + 1))));
        ++count;
    }
    static const std::uint8_t extremes[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
    for (int i = 0; i < CHANGES && !seed.empty(); ++i) {
        fuzz_bytes changed = seed;
        const std::size_t at = random.next() % changed.size();
        const std::uint32_t how = random.next();
        if (how & 1)
            changed[at] = extremes[(how >> 1) % sizeof extremes];
        else
            changed[at] = static_cast<std::uint8_t>(changed[at] ^ (1u << ((how >> 1) & 7)));
        run(changed);
        ++count;
    }
    return count;
}

} // namespace

int main(int argc, char **argv) {
    fuzz_init();
    // What the inputs print (DOS output, the script's lines) is of no interest here.
    if (!std::freopen("/dev/null", "w", stdout)) return 1;
    std::vector<fuzz_bytes> seeds;
    fuzz_seeds(seeds);
    int count = 0;
    mutation_random random;
    for (const fuzz_bytes &seed : seeds) {
        run(seed);
        ++count;
        count += replay_mutations(seed, random);
    }
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        if (!std::filesystem::is_directory(argv[i], error)) continue;
        for (const auto &entry : std::filesystem::directory_iterator(argv[i])) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const fuzz_bytes input((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            run(input);
            ++count;
        }
    }
    std::fprintf(stderr, "replayed %d inputs (%zu seeds)\n", count, seeds.size());
    std::error_code error;
    std::filesystem::remove_all(fuzz_folder(), error);
    return 0;
}
