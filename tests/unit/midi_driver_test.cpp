// The MIDI drivers' native routines on the project's own Roland- and General-MIDI-layout images,
// checked by the byte streams they leave at the MPU-401's data port in the port log: command
// tables, note events, repeats, conditional calls, legato, the Roland shutdown's patch-memory
// messages, fades, the busy tick, the conditional and random piece starts, the digitized
// fallbacks and the slot choice; the General MIDI interrupt hook; the runaway bound.
#include "card_driver_fixture.h"

#include "interp.h"
#include "midi_driver.h"

#include <algorithm>
#include <numeric>

namespace {

using card_test::card;
using card_test::LOAD;

// The longest score written here is 14h bytes, so the scratch area ends at 7813h. That keeps it
// below the pieces these tests look up at 7A4Eh, 7AF8h and 7EF0h in the same segment.
constexpr u16 S = 0x7800; // scratch score (driver data)

struct driver_kind {
    const char *name;
    const sound_driver_record *record;
    const char *file;
    // Entry offsets in the driver's load segment, filled by position. They are all u16, so two
    // swapped values still compile and the wrong routine gets called.
    u16 init, command, shutdown, tick, service;
};
const driver_kind GM = {"GM",  &gm_driver_record, "GSOUND.NVT", 0x1958, 0x19BC, 0x1A33, 0x1A97,
                        0x1AAB};
const driver_kind ROLAND = {
    "Roland", &roland_driver_record, "RSOUND.NVT", 0x0969, 0x09C6, 0x0A3D, 0x0A9D, 0x0AB1};

class Midi : public card {
  protected:
    const driver_kind &kind;
    explicit Midi(const driver_kind &k) : kind(k) {
        // The record and file name are set in the constructor because googletest builds the
        // fixture before it calls SetUp, so the base SetUp already finds the right driver chosen.
        record = *k.record;
        file_name = k.file;
    }
    void SetUp() override {
        card::SetUp();
        // Runs after the base SetUp and before any test body, since L() hands out whatever layout
        // is selected here.
        midi_select_layout();
    }
    const midi_driver_layout &L() const { return midi_layout(); }
    // data_offset counts bytes from the load segment and a segment counts 16-byte paragraphs,
    // hence the division: an offset of 100h would give LOAD + 10h. Reads that name LOAD instead
    // look at the driver's code segment.
    u16 data() const { return static_cast<u16>(LOAD + record.data_offset / 16); }
    u8 m8(u16 at) const { return mem_read8(data(), at); }
    u16 m16(u16 at) const { return mem_read16(data(), at); }
    void mset8(u16 at, u8 v) const { mem_write8(data(), at, v); }
    void mset16(u16 at, u16 v) const { mem_write16(data(), at, v); }
    // f is a byte offset into the slot record. The tests use 0 for the note's length counter, 4
    // for the note, 9 for the note-off counter, 16 for the fading volume, 17 for the bend, 22 for
    // the read position, 32 for the score the slot was started on and 38 for the fade flag.
    u8 slot8(int n, u16 f) const { return m8(static_cast<u16>(midi_slot_record(n) + f)); }
    u16 slot16(int n, u16 f) const { return m16(static_cast<u16>(midi_slot_record(n) + f)); }
    void set_slot8(int n, u16 f, u8 v) const {
        mset8(static_cast<u16>(midi_slot_record(n) + f), v);
    }
    u16 init(u16 irq = 2) const { return call(kind.init, {0x330, 0, irq, 0, 0, 7, 1}); }
    u16 command(u16 c) const { return call(kind.command, {c}); }
    u16 tick() const { return call(kind.tick); }
    // Starts slot n on a score written at S.
    void start_score(int n, const std::vector<u8> &score) const {
        // There is one scratch area, so a second call overwrites the bytes an earlier slot is
        // still playing. Tests that run two slots this way give both the same score.
        mem_write_block(data(), S, score.data(), static_cast<u32>(score.size()));
        midi_slot_start(n, S);
    }
    std::vector<u8> midi_bytes() const { return logged_to(0x330); }
};

class GmDriver : public Midi {
  protected:
    GmDriver() : Midi(GM) {}
};
class RolandDriver : public Midi {
  protected:
    RolandDriver() : Midi(ROLAND) {}
};

TEST_F(GmDriver, InitHooksTheInterruptOnce) {
    // The interrupt table starts at 0000:0000 with four bytes a vector, offset word first, so
    // vector 0Ah lies at 28h and its segment at 2Ah.
    const u16 old_offset = mem_read16(0, 0x0A * 4), old_segment = mem_read16(0, 0x0A * 4 + 2);
    EXPECT_EQ(init(2), 0);
    EXPECT_EQ(mem_read16(0, 0x0A * 4), 0x136E);
    EXPECT_EQ(mem_read16(0, 0x0A * 4 + 2), LOAD);
    EXPECT_EQ(mem_read16(LOAD, 0x10F6), old_offset);
    EXPECT_EQ(mem_read16(LOAD, 0x10F8), old_segment);
    EXPECT_EQ(m16(0x0081), 0x4DBF);
    // A second init keeps the kept vector: no second hook.
    EXPECT_EQ(init(2), 0);
    // Had the second init hooked again, it would have saved the driver's own address 136Eh as the
    // previous handler, and passing an interrupt on would lead back into the driver.
    EXPECT_EQ(mem_read16(LOAD, 0x10F6), old_offset);
    EXPECT_EQ(mem_read16(LOAD, 0x10F8), old_segment);
    // The shutdown puts the vector back.
    call(kind.shutdown);
    EXPECT_EQ(mem_read16(0, 0x0A * 4), old_offset);
    EXPECT_EQ(mem_read16(0, 0x0A * 4 + 2), old_segment);
}

TEST_F(GmDriver, InitResetsTheTenChannels) {
    start_log();
    EXPECT_EQ(init(2), 0);
    const std::vector<u8> bytes = midi_bytes();
    // An assertion that stops the test, because the loop below indexes up to byte 190 of the log.
    ASSERT_EQ(bytes.size(), 10u * 21u);
    for (int i = 0; i < 10; ++i) {
        // The channels are reset downwards: B9h for channel 9 first, B0h for channel 0 last.
        // Controller 7Bh is MIDI's All Notes Off.
        EXPECT_EQ(bytes[21 * i], 0xB9 - i);
        EXPECT_EQ(bytes[21 * i + 1], 0x7B);
    }
}

TEST_F(GmDriver, CommandsGoThroughTheirTables) {
    ASSERT_EQ(init(), 0);
    // Command 32: the second table's first word, record 2B16h.
    command(32);
    EXPECT_EQ(slot16(1, 32), 0x0100);
    EXPECT_EQ(slot16(9, 32), 0x019E);
    // Command 8020h: the third table's first word, the routine that starts after a countdown.
    command(0x0000); // reset
    // The reset before this clears slot 1, which command 32 had filled, so the 2E5Eh read below
    // must come from this command.
    command(0x8020);
    EXPECT_EQ(m16(L().countdown_period), 192);
    EXPECT_EQ(slot16(1, 32), 0x2E5E);
    // Command 40h: the fourth table's first word, effect record 30D4h.
    command(0x40);
    EXPECT_EQ(slot16(7, 32), 0x7EF0);
    // Beyond a table's limit nothing runs; AX is the driver data segment.
    EXPECT_EQ(command(9), data());
}

TEST_F(GmDriver, ANoteOnSlotTwoSendsItsNoteOn) {
    ASSERT_EQ(init(), 0);
    // F4h 50h sets the velocity, F7h 03h the release gap, then note 3Ch lasts 10h ticks and two
    // zero bytes end the score. Slot 2 sends on channel 2, hence status 92h.
    start_score(2, {0xF4, 0x50, 0xF7, 0x03, 0x3C, 0x10, 0, 0});
    start_log();
    tick();
    EXPECT_EQ(midi_bytes(), (std::vector<u8>{0x92, 0x3C, 0x50}));
    EXPECT_EQ(slot8(2, 9), 0x10 - 3) << "note-off counter: length minus the release gap";
    EXPECT_EQ(slot8(2, 0), 0x10);
    // The note ends when its counter runs out.
    start_log();
    // The first tick left the note-off counter at 16 - 3 = 13, so the thirteenth tick from here
    // releases the note. A note-on with velocity 0 serves as the note-off.
    for (int i = 0; i < 13; ++i) tick();
    EXPECT_EQ(midi_bytes(), (std::vector<u8>{0x3C, 0x00})) << "running status keeps 92h";
}

TEST_F(GmDriver, AnEqualLegatoNoteSendsNothing) {
    ASSERT_EQ(init(), 0);
    // Operand 81h makes the notes legato. The first tick sends note 40h before the log starts;
    // with a length of 2 the second 40h begins on the third tick, where an equal pitch is held on
    // without a new message.
    start_score(3, {0xF7, 0x81, 0x40, 0x02, 0x40, 0x02, 0, 0});
    tick();
    start_log();
    tick();
    tick();
    EXPECT_TRUE(midi_bytes().empty());
}

TEST_F(GmDriver, RepeatsAndConditionalCalls) {
    ASSERT_EQ(init(), 0);
    // FEh 02h after a one-note section: the note plays three times in all, then the next.
    start_score(1, {0xF4, 0x40, 0x30, 0x01, 0xFE, 0x02, 0x31, 0x01, 0, 0});
    start_log();
    for (int i = 0; i < 5; ++i) tick();
    std::vector<u8> notes;
    const std::vector<u8> b = midi_bytes();
    // Running status leaves out repeated status bytes, so the scan goes by pitch. A following 0
    // marks a note-off, and the velocity 40h cannot be mistaken for pitch 30h or 31h.
    for (std::size_t i = 0; i + 2 < b.size(); ++i)
        if ((b[i] == 0x30 || b[i] == 0x31) && b[i + 1] != 0) notes.push_back(b[i]);
    EXPECT_EQ(notes, (std::vector<u8>{0x30, 0x30, 0x30, 0x31}));
    // CCh a 05h w with var a = 5 calls w; F9h there returns after the code. C9h does not call.
    struct row {
        u8 code;
        u8 expected_note;
    };
    for (const row r : {row{0xCC, 0x45}, row{0xC9, 0x44}}) {
        SCOPED_TRACE(r.code);
        mset8(L().score_variables + 1, 5);
        // The target is 7810h, stored low byte first in the score. The nine head bytes end at S +
        // 8, so the called section at S + 10h does not overlap them.
        const u16 target = S + 0x10;
        std::vector<u8> score(0x14, 0);
        const u8 head[] = {
            r.code, 0x01, 0x05, static_cast<u8>(target), static_cast<u8>(target >> 8), 0x44,
            0x01,   0,    0};
        std::copy(std::begin(head), std::end(head), score.begin());
        score[0x10] = 0x45, score[0x11] = 0x01, score[0x12] = 0xF9;
        start_score(4, score);
        start_log();
        tick();
        EXPECT_EQ(slot8(4, 4), r.expected_note);
        if (r.code == 0xCC) {
            tick();
            // The call takes five bytes, so F9h returns to S + 5. Reading the note 44h 01h there
            // moves the position on to S + 7.
            EXPECT_EQ(slot16(4, 22), S + 7) << "returned after the call and read the next note";
        }
    }
}

TEST_F(GmDriver, FadesLoseTwoAndRolandOne) {
    ASSERT_EQ(init(), 0);
    start_score(1, {0x30, 0x40, 0, 0});
    start_score(2, {0x30, 0x40, 0, 0});
    tick();
    // The volumes are set after the first tick, once both notes sound. From 10 the General MIDI
    // driver steps to 8; from 1 a step of 2 stops at 0 and does not wrap to FFh.
    set_slot8(1, 16, 10);
    set_slot8(2, 16, 1);
    command(2); // stop the music slots: they fade
    start_log();
    tick();
    EXPECT_EQ(slot8(1, 16), 8);
    EXPECT_EQ(slot8(2, 16), 0);
    tick();
    EXPECT_EQ(slot16(2, 22), L().end_score) << "at 0 the slot goes to the end score";
    EXPECT_EQ(slot8(2, 38), 0);
}

TEST_F(RolandDriver, FadesLoseOne) {
    ASSERT_EQ(init(), 0);
    start_score(1, {0x30, 0x40, 0, 0});
    tick();
    set_slot8(1, 16, 10);
    command(2);
    tick();
    EXPECT_EQ(slot8(1, 16), 9);
    // Still FFh because the volume has not reached 0, so the slot goes on fading.
    EXPECT_EQ(slot8(1, 38), 0xFF);
}

TEST_F(GmDriver, ABusyTickOnlyStepsTheRandomWord) {
    ASSERT_EQ(init(), 0);
    mset16(L().busy_word, 0xFFFF);
    mset16(L().result_word, 0x1234);
    const u16 random = m16(L().random_word);
    const u32 ticks = mem_read32(LOAD, L().tick_count);
    EXPECT_EQ(tick(), 0x1234);
    EXPECT_EQ(m16(L().result_word), 0);
    EXPECT_NE(m16(L().random_word), random);
    EXPECT_EQ(mem_read32(LOAD, L().tick_count), ticks);
    // The step subtracts 28087 modulo 65536 and rotates right by 3. For example 4321h becomes
    // D56Ah, and the rotation gives 5AADh.
    const u16 step = static_cast<u16>(random - 28087);
    EXPECT_EQ(m16(L().random_word), static_cast<u16>(step >> 3 | step << 13));
}

TEST_F(GmDriver, StartAfterArmsOneHundredNinetyTwoOrAFollowUp) {
    ASSERT_EQ(init(), 0);
    midi_start_piece_after();
    EXPECT_EQ(m16(L().countdown), 192);
    EXPECT_EQ(m16(L().countdown_period), 192);
    EXPECT_EQ(slot16(1, 32), 0x2E5E);
    // With the countdown running and slots playing: a follow-up is armed instead.
    midi_start_piece_after();
    // The first call left the countdown running and slot 1 playing. Both are needed for this
    // branch.
    EXPECT_EQ(m16(L().countdown_routine), 0x2CE3);
}

TEST_F(GmDriver, TheRandomPiecePatchesTheSameBytesFromTheSameState) {
    ASSERT_EQ(init(), 0);
    mset16(L().random_word, 0x4321);
    midi_start_random_piece();
    // The three patched bytes lie seven apart. Their ranges are 14 to 21, 28 to 35 and 42 to 49,
    // eight values each.
    const u8 first[3] = {m8(0x7AE7), m8(0x7AEE), m8(0x7AF5)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(first[i], 14 + 14 * i);
        EXPECT_LE(first[i], 21 + 14 * i);
    }
    EXPECT_EQ(slot16(4, 32), 0x7AF8);
    // Drawing the first piece moved the random word on, so it is put back before the second run.
    mset16(L().random_word, 0x4321);
    midi_start_random_piece();
    EXPECT_EQ(m8(0x7AE7), first[0]);
    EXPECT_EQ(m8(0x7AEE), first[1]);
    EXPECT_EQ(m8(0x7AF5), first[2]);
}

TEST_F(GmDriver, RecordThirtyD4WithAndWithoutDigitizedSound) {
    ASSERT_EQ(init(), 0);
    const midi_piece_record *r = midi_find_piece(0x30D4);
    ASSERT_NE(r, nullptr);
    // Available: the sample is taken as played, whatever the module answers.
    mset16(L().digitized_status, 0);
    midi_start_piece(*r);
    EXPECT_EQ(cpu.AX, 0x30DA);
    // A counter of 0 shows that no score was started in slot 7. This case comes first because the
    // next one fills that slot.
    EXPECT_EQ(slot8(7, 0), 0);
    // Not available: an effect slot after one count down.
    mset16(L().digitized_status, 1);
    const i32 counted = polls([&] { midi_start_piece(*r); });
    EXPECT_EQ(slot16(7, 32), 0x7EF0);
    EXPECT_EQ(counted, 1 + 39) << "the item's count and the slot start's clearing";
}

TEST_F(GmDriver, SlotChoiceForMusicAndEffects) {
    ASSERT_EQ(init(), 0);
    // The two records differ in the item's first number, 16 for music and 17 for an effect, and in
    // the score, by which the slot that took it is recognised.
    const midi_piece_record music = {0, 0, 0, 0, 0, 0, {{{16, 0x0100, 0}}}};
    const midi_piece_record effect = {0, 0, 0, 0, 0, 0, {{{17, 0x7EF0, 0}}}};
    for (int n = 1; n <= 5; ++n) midi_slot_start(n, 0x0175);
    midi_slot_start(6, 0x0180);
    set_slot8(6, 38, 0xFF); // slot 6 fades
    midi_start_piece(music);
    EXPECT_EQ(slot16(6, 32), 0x0100) << "a music item takes the fading slot 6";
    midi_slot_start(7, 0x0175);
    midi_slot_start(8, 0x0175);
    midi_start_piece(effect);
    EXPECT_EQ(slot16(7, 32), 0x0175) << "both effect slots busy: dropped";
    EXPECT_EQ(slot16(8, 32), 0x0175);
    set_slot8(8, 38, 0xFF);
    midi_start_piece(effect);
    EXPECT_EQ(slot16(8, 32), 0x7EF0);
}

TEST_F(GmDriver, ARunawayScoreAndAnUnknownHandlerAreReportedOnce) {
    ASSERT_EQ(init(), 0);
    testing::internal::CaptureStderr();
    // FBh jumps to the address after it, here S itself, so the score loops without reaching a
    // note. The driver's bound has to end the tick.
    start_score(1, {0xFB, static_cast<u8>(S), static_cast<u8>(S >> 8)});
    tick();
    midi_call_handler(0x1111);
    midi_call_handler(0x2222);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(slot8(1, 0), 0) << "the slot ended";
    EXPECT_NE(err.find("kestu: the gm_driver's slot 1 reads no note"), std::string::npos);
    EXPECT_NE(err.find("kestu: the gm_driver's handler 1111 has no C (ignored)"),
              std::string::npos);
    // One report covers unknown handlers as a whole: a second one stays silent even at another
    // address.
    EXPECT_EQ(err.find("2222"), std::string::npos);
}

TEST_F(GmDriver, TheMpuInterruptPassesToThePreviousHandler) {
    ASSERT_EQ(init(2), 0);
    // The previous vector: x86 code that counts its calls at LOAD:0402h and returns.
    const u8 handler[] = {0x2E, 0xFF, 0x06, 0x02, 0x04, 0xCF}; // inc word [cs:402h]; iret
    mem_write_block(LOAD, 0x3F0, handler, sizeof handler);
    mem_write16(LOAD, 0x402, 0);
    mem_write16(LOAD, 0x10F6, 0x3F0);
    mem_write16(LOAD, 0x10F8, LOAD);
    interp_hooks_reset();
    void (*saved)(u16, u16) = glue_interp_hook;
    // The previous handler is raw x86 code in emulated memory, so the interpreter has to be
    // connected for it to run.
    glue_interp_hook = interp_run;
    cpu_push16(0x0202); // flags, CS, IP of the interrupted code
    cpu_push16(0x1234);
    cpu_push16(0x5678);
    // The three pushed words take six bytes. SP must end up here, which shows that the interrupt
    // frame was popped exactly once.
    const u16 sp = static_cast<u16>(cpu.SP + 6);
    cpu.AX = 0xAAAA;
    EXPECT_EQ(sound_driver_dispatch(LOAD, 0x136E), 1);
    glue_interp_hook = saved;
    EXPECT_EQ(mem_read16(LOAD, 0x402), 1);
    EXPECT_EQ(cpu.SP, sp);
    EXPECT_EQ(cpu.AX, 0xAAAA);
}

TEST_F(RolandDriver, InitSendsTheSetUpListsOnce) {
    start_log();
    ASSERT_EQ(init(), 0);
    const std::vector<u8> bytes = midi_bytes();
    // Nine channel resets, then the first list (by the reset), then both lists.
    const std::vector<u8> first = {0xF0, 0x41, 0x10, 0x16, 0x12, 0x10,
                                   0x00, 0x16, 0x02, 0x04, 0x04};
    std::size_t found = 0;
    // Adding the length to i, not subtracting it from size(), keeps the unsigned bound from
    // wrapping when the log is shorter than the list.
    for (std::size_t i = 0; i + first.size() <= bytes.size(); ++i)
        if (std::equal(first.begin(), first.end(), bytes.begin() + static_cast<long>(i))) ++found;
    EXPECT_EQ(found, 2u);
    EXPECT_EQ(m8(0x0054), 0xFF);
    start_log();
    ASSERT_EQ(init(), 0);
    found = 0;
    const std::vector<u8> again = midi_bytes();
    for (std::size_t i = 0; i + first.size() <= again.size(); ++i)
        if (std::equal(first.begin(), first.end(), again.begin() + static_cast<long>(i))) ++found;
    EXPECT_EQ(found, 0u) << "the set-up goes out once per loaded image";
}

TEST_F(RolandDriver, ShutdownResetsThePatchMemoryInFourMessages) {
    ASSERT_EQ(init(), 0);
    start_log();
    call(kind.shutdown);
    const std::vector<u8> bytes = midi_bytes();
    const std::vector<u8> header = {0xF0, 0x41, 0x10, 0x16, 0x12};
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i + 8 <= bytes.size(); ++i)
        if (std::equal(header.begin(), header.end(), bytes.begin() + static_cast<long>(i)) &&
            bytes[i + 5] == 0x05)
            starts.push_back(i);
    ASSERT_EQ(starts.size(), 4u);
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        const std::size_t at = starts[p];
        // Address bytes hold seven bits, so 256 data bytes span two steps of the middle byte: the
        // messages start at 0, 2, 4 and 6.
        EXPECT_EQ(bytes[at + 6], 2 * p);
        EXPECT_EQ(bytes[at + 7], 0x00);
        const std::size_t data_at = at + 8;
        int sum = 0x05 + 2 * p;
        for (int e = 0; e < 32; ++e) {
            const u8 expected[8] = {static_cast<u8>(p >> 1),
                                    static_cast<u8>((p % 2 ? 32 : 0) + e),
                                    24,
                                    50,
                                    12,
                                    0,
                                    1,
                                    0};
            for (int k = 0; k < 8; ++k) {
                EXPECT_EQ(bytes[data_at + 8 * e + k], expected[k]) << e << " " << k;
                sum += expected[k];
            }
        }
        // The checksum brings address and data to a multiple of 128. For the first message the sum
        // is 5 + 496 + 32 x 87 = 3285, or 85 modulo 128, so the byte is 43.
        EXPECT_EQ(bytes[data_at + 256], (0 - sum) & 0x7F) << "checksum";
        EXPECT_EQ(bytes[data_at + 257], 0xF7);
    }
}

