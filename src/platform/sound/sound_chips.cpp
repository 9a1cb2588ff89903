// The emulated OPL2 FM chip and the Sound Blaster DSP with its DMA blocks.
//
// The OPL2 model runs one operator for one output sample at 22050 Hz in double precision:
// an exponential-looking attack, linear-in-dB decay and release, and a sine oscillator with
// the chip's four waveform shapes. It is not cycle-exact; it is what the game's music needs.
#include "sound_chips.h"

#include "audio.h"
#include "poll.h"
#include "ports.h"
#include "settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Two devices are kept here as global state that callers step along. opl_write stores each FM
// register byte and turns changes of the key bits into envelope states; opl_operator_sample reads
// the registers afresh for every sample and advances envelope and phase. sb_port_write gathers a
// DSP command with its arguments and runs it; a playback command mixes its block ahead into the
// mix ring and notes when the block ends. sb_poll_block_end then has to be called as the clock
// advances, since that call raises the interrupt and starts the next auto-init block.
u8 opl_registers[256];
u8 opl_index = 0;
u8 opl_status = 0;
opl_channel opl_channels[9];
double opl_tremolo_phase = 0;
double opl_vibrato_phase = 0;
// Samples by which the tremolo and vibrato phases lag behind; opl_settle_phases adds them and
// brings this back to 0.
std::uint64_t opl_phase_steps_pending = 0;
u32 opl_noise_seed = 1;
sb_dsp_state sb_dsp;
int sound_trace_level = 0;

// Register offsets of the nine modulators. They come in groups of three because on the OPL2 each
// carrier sits three above its modulator.
const u8 opl_slot_base[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};

namespace {

constexpr double OUTPUT_HZ = 22050.0;
// Levels are attenuation, so 0 is loudest. At 96 dB a release ends and an operator's output is cut
// to zero.
constexpr double SILENT_DB = 96.0;
constexpr double PI = 3.14159265358979323846;

// Frequency multiple by register value 0-15 (11, 13 and 15 repeat their neighbours).
constexpr double frequency_multiple[16] = {0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 12, 12, 15, 15};
// Key-scale level base in dB by the top four bits of the F-number.
constexpr double key_scale_base_db[16] = {0,  9,     12,     13.875, 15,     16.125, 16.875, 17.625,
                                          18, 18.75, 19.125, 19.5,   19.875, 20.25,  20.625, 21};
// Key-scale level factor by register 40h bits 6-7.
constexpr double key_scale_factor[4] = {0.0, 0.5, 0.25, 1.0};

// Full attack and full decay times of rate 4 in ms; each step of 4 in the rate halves them.
constexpr double ATTACK_MS_RATE4 = 2826.24;
constexpr double DECAY_MS_RATE4 = 39280.64;

// Gives the dB per output sample that cover 96 dB in the time of this rate. Decay rate 4 gives 96
// / (39.28064 * 22050), about 0.00011 dB; rate 8 takes half the time, so its step is twice as
// large.
double rate_step(double full_ms, int rate) {
    const double ms = full_ms / std::pow(2.0, (rate - 4) / 4.0);
    return SILENT_DB / (ms / 1000.0 * OUTPUT_HZ);
}

// The level is left alone, so a note struck again while it still sounds attacks from where it is
// instead of dropping to silence first.
void operator_key_on(opl_operator &op) {
    op.state = OPL_ATTACK;
    op.phase = 0;
}

void operator_key_off(opl_operator &op) {
    if (op.state != OPL_OFF) op.state = OPL_RELEASE;
}

// Rhythm voices in register BDh: bit, channel, operators (bit 0 modulator, bit 1 carrier).
struct rhythm_voice {
    u8 bit;
    u8 channel;
    u8 operators;
};
constexpr rhythm_voice rhythm_voices[5] = {
    {0x10, 6, 3}, // bass drum: both operators of channel 6
    {0x08, 7, 2}, // snare: channel 7 carrier
    {0x04, 8, 1}, // tom-tom: channel 8 modulator
    {0x02, 8, 2}, // cymbal: channel 8 carrier
    {0x01, 7, 1}, // hi-hat: channel 7 modulator
};

// A voice counts as on only while both its own bit and bit 5 are set, and only a change of that
// acts. Going from 00h to 30h strikes the bass drum; 30h to 10h releases it, though its own bit
// stays set.
void opl_write_rhythm(u8 old_value, u8 value) {
    for (const rhythm_voice &v : rhythm_voices) {
        const bool was = (old_value & 0x20) && (old_value & v.bit);
        const bool now = (value & 0x20) && (value & v.bit);
        if (was == now) continue;
        for (int op = 0; op < 2; ++op) {
            if (!(v.operators & (1 << op))) continue;
            opl_operator &o = opl_channels[v.channel].op[op];
            if (now)
                operator_key_on(o);
            else
                operator_key_off(o);
        }
    }
}

} // namespace

