// The tests' bound on emulated code (interp_budget.h): emulated code that never ends fails its
// test with the budget's message and ends by an exception, whether it reaches no poll point at
// all (tests/dos/endless.asm) or only poll points whose polls lie far away (a fixture's countdown
// of 2^30, as the world fixture sets it).
#include "exe_load.h"
#include "interp.h"
#include "interp_budget.h"
#include "process_state.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr u16 RETURN_SEGMENT = 0x7000, RETURN_OFFSET = 0x0000;
constexpr u16 STACK_SEGMENT = 0x6000, STACK_TOP = 0xFFF0;
constexpr std::uint64_t SMALL_BUDGET = 1'000'000;

int polls = 0;
void counting_poll() {
    ++polls;
}

std::vector<u8> file_bytes(const std::string &path) {
    std::vector<u8> bytes;
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<u8>(c));
        std::fclose(f);
    }
    return bytes;
}

class InterpBudget : public ::testing::Test {
  protected:
    kestu_test::kept_values as_found;
    void SetUp() override {
        std::memset(dos_memory, 0, DOS_MEMORY_SIZE);
        cpu_reset_registers();
        as_found.keep(interp_hooks);
        interp_hooks_reset();
        interp_hooks.poll = counting_poll;
        polls = 0;
    }
    // Runs the code at segment:offset as a far call whose return address nothing reaches.
    static void run(u16 segment, u16 offset) {
        cpu.SS = STACK_SEGMENT;
        cpu.SP = STACK_TOP;
        cpu_push16(RETURN_SEGMENT);
        cpu_push16(RETURN_OFFSET);
        interp_run(segment, offset);
    }
};

TEST_F(InterpBudget, EndlessEmulatedCodeEndsItsTestWithTheMessage) {
    struct endless_case {
        const char *name;
        i32 countdown; // the poll points until a poll
        bool from_file;
    };
    const endless_case cases[] = {
        {"tests/dos/endless.asm: back to its start through a register, no poll point", 2000, true},
        {"a jump to itself under a countdown of 2^30", 1 << 30, false},
    };
    for (const endless_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(dos_memory, 0, DOS_MEMORY_SIZE);
        cpu_reset_registers();
        cpu.irq_countdown = c.countdown;
        u16 segment = 0x2000, offset = 0x0100;
        if (c.from_file) {
            const std::vector<u8> image =
                file_bytes(std::string(KESTU_TEST_DOS_DIR) + "/ENDLESS.EXE");
            ASSERT_FALSE(image.empty()) << "ENDLESS.EXE was not built";
            const kestu_test::scoped_value mode(exe_dos_program_mode, 1);
            ASSERT_EQ(exe_load_image("ENDLESS.EXE", image.data(), image.size()), 0);
            segment = exe_entry.cs;
            offset = exe_entry.ip;
        } else {
            mem_write8(segment, offset, 0xEB); // jmp $
            mem_write8(segment, static_cast<u16>(offset + 1), 0xFE);
        }
        const std::uint64_t before = interp_instructions;
        const kestu_test::scoped_interp_budget budget(SMALL_BUDGET);
        EXPECT_NONFATAL_FAILURE(
            EXPECT_THROW(run(segment, offset), kestu_test::interp_budget_spent),
            "the emulated code ran past the test's budget of 1000000 instructions");
        const std::uint64_t ran = interp_instructions - before;
        EXPECT_GE(ran, SMALL_BUDGET);
        // Found at the next poll point, or at the next backstop without one (65536).
        EXPECT_LE(ran, SMALL_BUDGET + 0x10000);
        // Spent, it stays spent: a caller that swallowed the exception runs no further, and the
        // failure is reported once.
        EXPECT_THROW(run(segment, offset), kestu_test::interp_budget_spent);
        EXPECT_LE(interp_instructions - before, SMALL_BUDGET + 2 * 0x10000);
    }
}

TEST_F(InterpBudget, CodeThatEndsWithinItRunsAsEver) {
    const kestu_test::scoped_interp_budget budget(SMALL_BUDGET);
    // mov cx,1000; loop $; retf: a thousand poll points, then the return.
    const u8 code[] = {0xB9, 0xE8, 0x03, 0xE2, 0xFE, 0xCB};
    mem_write_block(0x2000, 0x0100, code, sizeof code);
    cpu.irq_countdown = 10;
    run(0x2000, 0x0100);
    EXPECT_EQ(cpu.CX, 0);
    EXPECT_EQ(cpu.SP, STACK_TOP);
    EXPECT_GT(polls, 0);
}

} // namespace
