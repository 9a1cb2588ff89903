// The PAS-layout driver's native routines on the project's own PAS-layout image: the score
// interpreter as a table over tiny scores (its own command set, signed immediates, the volume
// flag in the emulated stack, per-command poll counts), the runaway bound and command E0h; the
// entries (init by card kind, effects, stop fade, start-list guard, register output by bank
// selector); and list 32 heard through the emulated OPL2 under the virtual clock.
#include "card_driver_fixture.h"

#include "audio.h"
#include "interp.h"
#include "pas_driver.h"
#include "sound_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

using card_test::card;
using card_test::LOAD;
using card_test::STACK_TOP;

// The driver's data segment lies 348h paragraphs above its load segment. The p8 and pvoice helpers
// read through PDATA, while the PAS_IMAGE_ offsets are used with LOAD, so the two kinds of offset
// must not be mixed.
constexpr u16 PDATA = LOAD + 0x348;
constexpr u16 S = 0x7000; // scratch score (driver data)
// A note byte and its duration. Most scores below finish with this pair because reading it ends a
// step, so an expected end position counts these two bytes as well.
constexpr u8 NOTE = 0x30, DUR = 0x05;
// Offsets of the driver's entry points, which call() is given together with the arguments.
constexpr u16 INIT = 0x0AC3, COMMAND = 0x0B18, TICK = 0x0BF9;

u8 p8(u16 at) {
    return mem_read8(PDATA, at);
}
u16 p16(u16 at) {
    return mem_read16(PDATA, at);
}
void pset8(u16 at, u8 v) {
    mem_write8(PDATA, at, v);
}
void pset16(u16 at, u16 v) {
    mem_write16(PDATA, at, v);
}
// Reads field f of voice v's record; like the other helpers it needs only the voice number, so the
// table's plain lambdas can use it without a fixture object.
u8 pvoice8(int v, u16 f) {
    return p8(static_cast<u16>(pas_voice_record(v) + f));
}
u16 pvoice16(int v, u16 f) {
    return p16(static_cast<u16>(pas_voice_record(v) + f));
}
void set_pvoice8(int v, u16 f, u8 x) {
    pset8(static_cast<u16>(pas_voice_record(v) + f), x);
}

class PasDriver : public card {
  protected:
    // The constructor runs before gtest calls SetUp, so the record and the file name are already
    // set when card::SetUp() starts.
    PasDriver() {
        record = pas_driver_record;
        file_name = "PSOUND.NVT";
    }
    void SetUp() override {
        card::SetUp();
        pset16(PAS_DIGI_STATUS, 1);
        pas_set_entry_stack(STACK_TOP);
    }
    // Only the port and the card kind vary between tests; the other five arguments stay fixed.
    static u16 init(u16 port, u16 kind) { return call(INIT, {port, kind, 0, 0, 0, 7, 1}); }
    static u16 command(u16 n) { return call(COMMAND, {n}); }
    static u16 tick() { return call(TICK); }
    // Starts voice v on the score written at S.
    static void start_score(int v, const std::vector<u8> &score) {
        // Copies just the new score's bytes, so the tail of a longer earlier score stays in memory
        // behind it. Jump targets inside a score are absolute and low byte first: 10h 70h means
        // 7010h, which is S + 10h, and moving S would break them.
        mem_write_block(PDATA, S, score.data(), static_cast<u32>(score.size()));
        pas_voice_start(pas_voice_record(v), S);
    }
    // One step of voice v; the poll counts of its commands (each register write's 9 status
    // reads counted apart).
    int step(int v) {
        // The score routine takes its voice from these two driver variables rather than from
        // arguments, so the record offset and the number must be set together and agree.
        pset16(PAS_CURRENT_VOICE, pas_voice_record(v));
        pset8(PAS_VOICE_NUMBER, static_cast<u8>(v));
        start_log();
        const int counted = polls([] { pas_voice_score_step(); });
        // Each register write puts one byte on a data port, 389h or 38Bh, so counting those bytes
        // counts the writes. Two writes, for example, account for 18 polls, and what is left
        // belongs to the score commands.
        const int writes = static_cast<int>(logged_to(0x389).size() + logged_to(0x38B).size());
        // Stops the logging, while the entries stay readable for indices() and logged_to() after
        // the step.
        port_write_log_current = nullptr;
        return counted - 9 * writes;
    }
    // The register indices written to a bank's index port, in order.
    std::vector<u8> indices(u16 port) const { return logged_to(port); }
};