void sound_trace_read_env() {
    sound_trace_level =
        static_cast<int>(settings_number(std::getenv("KESTU_TRACE_SOUND"), 0, 2147483647L, 0));
}

// ---- OPL2 ----------------------------------------------------------------------------------

void opl_reset() {
    std::memset(opl_registers, 0, sizeof opl_registers);
    opl_index = 0;
    opl_status = 0;
    std::memset(opl_channels, 0, sizeof opl_channels);
    // The cleared level of 0 dB means full loudness. A key-on straight after the reset would find
    // its attack already finished, so every level is raised to silence.
    for (opl_channel &ch : opl_channels)
        for (opl_operator &op : ch.op) op.level = SILENT_DB;
    opl_tremolo_phase = 0;
    opl_vibrato_phase = 0;
    opl_phase_steps_pending = 0;
    opl_noise_seed = 1;
}

// Adds one step at a time because floating-point rounding then matches phases advanced sample by
// sample; one multiplied step could differ in the last bits.
void opl_settle_phases() {
    for (; opl_phase_steps_pending > 0; --opl_phase_steps_pending) {
        opl_tremolo_phase += 3.7 / AUDIO_RATE_HZ;
        opl_vibrato_phase += 6.1 / AUDIO_RATE_HZ;
    }
}

void opl_write(u8 reg, u8 value) {
    // Keys act on a change of bit, so the old value has to be fetched before the register is
    // overwritten.
    const u8 old_value = opl_registers[reg];
    opl_registers[reg] = value;
    if (reg == 0x04) {
        // The timers are not run: a started timer that is not masked expires at once, which
        // is all that the drivers' chip test looks for.
        if (value & 0x80) {
            opl_status = 0;
        } else {
            // Bit 7 is known to be clear here, so a value below 40h means that the mask of timer 1
            // (bit 6) is clear. Writing 21h sets C0h, 42h sets A0h, and 03h sets both, giving E0h.
            if ((value & 0x01) && value < 0x40) opl_status |= 0xC0;
            if ((value & 0x22) == 0x02) opl_status |= 0xA0;
        }
    } else if (reg >= 0xB0 && reg <= 0xB8) {
        opl_channel &ch = opl_channels[reg - 0xB0];
        // Rewriting the register with the key bit still set changes only the pitch bits: 31h
        // followed by 32h bends the note without restarting its envelope.
        if (!(old_value & 0x20) && (value & 0x20)) {
            operator_key_on(ch.op[0]);
            operator_key_on(ch.op[1]);
        } else if ((old_value & 0x20) && !(value & 0x20)) {
            operator_key_off(ch.op[0]);
            operator_key_off(ch.op[1]);
        }
    } else if (reg == 0xBD) {
        opl_write_rhythm(old_value, value);
    }
}

