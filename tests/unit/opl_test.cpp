// The emulated OPL2: pitch, envelope timing, attenuation, waveforms and key handling,
// measured on the rendered samples of single operators.
#include "sound_chips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Programs the emulated chip through its registers, pulls samples from one operator at a time and
// compares the measured pitch, level or envelope state with values worked out from formulas. A
// typical test sets up the carrier, keys the channel on, then renders samples or asks for the
// current amplitude. The chip's state is global, so the fixture resets it before each test and
// loops over cases often reset it again. Taking a sample also moves the phase and the envelope on,
// so measuring costs time on the chip and the sample counts have to allow for that.
constexpr double RATE = 22050.0;
constexpr double PI = 3.14159265358979323846;

// Carrier slot of channel 0 is 3; its modulator (slot 0) is left at attack rate 0, which keeps
// it silent, so the carrier sounds as a plain oscillator.
constexpr int CH = 0;
constexpr int CARRIER = 1;

// Each field is the byte for the register group it is named after. The defaults give a steady
// full-level sine from the first sample, so a test changes just the field it examines.
struct operator_setup {
    u8 r20 = 0x21; // hold at sustain, multiple 1
    u8 r40 = 0x00; // no key scaling, total level 0
    u8 r60 = 0xF0; // attack 15, decay 0
    u8 r80 = 0x00; // sustain 0 dB, release 0
    u8 rE0 = 0x00;
};

void set_carrier(int ch, const operator_setup &s) {
    // opl_slot_base gives the modulator's slot, and the carrier lies three further on. For channel
    // 0 that is slot 3, which is why tests write registers 23h, 43h and E3h directly.
    const int slot = opl_slot_base[ch] + 3;
    opl_write(static_cast<u8>(0x20 + slot), s.r20);
    opl_write(static_cast<u8>(0x40 + slot), s.r40);
    opl_write(static_cast<u8>(0x60 + slot), s.r60);
    opl_write(static_cast<u8>(0x80 + slot), s.r80);
    opl_write(static_cast<u8>(0xE0 + slot), s.rE0);
}

// The low eight bits go first, so the whole pitch is in place when the key bit arrives. F-number
// 244h at block 4 writes 44h to A0h, then 20h + 10h + 02h = 32h to B0h.
void key_on(int ch, int fnum, int block) {
    opl_write(static_cast<u8>(0xA0 + ch), static_cast<u8>(fnum));
    opl_write(static_cast<u8>(0xB0 + ch), static_cast<u8>(0x20 | (block << 2) | (fnum >> 8)));
}

void key_off(int ch) {
    // Only the key bit is cleared, from the register's stored value. Block and the upper F-number
    // bits stay, so the release sounds at the same pitch.
    opl_write(static_cast<u8>(0xB0 + ch), static_cast<u8>(opl_registers[0xB0 + ch] & ~0x20));
}

std::vector<double> render(int ch, int op, int n) {
    std::vector<double> out(static_cast<std::size_t>(n));
    // The last three arguments are a phase offset in periods, tremolo in decibels and the vibrato
    // factor. 0, 0 and 1 leave the operator unmodulated.
    for (double &v : out) v = opl_operator_sample(ch, op, 0.0, 0.0, 1.0);
    return out;
}

// Frequency from upward zero crossings: (crossings - 1) periods between the first and last.
double measured_hz(const std::vector<double> &s) {
    long first = -1, last = -1, count = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        // One side of the test includes zero and the other doesn't, so a sample of exactly 0 is
        // counted once.
        if (s[i - 1] <= 0 && s[i] > 0) {
            if (first < 0) first = static_cast<long>(i);
            last = static_cast<long>(i);
            ++count;
        }
    }
    // One crossing gives no interval, and first would equal last in the division below.
    if (count < 2) return 0;
    return (count - 1) * RATE / static_cast<double>(last - first);
}

double peak(const std::vector<double> &s) {
    double p = 0;
    for (double v : s) p = std::max(p, std::fabs(v));
    return p;
}