// One row of the command table. The before and check functions may be empty; the loop tests them
// ahead of each call.
struct pas_case {
    const char *name;
    int voice;
    std::vector<u8> score;
    std::function<void()> before;
    int end;      // position after the step, from S
    int commands; // poll counts of the commands read
    std::function<void()> check;
};

void var_is(int i, u8 v) {
    pset8(static_cast<u16>(PAS_VARIABLES + i), v);
}

// Where a row jumps or calls, the target is S + 10h and the note pair there brings the end to 12h;
// a row that falls through ends right behind its own bytes. The D1h rows show a signed comparison:
// 90h is -112, so both 0 and FFh (-1) lie above it and jump, while 5 against 10h does not. CDh
// takes 90h against 10h as 144 against 16. A call leaves S + 5, the byte after the five-byte
// command, as its return position.
const std::vector<pas_case> &pas_cases() {
    static const std::vector<pas_case> cases = {
        {"D1h with 90h jumps on a variable of 0",
         0,
         {0xD1, 0x00, 0x90, 0x10, 0x70, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NOTE, DUR},
         [] { var_is(0, 0x00); },
         0x12,
         4,
         nullptr},
        {"D1h with 90h jumps on a variable of FFh",
         0,
         {0xD1, 0x00, 0x90, 0x10, 0x70, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NOTE, DUR},
         [] { var_is(0, 0xFF); },
         0x12,
         4,
         nullptr},
        {"D1h with 10h on 5 falls through",
         0,
         {0xD1, 0x00, 0x10, 0x10, 0x70, NOTE, DUR},
         [] { var_is(0, 5); },
         7,
         2,
         nullptr},
        {"C9h with 90h calls",
         0,
         {0xC9, 0x01, 0x90, 0x10, 0x70, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NOTE, DUR},
         [] { var_is(1, 3); },
         0x12,
         2,
         [] { EXPECT_EQ(pvoice16(0, PAS_V_RETURN), S + 5); }},
        {"CCh equal calls with its condition's count",
         0,
         {0xCC, 0x01, 0x03, 0x10, 0x70, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NOTE, DUR},
         [] { var_is(1, 3); },
         0x12,
         3,
         [] { EXPECT_EQ(pvoice16(0, PAS_V_RETURN), S + 5); }},
        {"CDh compares two variables unsigned",
         0,
         {0xCD, 0x00, 0x01, 0x10, 0x70, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NOTE, DUR},
         [] { var_is(0, 0x90), var_is(1, 0x10); },
         0x12,
         3,
         nullptr},
        {"F1h FFh gives -51",
         0,
         {0xF1, 0xFF, NOTE, DUR},
         nullptr,
         4,
         1,
         [] { EXPECT_EQ(static_cast<i8>(pvoice8(0, PAS_V_LEVEL)), -51); }},
        {"F1h while stopping only lowers, with two counts",
         0,
         {0xF1, 0xFF, NOTE, DUR},
         [] { set_pvoice8(0, PAS_V_STOP, 0xFF), set_pvoice8(0, PAS_V_LEVEL, 0xF0); },
         4,
         2,
         [] { EXPECT_EQ(static_cast<i8>(pvoice8(0, PAS_V_LEVEL)), -51); }},
        {"F4h halves the velocity always",
         0,
         {0xF4, 0x7E, NOTE, DUR},
         [] { set_pvoice8(0, PAS_V_STOP, 0xFF); },
         4,
         2,
         [] { EXPECT_EQ(pvoice8(0, PAS_V_VELOCITY), 0x3F); }},
        {"C5h advances 5 and does nothing",
         0,
         {0xC5, 0xF8, 0xFB, 0xFF, 0xFE, NOTE, DUR},
         nullptr,
         7,
         1,
         nullptr},
        {"C0h keeps its value, and at tick 0 the first one",
         0,
         {0xC0, 0xFE, NOTE, DUR},
         nullptr,
         4,
         2,
         [] {
             // The operand FEh is widened with its sign, -2, to the word FFFEh.
             EXPECT_EQ(p16(PAS_C0_VALUE), 0xFFFE);
             EXPECT_EQ(p16(PAS_C0_FIRST), 0xFFFE);
         }},
        {"BFh sets its word and both flags",
         0,
         {0xBF, 0x34, 0x12, NOTE, DUR},
         [] { pset16(PAS_TICKS, 3); },
         5,
         1,
         [] {
             // The operand is a word with its low byte first, so 34h 12h reads as 1234h.
             EXPECT_EQ(p16(PAS_BF_VALUE), 0x1234);
             // The row sets the tick count to 3, so the value for tick 0 is not taken and stays 0.
             EXPECT_EQ(p16(PAS_BF_FIRST), 0);
             EXPECT_EQ(p16(PAS_BF_FLAG_1), 1);
             EXPECT_EQ(p16(PAS_BF_FLAG_2), 1);
         }},
        {"E2h subtracts, E9h sets with three counts",
         0,
         {0xE9, 0x02, 0x10, 0xE2, 0x02, 0x03, NOTE, DUR},
         nullptr,
         8,
         4,
         [] { EXPECT_EQ(p8(PAS_VARIABLES + 2), 0x0D); }},
        {"FEh 02h goes back to the outer mark",
         0,
         {0xFE, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NOTE, DUR},
         [] { pset16(static_cast<u16>(pas_voice_record(0) + PAS_V_OUTER_START), S + 0x10); },
         0x12,
         1,
         [] {
             EXPECT_EQ(pvoice16(0, PAS_V_OUTER_COUNT), 2);
             // Going back to the outer mark also makes it the start of the inner loop.
             EXPECT_EQ(pvoice16(0, PAS_V_INNER_START), S + 0x10);
         }},
        {"F8h on voice 7 loads two operators",
         7,
         {0xF8, 0x01, NOTE, DUR},
         nullptr,
         4,
         3,
         [] {
             EXPECT_EQ(pvoice8(7, PAS_V_INSTRUMENT), 1);
             EXPECT_EQ(pvoice8(7, PAS_V_ALGORITHM), 1);
             // Register C7h is C0h + 7, voice 7's own. On an OPL3 bits 4 and 5 of this register
             // switch the output channels, so 20h in one bank and 10h in the other send the two
             // halves to opposite sides.
             EXPECT_EQ(p8(PAS_SHADOW_1 + 0xC7), 0x20);
             EXPECT_EQ(p8(PAS_SHADOW_2 + 0xC7), 0x10);
         }},
    };
    return cases;
}