// Each call moves the operator on by one sample, so call it once per operator and output sample.
// phase_offset shifts only this output and is not added to the stored phase. A channel or operator
// out of range gives 0 and changes nothing.
double opl_operator_sample(int channel, int op_index, double phase_offset, double tremolo_db,
                           double vibrato_factor) {
    if (channel < 0 || channel > 8 || op_index < 0 || op_index > 1) return 0.0;
    opl_operator &op = opl_channels[channel].op[op_index];
    const u8 r20 = opl_slot_register(0x20, channel, op_index);
    const u8 r40 = opl_slot_register(0x40, channel, op_index);
    const u8 r60 = opl_slot_register(0x60, channel, op_index);
    const u8 r80 = opl_slot_register(0x80, channel, op_index);
    const u8 rE0 = opl_slot_register(0xE0, channel, op_index);
    const int fnum = opl_fnumber(channel);
    const int block = opl_block(channel);

    // 1. Rate offset (key-scale rate).
    int offset;
    if (r20 & 0x10) {
        // Bit 6 of register 08h picks which F-number bit refines the offset. With block 4 and that
        // bit set the offset is 2 * 4 + 1 = 9; without key-scale rate it would be 4 >> 1 = 2.
        const int note_bit = (opl_registers[0x08] & 0x40) ? (fnum >> 8) & 1 : (fnum >> 9) & 1;
        offset = 2 * block + note_bit;
    } else {
        offset = block >> 1;
    }
    // 2. Sustain level: 3 dB steps, but the last step reaches 93 dB.
    const int sl_nibble = r80 >> 4;
    const double sustain_db = sl_nibble == 15 ? 93.0 : 3.0 * sl_nibble;

    // 3. Envelope.
    switch (op.state) {
    case OPL_ATTACK: {
        const int ar = r60 >> 4;
        // Attack rate 0 never gets louder: the operator stays in this state at its present level
        // until key-off.
        if (ar != 0) {
            const int rate = offset + 4 * ar;
            // From rate 60 on, the huge step takes the level below 0 in one sample, so the attack
            // is over at once. In slower attacks the step shrinks with the level, and the added
            // 1.0 makes sure that 0 is reached rather than only approached.
            const double w = rate < 60 ? rate_step(ATTACK_MS_RATE4, rate) : 1e9;
            op.level -= (op.level / 12.0 + 1.0) * w;
            if (op.level <= 0) {
                op.level = 0;
                op.state = OPL_DECAY;
            }
        }
        break;
    }
    case OPL_DECAY: {
        const int dr = r60 & 15;
        if (dr != 0) {
            // The offset can lift the sum above the top rate, for example 9 + 4 * 15 = 69, so it
            // is held at 63.
            const int rate = std::min(offset + 4 * dr, 63);
            op.level += rate_step(DECAY_MS_RATE4, rate);
            if (op.level >= sustain_db) {
                op.level = sustain_db;
                // Without the hold bit the note fades on at the release rate although its key is
                // still down.
                op.state = (r20 & 0x20) ? OPL_SUSTAIN : OPL_RELEASE;
            }
        }
        break;
    }
    case OPL_SUSTAIN: break;
    case OPL_RELEASE: {
        const int rr = r80 & 15;
        if (rr != 0) {
            const int rate = std::min(offset + 4 * rr, 63);
            op.level += rate_step(DECAY_MS_RATE4, rate);
            if (op.level >= SILENT_DB) {
                op.level = SILENT_DB;
                op.state = OPL_OFF;
            }
        }
        break;
    }
    default: op.level = SILENT_DB; break;
    }

    // 4. Phase, in cycles; the whole part is dropped now and then to keep precision.
    double step = fnum * 49716.0 * std::pow(2.0, block) / 1048576.0 * frequency_multiple[r20 & 15];
    if (r20 & 0x40) step *= vibrato_factor;
    op.phase += step / OUTPUT_HZ;
    if (op.phase > 1000000.0) op.phase -= std::floor(op.phase);

    // 5. Attenuation in dB.
    double attenuation = (r40 & 0x3F) * 0.75 + op.level;
    const int ksl = r40 >> 6;
    if (ksl != 0) {
        // Rises with pitch, 6 dB an octave. F-number 580 in block 4 gives 18.75 - 18 = 0.75 dB,
        // which factor 0.5 halves to 0.375. Low notes would come out negative and are held at 0,
        // so scaling never makes a note louder. The table index needs an F-number below 1024.
        const double base = key_scale_base_db[fnum >> 6] - 6.0 * (7 - block);
        attenuation += std::max(0.0, base) * key_scale_factor[ksl];
    }
    if (r20 & 0x80) attenuation += tremolo_db;

    // 6-7. Output.
    if (op.state == OPL_OFF || attenuation >= SILENT_DB) return 0.0;
    const double amplitude = std::pow(10.0, -attenuation / 20.0);
    const double p = op.phase + phase_offset;
    const double x = p - std::floor(p);
    const double y = std::sin(2.0 * PI * x);
    double value = y;
    // Until bit 5 of register 01h is set, the waveform registers are ignored and every operator is
    // a plain sine.
    if (opl_registers[0x01] & 0x20) {
        switch (rE0 & 3) {
        case 0: value = y; break;
        case 1: value = y > 0 ? y : 0.0; break;
        case 2: value = std::fabs(y); break;
        default: value = (x < 0.25 || (x >= 0.5 && x < 0.75)) ? std::fabs(y) : 0.0; break;
        }
    }
    return amplitude * value;
}

