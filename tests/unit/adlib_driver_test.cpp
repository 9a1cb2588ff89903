// The AdLib-layout driver's native routines on the project's own driver image: the score
// interpreter as a table over tiny scores, loops, the runaway bound and the division fault; the
// entries (init by card kind, busy tick, commands, effects, stop fade, pause and resume,
// pieces 57 and 37) and the stereo register writes.
#include "card_driver_fixture.h"

#include <algorithm>
#include <functional>

namespace {

using card_test::card;
using card_test::DATA;

// Jump and call operands in the table are written out as bytes, such as 08h 70h for S + 8, so
// moving S means changing those bytes too.
constexpr u16 S = 0x7000; // scratch score
constexpr u16 VARS = ADLIB_VARIABLES;
// A step goes on reading commands until it has read a note and its duration. Table scores
// therefore finish with such a pair, and the expected end position counts its two bytes.
constexpr u8 NOTE = 0x30, DUR = 0x05;

class AdlibDriver : public card {
  protected:
    void SetUp() override {
        card::SetUp();
        // Nonzero from the start, so that InitByCardKind can show that init leaves this word at 1
        // for the kinds it tries.
        set16(ADLIB_DIGI_STATUS, 1);
    }
    // Starts voice 0 on the score written at S.
    void start_score(const std::vector<u8> &score) {
        // The bytes must be in place before a step runs, because the voice is given the address S
        // and not the vector. Memory past the score keeps its old contents.
        mem_write_block(DATA, S, score.data(), static_cast<u32>(score.size()));
        adlib_voice_start(adlib_voice_record(0), S);
    }
    // One step of voice 0 on channel 0; the poll counts of its commands (the chip writes'
    // status reads counted apart).
    int step_voice0() {
        // The step takes no arguments: it finds its voice record and channel in these two
        // variables, so both are set before each call.
        set16(ADLIB_CURRENT_VOICE, adlib_voice_record(0));
        set8(ADLIB_CHANNEL, 0);
        start_log();
        const int counted = polls([] { adlib_voice_score_step(); });
        // Each data byte sent to 389h stands for one chip register write, and such a write costs
        // 29 polls.
        const int writes = static_cast<int>(logged_to(0x389).size());
        // Ends the logging here, so that port writes made after the step are not added to this
        // log.
        port_write_log_current = nullptr;
        // Leaves the polls of the commands alone. One command and three register writes give 1 + 3
        // * 29 = 88 polls, and 88 - 87 returns 1.
        return counted - 29 * writes;
    }
};

// One row of the table: a score, the state it starts from and the outcome of a single step. Either
// function may be null when a row has nothing to prepare or to check.
struct score_case {
    const char *name;
    std::vector<u8> score;
    // Runs after the voice is started, so a voice field or variable set here is what the step
    // sees.
    std::function<void()> before;
    // Where reading stopped, not how many bytes were read: after a taken jump or call the skipped
    // padding is included.
    int end;      // position after the step, from S
    // The closing note is not counted, so a score holding just a note expects 0.
    int commands; // poll counts of the commands read
    std::function<void()> check;
};

// These helpers are plain functions because the table's lambdas capture nothing and have no
// fixture object to work through.
u8 data8(u16 at) {
    return mem_read8(DATA, at);
}
u16 data16(u16 at) {
    return mem_read16(DATA, at);
}
void put8(u16 at, u8 v) {
    mem_write8(DATA, at, v);
}
// The argument is a field offset within voice 0's record. The sum is an int, hence the cast back
// to a 16-bit offset.
u8 v0(u16 f) {
    return data8(static_cast<u16>(adlib_voice_record(0) + f));
}
u16 v0w(u16 f) {
    return data16(static_cast<u16>(adlib_voice_record(0) + f));
}
void set_v0(u16 f, u8 v) {
    put8(static_cast<u16>(adlib_voice_record(0) + f), v);
}
void set_var(int i, u8 v) {
    put8(static_cast<u16>(VARS + i), v);
}
u8 var(int i) {
    return data8(static_cast<u16>(VARS + i));
}

const std::vector<score_case> &score_cases() {
    // Addresses in scores are absolute, low byte first. In the CA row, 08h 70h is S + 8: the zeros
    // at S + 5 to S + 7 are jumped over, the note at S + 8 ends the step at S + 10, and the return
    // word holds S + 5, the byte after the five-byte command. In the C9 row no call is made, so
    // reading runs straight on to S + 7.
    static const std::vector<score_case> cases = {
        {"BE sets the counter word",
         {0xBE, 0xFE, NOTE, DUR},
         [] { put8(ADLIB_PRODUCT_COPY, 9), put8(ADLIB_COUNT_BYTE, 9); },
         4,
         1,
         [] {
             // The operand is sign-extended to a word: FEh is -2, stored as FFFEh.
             EXPECT_EQ(data16(ADLIB_SCORE_COUNTER), 0xFFFE);
             // This byte and the product copy were preset to 9, so the zeros show that BE clears
             // them.
             EXPECT_EQ(data8(ADLIB_COUNT_BYTE), 0);
             EXPECT_EQ(data8(ADLIB_PRODUCT_COPY), 0);
         }},
        {"BF sets the count byte",
         {0xBF, 0x03, NOTE, DUR},
         nullptr,
         4,
         1,
         [] { EXPECT_EQ(data8(ADLIB_COUNT_BYTE), 2); }},
        {"C0 with new operands",
         {0xC0, 0x02, 0x03, NOTE, DUR},
         [] { put8(ADLIB_C1_OPERAND, 4), mem_write16(DATA, ADLIB_SCORE_COUNTER, 7); },
         5,
         1,
         [] {
             EXPECT_EQ(data8(ADLIB_C0_FIRST), 2);
             EXPECT_EQ(data8(ADLIB_C0_SECOND), 3);
             // The product is C0's second operand times the stored C1 operand: 3 * 4 = 12. The
             // first operand has no part in it.
             EXPECT_EQ(data8(ADLIB_PRODUCT), 12);
             EXPECT_EQ(data8(ADLIB_PRODUCT_COPY), 12);
             // The first operand is stored less one, 2 - 1 = 1, as BF turns its operand 3 into 2.
             EXPECT_EQ(data8(ADLIB_COUNT_BYTE), 1);
             // New operands move the counter on by one, from 7 to 8. The next row repeats operands
             // already stored, and there the counter stays at 7.
             EXPECT_EQ(data16(ADLIB_SCORE_COUNTER), 8);
         }},
        {"C0 with the same operands",
         {0xC0, 0x02, 0x03, NOTE, DUR},
         [] {
             // Presets exactly the operands that the score carries, so that C0 finds no change.
             put8(ADLIB_C0_FIRST, 2), put8(ADLIB_C0_SECOND, 3);
             mem_write16(DATA, ADLIB_SCORE_COUNTER, 7);
         },
         5,
         1,
         [] { EXPECT_EQ(data16(ADLIB_SCORE_COUNTER), 7); }},
        {"C1",
         {0xC1, 0x05, NOTE, DUR},
         [] { put8(ADLIB_C0_SECOND, 3); },
         4,
         1,
         [] {
             EXPECT_EQ(data8(ADLIB_C1_OPERAND), 5);
             // C1 works the product out again from the C0 operand already stored: 3 * 5 = 15.
             EXPECT_EQ(data8(ADLIB_PRODUCT), 15);
         }},
        {"C2 skips three bytes", {0xC2, 1, 2, 3, NOTE, DUR}, nullptr, 6, 1, nullptr},
        {"C4 3604h toggles",
         {0xC4, 0x04, 0x36, NOTE, DUR},
         [] { put8(0x150D, 0x10); },
         5,
         1,
         [] { EXPECT_EQ(data8(0x150D), 0x18); }},
        {"C4 3812h",
         {0xC4, 0x12, 0x38, NOTE, DUR},
         [] { mem_write16(DATA, ADLIB_RANDOM, 0); },
         5,
         1,
         [] {
             // The random word was preset to 0 to make the outcome repeatable; the two bytes
             // checked below depend on the value it advances to.
             EXPECT_EQ(data16(ADLIB_RANDOM), 0x1249); // bit 2 clear
             EXPECT_EQ(data8(0x3D67), 0x1F);
             EXPECT_EQ(data8(0x3D92), 0x22);
         }},
        {"C9 with 90h never calls",
         {0xC9, 0x00, 0x90, 0x20, 0x70, NOTE, DUR},
         [] { set_var(0, 0xFF); },
         7,
         1,
         [] { EXPECT_EQ(v0w(VOICE_RETURN), 0); }},
        {"CA with 90h always calls",
         {0xCA, 0x00, 0x90, 0x08, 0x70, 0, 0, 0, NOTE, DUR},
         [] { set_var(0, 0); },
         10,
         1,
         [] { EXPECT_EQ(v0w(VOICE_RETURN), S + 5); }},
        {"C5 calls when greater",
         {0xC5, 0x00, 0x01, 0x08, 0x70, 0, 0, 0, NOTE, DUR},
         [] { set_var(0, 5), set_var(1, 3); },
         10,
         1,
         nullptr},
        {"CD does not jump when less",
         {0xCD, 0x00, 0x01, 0x08, 0x70, NOTE, DUR},
         [] { set_var(0, 3), set_var(1, 5); },
         7,
         1,
         nullptr},
        {"D3 jumps on not equal",
         {0xD3, 0x00, 0x04, 0x08, 0x70, 0, 0, 0, NOTE, DUR},
         [] { set_var(0, 3); },
         10,
         1,
         [] { EXPECT_EQ(v0w(VOICE_RETURN), 0); }},
        {"D8 ors",
         {0xD8, 0x00, 0x0F, NOTE, DUR},
         [] { set_var(0, 0x30); },
         5,
         1,
         [] { EXPECT_EQ(var(0), 0x3F); }},
        {"DB modulo",
         {0xDB, 0x00, 0x01, NOTE, DUR},
         [] { set_var(0, 7), set_var(1, 3); },
         5,
         1,
         [] { EXPECT_EQ(var(0), 1); }},
        {"DD divides",
         {0xDD, 0x00, 0x01, NOTE, DUR},
         [] { set_var(0, 7), set_var(1, 3); },
         5,
         1,
         [] { EXPECT_EQ(var(0), 2); }},
        {"DC by 90h leaves the value",
         {0xDC, 0x00, 0x90, NOTE, DUR},
         [] { set_var(0, 7); },
         5,
         1,
         [] { EXPECT_EQ(var(0), 7); }},
        {"DE by 90h gives 0",
         {0xDE, 0x00, 0x90, NOTE, DUR},
         [] { set_var(0, 7); },
         5,
         1,
         [] { EXPECT_EQ(var(0), 0); }},
        {"DF multiplies",
         {0xDF, 0x00, 0x01, NOTE, DUR},
         [] { set_var(0, 7), set_var(1, 3); },
         5,
         1,
         [] { EXPECT_EQ(var(0), 21); }},
        {"E2 subtracts in 8 bits",
         {0xE2, 0x00, 0x09, NOTE, DUR},
         [] { set_var(0, 7); },
         5,
         1,
         [] { EXPECT_EQ(var(0), 0xFE); }},
        {"E5 and E6",
         {0xE5, 0x00, 0xE6, 0x01, NOTE, DUR},
         [] { set_var(0, 7), set_var(1, 0xFF); },
         6,
         2,
         [] {
             EXPECT_EQ(var(0), 6);
             // The variables are bytes, so adding one to FFh wraps to 0 with no carry into the
             // next variable.
             EXPECT_EQ(var(1), 0);
         }},
        {"a negative index reaches below the variables",
         {0xE9, 0xFF, 0x42, NOTE, DUR},
         nullptr,
         5,
         1,
         [] { EXPECT_EQ(data8(VARS - 1), 0x42); }},
        {"E7 patches the next note's duration",
         {0xE7, 0x00, 0x01, NOTE, DUR},
         [] { set_var(0, 0x44); },
         5,
         1,
         [] { EXPECT_EQ(v0(VOICE_DURATION), 0x44); }},
        {"E8 copies",
         {0xE8, 0x00, 0x01, NOTE, DUR},
         [] { set_var(1, 9); },
         5,
         1,
         [] { EXPECT_EQ(var(0), 9); }},
        {"EA patches from a table",
         {0xEA, 0x00, 0x03, 0x11, 0x21, 0x31, 0x01, NOTE, DUR},
         [] { set_var(0, 1); },
         9,
         1,
         [] { EXPECT_EQ(v0(VOICE_DURATION), 0x21); }},
        {"EB patches a random value in range",
         {0xEB, 0x22, 0x22, 0x01, NOTE, DUR},
         nullptr,
         6,
         1,
         [] { EXPECT_EQ(v0(VOICE_DURATION), 0x22); }},
        {"EC patches a random table entry",
         {0xEC, 0x01, 0x23, 0x01, NOTE, DUR},
         nullptr,
         6,
         1,
         [] { EXPECT_EQ(v0(VOICE_DURATION), 0x23); }},
        {"ED skips", {0xED, 0x02, 0xFF, 0xFF, 0xFF, NOTE, DUR}, nullptr, 7, 1, nullptr},
        {"EE EF F0 F2 F5",
         {0xEE, 12, 0xEF, 4, 2, 0xF0, 32, 0xF2, 5, 0xF5, 3, NOTE, DUR},
         nullptr,
         13,
         5,
         [] {
             // Five commands are read ahead of the note in a single step: 11 command bytes and the
             // note pair give the end position 13.
             EXPECT_EQ(v0(VOICE_TRANSPOSE), 12);
             EXPECT_EQ(v0(VOICE_MOD2_PERIOD), 4);
             EXPECT_EQ(v0(VOICE_MOD2_STEP), 2);
             // The note's own step already runs the modulator, so the pan is F0's 32 plus EF's
             // step of 2.
             EXPECT_EQ(v0(VOICE_PAN), 34) << "32, moved once by modulator 2";
             EXPECT_EQ(v0(VOICE_DETUNE), 5);
             EXPECT_EQ(v0(VOICE_SLIDE), 3);
         }},
        {"F1 0 gives -50",
         {0xF1, 0x00, NOTE, DUR},
         nullptr,
         4,
         1,
         [] { EXPECT_EQ(static_cast<i8>(v0(VOICE_LEVEL)), -50); }},
        {"F1 FFh gives -50 too",
         {0xF1, 0xFF, NOTE, DUR},
         nullptr,
         4,
         1,
         [] { EXPECT_EQ(static_cast<i8>(v0(VOICE_LEVEL)), -50); }},
        {"F1 while stopping only lowers",
         {0xF1, 0x00, NOTE, DUR},
         [] { set_v0(VOICE_STOP, 0xFF), set_v0(VOICE_LEVEL, static_cast<u8>(-60)); },
         4,
         1,
         [] { EXPECT_EQ(static_cast<i8>(v0(VOICE_LEVEL)), -60); }},
        {"F3 while stopping changes nothing",
         {0xF3, 0x05, 0x06, NOTE, DUR},
         [] { set_v0(VOICE_STOP, 0xFF); },
         5,
         1,
         [] { EXPECT_EQ(v0(VOICE_MOD1_PERIOD), 0); }},
        {"F4 halves the velocity",
         {0xF4, 0x7E, NOTE, DUR},
         nullptr,
         4,
         1,
         [] { EXPECT_EQ(v0(VOICE_VELOCITY), 63); }},
        {"F6 fixes the gate",
         {0xF6, 0x07, NOTE, DUR},
         [] { set_v0(VOICE_RELEASE, 2); },
         4,
         1,
         [] {
             EXPECT_EQ(v0(VOICE_GATE), 7);
             // The release was preset to 2, so the zero shows that a fixed gate replaces it.
             EXPECT_EQ(v0(VOICE_RELEASE), 0);
         }},
        {"F7 with a longer gap wraps the gate to 255",
         {0xF7, 0x03, NOTE, 0x02},
         nullptr,
         4,
         1,
         [] { EXPECT_EQ(v0(VOICE_GATE), 255); }},
        {"F8 changes the instrument",
         {0xF8, 0x03, NOTE, DUR},
         nullptr,
         4,
         1,
         [] {
             EXPECT_EQ(v0(VOICE_INSTRUMENT), 3);
             EXPECT_EQ(v0(VOICE_TONE_LENGTH), 24); // a tone: no key-on
             EXPECT_EQ(v0w(VOICE_TONE_PITCH), 0x2180);
             // The event word is cleared before each row, so the 1 was set by this step.
             EXPECT_EQ(data16(ADLIB_EVENT), 1);
         }},
        {"F9 returns",
         {0xF9, 0, 0, 0, NOTE, DUR},
         [] { mem_write16(DATA, adlib_voice_record(0) + VOICE_RETURN, S + 4); },
         6,
         1,
         [] { EXPECT_EQ(v0w(VOICE_RETURN), 0); }},
        {"F9 without a return advances", {0xF9, NOTE, DUR}, nullptr, 3, 1, nullptr},
        {"FA calls",
         {0xFA, 0x05, 0x70, 0, 0, NOTE, DUR},
         nullptr,
         7,
         1,
         [] { EXPECT_EQ(v0w(VOICE_RETURN), S + 3); }},
        {"FC starts a new score",
         {0xFC, 0x05, 0x70, 0, 0, NOTE, DUR},
         nullptr,
         7,
         1,
         [] {
             // FC moves the score start and the outer loop start together, so a later restart or
             // outer loop stays within the new score. Unlike FA it is checked for its start
             // addresses and not for a return address.
             EXPECT_EQ(v0w(VOICE_SCORE), S + 5);
             EXPECT_EQ(v0w(VOICE_OUTER_START), S + 5);
         }},
        {"a note with duration 0 ends the voice",
         {NOTE, 0},
         nullptr,
         2,
         0,
         [] { EXPECT_EQ(v0(VOICE_DURATION), 0); }},
    };
    return cases;
}

// The rows share one machine, so whatever a row may leave behind is reset before the next is
// started.
TEST_F(AdlibDriver, ScoreCommandsTable) {
    for (const score_case &c : score_cases()) {
        SCOPED_TRACE(c.name);
        // Wipes what a longer score left behind. The 40h bytes also cover S + 20h, the target of
        // the C9 row, which must not be reached.
        mem_fill(DATA, S, 0, 0x40);
        mem_fill(DATA, VARS, 0, 0x20);
        for (const u16 at : {ADLIB_SCORE_COUNTER, ADLIB_COUNT_BYTE, ADLIB_PRODUCT, ADLIB_C0_FIRST})
            set8(at, 0);
        for (const u16 at : {ADLIB_C1_OPERAND, ADLIB_C0_SECOND, ADLIB_PRODUCT_COPY}) set8(at, 0);
        // The byte loop above cleared just the low half of this word. After the BE row it would
        // still hold FF00h.
        set16(ADLIB_SCORE_COUNTER, 0);
        set16(ADLIB_EVENT, 0);
        set16(ADLIB_TONE_SIGNAL, 0);
        // The start comes before the row's own preparation, so it cannot overwrite voice fields
        // preset there, such as the stop flag or the return address.
        start_score(c.score);
        // Calling an empty std::function throws, so rows without a preparation or a check are
        // tested for it first.
        if (c.before) c.before();
        const int counted = step_voice0();
        EXPECT_EQ(v0w(VOICE_POSITION), S + c.end);
        EXPECT_EQ(counted, c.commands);
        if (c.check) c.check();
    }
}

TEST_F(AdlibDriver, RestartReadsTheScoreFromItsStart) {
    // FDh at S+2 goes back to S: F2 05 again, then F0 (pan) and a note placed after the restart.
    start_score({0xF2, 0x05, 0xFD});
    // FDh resumes at the address in this field, so changing it after the start sends the restart
    // to S + 3. The step then reads F2, FD and F0, three commands, and the note pair ends at S +
    // 7.
    mem_write16(DATA, adlib_voice_record(0) + VOICE_SCORE, S + 3);
    mem_write_block(DATA, S + 3, std::vector<u8>{0xF0, 0x20, NOTE, DUR}.data(), 4);
    // Not zero beforehand, so that the last check shows the restart clearing the counter.
    set16(ADLIB_SCORE_COUNTER, 3);
    EXPECT_EQ(step_voice0(), 3);
    EXPECT_EQ(voice16(0, VOICE_POSITION), S + 7);
    EXPECT_EQ(voice16(0, VOICE_START_COPY), S + 3);
    EXPECT_EQ(voice8(0, VOICE_DETUNE), 0) << "cleared by the restart";
    EXPECT_EQ(voice8(0, VOICE_PAN), 0x20);
    EXPECT_EQ(d16(ADLIB_SCORE_COUNTER), 0);
}

// Counts how many notes voice 0 reads over `ticks` steps of duration-1 notes.
int notes_played(AdlibDriver &, int steps) {
    int notes = 0;
    for (int i = 0; i < steps; ++i) {
        mem_write16(DATA, ADLIB_CURRENT_VOICE, adlib_voice_record(0));
        mem_write8(DATA, ADLIB_CHANNEL, 0);
        const u8 before = mem_read8(DATA, adlib_voice_record(0) + VOICE_DURATION);
        adlib_voice_score_step();
        // A duration of 1 runs out in this step and makes it read on, and a nonzero duration
        // afterwards means that a note was loaded. The first note counts as well, because a
        // started voice has duration 1. Notes longer than 1 would be counted once, on the step
        // that loads them.
        if (before == 1 && mem_read8(DATA, adlib_voice_record(0) + VOICE_DURATION) != 0) ++notes;
        // A duration of 0 means that the voice has ended, so the step limit is just a guard
        // against a loop that does not end.
        if (mem_read8(DATA, adlib_voice_record(0) + VOICE_DURATION) == 0) break;
    }
    return notes;
}

TEST_F(AdlibDriver, LoopsPlayTheirBodyCountPlusOneTimes) {
    // FFh 0 marks the inner start; FFh 2 plays the body three times in all.
    start_score({0xFF, 0x00, NOTE, 1, 0xFF, 0x02, 0x31, 1, 0, 0});
    EXPECT_EQ(notes_played(*this, 20), 4) << "three loop notes and the one after";
    // An outer loop around an inner one: (2 inner rounds + 1) x 2 outer rounds.
    start_score({0xFE, 0x00, NOTE, 1, 0xFF, 0x01, 0xFE, 0x01, 0x31, 1, 0, 0});
    // Two inner rounds in each of two outer rounds make four loop notes, and the 31h note after
    // them makes five.
    EXPECT_EQ(notes_played(*this, 40), 5);
}

TEST_F(AdlibDriver, ARunawayScoreIsEndedByTheBound) {
    start_score({0xFB, 0x00, 0x70}); // jumps to itself
    testing::internal::CaptureStderr();
    // The score jumps to itself and never reaches a note, so the command limit alone ends the
    // step, and each jump up to it is counted.
    EXPECT_EQ(step_voice0(), ADLIB_SCORE_COMMAND_LIMIT);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(voice8(0, VOICE_DURATION), 0);
    // A match of rfind at position 0 means that the text begins with this prefix.
    EXPECT_EQ(err.rfind("kestu: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    // Once per run.
    start_score({0xFB, 0x00, 0x70});
    // The same score hits the bound again, but the notice is kept to one per process. An earlier
    // runaway score in this process would likewise leave the first capture empty.
    testing::internal::CaptureStderr();
    step_voice0();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(AdlibDriver, DivisionByZeroRaisesInterruptZero) {
    start_score({0xDD, 0x00, 0x01, NOTE, DUR});
    set8(VARS, 9);
    // The exit happens in a child process, so the test program itself goes on. The text is a
    // pattern looked for in the child's error output.
    EXPECT_EXIT(step_voice0(), testing::ExitedWithCode(255), "kestu: divide error");
}

TEST_F(AdlibDriver, DivisionByZeroKeepsThePositionWhenTheHandlerReturns) {
    // Interrupt 0 pointed at an IRET of the image: the step ends on the command.
    mem_write16(0, 0, 0x6E5);
    // An interrupt vector holds the offset at 0:0 and the segment at 0:2.
    mem_write16(0, 2, card_test::LOAD);
    mem_write8(card_test::LOAD, 0x6E5, 0xCF);
    start_score({0xDC, 0x00, 0x00, NOTE, DUR});
    set8(VARS, 9);
    // The faulting command is neither counted nor passed over: no polls, and the position stays on
    // its first byte.
    EXPECT_EQ(step_voice0(), 0);
    EXPECT_EQ(voice16(0, VOICE_POSITION), S);
    EXPECT_EQ(cpu.AX, 9) << "the dividend";
}

TEST_F(AdlibDriver, ANoteKeysOnWithTheOctaveTable) {
    start_score({0xF8, 0x00, 0xF4, 0x7E, 57, 10});
    step_voice0();
    // Note 57 is 4 * 12 + 9, octave 4 and semitone 9. The table holds words, hence the index 2 *
    // 9.
    const u16 f = d16(ADLIB_FNUMBERS + 2 * 9);
    EXPECT_EQ(d8(ADLIB_SHADOW + 0xA0), f & 0xFF);
    // The high register joins the key-on bit 20h, the octave in bits 2 to 4 and the top bits of
    // the frequency number.
    EXPECT_EQ(d8(ADLIB_SHADOW + 0xB0), 0x20 | (4 << 2) | (f >> 8));
    EXPECT_EQ(opl_registers[0xB0], d8(ADLIB_SHADOW + 0xB0)) << "written to the chip";
    EXPECT_EQ(opl_registers[0x43], 0x00) << "velocity 63: the carrier at full level";
}

// ---- Entries ---------------------------------------------------------------------------------

TEST_F(AdlibDriver, InitByCardKind) {
    struct row {
        u16 kind;
        u8 fm_at_388;
        bool mixer;
        bool pas_port;
    };
    const row rows[] = {{16, 0, false, false},
                        {24, 0, true, false},
                        {25, 0, false, true},
                        {32, 0xFF, true, false},
                        {33, 0xFF, false, false}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.kind);
        // Both flags are cleared for each row, so that a value set for the previous kind cannot
        // pass for this one's.
        set8(ADLIB_FM_AT_388, 0);
        set8(ADLIB_MIXER_SAVED, 0);
        start_log();
        EXPECT_EQ(init(0x220, r.kind), 0);
        EXPECT_EQ(d16(ADLIB_KIND), r.kind);
        // The kind is kept twice, in the data segment and in the driver's own code segment, and
        // the two must agree.
        EXPECT_EQ(mem_read16(card_test::LOAD, ADLIB_IMAGE_KIND), r.kind);
        EXPECT_EQ(d8(ADLIB_FM_AT_388), r.fm_at_388);
        EXPECT_EQ(d8(ADLIB_MIXER_SAVED), r.mixer ? 1 : 0);
        const std::vector<u8> mixer = logged_to(0x225);
        const std::vector<u8> expected_mixer =
            r.mixer ? std::vector<u8>{0x99, 0xEE} : std::vector<u8>{};
        EXPECT_EQ(mixer, expected_mixer);
        const std::vector<u32> all = logged();
        // A logged write is the port shifted left by 8 plus the value, so B8A31h is 31h sent to
        // 0B8Ah. The comparison works both ways: kinds other than 25 must not begin with that
        // write.
        EXPECT_EQ(!all.empty() && all[0] == 0xB8A31u, r.pas_port) << "0B8Ah before the detection";
        EXPECT_EQ(d8(ADLIB_DRUM_CHANNEL), 0xFF);
        EXPECT_EQ(d16(ADLIB_DIGI_STATUS), 1) << "kept without a digitized kind";
    }
}

TEST_F(AdlibDriver, InitKeepsTheCallersRegisters) {
    cpu.DS = 0x1111, cpu.SI = 0x2222, cpu.DI = 0x3333;
    init(0x388, 16);
    EXPECT_EQ(cpu.DS, 0x1111);
    EXPECT_EQ(cpu.SI, 0x2222);
    EXPECT_EQ(cpu.DI, 0x3333);
}

TEST_F(AdlibDriver, ABusyTickOnlyReturnsTheEventWord) {
    init(0x388, 16);
    // The busy word alone holds the tick back; pausing sets it to the same FFFFh.
    set16(ADLIB_BUSY, 0xFFFF);
    set16(ADLIB_EVENT, 5);
    const u16 random = d16(ADLIB_RANDOM), ticks = d16(ADLIB_TICKS);
    EXPECT_EQ(tick(), 5);
    EXPECT_EQ(d16(ADLIB_EVENT), 0);
    EXPECT_EQ(d16(ADLIB_RANDOM), random);
    EXPECT_EQ(d16(ADLIB_TICKS), ticks);
}

TEST_F(AdlibDriver, CommandsNineAndNinetyFourChangeNothing) {
    init(0x388, 16);
    // Compares the first 8400h bytes of the data segment, so a stray write to a voice, a variable
    // or the shadow registers shows up.
    std::vector<u8> before(0x8400), after(0x8400);
    mem_read_block(DATA, 0, before.data(), 0x8400);
    for (const u16 n : {9, 94, 31, 0x801F, 0x8027}) {
        EXPECT_EQ(command(n), DATA) << n;
        mem_read_block(DATA, 0, after.data(), 0x8400);
        EXPECT_EQ(before, after) << n;
    }
}

TEST_F(AdlibDriver, EffectSeventySixStartsTheThreeEffectVoicesWithoutTheLastPoll) {
    init(0x388, 16);
    const int counted = polls([] { command(76); });
    EXPECT_EQ(voice16(6, VOICE_SCORE), 0x01B2);
    EXPECT_EQ(voice16(7, VOICE_SCORE), 0x01D6);
    EXPECT_EQ(voice16(8, VOICE_SCORE), 0x01C4);
    // Each score started costs 43 polls, 129 for the three voices.
    EXPECT_EQ(counted, 3 * 43);
    // Effect 79 counts once before its last score; with all three busy its scores drop.
    const int dropped = polls([] { command(79); });
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(voice16(6, VOICE_SCORE), 0x01B2);
}

TEST_F(AdlibDriver, EffectSeventySevenWithoutDigitizedSoundDoesNothing) {
    init(0x388, 16);
    std::vector<u8> before(0x8400), after(0x8400);
    mem_read_block(DATA, 0, before.data(), 0x8400);
    command(77);
    mem_read_block(DATA, 0, after.data(), 0x8400);
    EXPECT_EQ(before, after);
}

TEST_F(AdlibDriver, AStoppedVoiceFadesToTheEndScore) {
    init(0x388, 16);
    command(32);
    tick();
    // Without a sounding voice the stop would have nothing to fade, so the test ends here if the
    // piece did not start.
    ASSERT_NE(voice8(0, VOICE_DURATION), 0);
    EXPECT_EQ(command(3), 0xFFFF);
    EXPECT_EQ(voice8(0, VOICE_STOP), 0xFF);
    EXPECT_EQ(voice16(0, VOICE_SCORE), 0xFFFF);
    tick();
    EXPECT_EQ(voice8(0, VOICE_MOD1_STEP), 0xFE);
    EXPECT_EQ(voice8(0, VOICE_MOD1_PERIOD), 4);
    // Down by 2 every 4 ticks from the level offset until -64, then the end score.
    int ticks = 0;
    while (voice8(0, VOICE_STOP) == 0xFF && ticks < 400) tick(), ++ticks;
    EXPECT_EQ(voice16(0, VOICE_POSITION), ADLIB_END_SCORE);
    EXPECT_LE(static_cast<i8>(voice8(0, VOICE_LEVEL)), -64);
    // A fall of 64 in steps of 2 takes 32 moves, one every 4 ticks, so about 128 ticks. The margin
    // of 8 allows for the starting level and the phase of the period.
    EXPECT_NEAR(ticks, 4 * 32, 8);
}

TEST_F(AdlibDriver, FadeSendsTheMusicVoicesToTheEndScore) {
    init(0x388, 16);
    command(32);
    tick();
    command(2);
    // The music plays on voices 0 to 5; the effect voices 6 to 8 are not checked for the fade.
    for (int v = 0; v < 6; ++v) {
        EXPECT_EQ(voice16(v, VOICE_POSITION), ADLIB_END_SCORE) << v;
        // FFh is a step of -1, half the -2 used when a single voice is stopped.
        EXPECT_EQ(voice8(v, VOICE_MOD1_STEP), 0xFF) << v;
    }
    EXPECT_EQ(cpu.CX, ADLIB_END_SCORE);
    for (int i = 0; i < 300 && adlib_is_playing(); ++i) tick();
    EXPECT_EQ(command(8), 0) << "the end score ends every voice";
}

TEST_F(AdlibDriver, PauseSilencesAndResumeRestoresTheCarriers) {
    init(0x388, 16);
    command(32);
    tick();
    // Gives the pause a running tone to silence; otherwise the zero lengths below would prove
    // little for this voice.
    set_voice8(2, VOICE_TONE_LENGTH, 9);
    command(6);
    EXPECT_EQ(d16(ADLIB_BUSY), 0xFFFF);
    for (int v = 0; v < 9; ++v) EXPECT_EQ(voice8(v, VOICE_TONE_LENGTH), 0) << v;
    // The low six bits are the attenuation, 3Fh being the quietest. The upper two bits hold key
    // scaling and are masked off.
    EXPECT_EQ(opl_registers[0x43] & 0x3F, 0x3F);
    const u16 random = d16(ADLIB_RANDOM);
    tick();
    EXPECT_EQ(d16(ADLIB_RANDOM), random) << "paused: the ticks stop";
    command(7);
    EXPECT_EQ(d16(ADLIB_BUSY), 0);
    EXPECT_EQ(opl_registers[0x43], 0x00) << "velocity 63 back on voice 0's carrier";
    for (int v = 0; v < 9; ++v) EXPECT_EQ(voice8(v, VOICE_TONE_SAVE), 0) << v;
}

TEST_F(AdlibDriver, PieceFiftySevenDoesNotRestartItself) {
    init(0x388, 16);
    command(57);
    EXPECT_EQ(voice16(0, VOICE_SCORE), 0x656C);
    tick();
    // Makes sure that voice 0 still counts as playing when the piece is asked for again.
    set_voice8(0, VOICE_DURATION, 5);
    EXPECT_EQ(command(57), 0x39BF);
    EXPECT_EQ(voice8(0, VOICE_STOP), 0) << "nothing stopped";
}

TEST_F(AdlibDriver, PieceThirtySevenArmsTheCountdown) {
    init(0x388, 16);
    command(37);
    EXPECT_EQ(d16(ADLIB_COUNTDOWN), 192);
    EXPECT_EQ(d16(ADLIB_PERIOD), 192);
    EXPECT_EQ(voice16(0, VOICE_SCORE), 0x2C7A);
    tick();
    // Keeps voice 0 busy, so that the second request finds the piece playing and leaves its score
    // alone.
    set_voice8(0, VOICE_DURATION, 50);
    command(37);
    EXPECT_EQ(d16(ADLIB_ROUTINE), 0x37C3) << "only the routine is chosen";
    EXPECT_EQ(voice16(0, VOICE_SCORE), 0x2C7A);
    // The counter runs out: the chosen list starts (its reset action ends the countdown).
    set16(ADLIB_COUNTDOWN, 1);
    // The list starts the same score address again, so the address alone could not show a restart.
    // The stop flag set here and found cleared afterwards does.
    set_voice8(0, VOICE_STOP, 0xFF);
    tick();
    EXPECT_EQ(d16(ADLIB_ROUTINE), 0);
    EXPECT_EQ(voice16(0, VOICE_SCORE), 0x2C7A);
    EXPECT_EQ(voice8(0, VOICE_STOP), 0) << "restarted by the list";
}

TEST_F(AdlibDriver, AnUnknownCountdownRoutineIsNotedOncePerRun) {
    init(0x388, 16);
    // A countdown of 1 runs out on the very next tick, which then calls the routine named here.
    set16(ADLIB_PERIOD, 3), set16(ADLIB_COUNTDOWN, 1), set16(ADLIB_ROUTINE, 0x1234);
    testing::internal::CaptureStderr();
    tick();
    set16(ADLIB_COUNTDOWN, 1), set16(ADLIB_ROUTINE, 0x1234);
    tick();
    // The capture spans both ticks, so matching the whole text shows that the second call added no
    // line.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kestu: the AdLib driver's countdown calls 1234, which has no C (ignored)\n");
}

TEST_F(AdlibDriver, RegisterFortyWithSelectorEight) {
    // Kind 24 at 220h: both chips at once.
    init(0x220, 24);
    start_log();
    // The result carries the selector in the high byte and the register in the low byte.
    EXPECT_EQ(adlib_write_register(8, 0x40, 0x15), 0x840);
    // Both chips get the register number first, at 220h and 222h, and then the value at 221h and
    // 223h.
    EXPECT_EQ(logged(), (std::vector<u32>{0x22040, 0x22240, 0x22115, 0x22315}));
    // Kind 32: the FM writes go to 388h.
    init(0x220, 32);
    start_log();
    adlib_write_register(8, 0x40, 0x15);
    EXPECT_EQ(logged(), (std::vector<u32>{0x38840, 0x38915}));
}

TEST_F(AdlibDriver, ShutdownReturnsAndClearsTheEventWord) {
    init(0x388, 16);
    // The shutdown entry hands back the pending event as the tick does, then clears it so that it
    // is not reported twice.
    set16(ADLIB_EVENT, 0xFFFF);
    cpu.DI = 0x4444, cpu.BP = 0x5555;
    EXPECT_EQ(call(0x1AD2), 0xFFFF);
    EXPECT_EQ(d16(ADLIB_EVENT), 0);
    EXPECT_EQ(cpu.DI, 0x4444);
    EXPECT_EQ(cpu.BP, 0x5555);
}

} // namespace