TEST_F(RolandDriver, TheBendSweepStopsAt127AndTheGmOneWraps) {
    ASSERT_EQ(init(), 0);
    start_score(1, {0xF2, 0x7C, 0xF5, 0x01, 0x02, 0x10, 0x30, 0x40, 0, 0});
    for (int i = 0; i < 6; ++i) tick();
    // From 7Ch, which is 124, steps of 2 give 126 and then the limit 127. The sweep's counter is
    // cleared there, so the remaining ticks change nothing.
    EXPECT_EQ(slot8(1, 17), 127);
    EXPECT_EQ(slot8(1, 1), 0);
}

TEST_F(GmDriver, TheBendSweepWraps) {
    ASSERT_EQ(init(), 0);
    start_score(1, {0xF2, 0x7C, 0xF5, 0x01, 0x02, 0x10, 0x30, 0x40, 0, 0});
    for (int i = 0; i < 6; ++i) tick();
    EXPECT_EQ(slot8(1, 17), 0x88) << "7Ch + 6 x 2";
}

TEST_F(RolandDriver, AScoreByteBCIsANoteAndTheFixedPiecesGuardThemselves) {
    ASSERT_EQ(init(), 0);
    start_score(1, {0xBC, 0x05, 0, 0});
    start_log();
    tick();
    EXPECT_EQ(midi_bytes().back(), 0x00) << "velocity";
    EXPECT_EQ(slot8(1, 4), 0xBC);
    command(0x8024); // the first fixed piece: record 30ABh
    EXPECT_NE(midi_find_slot_playing(0x7A4E), 0);
    EXPECT_EQ(m16(L().countdown_period), 96);
    // A mark: had the second command started the piece again, the period would be back at 96.
    mset16(L().countdown_period, 5);
    command(0x8024);
    EXPECT_EQ(m16(L().countdown_period), 5) << "playing already: nothing";
}

} // namespace