// ---- Sound Blaster DSP ----------------------------------------------------------------------

// Exactly 44 characters; the zero byte follows in the reply.
const char sb_dsp_copyright[] = "DSP of the kestu emulated PC, version 4.05  ";
static_assert(sizeof sb_dsp_copyright == 45, "the E3h reply is 44 characters");

namespace {

// Queues a byte behind those not yet read; bytes that no longer fit are dropped.
void dsp_reply(u8 byte) {
    if (sb_dsp.reply_count < sizeof sb_dsp.reply) sb_dsp.reply[sb_dsp.reply_count++] = byte;
}

// Stands in 11025 Hz while no rate is set, which also keeps the divisions by the rate away from
// zero.
i32 dsp_rate() {
    return sb_dsp.rate > 0 ? sb_dsp.rate : 11025;
}

// a mod m for m >= 1, never negative.
std::int64_t modulo(std::int64_t a, std::int64_t m) {
    const std::int64_t r = a % m;
    return r < 0 ? r + m : r;
}

} // namespace

void sb_dsp_reset() {
    std::memset(&sb_dsp, 0, sizeof sb_dsp);
    sb_dsp.speaker = 1;
    sb_dsp.block_size = 2048;
}

// Tells sb_port_write how many bytes to collect before the command runs. A command missing here
// runs at once, and its argument bytes are then taken for new commands.
int sb_dsp_arguments_for(u8 command) {
    switch (command) {
    case 0x10:
    case 0x38:
    case 0x40:
    case 0xE0:
    case 0xE4: return 1;
    case 0x14:
    case 0x16:
    case 0x17:
    case 0x24:
    case 0x41:
    case 0x42:
    case 0x48:
    case 0x74:
    case 0x75:
    case 0x76:
    case 0x77:
    case 0x80: return 2;
    default: return (command >= 0xB0 && command <= 0xCF) ? 3 : 0;
    }
}

void sb_dsp_command() {
    sb_dsp_command_at(machine_clock());
}