// The operator's amplitude at its next sample: the output over the sine of the phase it used
// (a sine waveform), taken at a sample where the sine is not near zero.
double amplitude_now(int ch, int op) {
    for (int tries = 0; tries < 64; ++tries) {
        const double v = opl_operator_sample(ch, op, 0.0, 0.0, 1.0);
        const double p = opl_channels[ch].op[op].phase;
        const double s = std::sin(2 * PI * (p - std::floor(p)));
        // Near a zero crossing the division would blow up rounding errors, so such samples are
        // skipped, though each still advances the operator. At 55 Hz, the slowest tone measured
        // this way, that stretch lasts about 26 samples, well within the 64 tries.
        if (std::fabs(s) > 0.2) return v / s;
    }
    // A zero becomes an infinite attenuation in db_below_full, so a comparison with a finite level
    // then fails.
    return 0;
}

double db_below_full(double amplitude) {
    // The sign is turned so that attenuation is positive: amplitude 1 gives 0 dB and 0.5 gives
    // about 6 dB.
    return -20 * std::log10(amplitude);
}

double nominal_hz(int fnum, int block, double multiple) {
    // 1048576 is 2 to the 20th. F-number 244h is 580, so at block 4 with multiple 1 the result is
    // 580 * 49716 * 16 / 1048576, about 440 Hz.
    return fnum * 49716.0 * std::pow(2.0, block) / 1048576.0 * multiple;
}

class OplTest : public ::testing::Test {
  protected:
    void SetUp() override { opl_reset(); }
};

TEST_F(OplTest, BootLeavesEveryOperatorOffAndSilent) {
    for (const opl_channel &ch : opl_channels)
        for (const opl_operator &op : ch.op) {
            EXPECT_EQ(op.state, OPL_OFF);
            // level is attenuation in decibels, so 96 is silence and 0 is full output.
            EXPECT_EQ(op.level, 96.0);
        }
    EXPECT_EQ(opl_operator_sample(0, 1, 0, 0, 1), 0.0);
}

// mult_register is the raw register nibble and multiple the factor it should give. They are
// separate because 0, 11, 13 and 14 don't stand for their own value.
struct pitch_case {
    const char *name;
    int fnum, block, mult_register;
    double multiple;
};

TEST_F(OplTest, PitchFollowsFNumberBlockAndMultiple) {
    const pitch_case cases[] = {
        {"A4: F-number 244h block 4", 0x244, 4, 1, 1},
        {"block 5 doubles", 0x244, 5, 1, 1},
        {"F-number 3FFh block 2", 0x3FF, 2, 1, 1},
        {"multiple 0 halves", 0x244, 4, 0, 0.5},
        {"multiple 3", 0x100, 3, 3, 3},
        {"multiple 10", 0x80, 2, 10, 10},
        {"multiple 11 is 10", 0x80, 2, 11, 10},
        {"multiple 12", 0x80, 2, 12, 12},
        {"multiple 13 is 12", 0x80, 2, 13, 12},
        {"multiple 14 is 15", 0x80, 2, 14, 15},
        {"multiple 15", 0x80, 2, 15, 15},
    };
    for (const pitch_case &c : cases) {
        opl_reset();
        operator_setup s;
        // Bit 20h keeps the operator holding at its sustain level, so the tone lasts through the
        // full second that is measured.
        s.r20 = static_cast<u8>(0x20 | c.mult_register);
        set_carrier(CH, s);
        key_on(CH, c.fnum, c.block);
        const double hz = measured_hz(render(CH, CARRIER, 22050));
        const double want = nominal_hz(c.fnum, c.block, c.multiple);
        // Half a percent is wide enough for crossings that fall between samples, yet far below the
        // 10 percent between factors 10 and 11.
        EXPECT_NEAR(hz, want, want * 0.005) << c.name;
    }
}

TEST_F(OplTest, VibratoFactorScalesThePitchOnlyWithTheVibratoBit) {
    operator_setup s;
    set_carrier(CH, s);
    key_on(CH, 0x244, 4);
    std::vector<double> plain(22050);
    // A factor of 1.5 is passed in both halves. Without the vibrato bit the pitch must stay near
    // 440 Hz, and with it the pitch must rise to about 660 Hz.
    for (double &v : plain) v = opl_operator_sample(CH, CARRIER, 0, 0, 1.5);
    EXPECT_NEAR(measured_hz(plain), nominal_hz(0x244, 4, 1), 2.0);

    opl_reset();
    s.r20 = 0x61; // vibrato on
    set_carrier(CH, s);
    key_on(CH, 0x244, 4);
    std::vector<double> wobbled(22050);
    for (double &v : wobbled) v = opl_operator_sample(CH, CARRIER, 0, 0, 1.5);
    EXPECT_NEAR(measured_hz(wobbled), nominal_hz(0x244, 4, 1) * 1.5, 3.0);
}