TEST_F(PasDriver, ScoreCommandsTable) {
    for (const pas_case &c : pas_cases()) {
        SCOPED_TRACE(c.name);
        start_score(c.voice, c.score);
        // Runs after the voice is started, so that fields set here, such as the stop flag or the
        // level, are what the step sees.
        if (c.before) c.before();
        EXPECT_EQ(step(c.voice), c.commands);
        EXPECT_EQ(pvoice16(c.voice, PAS_V_POSITION), S + c.end);
        if (c.check) c.check();
        // The variables and counters are driver data shared by all rows. Clearing them keeps one
        // row's values from deciding the next row's comparison or its tick 0 case.
        for (int i = 0; i < 8; ++i) var_is(i, 0);
        pset16(PAS_TICKS, 0);
        pset16(PAS_C0_FIRST, 0);
    }
}

TEST_F(PasDriver, ARestAfterF4hRewritesTheVolumeBeforeTheKeyOff) {
    struct row {
        const char *name;
        std::vector<u8> score;
        bool volume;
    };
    const row rows[] = {{"after F4h", {0xF4, 0x7E, 0x00, DUR}, true},
                        {"after F2h", {0xF2, 0x03, 0x00, DUR}, false},
                        {"after F0h", {0xF0, 0x40, 0x00, DUR}, true}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        start_score(0, r.score);
        // The score is played once unlogged and then again from its start, so the log describes a
        // voice that has already been through it.
        step(0);
        start_log();
        start_score(0, r.score);
        step(0);
        const std::vector<u8> written = indices(0x388);
        // B0h is voice 0's key register. The search for the volume register stops at its first
        // write, so a volume write after the key-off would not count.
        const auto b0 = std::find(written.begin(), written.end(), 0xB0);
        ASSERT_NE(b0, written.end()) << "the rest keys off";
        // Voice 0's fourth operator level register (40h + 0Bh) is the volume write.
        EXPECT_EQ(std::find(written.begin(), b0, 0x4B) != b0, r.volume);
    }
}