void sb_dsp_command_at(u32 now_ms) {
    const u8 c = sb_dsp.command;
    const u8 a0 = sb_dsp.arguments[0];
    const u8 a1 = sb_dsp.arguments[1];
    const u8 a2 = sb_dsp.arguments[2];
    // Lengths arrive low byte first and one less than meant: FFh 07h is 2047, a block of 2048
    // bytes. The rate of commands 41h and 42h comes high byte first: 56h 22h is 22050 Hz.
    const u32 word = a0 + 256u * a1;
    switch (c) {
    case 0x10: break; // direct sample output: not emulated
    case 0x14:
    case 0x16:
    case 0x17:
    case 0x24:
    case 0x74:
    case 0x75:
    case 0x76:
    case 0x77:
        sb_dsp.auto_init = 0;
        sb_dma_block_at(word + 1, now_ms);
        break;
    case 0x1C:
    case 0x90:
        sb_dsp.auto_init = 1;
        sb_dma_block_at(sb_dsp.block_size, now_ms);
        break;
    case 0x91:
        sb_dsp.auto_init = 0;
        sb_dma_block_at(sb_dsp.block_size, now_ms);
        break;
    // The divisor runs from 1 to 256, so it is never zero; a byte of 166 gives 1000000 / 90 =
    // 11111 Hz.
    case 0x40: sb_dsp.rate = 1000000 / (256 - a0); break;
    case 0x41:
    case 0x42: sb_dsp.rate = 256 * a0 + a1; break;
    case 0x48: sb_dsp.block_size = word + 1; break;
    case 0x80: {
        // Silence: only the time runs, then the interrupt.
        u32 end = now_ms + (word * 1000 + 1000) / static_cast<u32>(dsp_rate()) + 1;
        // 0 in block_end_ms means that no end is awaited, so an end time that wraps round to 0
        // becomes 1.
        sb_dsp.block_end_ms = end != 0 ? end : 1;
        sb_dsp.auto_init = 0;
        break;
    }
    case 0xD0:
    // The flag is read when a block starts: what is already in the ring still plays, and a block
    // started while paused is silent but keeps its timing and interrupt.
    case 0xD5: sb_dsp.paused = 1; break;
    case 0xD4:
    case 0xD6: sb_dsp.paused = 0; break;
    case 0xD1: sb_dsp.speaker = 1; break;
    case 0xD3: sb_dsp.speaker = 0; break;
    case 0xD8: dsp_reply(sb_dsp.speaker ? 0xFF : 0x00); break;
    case 0xD9:
    // The running block still finishes with its interrupt; sb_poll_block_end then starts no other.
    case 0xDA: sb_dsp.auto_init = 0; break;
    case 0xE0: dsp_reply(static_cast<u8>(~a0)); break;
    case 0xE1:
        dsp_reply(4);
        dsp_reply(5);
        break;
    case 0xE3:
        for (const char ch : sb_dsp_copyright) dsp_reply(static_cast<u8>(ch));
        break;
    case 0xE4: sb_dsp.test_byte = a0; break;
    case 0xE8: dsp_reply(sb_dsp.test_byte); break;
    case 0xF2:
    case 0xF3:
        // Requests an interrupt one millisecond ahead with no sound. Clearing block_running and
        // auto_init keeps the poll from starting a block after it.
        sb_dsp.block_end_ms = now_ms + 1 != 0 ? now_ms + 1 : 1;
        sb_dsp.auto_init = 0;
        sb_dsp.block_running = 0;
        break;
    default:
        if (c >= 0xB0 && c <= 0xBF) {
            if (sound_trace_level >= 1) std::fprintf(stderr, "sb: 16-bit DMA not supported\n");
        } else if (c >= 0xC0 && c <= 0xCF) {
            // Bit 2 of the command asks for auto-init: C6h repeats, C0h plays once. The first
            // argument is not used; the other two hold the length minus one.
            sb_dsp.auto_init = (c >> 2) & 1;
            sb_dsp.block_size = a1 + 256u * a2 + 1;
            sb_dma_block_at(sb_dsp.block_size, now_ms);
        } else if (sound_trace_level >= 1) {
            std::fprintf(stderr, "sb: DSP command %02x\n", c);
        }
        break;
    }
}

u32 sb_dma_block(u32 size) {
    return sb_dma_block_at(size, machine_clock());
}

// Mixes the block if it can be heard, then moves the DMA address and sets the end time in either
// case, so a program sees the same progress with the output off.
u32 sb_dma_block_at(u32 size, u32 now_ms) {
    const i32 rate = dsp_rate();
    if (sound_trace_level >= 1)
        std::fprintf(stderr, "sb: block of %d bytes at %d Hz%s\n", static_cast<int>(size),
                     static_cast<int>(rate), sb_dsp.auto_init ? " (auto-init)" : "");
    dma_channel &dma = dma_channels[1];
    const bool auto_init_mode = (dma.mode & 0x10) != 0;
    const std::int64_t count = static_cast<std::int64_t>(dma.base_count) + 1;

    if (audio_output_on() && sb_dsp.speaker && !sb_dsp.paused) {
        std::uint64_t n = static_cast<std::uint64_t>(size) * 22050 / static_cast<u32>(rate);
        // At most one second is mixed; address and end time below still use the full size. 2048
        // bytes at 11025 Hz make 4096 output samples.
        if (n > 22050) n = 22050;
        for (std::uint64_t k = 0; k < n; ++k) {
            std::int64_t address =
                dma.current_address + static_cast<std::int64_t>(k * static_cast<u32>(rate) / 22050);
            if (auto_init_mode)
                address = dma.base_address + modulo(address - dma.base_address, count);
            // Only the low 16 bits of the address are used, so a transfer wraps inside its 64 KB
            // page and never carries into the next.
            const u32 linear = (static_cast<u32>(dma.page) << 16) + static_cast<u16>(address);
            // A page past the emulated memory reads nothing: the rest of the block is silent.
            if (linear >= DOS_MEMORY_SIZE) {
                if (sound_trace_level >= 1)
                    std::fprintf(stderr, "sb: DMA address %06x outside memory\n",
                                 static_cast<unsigned>(linear));
                break;
            }
            // Unsigned 8-bit samples are centred on 128: 128 becomes 0, 0 becomes -16384 and 255
            // becomes 16256.
            mix_ring_add(mix_samples_done + k, dos_memory[linear] * 128 - 16384);
        }
    }

    // With blocks of 1024 bytes in a 2048-byte auto-init buffer, the address goes to base + 1024
    // and then back to base.
    if (auto_init_mode)
        dma.current_address = static_cast<u16>(
            dma.base_address +
            modulo(static_cast<std::int64_t>(dma.current_address) - dma.base_address + size,
                   count));
    else
        dma.current_address = static_cast<u16>(dma.current_address + size);

    const u32 length_ms =
        static_cast<u32>(static_cast<std::uint64_t>(size) * 1000 / static_cast<u32>(rate));
    sb_dsp.block_running = 1;
    const u32 end = now_ms + (length_ms > 1 ? length_ms : 1);
    sb_dsp.block_end_ms = end != 0 ? end : 1;
    return length_ms;
}