// Samples from key-on until the attack hands over to decay.
int attack_samples(int attack_rate) {
    opl_reset();
    operator_setup s;
    s.r60 = static_cast<u8>(attack_rate << 4);
    set_carrier(CH, s);
    key_on(CH, 0x244, 1); // block 1: key-scale-rate offset 0
    int n = 0;
    while (opl_channels[CH].op[CARRIER].state == OPL_ATTACK && n < 200000) {
        opl_operator_sample(CH, CARRIER, 0, 0, 1);
        ++n;
    }
    return n;
}

TEST_F(OplTest, AttackDurationFollowsTheRate) {
    // The attack closes 96 dB along level' = -(level / 12 + 1) x step, which takes
    // 12 ln 9 / 96 of the rate's full time: 2826.24 ms / 2^((rate - 4) / 4).
    for (int ar : {2, 4, 8, 12}) {
        // A register rate counts as four fine steps. Rate 4 gives 2826.24 / 8 = 353.28 ms for the
        // full range, of which the attack takes about 0.275, or some 2140 samples. The 9 in the
        // logarithm is 96 / 12 + 1, the curve's starting slope.
        const double full_ms = 2826.24 / std::pow(2.0, (4 * ar - 4) / 4.0);
        const double want = 12.0 * std::log(9.0) / 96.0 * full_ms / 1000.0 * RATE;
        // At rate 12 the attack is only about 8 samples long, so 3 percent would be less than one
        // sample. The extra 1 allows for counting whole samples.
        EXPECT_NEAR(attack_samples(ar), want, want * 0.03 + 1) << "attack rate " << ar;
    }
    // Each step of the rate halves the time.
    EXPECT_NEAR(static_cast<double>(attack_samples(4)) / attack_samples(5), 2.0, 0.05);
}

TEST_F(OplTest, AttackRate15ReachesFullLevelInOneSample) {
    operator_setup s;
    set_carrier(CH, s);
    key_on(CH, 0x244, 1);
    opl_operator_sample(CH, CARRIER, 0, 0, 1);
    EXPECT_EQ(opl_channels[CH].op[CARRIER].level, 0.0);
    EXPECT_EQ(opl_channels[CH].op[CARRIER].state, OPL_DECAY);
    // Decay rate 0 holds the level at 0 dB after the attack, so the amplitude is still 1 however
    // many samples amplitude_now takes.
    EXPECT_NEAR(amplitude_now(CH, CARRIER), 1.0, 1e-9);
}

TEST_F(OplTest, AttackRate0KeepsAKeyedOperatorSilent) {
    operator_setup s;
    // Attack 0 with decay 15: had the operator left the attack, its state would change. The output
    // must be exactly 0, not merely 96 dB down.
    s.r60 = 0x0F;
    set_carrier(CH, s);
    key_on(CH, 0x244, 4);
    EXPECT_EQ(opl_channels[CH].op[CARRIER].state, OPL_ATTACK);
    EXPECT_EQ(peak(render(CH, CARRIER, 5000)), 0.0);
}

TEST_F(OplTest, ReleaseDurationAndSlopeFollowTheRate) {
    for (int rr : {4, 8, 10}) {
        opl_reset();
        operator_setup s;
        s.r60 = 0xF1; // decay reaches the 0 dB sustain level at once
        s.r80 = static_cast<u8>(rr);
        set_carrier(CH, s);
        key_on(CH, 0x244, 1);
        render(CH, CARRIER, 10);
        ASSERT_EQ(opl_channels[CH].op[CARRIER].state, OPL_SUSTAIN);
        key_off(CH);
        ASSERT_EQ(opl_channels[CH].op[CARRIER].state, OPL_RELEASE);
        // Release is linear in dB: 96 dB over 39280.64 ms / 2^((rate - 4) / 4).
        const double want = 39280.64 / std::pow(2.0, (4 * rr - 4) / 4.0) / 1000.0 * RATE;
        // For rate 4 the full time is 39280.64 / 8 = 4910.08 ms, about 108267 samples, so a
        // quarter is 27066 samples and 96 / 4 = 24 dB.
        const int quarter = static_cast<int>(want / 4);
        // One sample fewer than a quarter, because amplitude_now takes at least one itself. The
        // count below starts at quarter for the same reason.
        render(CH, CARRIER, quarter - 1);
        EXPECT_NEAR(db_below_full(amplitude_now(CH, CARRIER)), 24.0, 0.1)
            << "release rate " << rr << ", a quarter of the way";
        int n = quarter;
        while (opl_channels[CH].op[CARRIER].state != OPL_OFF && n < 2000000) {
            opl_operator_sample(CH, CARRIER, 0, 0, 1);
            ++n;
        }
        EXPECT_NEAR(n, want, want * 0.01 + 2) << "release rate " << rr;
    }
}

