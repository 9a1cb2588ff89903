// The verifier on the project's AdLib-layout image: its service and interrupt-test entries hold
// x86 code (tools/driver_entries.asm), which KESTU_VERIFY compares with the native routines.
// Each case runs both sides from one machine and expects them to agree; a deliberately altered
// x86 entry shows that a difference is found and that the x86 outcome stands.
#include "card_driver_fixture.h"
#include "interp.h"
#include "verify.h"

#include <cstring>
#include <initializer_list>
#include <string>

namespace {

using card_test::card;
using card_test::LOAD;

constexpr u16 SERVICE = 0x1B09;

class AdlibDriverVerify : public card {
  protected:
    void (*saved_interp)(u16, u16) = glue_interp_hook;
    u32 (*saved_verify)(const char *, entry_thunk, entry_thunk) = glue_verify_hook;

    void SetUp() override {
        card::SetUp();
        interp_hooks_reset();
        glue_interp_hook = interp_run;
        glue_verify_hook = verify_run;
        verify_forget();
    }
    void TearDown() override {
        unsetenv("KESTU_VERIFY");
        glue_interp_hook = saved_interp;
        glue_verify_hook = saved_verify;
        verify_forget();
        card::TearDown();
    }

    // The calls of the entry that the verifier compared, and how many of them differed.
    static std::pair<i32, i32> compared(const char *name) {
        for (i32 i = 0; i < verify_record_count(); ++i) {
            const verify_record &r = verify_records()[i];
            if (std::strcmp(r.name, name) == 0) return {r.verified, r.differing};
        }
        return {0, 0};
    }

    // Tone records of channels 8, 5 and 0 running (the service entry's work); the others idle.
    static void start_tones() {
        for (int v = 0; v < 9; ++v) set_voice8(v, VOICE_TONE_LENGTH, 0);
        const struct {
            int channel;
            u16 mask, pitch;
        } tones[] = {{8, 0x00FF, 0x0180}, {5, 0x03F0, 0x0105}, {0, 0xFFFF, 0x7FFF}};
        for (const auto &t : tones) {
            const u16 r = adlib_voice_record(t.channel);
            set8(static_cast<u16>(r + VOICE_TONE_LENGTH), 12);
            set16(static_cast<u16>(r + VOICE_TONE_MASK), t.mask);
            set16(static_cast<u16>(r + VOICE_TONE_PITCH), t.pitch);
        }
        set16(ADLIB_RANDOM, 0x1357);
    }

    // Runs the interrupt-test entry as the card's interrupt would.
    static void irq_test() {
        cpu_push16(cpu_flags());
        cpu_push16(0xFFFF);
        cpu_push16(0x000F);
        EXPECT_EQ(sound_driver_dispatch(LOAD, SOUND_DRIVER_IRQ_TEST), 1);
    }
};

// The service entry on each path of the register write: 388h, the card's port pairs (kind 24
// at 220h) and kind 32, whose FM stays at 388h.
TEST_F(AdlibDriverVerify, TheServiceEntryAgreesWithItsX86Code) {
    const struct { u16 port, kind; } cases[] = {{0x388, 16}, {0x220, 24}, {0x220, 32}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        init(c.port, c.kind);
        start_tones();
        verify_forget();
        setenv("KESTU_VERIFY", "adlib_driver_service", 1);
        cpu.SI = 0x1111, cpu.DI = 0x2222, cpu.BP = 0x3333, cpu.DS = 0x4444;
        EXPECT_EQ(call(SERVICE), 0);
        EXPECT_EQ(compared("adlib_driver_service"), std::make_pair(1, 0));
        EXPECT_EQ(cpu.SI, 0x1111);
        EXPECT_EQ(cpu.DS, 0x4444);
        // The verifier logs both sides' port writes itself and compares them; the shadow shows
        // the three channels written.
        for (const u8 reg : {0xB8, 0xB5, 0xB0})
            EXPECT_EQ(d8(static_cast<u16>(ADLIB_SHADOW + reg)) & 0x20, 0x20) << int{reg};
        EXPECT_NE(d16(ADLIB_RANDOM), 0x1357);
        unsetenv("KESTU_VERIFY");
    }
}

TEST_F(AdlibDriverVerify, TheInterruptTestEntryAgreesWithItsX86CodeForEveryKind) {
    const struct {
        u16 kind;
        u8 seen;
    } cases[] = {{17, 1}, {18, 1}, {24, 1}, {25, 1}, {32, 1}, {33, 1}, {34, 0}, {40, 1}};
    setenv("KESTU_VERIFY", "adlib_driver_irq_test", 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        digi_set_var16(DIGI_KIND, c.kind);
        digi_set_var16(DIGI_PORT, 0x2F8); // the card's ports wrap in the low byte
        mem_write8(LOAD, DIGI_IRQ_SEEN, 0);
        cpu.AX = 0xAAAA, cpu.DX = 0xDDDD, cpu.DS = 0x4444;
        irq_test();
        EXPECT_EQ(mem_read8(LOAD, DIGI_IRQ_SEEN), c.seen);
        EXPECT_EQ(cpu.AX, 0xAAAA);
        EXPECT_EQ(cpu.DX, 0xDDDD);
        EXPECT_EQ(cpu.DS, 0x4444);
        EXPECT_EQ(cpu.SP, card_test::STACK_TOP);
    }
    EXPECT_EQ(compared("adlib_driver_irq_test"), std::make_pair(8, 0));
}

// Finds the byte sequence in the image's code from `from` (within 100h bytes); its offset.
u16 find_code(u16 from, std::initializer_list<u8> bytes) {
    for (u16 at = from; at < from + 0x100; ++at) {
        u16 i = 0;
        for (const u8 b : bytes) {
            if (mem_read8(LOAD, static_cast<u16>(at + i)) != b) break;
            ++i;
        }
        if (i == bytes.size()) return at;
    }
    ADD_FAILURE() << "code not found";
    return from;
}

// Altered x86 entries: the service entry leaves out the high register's key bit (or ch, 20h
// becomes or ch, 0), the interrupt test notes 2 instead of 1. The verifier reports what
// differs, and the x86 outcome stands.
TEST_F(AdlibDriverVerify, AnAlteredX86EntryIsFoundToDiffer) {
    init(0x388, 16);
    start_tones();
    digi_set_var16(DIGI_KIND, 24);
    mem_write8(LOAD, static_cast<u16>(find_code(SERVICE, {0x80, 0xCD, 0x20}) + 2), 0x00);
    mem_write8(
        LOAD,
        static_cast<u16>(find_code(SOUND_DRIVER_IRQ_TEST, {0xC6, 0x06, 0x5D, 0x00, 0x01}) + 4),
        0x02);
    setenv("KESTU_VERIFY", "adlib_driver_service,adlib_driver_irq_test", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call(SERVICE), 0);
    irq_test();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(compared("adlib_driver_service"), std::make_pair(1, 1));
    EXPECT_EQ(compared("adlib_driver_irq_test"), std::make_pair(1, 1));
    EXPECT_NE(err.find("verify adlib_driver_service"), std::string::npos) << err;
    EXPECT_NE(err.find("port writes"), std::string::npos) << err;
    EXPECT_NE(err.find("verify adlib_driver_irq_test"), std::string::npos) << err;
    EXPECT_NE(err.find("memory"), std::string::npos) << err;
    EXPECT_EQ(d8(static_cast<u16>(ADLIB_SHADOW + 0xB8)) & 0x20, 0) << "the x86 outcome stands";
    EXPECT_EQ(mem_read8(LOAD, DIGI_IRQ_SEEN), 2);
}

} // namespace