int sb_poll_block_end(u32 now_ms) {
    // The signed difference stays right when the millisecond clock wraps: now 5 against an end of
    // FFFFFFF0h is 21 ms past.
    if (sb_dsp.block_end_ms == 0 || static_cast<i32>(now_ms - sb_dsp.block_end_ms) < 0) return 0;
    // Cleared before the next block starts, because sb_dma_block_at writes the new end time here.
    sb_dsp.block_end_ms = 0;
    sb_dsp.interrupt_pending = 1;
    if (sb_dsp.auto_init && sb_dsp.block_running)
        sb_dma_block_at(sb_dsp.block_size, now_ms);
    else
        sb_dsp.block_running = 0;
    return 1;
}

void sb_port_write(u16 port, u8 value, u32 now_ms) {
    // Only the low four bits of the port count, so the base address does not matter.
    switch (port & 0x0F) {
    case 0x4: sb_dsp.mixer_index = value; break;
    case 0x6:
        if (value & 1) {
            sb_dsp.resetting = 1;
        } else if (sb_dsp.resetting) {
            sb_dsp.resetting = 0;
            sb_dsp.arguments_received = 0;
            sb_dsp.arguments_needed = 0;
            sb_dsp.block_running = 0;
            sb_dsp.block_end_ms = 0;
            sb_dsp.reply[0] = 0xAA;
            sb_dsp.reply_count = 1;
        }
        break;
    case 0xC:
        // While arguments are due, any byte is data, even one that equals a command code.
        if (sb_dsp.arguments_received < sb_dsp.arguments_needed) {
            sb_dsp.arguments[sb_dsp.arguments_received++] = value;
            if (sb_dsp.arguments_received == sb_dsp.arguments_needed) {
                sb_dsp.arguments_received = 0;
                sb_dsp.arguments_needed = 0;
                sb_dsp_command_at(now_ms);
            }
        } else {
            sb_dsp.command = value;
            sb_dsp.arguments_received = 0;
            sb_dsp.arguments_needed = static_cast<u8>(sb_dsp_arguments_for(value));
            if (sb_dsp.arguments_needed == 0) sb_dsp_command_at(now_ms);
        }
        break;
    default: break; // 225h: mixer writes are ignored
    }
}

u8 sb_port_read(u16 port) {
    switch (port & 0x0F) {
    case 0x5:
        switch (sb_dsp.mixer_index) {
        case 0x80: return 4; // IRQ 7
        case 0x81: return 2; // DMA 1
        case 0x82: return sb_dsp.interrupt_pending ? 1 : 0;
        default: return 0;
        }
    case 0xA: {
        // An empty queue reads as FFh, which can also be a real reply; port Eh tells the two apart
        // by its top bit.
        if (sb_dsp.reply_count == 0) return 0xFF;
        const u8 byte = sb_dsp.reply[0];
        std::memmove(sb_dsp.reply, sb_dsp.reply + 1, sb_dsp.reply_count - 1u);
        --sb_dsp.reply_count;
        return byte;
    }
    case 0xC: return 0x7F; // always ready for a command
    // Reading this port also acknowledges the interrupt, so look at mixer register 82h first if
    // the pending flag matters.
    case 0xE: sb_dsp.interrupt_pending = 0; return sb_dsp.reply_count ? 0xFF : 0x7F;
    default: return 0xFF;
    }
}