TEST_F(OplTest, TotalLevelAttenuatesInThreeQuarterDecibelSteps) {
    operator_setup s;
    set_carrier(CH, s);
    key_on(CH, 0x244, 4);
    render(CH, CARRIER, 10);
    EXPECT_NEAR(amplitude_now(CH, CARRIER), 1.0, 1e-9);
    for (int tl : {1, 8, 16, 32, 63}) {
        // Register 43h takes effect without a new key-on, since the envelope rests at 0 dB and
        // total level is added to it. Level 63 gives 47.25 dB. The upper two bits stay 0, so key
        // scaling adds nothing.
        opl_write(0x43, static_cast<u8>(tl));
        EXPECT_NEAR(db_below_full(amplitude_now(CH, CARRIER)), 0.75 * tl, 1e-6)
            << "total level " << tl;
    }
}

TEST_F(OplTest, KeyScaleLevelFactors) {
    // F-number 3FFh at block 7: base 21 dB.
    const double factor[4] = {0, 0.5, 0.25, 1.0};
    operator_setup s;
    set_carrier(CH, s);
    key_on(CH, 0x3FF, 7);
    render(CH, CARRIER, 10);
    for (int ksl = 0; ksl < 4; ++ksl) {
        opl_write(0x43, static_cast<u8>(ksl << 6));
        EXPECT_NEAR(db_below_full(amplitude_now(CH, CARRIER)), 21.0 * factor[ksl], 1e-6)
            << "key-scale level bits " << ksl;
    }
    // Lower blocks take 6 dB an octave off the base, never below 0.
    struct row {
        int fnum, block;
        double db;
    };
    // The loop above leaves the bits at 3, so the full base applies. Block 5 gives 21 - 2 * 6 = 9
    // dB, block 3 would give -3 and stops at 0, and F-number 200h at block 6 gives 12.
    for (const row r : {row{0x3FF, 5, 9.0}, row{0x3FF, 3, 0.0}, row{0x200, 6, 12.0}}) {
        key_on(CH, r.fnum, r.block);
        EXPECT_NEAR(db_below_full(amplitude_now(CH, CARRIER)), r.db, 1e-6)
            << "F-number " << r.fnum << " block " << r.block;
        key_off(CH);
    }
}

TEST_F(OplTest, SustainNibble15Is93Decibels) {
    struct row {
        int nibble;
        double db;
    };
    // Steps are 3 dB up to 14 (42 dB), but 15 jumps to 93 instead of 45.
    for (const row r : {row{1, 3}, row{7, 21}, row{14, 42}, row{15, 93}}) {
        opl_reset();
        operator_setup s;
        s.r60 = 0xFF; // fast decay
        s.r80 = static_cast<u8>(r.nibble << 4);
        set_carrier(CH, s);
        key_on(CH, 0x244, 4);
        int n = 0;
        while (opl_channels[CH].op[CARRIER].state != OPL_SUSTAIN && n < 100000) {
            opl_operator_sample(CH, CARRIER, 0, 0, 1);
            ++n;
        }
        // Exact equality holds only if the decay stops on the sustain level itself and not at the
        // first step past it.
        EXPECT_EQ(opl_channels[CH].op[CARRIER].level, r.db) << "sustain nibble " << r.nibble;
    }
}