TEST_F(PasDriver, VoiceSevensInstrumentChangeWritesBothBanksSecondFirst) {
    start_score(7, {0xF8, 0x01, NOTE, DUR});
    pset16(PAS_CURRENT_VOICE, pas_voice_record(7));
    pset8(PAS_VOICE_NUMBER, 7);
    start_log();
    pas_voice_score_step();
    // Each log entry packs the port above the value: 38AC7h is the value C7h sent to port 38Ah.
    // The entry after an index is its data byte, and comparing iterators compares the order in
    // time.
    const std::vector<u32> all = logged();
    const auto second = std::find(all.begin(), all.end(), 0x38AC7u);
    const auto first = std::find(all.begin(), all.end(), 0x388C7u);
    ASSERT_NE(second, all.end());
    ASSERT_NE(first, all.end());
    EXPECT_LT(second, first);
    EXPECT_EQ(*(second + 1), 0x38B10u);
    EXPECT_EQ(*(first + 1), 0x38920u);
}

TEST_F(PasDriver, ARunawayScoreIsEndedByTheBoundAndE0hEndsTheVoice) {
    // The target bytes 00h 70h are 7000h, which is S itself, so no note is ever reached and only
    // the driver's own bound lets the step return.
    start_score(0, {0xFB, 0x00, 0x70}); // jumps to itself
    testing::internal::CaptureStderr();
    step(0);
    start_score(1, {0xE0, NOTE, DUR});
    step(1);
    start_score(1, {0xE0, NOTE, DUR});
    step(1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(pvoice8(0, PAS_V_DURATION), 0);
    EXPECT_EQ(pvoice8(1, PAS_V_DURATION), 0);
    EXPECT_NE(err.find("kestu: the PAS driver's voice 0 reads no note"), std::string::npos);
    const auto first = err.find("kestu: the PAS driver's score command e0");
    EXPECT_NE(first, std::string::npos);
    // Searching from one character past the first match finds a second message, if the repeated
    // E0h step printed one.
    EXPECT_EQ(err.find("kestu: the PAS driver's score command e0", first + 1), std::string::npos)
        << "once per run";
}

TEST_F(PasDriver, InitByCardKind) {
    // Kind 25 is no PAS kind: 50h, and only the reset writes to the chip.
    start_log();
    EXPECT_EQ(init(0x388, 25), 0x50);
    EXPECT_EQ(logged_to(0x38A).front(), 0x56) << "the second bank first sees the reset";
    EXPECT_TRUE(logged_to(0x38C).empty()) << "no mixer access";
    EXPECT_EQ(indices(0x388).front(), 0x56);
    // Kind 32: OPL3 mode and the four-operator pairs on the second bank, detection, the mixer.
    start_log();
    EXPECT_EQ(init(0x388, 32), 0);
    const std::vector<u8> second = logged_to(0x38A), values = logged_to(0x38B);
    // Index and data ports are written in pairs, so values[i] belongs to register second[i]; the
    // size check comes before the indexing. On an OPL3 bit 0 of the second bank's register 05h
    // turns on the OPL3 mode, and the six low bits of 04h (3Fh) join the four-operator pairs.
    ASSERT_GE(second.size(), 2u);
    EXPECT_EQ(second[0], 0x05);
    EXPECT_EQ(values[0], 0x01);
    EXPECT_EQ(second[1], 0x04);
    EXPECT_EQ(values[1], 0x3F);
    // The mixer's ports (FM port + 4, + 5) serve no device here: the saved values read FFh.
    EXPECT_EQ(p8(PAS_MIXER_SAVED), 1);
    EXPECT_EQ(p8(0x008F), 0xFF);
    EXPECT_EQ(p8(0x008B), 0xFF);
    EXPECT_EQ(p8(PAS_SHADOW_2 + 0xBD), 0xC0) << "after the reset";
}

TEST_F(PasDriver, InitKindThirtyThreeWithAnswerThreeSetsTheLevelsWithoutSaving) {
    // The resident mixer entry: x86 code that logs BX and DX at LOAD:0400h.
    const u8 logger[] = {0x56, 0x2E, 0x8B, 0x36, 0xFE, 0x03, 0x2E, 0x89, 0x9C, 0x00, 0x04, 0x2E,
                         0x89, 0x94, 0x02, 0x04, 0x2E, 0x83, 0x06, 0xFE, 0x03, 0x04, 0x5E, 0xCB};
    mem_write_block(LOAD, 0x300, logger, sizeof logger);
    // The word at 3FEh is the logger's running byte offset and must be 0 before the first call.
    mem_write16(LOAD, 0x3FE, 0);
    // A far pointer to the logger, offset word first and segment word second.
    mem_write16(LOAD, PAS_IMAGE_MIXER_SET, 0x300);
    mem_write16(LOAD, PAS_IMAGE_MIXER_SET + 2, LOAD);
    pset16(PAS_QUERY_DONE, 1); // the resident driver was asked before
    pset16(PAS_QUERY_ANSWER, 3);
    interp_hooks_reset();
    // The hook is a global pointer, so it is kept and put back straight after init; otherwise
    // later calls would still go to the interpreter.
    void (*saved)(u16, u16) = glue_interp_hook;
    glue_interp_hook = interp_run;
    EXPECT_EQ(init(0x388, 33), 0);
    glue_interp_hook = saved;
    EXPECT_EQ(p8(PAS_MIXER_SAVED), 0) << "no channel was read";
    // Each logged call takes 4 bytes, so 24 means six calls.
    ASSERT_EQ(mem_read16(LOAD, 0x3FE), 24);
    // Pairs of BX and DX in calling order: pair i is read from 400h + 4i and 402h + 4i, the last
    // one from 414h and 416h.
    const u16 expected[6][2] = {{0x58, 1}, {0x58, 8}, {0x40, 6}, {0x40, 13}, {0x32, 0}, {0x32, 15}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(mem_read16(LOAD, static_cast<u16>(0x400 + 4 * i)), expected[i][0]) << i;
        EXPECT_EQ(mem_read16(LOAD, static_cast<u16>(0x402 + 4 * i)), expected[i][1]) << i;
    }
}

TEST_F(PasDriver, EffectEightySixStartsVoicesSevenEightAndSix) {
    EXPECT_EQ(init(0x388, 32), 0);
    // Effect 86 needs three voices at once, each with its own score, and so fills all the voices
    // that effect 64 could take below.
    command(86);
    EXPECT_EQ(pvoice16(7, PAS_V_SCORE), 0x02B2);
    EXPECT_EQ(pvoice16(8, PAS_V_SCORE), 0x02C4);
    EXPECT_EQ(pvoice16(6, PAS_V_SCORE), 0x02D6);
    // With all three busy and none stopping, a further effect is dropped.
    command(64);
    EXPECT_EQ(pvoice16(7, PAS_V_SCORE), 0x02B2);
    // A stopping voice 7 takes it.
    set_pvoice8(7, PAS_V_STOP, 0xFF);
    // With voice 6's stop flag cleared, voice 7 is the one marked as stopping, so the choice does
    // not depend on the search order.
    set_pvoice8(6, PAS_V_STOP, 0);
    command(64);
    EXPECT_EQ(pvoice16(7, PAS_V_SCORE), 0x01F2);
}

TEST_F(PasDriver, AStoppingVoiceFadesOnAtNineAndEndsAtEight) {
    EXPECT_EQ(init(0x388, 32), 0);
    struct row {
        u8 level_and_velocity;
        bool ended;
    };
    // The two rows sit on either side of the limit: from 9 the voice goes on fading with its stop
    // flag kept, from 8 it is moved to the end score and the flag is cleared.
    for (const row r : {row{9, false}, row{8, true}}) {
        SCOPED_TRACE(r.level_and_velocity);
        start_score(0, {NOTE, 100, 0, 0});
        // A long remaining duration keeps the tick from reading further into the score, so a
        // changed position can only come from the fade.
        set_pvoice8(0, PAS_V_DURATION, 50);
        set_pvoice8(0, PAS_V_STOP, 0xFF);
        set_pvoice8(0, PAS_V_VELOCITY, r.level_and_velocity);
        // With period and counter both 1 the very next tick is a fade step. Both bytes are in the
        // load segment, not in the driver's data.
        mem_write8(LOAD, PAS_IMAGE_FADE_PERIOD, 1);
        mem_write8(LOAD, PAS_IMAGE_FADE_COUNTER, 1);
        tick();
        EXPECT_EQ(pvoice16(0, PAS_V_POSITION) == PAS_END_SCORE, r.ended);
        EXPECT_EQ(pvoice8(0, PAS_V_STOP), r.ended ? 0 : 0xFF);
        EXPECT_EQ(pvoice8(0, PAS_V_MOD1_STEP), r.ended ? 0 : 0xFE);
    }
    // With the period 0 a stopped voice never fades.
    start_score(0, {NOTE, 100, 0, 0});
    set_pvoice8(0, PAS_V_DURATION, 50);
    set_pvoice8(0, PAS_V_STOP, 0xFF);
    mem_write8(LOAD, PAS_IMAGE_FADE_PERIOD, 0);
    tick();
    EXPECT_EQ(pvoice8(0, PAS_V_STOP), 0xFF);
    EXPECT_EQ(pvoice8(0, PAS_V_MOD1_STEP), 0);
}

TEST_F(PasDriver, ListFiftySevensGuardKeepsItsActionToo) {
    EXPECT_EQ(init(0x388, 32), 0);
    // The guard looks at the score voice 0 is playing. With 3496h there the list is dropped whole;
    // replacing that score by another is the only change before the second try, which goes
    // through.
    pas_voice_start(pas_voice_record(0), 0x3496);
    pas_voice_start(pas_voice_record(5), 0x13E4);
    command(57);
    // Voice 5 stands for the voices the list would stop, and voice 1 for those it would start, so
    // both halves of the command are checked.
    EXPECT_EQ(pvoice8(5, PAS_V_STOP), 0) << "no stop request";
    EXPECT_EQ(pvoice8(1, PAS_V_DURATION), 0);
    // Without the guard the list stops the others and starts its voices.
    pas_voice_start(pas_voice_record(0), 0x1111);
    command(57);
    EXPECT_EQ(pvoice8(5, PAS_V_STOP), 0xFF);
    EXPECT_EQ(pvoice16(1, PAS_V_SCORE), 0x36DF);
}

TEST_F(PasDriver, StopsAndFadesTakeTheirGroups) {
    EXPECT_EQ(init(0x388, 32), 0);
    command(32);
    // Puts an effect's score on voice 6, the voice that the two commands treat differently.
    pas_voice_start(pas_voice_record(6), 0x02D6);
    command(2); // fade the music: voices 0-5
    EXPECT_NE(pvoice16(6, PAS_V_POSITION), PAS_END_SCORE);
    // No tick runs between the command and this check, so the voices have reached the end score
    // within the command itself.
    EXPECT_EQ(pvoice16(0, PAS_V_POSITION), PAS_END_SCORE);
    command(3); // stop the music voices: 0-6
    EXPECT_EQ(pvoice8(6, PAS_V_STOP), 0xFF);
    EXPECT_EQ(mem_read8(LOAD, PAS_IMAGE_FADE_PERIOD), 1);
}

TEST_F(PasDriver, RegisterWritesBySelector) {
    struct row {
        u8 selector;
        std::vector<u32> writes;
    };
    // The selector is a bit mask: bit 0 writes the first bank through 388h and 389h, bit 1 the
    // second through 38Ah and 38Bh. With 3 the first bank goes first, and with 0 nothing is sent.
    const row rows[] = {
        {3, {0x38840, 0x38912, 0x38A40, 0x38B12}},
        {2, {0x38A40, 0x38B12}},
        {1, {0x38840, 0x38912}},
        {0, {}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.selector);
        start_log();
        // The result carries the selector in the high byte and the register in the low one, for
        // example 0340h for selector 3.
        EXPECT_EQ(pas_write_register(r.selector, 0x40, 0x12), r.selector << 8 | 0x40);
        EXPECT_EQ(logged(), r.writes);
    }
    EXPECT_EQ(p8(PAS_SHADOW_1 + 0x40), 0x12);
    EXPECT_EQ(p8(PAS_SHADOW_2 + 0x40), 0x12);
}

TEST_F(PasDriver, AResetLeavesTheCountdownRunning) {
    EXPECT_EQ(init(0x388, 32), 0);
    command(52);
    EXPECT_EQ(p16(PAS_PERIOD), 0x30);
    command(0);
    // The period set by command 52 must outlive the reset, so the tick below brings the countdown
    // from 30h to 2Fh.
    EXPECT_EQ(p16(PAS_PERIOD), 0x30);
    EXPECT_EQ(p8(PAS_SHADOW_2 + 0xBD), 0xC0);
    tick();
    EXPECT_EQ(p16(PAS_COUNTDOWN), 0x2F);
}

// ---- Heard ----------------------------------------------------------------------------------

std::vector<i16> heard;
// Reports an empty queue at every call, so the test's sink never looks full.
u32 heard_queued_bytes() {
    return 0;
}
// The size comes in bytes and a sample has two, so half as many samples are appended.
void heard_queue(const i16 *samples, u32 bytes) {
    heard.insert(heard.end(), samples, samples + bytes / 2);
}
const audio_queue_ops heard_ops = {heard_queued_bytes, heard_queue};

TEST_F(PasDriver, ListThirtyTwoIsHeardOnTheFirstBankVoices) {
    const std::string wav = sound_test_path("pas_heard.wav");
    setenv("KESTU_NO_AUDIO", "1", 1);
    setenv("KESTU_WAV", wav.c_str(), 1);
    // The ring is global; clearing it keeps sound left by an earlier test out of the measurement.
    std::fill(std::begin(mix_ring), std::end(mix_ring), 0);
    audio_boot_at(0);
    // The path is needed only while audio boots; removing it keeps a later boot in this process
    // from picking it up.
    unsetenv("KESTU_WAV");
    audio_queue = &heard_ops;
    heard.clear();
    ASSERT_EQ(init(0x388, 32), 0);
    command(32);
    const double tick_ms = 1000.0 / 60.9;
    for (double t = 0; t < 600; t += tick_ms) {
        // The driver ticks first, then the clock moves on by one tick and the audio is brought up
        // to that time. At about 16.4 ms a round, 600 ms give 37 rounds.
        tick();
        virtual_clock_ms += tick_ms;
        audio_step(machine_clock());
    }
    // Takes the test's sink out before shutdown, so nothing more is queued into it.
    audio_queue = nullptr;
    audio_shutdown();
    std::remove(wav.c_str());
    // Must stop the test on failure, because the code below skips the first 4000 samples and
    // divides by the size less 4001.
    ASSERT_GT(heard.size(), 8000u);
    int peak = 0;
    long crossings = 0;
    for (std::size_t i = 4001; i < heard.size(); ++i) {
        peak = std::max(peak, std::abs(static_cast<int>(heard[i])));
        // Counts upward crossings only, one for each period of a simple wave.
        if (heard[i - 1] <= 0 && heard[i] > 0) ++crossings;
    }
    EXPECT_GT(peak, 2000) << "voice 0 sounds";
    // Crossings over the measured time at 22050 samples a second: 180 crossings in 9000 samples
    // would give 441 Hz.
    const double hz = crossings * 22050.0 / static_cast<double>(heard.size() - 4001);
    EXPECT_NEAR(hz, 440.0, 15.0);
}

} // namespace
