// Whole routines under interp_run: levels, returns, calls into C, far jumps, polls, the BIOS
// chain, the seed hook and the traces.
#include "../unit/interp_fixture.h"
#include "interp_com.h"

#include "settings.h"

#include <fstream>
#include <sstream>
#include <utility>

using namespace interp_test;

namespace {

constexpr u16 RUN_SEG = 0x2000;
constexpr u16 THUNK_SEG = 0x1234;
constexpr u16 THUNK_OFF = 0x0010;
constexpr u16 RET_SEG = 0xDEAD;
constexpr u16 RET_OFF = 0xBEEF;

enum entry : u16 {
    RETF6 = 0,
    PUSHCS_CALL = 3,
    PUSHCS_TAIL = 6,
    NEAR_FAR_JUMP = 9,
    CALL_C = 12,
    LEVEL0_TAIL = 15,
    POLLS = 18,
    BIOS_CHAIN = 21,
    PRUNED = 24,
    RECURSE = 27,
    RETF_N_NESTED = 30,
    IRET_LEVEL0 = 33,
    FAR_C_TAIL = 36,
    BIOS_JUMP = 39,
    BIOS_JUMP_IMM = 42,
};
constexpr u16 NEAR_TAIL = 0x0400;

int thunk_calls = 0;

// A far C function: consumes its return address, increments AX, sets DX.
u32 far_thunk() {
    ++thunk_calls;
    cpu.SP = static_cast<u16>(cpu.SP + 4);
    cpu.AX = static_cast<u16>(cpu.AX + 1);
    cpu.DX = 0x3333;
    return cpu.AX;
}

void load_calls() {
    reset_machine();
    thunk_calls = 0;
    const std::string stem = std::string(KESTU_TEST_DOS_DIR) + "/INTERP_CALLS";
    std::ifstream in(stem + ".COM", std::ios::binary);
    if (!in) in.open(stem + ".EXE", std::ios::binary);
    ASSERT_TRUE(in) << "INTERP_CALLS not built";
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    mem_write_block(RUN_SEG, 0, bytes.data(), static_cast<u32>(bytes.size()));
    thunks.push_back({THUNK_SEG, THUNK_OFF, far_thunk});
}

// Pushes a far return address and runs the entry; the run must come back.
void run_entry(u16 entry_offset) {
    cpu_push16(RET_SEG);
    cpu_push16(RET_OFF);
    interp_cs = 0x0111;
    interp_ip = 0x2222;
    interp_run(RUN_SEG, entry_offset);
    EXPECT_EQ(interp_cs, 0x0111) << "the caller's CS is restored";
    EXPECT_EQ(interp_ip, 0x2222) << "the caller's IP is restored";
}

TEST(interp_run, retf_6_ends_the_run_with_sp_moved_by_10) {
    load_calls();
    cpu.SP = STACK_TOP - 6; // three argument words
    run_entry(RETF6);       // entered with SP at STACK_TOP - 10
    EXPECT_EQ(cpu.SP, STACK_TOP);
    EXPECT_EQ(cpu.AX, 6);
}

TEST(interp_run, push_cs_and_near_call_returns_by_retf) {
    load_calls();
    run_entry(PUSHCS_CALL);
    EXPECT_EQ(cpu.BX, 0x1111);
    EXPECT_EQ(cpu.CX, 0x2222);
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

TEST(interp_run, far_jump_into_c_from_a_push_cs_level_is_a_tail_call) {
    load_calls();
    run_entry(PUSHCS_TAIL);
    EXPECT_EQ(thunk_calls, 1);
    EXPECT_EQ(cpu.DX, 0x3333);
    EXPECT_EQ(cpu.BX, 0x1111) << "execution went on after the near call";
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

TEST(interp_run, far_jump_into_c_from_a_far_level_is_a_tail_call) {
    load_calls();
    run_entry(FAR_C_TAIL);
    EXPECT_EQ(thunk_calls, 1);
    EXPECT_EQ(cpu.BX, 0x1111);
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

TEST(interp_run, far_jump_from_a_near_level_is_a_plain_jump) {
    load_calls();
    thunks.push_back({RUN_SEG, NEAR_TAIL, far_thunk}); // must not be used
    run_entry(NEAR_FAR_JUMP);
    EXPECT_EQ(thunk_calls, 0);
    EXPECT_EQ(cpu.CX, 0x2222);
    EXPECT_EQ(cpu.BX, 0x1111);
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

TEST(interp_run, calls_into_c_do_not_grow_the_levels) {
    load_calls();
    run_entry(CALL_C);
    EXPECT_EQ(thunk_calls, 5);
    EXPECT_EQ(cpu.BX, 5) << "each call's result is seen by the next instruction";
    EXPECT_EQ(cpu.SP, STACK_TOP);
    EXPECT_EQ(cpu.irq_countdown, 2000 - 4) << "four taken LOOPs";
}

TEST(interp_run, far_jump_into_c_at_level_0_ends_the_run) {
    load_calls();
    run_entry(LEVEL0_TAIL);
    EXPECT_EQ(thunk_calls, 1);
    EXPECT_EQ(cpu.CX, 0x3333);
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

TEST(interp_run, polls_count_taken_backward_jumps_loops_and_hlt) {
    load_calls();
    run_entry(POLLS);
    EXPECT_EQ(cpu.irq_countdown, 2000 - 12);
    EXPECT_EQ(polls, 0);

    load_calls();
    cpu.irq_countdown = 5; // the fifth count sees 1 and polls (which sets 2000 again)
    run_entry(POLLS);
    EXPECT_EQ(polls, 1);
    EXPECT_EQ(cpu.irq_countdown, 2000 - 7);
}

TEST(interp_run, pushf_call_far_to_a_bios_stub_returns_to_the_handler) {
    load_calls();
    flags_set_word(0x0202 | FLAG_CF);
    run_entry(BIOS_CHAIN);
    EXPECT_EQ(bios_calls, std::vector<u8>{8});
    EXPECT_EQ(cpu.BX, 1);
    EXPECT_EQ(cpu.SP, STACK_TOP);
    EXPECT_EQ(cpu_flags(), 0x0203) << "FLAGS popped by the IRET";
}

TEST(interp_run, far_jumps_to_a_bios_stub_at_level_0_end_the_run) {
    for (u16 entry_offset : {BIOS_JUMP, BIOS_JUMP_IMM}) {
        load_calls();
        // The stack as an interrupt left it: IP, CS, FLAGS.
        cpu_push16(0x0001);
        cpu_push16(RET_SEG);
        cpu_push16(RET_OFF);
        interp_run(RUN_SEG, entry_offset);
        EXPECT_EQ(bios_calls, std::vector<u8>{8});
        EXPECT_EQ(cpu.SP, STACK_TOP);
        EXPECT_EQ(cpu_flags() & 0xFFF, 0x0003);
    }
}

TEST(interp_run, ret_drops_frames_left_by_resetting_sp) {
    load_calls();
    run_entry(PRUNED);
    EXPECT_EQ(cpu.BX, 1);
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

TEST(interp_run, retf_n_from_a_far_level) {
    load_calls();
    run_entry(RETF_N_NESTED);
    EXPECT_EQ(cpu.BX, STACK_TOP - 4) << "RETF 4 dropped the two pushed words";
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

TEST(interp_run, iret_at_level_0_ends_the_run) {
    load_calls();
    cpu_push16(FLAG_CF | FLAG_DF);
    run_entry(IRET_LEVEL0);
    EXPECT_EQ(cpu.SP, STACK_TOP);
    EXPECT_EQ(cpu.flags.DF, 1);
    EXPECT_EQ(cpu.flags.IF, 0);
}

TEST(interp_run_death, the_1025th_level_stops_the_machine) {
    EXPECT_EXIT(
        {
            load_calls();
            run_entry(RECURSE);
        },
        ::testing::ExitedWithCode(255), "interp: calls nested too deeply");
}

// Endless paths without a poll point still poll: a quit seen by the poll ends them. Each case
// is code at 2000:0000 that would otherwise run for ever without one.
struct endless_case {
    const char *name;
    std::vector<std::pair<u16, std::vector<u8>>> code; // offset, bytes
};

const endless_case endless_cases[] = {
    {"jmp_through_a_register", {{0, {0x31, 0xDB, 0xFF, 0xE3}}}},    // xor bx,bx; jmp bx
    {"nop_then_zeroed_memory_wraps_ip", {{0, {0x31, 0xC0, 0x90}}}}, // xor ax,ax; nop; 00 00 ...
    // jmp near +7FFDh twice: 0000 to 8000h, then round to 0000
    {"forward_jumps_whose_target_wraps", {{0, {0xE9, 0xFD, 0x7F}}, {0x8000, {0xE9, 0xFD, 0x7F}}}},
    // call 3; pop ax; mov ax,0; push ax; ret: back to the call, one level in and out each time
    {"loop_built_from_ret", {{0, {0xE8, 0x00, 0x00, 0x58, 0xB8, 0x00, 0x00, 0x50, 0xC3}}}},
    {"far_jump_to_itself", {{0, {0xEA, 0x00, 0x00, 0x00, 0x20}}}}, // jmp far 2000:0000
};

void quit_on_third_poll() {
    if (++polls >= 3) std::_Exit(7);
    cpu.irq_countdown = 2000;
}

TEST(interp_run_death, code_that_never_reaches_a_poll_point_still_polls) {
    for (const endless_case &c : endless_cases) {
        EXPECT_EXIT(
            {
                reset_machine();
                interp_hooks.poll = quit_on_third_poll;
                for (const auto &[offset, bytes] : c.code)
                    for (std::size_t i = 0; i < bytes.size(); ++i)
                        mem_write8(RUN_SEG, static_cast<u16>(offset + i), bytes[i]);
                cpu.DS = 0x6000; // the zeroed memory's writes land away from the code
                cpu_push16(RET_SEG);
                cpu_push16(RET_OFF);
                interp_run(RUN_SEG, 0);
            },
            ::testing::ExitedWithCode(7), "")
            << c.name;
    }
}

// ---------------------------------------------------------------------------------------------
// The game's seeding call.

u32 tick_reader() {
    ++thunk_calls;
    cpu.SP = static_cast<u16>(cpu.SP + 4);
    cpu.AX = 0x7777;
    return cpu.AX;
}

void run_seed_call(u16 seg, u16 off) {
    reset_machine();
    thunk_calls = 0;
    thunks.push_back({0x0D1C, 0x0012, tick_reader});
    load_at(seg, off, {0x9A, 0x12, 0x00, 0x1C, 0x0D, 0xCB}); // call far 0D1C:0012; retf
    cpu_push16(RET_SEG);
    cpu_push16(RET_OFF);
    interp_run(seg, off);
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

TEST(interp_run, fixed_seed_answers_the_seeding_call_only) {
    const i32 saved = fixed_seed;
    fixed_seed = 1234;
    run_seed_call(0x0AFF, 0x0008); // returns to 0AFF:000D
    EXPECT_EQ(cpu.AX, 1234);
    EXPECT_EQ(thunk_calls, 0);
    run_seed_call(0x0B00, 0x0008); // the tick reader called from elsewhere
    EXPECT_EQ(cpu.AX, 0x7777);
    EXPECT_EQ(thunk_calls, 1);
    fixed_seed = -1;
    run_seed_call(0x0AFF, 0x0008);
    EXPECT_EQ(cpu.AX, 0x7777);
    fixed_seed = saved;
}

// ---------------------------------------------------------------------------------------------
// KESTU_LEARN and KESTU_TRACE_INTERP: the first run at an address only.

TEST(interp_run, learn_file_and_trace_name_first_runs) {
    const std::string learn = std::string(KESTU_TEST_BINARY_DIR) + "/interp_learn_test.txt";
    std::remove(learn.c_str());
    setenv("KESTU_LEARN", learn.c_str(), 1);
    setenv("KESTU_TRACE_INTERP", "1", 1);
    for (int i = 0; i < 2; ++i) {
        reset_machine();
        load_at(0x6543, 0x0021, {0xCB});
        cpu_push16(RET_SEG);
        cpu_push16(RET_OFF);
        ::testing::internal::CaptureStderr();
        interp_run(0x6543, 0x0021);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, i == 0 ? "interp: running 6543:0021\n" : "");
    }
    unsetenv("KESTU_LEARN");
    unsetenv("KESTU_TRACE_INTERP");
    std::ifstream in(learn);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "6543:0021\n");
    // A list that cannot be written to is said with what it is for and the host's reason.
    const std::string nowhere = std::string(KESTU_TEST_BINARY_DIR) + "/no_such_folder/learn.txt";
    setenv("KESTU_LEARN", nowhere.c_str(), 1);
    reset_machine();
    load_at(0x6543, 0x0031, {0xCB});
    cpu_push16(RET_SEG);
    cpu_push16(RET_OFF);
    ::testing::internal::CaptureStderr();
    interp_run(0x6543, 0x0031);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "interp: cannot append to " + nowhere +
                  ", the list of first runs that KESTU_LEARN names: No such file or directory\n");
    unsetenv("KESTU_LEARN");
}

// ---------------------------------------------------------------------------------------------
// The self-checking program: arithmetic, strings, calls and returns, polls and the BIOS chain.

TEST(interp_programs, selfcheck_exits_with_0) {
    reset_machine();
    ASSERT_TRUE(interp_com::com_load("INTERP_SELFCHECK"));
    const int code = interp_com::com_run();
    EXPECT_EQ(code, 0) << "the number of the first failing check";
    EXPECT_EQ(bios_calls, std::vector<u8>{8});
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The loaded sound driver and whole-program mode.

namespace {

constexpr u16 DRIVER_SEG = 0x3456;
std::vector<std::pair<u16, u16>> driver_calls;

// Carries out calls into the driver's segment like a far C function.
int fake_driver(u16 segment, u16 offset) {
    driver_calls.emplace_back(segment, offset);
    if (segment != DRIVER_SEG) return 0;
    cpu.SP = static_cast<u16>(cpu.SP + 4);
    cpu.DX = 0x4444;
    return 1;
}
u16 driver_segment() {
    return DRIVER_SEG;
}

void setup_driver(std::initializer_list<u8> code) {
    reset_machine();
    thunk_calls = 0;
    driver_calls.clear();
    interp_hooks.sound_dispatch = fake_driver;
    interp_hooks.sound_files_segment = driver_segment;
    thunks.push_back({THUNK_SEG, THUNK_OFF, far_thunk});
    load_at(0x2500, 0, code);
    cpu_push16(RET_SEG);
    cpu_push16(RET_OFF);
}

} // namespace

TEST(interp_run_driver, calls_into_the_files_driver_go_to_the_driver) {
    // call far 3456:0100; mov bx,1111h; retf
    setup_driver({0x9A, 0x00, 0x01, 0x56, 0x34, 0xBB, 0x11, 0x11, 0xCB});
    interp_run(0x2500, 0);
    EXPECT_EQ(driver_calls, (std::vector<std::pair<u16, u16>>{{DRIVER_SEG, 0x0100}}));
    EXPECT_EQ(cpu.DX, 0x4444);
    EXPECT_EQ(cpu.BX, 0x1111);
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

TEST(interp_run_driver, far_jump_into_the_driver_from_a_far_level) {
    // call far 2500:0009; mov bx,1111h; retf; (0009) jmp far 3456:0200
    setup_driver(
        {0x9A, 0x09, 0x00, 0x00, 0x25, 0xBB, 0x11, 0x11, 0xCB, 0xEA, 0x00, 0x02, 0x56, 0x34});
    interp_run(0x2500, 0);
    EXPECT_EQ(driver_calls, (std::vector<std::pair<u16, u16>>{{DRIVER_SEG, 0x0200}}));
    EXPECT_EQ(cpu.BX, 0x1111);
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

TEST(interp_run_driver, far_jump_into_the_driver_at_level_0_ends_the_run) {
    setup_driver({0xEA, 0x00, 0x02, 0x56, 0x34});
    interp_run(0x2500, 0);
    EXPECT_EQ(driver_calls.size(), 1u);
    EXPECT_EQ(cpu.DX, 0x4444);
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

TEST(interp_run_driver, whole_program_mode_offers_calls_to_the_driver_only) {
    // call far 1234:0010; retf. At 1234:0010: mov cx,2222h; retf (the x86 code runs although
    // the address has a C version); then jmp far 1234:0010 from level 0 is a plain jump.
    setup_driver({0x9A, 0x10, 0x00, 0x34, 0x12, 0xEA, 0x10, 0x00, 0x34, 0x12});
    load_at(THUNK_SEG, THUNK_OFF, {0xB9, 0x22, 0x22, 0xCB});
    cpu.whole_program_x86 = 1;
    interp_run(0x2500, 0);
    cpu.whole_program_x86 = 0;
    EXPECT_EQ(driver_calls, (std::vector<std::pair<u16, u16>>{{THUNK_SEG, THUNK_OFF}}));
    EXPECT_EQ(thunk_calls, 0);
    EXPECT_EQ(cpu.CX, 0x2222);
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

TEST(interp_run, lea_of_a_register_stops_as_unknown) {
    EXPECT_EXIT(
        {
            reset_machine();
            load_code({0x8D, 0xC0});
            interp_step();
        },
        ::testing::ExitedWithCode(255), "interp: unknown opcode 8d at 2000:0100");
}