TEST_F(OplTest, DecayWithoutHoldGoesOnIntoRelease) {
    operator_setup s;
    // With the hold bit clear the key stays on, yet the envelope must not rest at the sustain
    // level of 3 * 3 = 9 dB. It runs on at release rate 15 until the operator is off.
    s.r20 = 0x01; // envelope type 0
    s.r60 = 0xFF;
    s.r80 = 0x3F;
    set_carrier(CH, s);
    key_on(CH, 0x244, 4);
    int n = 0;
    while (opl_channels[CH].op[CARRIER].state != OPL_OFF && n < 100000) {
        opl_operator_sample(CH, CARRIER, 0, 0, 1);
        ++n;
    }
    EXPECT_EQ(opl_channels[CH].op[CARRIER].state, OPL_OFF);
    EXPECT_LT(n, 100000);
}

TEST_F(OplTest, WaveformShapes) {
    // F-number 0 keeps the phase at 0, so the phase offset alone places each probe.
    operator_setup s;
    set_carrier(CH, s);
    // Bit 20h of register 01h enables waveform select, without which the writes to E3h would have
    // no effect on the shape.
    opl_write(0x01, 0x20);
    key_on(CH, 0, 4);
    auto wave = [](int w, double x) {
        const double y = std::sin(2 * PI * x);
        switch (w) {
        case 0: return y;
        case 1: return y > 0 ? y : 0.0;
        case 2: return std::fabs(y);
        default: return (x < 0.25 || (x >= 0.5 && x < 0.75)) ? std::fabs(y) : 0.0;
        }
    };
    for (int w = 0; w < 4; ++w) {
        opl_write(0xE3, static_cast<u8>(w));
        for (int k = 0; k < 16; ++k) {
            // Probes sit in the middle of sixteenths, from 0.03125 on, so none falls on 0, 0.25,
            // 0.5 or 0.75, where the shapes change. There is no warm-up, so the attack has to be
            // complete within the first sample.
            const double x = (k + 0.5) / 16.0;
            EXPECT_NEAR(opl_operator_sample(CH, CARRIER, x, 0, 1), wave(w, x), 1e-9)
                << "waveform " << w << " at " << x;
        }
    }
    EXPECT_EQ(opl_channels[CH].op[CARRIER].phase, 0.0);
    // Waveform select disabled: register E0h = 3 still gives a sine.
    opl_write(0x01, 0x00);
    // The loop above ended with 3 in E3h, and that value is still there. Only the enable bit has
    // changed.
    for (int k = 0; k < 16; ++k) {
        const double x = (k + 0.5) / 16.0;
        EXPECT_NEAR(opl_operator_sample(CH, CARRIER, x, 0, 1), std::sin(2 * PI * x), 1e-9);
    }
}

TEST_F(OplTest, TremoloAddsOnlyWithTheTremoloBit) {
    operator_setup s;
    set_carrier(CH, s);
    key_on(CH, 0x244, 4);
    render(CH, CARRIER, 10);
    // The amplitude at a sample with tremolo 4.8 dB passed in.
    auto amplitude_with_tremolo = [] {
        for (int tries = 0; tries < 64; ++tries) {
            const double v = opl_operator_sample(CH, CARRIER, 0, 4.8, 1);
            const double p = opl_channels[CH].op[CARRIER].phase;
            const double sine = std::sin(2 * PI * (p - std::floor(p)));
            if (std::fabs(sine) > 0.2) return v / sine;
        }
        return 0.0;
    };
    EXPECT_NEAR(db_below_full(amplitude_with_tremolo()), 0.0, 1e-6);
    // A1h is the default 21h with the tremolo bit 80h added, so hold and multiple stay as they
    // were. The same 4.8 dB was passed and ignored just before.
    opl_write(0x23, 0xA1);
    EXPECT_NEAR(db_below_full(amplitude_with_tremolo()), 4.8, 1e-6);
}

TEST_F(OplTest, KeyOnAndOffMoveBothOperators) {
    // A phase other than 0 makes the restart visible, as key-on has to set it back to 0.
    opl_channels[2].op[0].phase = 0.3;
    key_on(2, 0x100, 3);
    EXPECT_EQ(opl_channels[2].op[0].state, OPL_ATTACK);
    EXPECT_EQ(opl_channels[2].op[1].state, OPL_ATTACK);
    EXPECT_EQ(opl_channels[2].op[0].phase, 0.0);
    // Rewriting with the key bit still set does not restart the operators.
    opl_channels[2].op[0].state = OPL_SUSTAIN;
    // Only the F-number changes here. The key bit was already set, so the operators react to the
    // bit going from clear to set, not to each write that contains it.
    key_on(2, 0x101, 3);
    EXPECT_EQ(opl_channels[2].op[0].state, OPL_SUSTAIN);
    opl_channels[2].op[1].state = OPL_OFF;
    key_off(2);
    EXPECT_EQ(opl_channels[2].op[0].state, OPL_RELEASE);
    EXPECT_EQ(opl_channels[2].op[1].state, OPL_OFF); // an operator already off stays off
}

TEST_F(OplTest, RhythmKeysStartTheirOwnOperators) {
    struct row {
        const char *name;
        u8 bit;
        int channel, op; // op 2 = both
    };
    const row rows[] = {
        {"bass drum", 0x10, 6, 2}, {"snare", 0x08, 7, 1},  {"tom-tom", 0x04, 8, 0},
        {"cymbal", 0x02, 8, 1},    {"hi-hat", 0x01, 7, 0},
    };
    for (const row &r : rows) {
        opl_reset();
        opl_write(0xBD, r.bit); // without rhythm mode the bit does nothing
        for (int c = 6; c < 9; ++c)
            for (int o = 0; o < 2; ++o) EXPECT_EQ(opl_channels[c].op[o].state, OPL_OFF) << r.name;
        // The drum bit is the same as in the write before and only the mode bit 20h is new. The
        // drum must start all the same, so a bit written outside rhythm mode doesn't count as
        // already keyed.
        opl_write(0xBD, static_cast<u8>(0x20 | r.bit));
        for (int c = 6; c < 9; ++c)
            for (int o = 0; o < 2; ++o) {
                // All six operators of channels 6 to 8 are looked at, so a bit that starts a
                // neighbour's operator fails as well.
                const bool mine = c == r.channel && (r.op == 2 || r.op == o);
                EXPECT_EQ(opl_channels[c].op[o].state, mine ? OPL_ATTACK : OPL_OFF)
                    << r.name << " channel " << c << " operator " << o;
            }
        opl_write(0xBD, 0x20); // key off: into release
        for (int o = 0; o < 2; ++o) {
            if (r.op == 2 || r.op == o) {
                EXPECT_EQ(opl_channels[r.channel].op[o].state, OPL_RELEASE) << r.name;
            }
        }
    }
}

TEST_F(OplTest, HiHatSoundsAsASingleOperator) {
    // The hi-hat is channel 7's modulator, keyed by register BDh alone.
    const int slot = opl_slot_base[7];
    opl_write(static_cast<u8>(0x20 + slot), 0x21);
    opl_write(static_cast<u8>(0x60 + slot), 0xF0);
    opl_write(0xA7, 0x44);
    opl_write(0xB7, 0x12); // block 4, key bit clear
    // 20h turns rhythm mode on and 01h keys the hi-hat. Channel 7's own key bit stays clear, while
    // A7h and B7h still supply the pitch, 244h at block 4.
    opl_write(0xBD, 0x21);
    std::vector<double> s(22050);
    for (double &v : s) v = opl_operator_sample(7, 0, 0, 0, 1);
    EXPECT_NEAR(peak(s), 1.0, 0.01);
    EXPECT_NEAR(measured_hz(s), nominal_hz(0x244, 4, 1), 2.0);
}

TEST_F(OplTest, TimerStatusForTheChipTest) {
    struct row {
        const char *name;
        u8 status_before, value, status_after;
    };
    // Bits 01h and 02h start the timers, 40h and 20h mask them, and 80h clears the status. A
    // started timer that isn't masked shows in the status as soon as the write returns: C0h for
    // timer 1, A0h for timer 2. The 21h row starts timer 1 while masking only timer 2.
    const row rows[] = {
        {"reset clears", 0xE0, 0x80, 0x00},   {"timer 1 started", 0x00, 0x01, 0xC0},
        {"timer 1 masked", 0x00, 0x41, 0x00}, {"timer 2 started", 0x00, 0x02, 0xA0},
        {"timer 2 masked", 0x00, 0x22, 0x00}, {"timer 1 and masked 2", 0x00, 0x21, 0xC0},
        {"status kept", 0xC0, 0x00, 0xC0},
    };
    for (const row &r : rows) {
        opl_status = r.status_before;
        opl_write(0x04, r.value);
        EXPECT_EQ(opl_status, r.status_after) << r.name;
    }
}

} // namespace
