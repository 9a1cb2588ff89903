// The digitized-sound module of the card drivers and its per-card port sequences. Every
// variable, table, file name and sample offset comes from the bound driver's image and is read
// through the wrapped segment:offset accessors; samples play in place from the EMS page frame.
#include "digi_module.h"

#include "bios.h"
#include "dispatch.h"
#include "poll.h"
#include "ports.h"
#include "sound_driver.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

// With no driver bound this hands out an all-zero record, so callers can read its fields without a
// null check; the offsets they get are then 0.
const sound_driver_record &record() {
    static const sound_driver_record none = {};
    const sound_driver_record *r = sound_driver_current();
    return r ? *r : none;
}
u16 load_segment() {
    return sound_driver_segment();
}
// The data offset is in bytes and the shift turns it into paragraphs: 1230h moves the segment up
// by 123h.
u16 data_segment() {
    return static_cast<u16>(load_segment() + (record().data_offset >> 4));
}
// The variables lie in two separate areas of the image: numbers below DIGI_FRAME_SEGMENT count
// from the record's digi_module, the rest from its sample_module. All the digi_var accessors pass
// through here, so a new variable must be numbered on the right side of that limit.
u16 var_offset(u16 x) {
    const sound_driver_record &r = record();
    return static_cast<u16>((x < DIGI_FRAME_SEGMENT ? r.digi_module : r.sample_module) + x);
}
// These offsets belong to the driver data segment, not to the load segment that the digi_var
// accessors use.
u16 block_offset(u16 x) {
    return static_cast<u16>(record().module_data + x);
}
// The sum is cut back to 16 bits, as an offset within a segment wraps: add(FFFFh, 8) is 7.
u16 add(u16 a, int b) {
    return static_cast<u16>(a + b);
}

u16 kind() {
    return digi_var16(DIGI_KIND);
}
u8 kind8() {
    return static_cast<u8>(digi_var16(DIGI_KIND));
}
bool dsp_kind() {
    const u8 k = kind8();
    return k == 18 || k == 24 || k == 32;
}
bool timer_kind() {
    return kind8() == 17;
}
bool pas_kind() {
    const u8 k = kind8();
    return k == 25 || k == 33;
}
bool indexed_kind() {
    return kind8() == 34;
}
// A card port: kinds 17, 18, 24 and 32 add to the base port's low byte only.
u16 card_port(u8 offset) {
    const u16 base = digi_var16(DIGI_PORT);
    if (indexed_kind()) return add(base, offset);
    // A carry out of the low byte is dropped: base 220h with offset 0Ch gives 22Ch, but 2F8h with
    // 0Ch gives 204h.
    return with_lo(base, static_cast<u8>(lo_byte(base) + offset));
}

// Flags saved with the interrupt flag cleared, put back at the end of the scope.
struct interrupts_off {
    u16 flags;
    // The whole flags word is saved, so scopes nest: an inner one ends with interrupts still off
    // when the outer one had them off. A change of IF made inside the scope is undone at its end
    // too.
    interrupts_off() : flags(cpu_flags()) { cpu.flags.IF = 0; }
    ~interrupts_off() { flags_set_word(flags); }
    interrupts_off(const interrupts_off &) = delete;
    interrupts_off &operator=(const interrupts_off &) = delete;
};

// The general registers and SI, DI kept across service calls made for the routine's own use.
struct kept_registers {
    // DS, ES and the flags are not among the kept ones.
    u16 ax, bx, cx, dx, si, di;
    kept_registers() : ax(cpu.AX), bx(cpu.BX), cx(cpu.CX), dx(cpu.DX), si(cpu.SI), di(cpu.DI) {}
    ~kept_registers() {
        cpu.AX = ax, cpu.BX = bx, cpu.CX = cx, cpu.DX = dx, cpu.SI = si, cpu.DI = di;
    }
    kept_registers(const kept_registers &) = delete;
    kept_registers &operator=(const kept_registers &) = delete;
};

// DOS calls report failure in the carry flag, so this must be asked before anything else changes
// the flags.
bool carry() {
    return (cpu_flags() & FLAG_CF) != 0;
}

// The function number is in AH and, for mapping, the physical page in AL. Callers load BX and DX
// beforehand and must copy the results out of the registers before the next service call.
void ems(u16 ax) {
    cpu.AX = ax;
    cpu_interrupt(0x67);
}

// Rounds a DSP wait takes at most: a port that never answers would otherwise hold the machine.
constexpr u32 DSP_WAIT_LIMIT = 0x10000;

// DSP write: wait while the write port is busy, then the byte.
void dsp_write(u8 value) {
    const u16 port = card_port(0x0C);
    // Bit 7 set means that the DSP cannot take a byte yet. When the limit runs out the byte is
    // written all the same, so the caller gets no sign of a dead port.
    for (u32 i = 0; i < DSP_WAIT_LIMIT && (port_in(port) & 0x80); ++i) machine_poll_count();
    port_out(port, value);
}
// DSP read: wait for data, then read it.
u8 dsp_read() {
    // Here bit 7 set means that a byte is waiting. After the limit the data port is read anyway
    // and its content returned as if it were an answer.
    for (u32 i = 0; i < DSP_WAIT_LIMIT && !(port_in(card_port(0x0E)) & 0x80); ++i)
        machine_poll_count();
    return port_in(card_port(0x0A));
}

void indexed_write(u8 reg, u8 value) {
    // Selecting the register and writing its value are two port writes; an interrupt handler that
    // selected another register between them would send the value astray.
    const interrupts_off off;
    port_out(card_port(4), reg);
    port_out(card_port(5), value);
}

// Turns a rate in Hz into the form the card kind takes; rate must not be 0, as most kinds divide
// by it. For 22050 Hz, kind 17 gets 326, the DSP kinds FFD2h (the complement of 45), kinds 25 and
// 33 get 54 and kind 34 gets 8. An unlisted kind keeps its current value.
u16 rate_value(u32 rate, u16 current) {
    switch (kind8()) {
    case 17: return static_cast<u16>(7190000 / rate);
    case 18:
    case 24:
    case 32: return static_cast<u16>(~(1000000 / rate));
    case 25:
    case 33: return static_cast<u16>(1193180 / rate);
    case 34: return rate < 17000 ? 16 : 8;
    default: return current;
    }
}

bool dsp_reset() {
    const u16 reset = card_port(6);
    port_out(reset, 1);
    // The values read are dropped: the reads only hold the reset line at 1 for a while before it
    // falls.
    for (int i = 0; i < 4; ++i) port_in(reset);
    port_out(reset, 0);
    for (int attempt = 1; attempt <= 64; ++attempt) {
        for (int read = 1; read <= 512; ++read) {
            // A DSP that has come out of reset offers the byte AAh. Any other byte ends this
            // attempt and the next one waits afresh, up to 64 attempts of 512 status reads.
            if (port_in(card_port(0x0E)) & 0x80) {
                if (port_in(card_port(0x0A)) == 0xAA) return true;
                break;
            }
            if (read < 512) machine_poll_count();
        }
        if (attempt < 64) machine_poll_count();
    }
    return false;
}

void indexed_setup() {
    indexed_write(13, 0x3F);
    indexed_write(8, 0x70);
    indexed_write(13, 0x35);
    digi_register_pulse(0);
    digi_register_pulse(1);
    port_in(card_port(4));
    // Registers 12 and 9 are mirrored in shadow variables, because digi_start_output and digi_halt
    // change single bits of them and work from the shadow instead of reading the card.
    digi_set_var8(DIGI_REG12_SHADOW, 0);
    indexed_write(12, 0);
    // The rate value must be set before this setup runs. With the starting value 16 (10h) the
    // register gets 76h.
    digi_set_var8(DIGI_REG9_SHADOW, static_cast<u8>(digi_var16(DIGI_RATE_VALUE) | 0x66));
    indexed_write(9, digi_var8(DIGI_REG9_SHADOW));
    indexed_write(10, 0xFF);
    digi_index_write(0x0000);
    digi_index_write(0x1100);
}

void trace_pas_read() {
    // Only the trace line is produced here; no port is read.
    if (std::getenv("KESTU_TRACE_PORTS")) std::fprintf(stderr, "in %04x\n", 0x0B89);
}

// The queue entry after `at` (the last one wraps to the first).
u16 queue_next(u16 at) {
    // An entry is 8 bytes: the sample's offset in the file, then its length, 4 bytes each. A
    // length of 0 marks a free entry.
    return at == DIGI_QUEUE_LAST ? DIGI_QUEUE : add(at, 8);
}

// Loads the samples file into EMS; a result code, DIGI_READY when loaded.
u16 load_samples() {
    // The DOS calls below take their names and the DTA at DS:DX, so the caller must have set DS to
    // the driver data segment.
    const u16 data = data_segment();
    // The EMS driver's device name lies at offset 0Ah of the segment its vector points to.
    const u16 ems_segment = mem_read16(0, 0x67 * 4 + 2);
    // The name is compared before the first int 67h, since without an EMS driver nothing need
    // answer there.
    for (u16 i = 0; i < 8; ++i)
        if (mem_read8(ems_segment, add(0x0A, i)) !=
            mem_read8(data, block_offset(add(DIGI_BLOCK_EMS_NAME, i))))
            return DIGI_NO_EMS;
    ems(0x4000);
    ems(0x4100);
    digi_set_var16(DIGI_FRAME_SEGMENT, cpu.BX);
    ems(0x4200);
    mem_write16(data, block_offset(DIGI_BLOCK_FREE_PAGES), cpu.BX);
    // The DTA must be set before the find-first call, which leaves the file's directory data, its
    // size included, in it.
    cpu.DX = block_offset(DIGI_BLOCK_DTA);
    cpu.AX = 0x1A00;
    cpu_interrupt(0x21);
    cpu.AX = 0x4E00;
    cpu.CX = 0;
    cpu.DX = block_offset(DIGI_BLOCK_FILE_NAME);
    cpu_interrupt(0x21);
    if (carry()) return DIGI_NO_SAMPLES;
    cpu.AX = 0x3D00;
    cpu.DX = block_offset(DIGI_BLOCK_FILE_NAME);
    cpu_interrupt(0x21);
    if (carry()) return DIGI_NO_SAMPLES;
    const u16 file = cpu.AX;
    mem_write16(data, block_offset(DIGI_BLOCK_HANDLE), file);
    u32 size = mem_read32(data, block_offset(DIGI_BLOCK_FILE_SIZE));
    digi_set_var32(DIGI_SIZE_LOADED, size);
    digi_set_var32(DIGI_TO_LOAD, size);
    // Rounds up to 16 KB pages: a size of 4000h gives 1 and 4001h gives 2. The product must fit in
    // 32 bits, so this holds for sizes below 1 GB.
    u16 pages = static_cast<u16>((size * 4 + 0xFFFC) >> 16);
    const u16 free_pages = mem_read16(data, block_offset(DIGI_BLOCK_FREE_PAGES));
    if (free_pages < pages) {
        pages = free_pages;
        // When the pages run short the loaded size shrinks to what fits, and digi_sample_count
        // later leaves out the samples beyond it.
        if (!record().gm_flag) {
            size = static_cast<u32>(pages) * 0x4000;
            digi_set_var32(DIGI_SIZE_LOADED, size);
            digi_set_var32(DIGI_TO_LOAD, size);
        }
    }
    cpu.BX = pages;
    ems(0x4300);
    digi_set_var16(DIGI_EMS_HANDLE, cpu.DX);
    // EMS reports its status in AH, 0 for success, not in the carry flag as DOS does.
    if (cpu_ah() != 0) return DIGI_NO_EMS_PAGES;
    const u16 handle = cpu.DX;
    // Saves the page frame's mapping under the new handle, still in DX; the 4800h call after the
    // loop puts it back, so other users of the frame find their pages again.
    ems(0x4700);
    mem_write16(data, block_offset(DIGI_BLOCK_PAGE), 0);
    const u16 kind_word = mem_read16(load_segment(), record().module_image);
    // For these two kinds the samples are converted once while loading, so that playing needs no
    // further work on them.
    const bool unsigned_to_signed = kind_word == 34 || kind_word == 57;
    // Each lap maps the next EMS page into the first page of the frame and has DOS read up to 16
    // KB straight into it. A size of 9000h takes three laps: 4000h, 4000h and 1000h bytes into
    // pages 0, 1 and 2.
    while (digi_var32(DIGI_TO_LOAD) != 0) {
        const u32 left = digi_var32(DIGI_TO_LOAD);
        const u16 piece = left >= 0x4000 ? 0x4000 : static_cast<u16>(left);
        cpu.BX = mem_read16(data, block_offset(DIGI_BLOCK_PAGE));
        cpu.DX = handle;
        ems(0x4400);
        const u16 frame = digi_var16(DIGI_FRAME_SEGMENT);
        // The DOS read stores at DS:DX, so DS points to the frame for this one call and goes back
        // to the data segment right after it.
        cpu.DS = frame;
        cpu.DX = 0;
        cpu.CX = piece;
        cpu.BX = file;
        cpu.AX = 0x3F00;
        cpu_interrupt(0x21);
        cpu.DS = data;
        if (unsigned_to_signed) {
            // After a failed read AX holds an error code, not a byte count, so nothing is
            // converted then.
            const u16 read = carry() ? 0 : cpu.AX;
            for (u16 i = 0; i < read; ++i) {
                if (i > 0) machine_poll_count();
                // Moves the middle of the wave from 80h to 0: 80h becomes 00h, FFh becomes 7Fh and
                // 00h becomes 80h.
                mem_write8(frame, i, static_cast<u8>(mem_read8(frame, i) - 0x80));
            }
        }
        // The remainder falls by the size asked for, not by what DOS delivered, so the loop ends
        // even when a read comes up short.
        digi_set_var32(DIGI_TO_LOAD, left - piece);
        mem_write16(data, block_offset(DIGI_BLOCK_PAGE),
                    static_cast<u16>(mem_read16(data, block_offset(DIGI_BLOCK_PAGE)) + 1));
        machine_poll_count();
    }
    cpu.DX = handle;
    ems(0x4800);
    cpu.BX = file;
    cpu.AX = 0x3E00;
    cpu_interrupt(0x21);
    return DIGI_READY;
}

// The interrupt test: one short block, then a bounded wait for the card's interrupt. The wait
// lets emulated time pass at each poll so the block can end within its rounds.
bool interrupt_test() {
    // Cleared before the block starts, so that an interrupt seen earlier cannot pass the test.
    digi_set_var8(DIGI_IRQ_SEEN, 0);
    digi_irq_hook(static_cast<u16>(record().digi_module + SOUND_DRIVER_IRQ_TEST));
    // In the DMA controller's mode byte, 58h differs from the usual 48h by the auto-initialize
    // bit. digi_initialize sets 48h again once initialization is over.
    digi_set_var8(DIGI_DMA_MODE, 0x58);
    const u32 linear = mem_linear(load_segment(), var_offset(DIGI_TEST_BYTES));
    // Counts are one less than the bytes, as the DMA controller wants them: 4 stands for five
    // bytes.
    digi_start_output(static_cast<u16>(linear), static_cast<u16>(linear >> 16), 4);
    for (u32 round = 0; round < DIGI_IRQ_TEST_ROUNDS && !digi_var8(DIGI_IRQ_SEEN); ++round) {
        const bool poll_due = cpu.irq_countdown <= 1;
        machine_poll_count();
        if (poll_due) idle_throttle();
    }
    return digi_var8(DIGI_IRQ_SEEN) != 0;
}

u16 initialize(u16 port, u16 k, u16 irq, u16 dma) {
    digi_set_var8(DIGI_IRQ_SEEN, 0);
    if (k < 17 || k > 34) return DIGI_BAD_KIND;
    digi_set_var16(DIGI_KIND, k);
    // The other kinds leave the port variable as the image holds it.
    if (k == 17 || k == 18 || k == 24 || k == 32) digi_set_var16(DIGI_PORT, port);
    const u8 channel = static_cast<u8>(dma);
    digi_set_var8(DIGI_IRQ_LINE, static_cast<u8>(irq));
    digi_set_var8(DIGI_DMA_CHANNEL, channel);
    // The three tables hold one byte per DMA channel, which is enough because the ports lie below
    // 100h.
    digi_set_var16(DIGI_DMA_PAGE_PORT, digi_var8(add(DIGI_PAGE_PORTS, channel)));
    digi_set_var16(DIGI_DMA_ADDRESS_PORT, digi_var8(add(DIGI_ADDRESS_PORTS, channel)));
    digi_set_var16(DIGI_DMA_COUNT_PORT, digi_var8(add(DIGI_COUNT_PORTS, channel)));
    // Channels 0 to 3 belong to the first DMA controller and 4 to 7 to the second, whose registers
    // lie at other ports.
    const bool low = channel < 4;
    digi_set_var16(DIGI_DMA_MASK_PORT, low ? 0x0A : 0xD4);
    digi_set_var16(DIGI_DMA_MODE_PORT, low ? 0x0B : 0xD6);
    digi_set_var16(DIGI_DMA_FLIP_FLOP_PORT, low ? 0x0C : 0xD8);
    cpu.DS = data_segment();
    digi_set_var16(DIGI_FRAME_SEGMENT, 0);
    const u16 loaded = load_samples();
    cpu.DS = load_segment();
    if (loaded != DIGI_READY) return loaded;
    const u32 frame_linear = static_cast<u32>(digi_var16(DIGI_FRAME_SEGMENT)) * 16;
    // digi_dma_setup compares its running address with the second of these to see that a block has
    // reached the end of the frame's first page.
    digi_set_var32(DIGI_PAGE0_LINEAR, frame_linear);
    digi_set_var32(DIGI_PAGE1_LINEAR, frame_linear + 0x4000);
    digi_speaker(0);
    // These starting values are what rate_value gives for 15000 Hz, for example 7190000 / 15000 =
    // 479 for kind 17. The interrupt test plays at this rate.
    switch (kind8()) {
    case 17: digi_set_var16(DIGI_RATE_VALUE, 479); break;
    case 18:
    case 24:
    case 32: digi_set_var16(DIGI_RATE_VALUE, 0xFFBD); break;
    case 25:
    case 33: digi_set_var16(DIGI_RATE_VALUE, 79); break;
    case 34: digi_set_var16(DIGI_RATE_VALUE, 16); break;
    default: break;
    }
    if (dsp_kind() && !dsp_reset()) return DIGI_NO_DSP;
    if (indexed_kind()) indexed_setup();
    if (dsp_kind() || timer_kind()) {
        dsp_write(0xE1);
        const u8 major = dsp_read();
        const u8 minor = dsp_read();
        // Major version in the high byte, minor in the low one, so a plain comparison orders them:
        // 2.01 is 0201h, and anything below 1.03 is refused.
        digi_set_var16(DIGI_DSP_VERSION, static_cast<u16>(major << 8 | minor));
        if (digi_var16(DIGI_DSP_VERSION) < 0x0103) return DIGI_OLD_DSP;
    }
    if (indexed_kind()) {
        // This kind skips the test and counts as having answered.
        digi_set_var8(DIGI_IRQ_SEEN, 1);
    } else if (!interrupt_test()) {
        digi_release();
        return DIGI_NO_INTERRUPT;
    }
    // The test's handler must be unhooked here: digi_irq_hook does nothing while a handler is
    // installed, so the playing handler would otherwise not get in.
    digi_release();
    digi_set_rate(22050);
    digi_set_var16(DIGI_SAMPLE_COUNT, digi_sample_count(digi_var32(DIGI_SIZE_LOADED)));
    digi_set_var16(DIGI_QUEUE_TAIL, DIGI_QUEUE);
    digi_set_var16(DIGI_QUEUE_HEAD, DIGI_QUEUE);
    digi_speaker(1);
    return DIGI_READY;
}

} // namespace

u8 digi_var8(u16 x) {
    return mem_read8(load_segment(), var_offset(x));
}
u16 digi_var16(u16 x) {
    return mem_read16(load_segment(), var_offset(x));
}
u32 digi_var32(u16 x) {
    return mem_read32(load_segment(), var_offset(x));
}
void digi_set_var8(u16 x, u8 v) {
    mem_write8(load_segment(), var_offset(x), v);
}
void digi_set_var16(u16 x, u16 v) {
    mem_write16(load_segment(), var_offset(x), v);
}
void digi_set_var32(u16 x, u32 v) {
    mem_write32(load_segment(), var_offset(x), v);
}

u16 digi_initialize(u16 port, u16 k, u16 irq, u16 dma) {
    const u16 ds = cpu.DS;
    const u16 result = initialize(port, k, irq, dma);
    // Set whatever the result, since the interrupt test may have left the auto-initialize mode
    // behind.
    digi_set_var8(DIGI_DMA_MODE, 0x48);
    cpu.DS = ds;
    cpu.AX = result;
    return result;
}

void digi_set_rate(u32 rate) {
    digi_set_var16(DIGI_RATE_VALUE, rate_value(rate, digi_var16(DIGI_RATE_VALUE)));
}

// Counts the leading entries that lie wholly within size. The first entry that does not fit ends
// the count, even if later ones would fit.
u16 digi_sample_count(u32 size) {
    // The table ends where its offsets would wrap around the image.
    const u16 entries = static_cast<u16>((0x10000 - var_offset(DIGI_SAMPLE_TABLE)) / 8);
    u16 n = 0;
    for (; n < entries; ++n) {
        const u16 at = add(DIGI_SAMPLE_TABLE, 8 * n);
        const u32 offset = digi_var32(at), length = digi_var32(add(at, 4));
        // A zero length ends the table, except for records with gm_flag set, where it counts as a
        // sample like the others.
        if (!record().gm_flag && length == 0) break;
        // The sum is made in 64 bits: in 32 bits a large offset and length could wrap to a small
        // number and seem to fit.
        if (static_cast<u64>(offset) + length > size) break;
        machine_poll_count();
    }
    return n;
}

// Returns 0 when the sample was queued and a nonzero value when it was refused.
u16 digi_play_sample(u16 n) {
    const u16 tail = digi_var16(DIGI_QUEUE_TAIL);
    const u32 taken = digi_var32(add(tail, 4));
    // The entry at the tail is still occupied, so the queue is full. The two halves of its length
    // are combined, which cannot give 0: a length of 12000h returns 2001h.
    if (taken != 0) return cpu.AX = static_cast<u16>(taken | taken >> 16);
    if (n >= digi_var16(DIGI_SAMPLE_COUNT)) return cpu.AX = 1;
    // A new sample cuts off the one playing. digi_release also clears the running mark, so the
    // call at the end starts the new one at once.
    if (digi_var8(DIGI_OUTPUT_RUNS)) {
        digi_halt();
        digi_release();
    }
    // The rate must be set before digi_next_sample, which programs the card with it. Samples 0 to
    // 4 use the higher rate; for the indexed kind 8 and 16 are what rate_value gives for 19050 and
    // 11025 Hz.
    if (indexed_kind())
        digi_set_var16(DIGI_RATE_VALUE, n < 5 ? 8 : 16);
    else
        digi_set_rate(n < 5 ? 19050 : 11025);
    const u16 entry = add(DIGI_SAMPLE_TABLE, 8 * n);
    digi_set_var32(tail, digi_var32(entry));
    digi_set_var32(add(tail, 4), digi_var32(add(entry, 4)));
    digi_set_var16(DIGI_QUEUE_TAIL, queue_next(tail));
    if (!digi_var8(DIGI_OUTPUT_RUNS)) digi_next_sample();
    return cpu.AX = 0;
}

u16 digi_stop_sample() {
    if (!digi_var8(DIGI_OUTPUT_RUNS)) return cpu.AX = 1;
    digi_halt();
    digi_release();
    // Clears 32 entries of 8 bytes, so that no old length makes an entry look occupied after both
    // pointers return to the start.
    for (u16 i = 0; i < 256; ++i) digi_set_var8(add(DIGI_QUEUE, i), 0);
    // For the indexed kind digi_release returns with interrupts off, so they are switched on here.
    cpu.flags.IF = 1;
    digi_set_var16(DIGI_QUEUE_TAIL, DIGI_QUEUE);
    digi_set_var16(DIGI_QUEUE_HEAD, DIGI_QUEUE);
    return cpu.AX = 0;
}

// Takes the entry at the head off the queue and starts its first block. Returns 0 on an empty
// queue and 1 when a block was started.
int digi_next_sample() {
    const u16 head = digi_var16(DIGI_QUEUE_HEAD);
    const u32 length = digi_var32(add(head, 4));
    if (length == 0) {
        digi_set_var8(DIGI_MORE_BLOCKS, 0);
        cpu.AX = 0;
        return 0;
    }
    const u32 offset = digi_var32(head);
    // Zeroing the entry frees it for digi_play_sample, which refuses an entry whose length is not
    // 0.
    digi_set_var32(head, 0);
    digi_set_var32(add(head, 4), 0);
    digi_set_var16(DIGI_QUEUE_HEAD, queue_next(head));
    digi_set_var16(DIGI_STARTED, static_cast<u16>(digi_var16(DIGI_STARTED) + 1));
    digi_set_var32(DIGI_FILE_OFFSET, offset);
    // The low 14 bits of the file offset are the place within a 16 KB page: offset 9234h lies in
    // page 2 at 1234h, so with the frame at E000h the address is E1234h. digi_dma_setup works out
    // the page number.
    const u32 address = static_cast<u32>(digi_var16(DIGI_FRAME_SEGMENT)) * 16 + (offset & 0x3FFF);
    digi_set_var32(DIGI_BLOCK_ADDRESS, address);
    digi_set_var32(DIGI_BLOCK_LENGTH, length);
    const u16 count = digi_dma_setup(static_cast<u16>(address), static_cast<u16>(length),
                                     static_cast<u16>(length >> 16));
    digi_irq_hook(static_cast<u16>(record().digi_module + SOUND_DRIVER_IRQ));
    digi_start_output(static_cast<u16>(address), static_cast<u16>(address >> 16), count);
    return 1;
}

u16 digi_dma_setup(u16 address, u16 length_low, u16 length_high) {
    // Worked out before the file offset moves on, because digi_start_output maps this page for the
    // block being prepared now.
    digi_set_var16(DIGI_EMS_PAGE,
                   static_cast<u16>((digi_var32(DIGI_FILE_OFFSET) & 0xFFFFFF) / 0x4000));
    u16 last;
    // The rest goes out in one block only if it ends before the page's last byte and is shorter
    // than 8 KB. The length must not be 0.
    if ((address & 0x3FFFu) + length_low > 0x3FFF || length_low > 0x1FFF || length_high != 0) {
        digi_set_var8(DIGI_MORE_BLOCKS, 1);
        last = static_cast<u16>(0x3FFF - (digi_var32(DIGI_BLOCK_ADDRESS) & 0x3FFF));
    } else {
        digi_set_var8(DIGI_MORE_BLOCKS, 0);
        last = static_cast<u16>(length_low - 1);
    }
    // Cuts the block at the next 8 KB boundary. From 1234h with 3000h bytes left, last is 2DCBh
    // and count DCBh, so DCCh bytes play and the next block starts at 2000h. The block cannot
    // exceed the remaining length, as this cut only matters for a rest that reaches the page end
    // or spans 8 KB.
    const u16 count = last & 0x1FFF;
    u32 next = digi_var32(DIGI_BLOCK_ADDRESS) + count + 1;
    // Past the first frame page the address returns to its start; the advanced file offset selects
    // the next EMS page, which is mapped at the same place.
    if (next == digi_var32(DIGI_PAGE1_LINEAR)) next = digi_var32(DIGI_PAGE0_LINEAR);
    digi_set_var32(DIGI_BLOCK_ADDRESS, next);
    digi_set_var32(DIGI_BLOCK_LENGTH, digi_var32(DIGI_BLOCK_LENGTH) - (count + 1u));
    digi_set_var32(DIGI_FILE_OFFSET, digi_var32(DIGI_FILE_OFFSET) + count + 1);
    // A rest that ends exactly at the page end was first marked as having more blocks; 100h bytes
    // at 3F00h are such a case.
    if (digi_var32(DIGI_BLOCK_LENGTH) == 0) digi_set_var8(DIGI_MORE_BLOCKS, 0);
    cpu.AX = count;
    return count;
}

void digi_irq_hook(u16 handler) {
    const interrupts_off off;
    // A second hook would save our own handler as the old vector, and digi_release could then not
    // restore the real one.
    if (digi_var16(DIGI_HOOKED) != 0) return;
    const u8 line = digi_var8(DIGI_IRQ_LINE);
    const u8 vector = line < 8 ? static_cast<u8>(line + 8) : static_cast<u8>((line & 7) + 0x70);
    digi_set_var16(DIGI_OLD_VECTOR, mem_read16(0, static_cast<u16>(vector * 4)));
    digi_set_var16(add(DIGI_OLD_VECTOR, 2), mem_read16(0, static_cast<u16>(vector * 4 + 2)));
    mem_write16(0, static_cast<u16>(vector * 4), handler);
    mem_write16(0, static_cast<u16>(vector * 4 + 2), load_segment());
    const u16 port = line < 8 ? 0x21 : 0xA1;
    // A cleared bit in the interrupt controller's mask lets the line through; the other lines keep
    // their state.
    port_out(port, static_cast<u8>(port_in(port) & ~(1 << (line & 7))));
    digi_set_var16(DIGI_HOOKED, 1);
}

void digi_release() {
    const u8 channel = digi_var8(DIGI_DMA_CHANNEL);
    // Bit 2 masks the channel given in the low two bits, so the DMA stops before the card is told.
    // Channels 1 and 5 both write 5, to different controllers.
    port_out(digi_var16(DIGI_DMA_MASK_PORT), static_cast<u8>((channel & 3) | 4));
    if (timer_kind()) {
        port_out(card_port(0x0B), 0xB0);
    } else if (dsp_kind()) {
        port_in(card_port(0x0E));
    } else if (pas_kind()) {
        port_out(0x0B8A, 0x39);
        port_out(0x0F8A, 0x39);
        port_out(0x0B8B, 0);
        trace_pas_read();
        port_out(0x0B89, 0xFF);
    } else if (indexed_kind()) {
        // This is not inside a guard, so for this kind the routine returns with interrupts off.
        cpu.flags.IF = 0;
        digi_register_pulse(0);
        digi_register_pulse(1);
    }
    {
        const interrupts_off off;
        if (digi_var16(DIGI_HOOKED) != 0) {
            const u8 line = digi_var8(DIGI_IRQ_LINE);
            const u8 vector =
                line < 8 ? static_cast<u8>(line + 8) : static_cast<u8>((line & 7) + 0x70);
            const u16 port = line < 8 ? 0x21 : 0xA1;
            // The line is masked before the vector changes, so that no interrupt arrives through a
            // handler about to be removed.
            port_out(port, static_cast<u8>(port_in(port) | (1 << (line & 7))));
            mem_write16(0, static_cast<u16>(vector * 4), digi_var16(DIGI_OLD_VECTOR));
            mem_write16(0, static_cast<u16>(vector * 4 + 2), digi_var16(add(DIGI_OLD_VECTOR, 2)));
            digi_set_var8(DIGI_OUTPUT_RUNS, 0);
            digi_set_var16(DIGI_HOOKED, 0);
            digi_set_var8(DIGI_MORE_BLOCKS, 0);
            digi_set_var16(DIGI_STARTED, 0);
        }
    }
    cpu.AX = 0;
    // Repeated outside the block above because the mark must also fall when no handler was hooked.
    digi_set_var8(DIGI_OUTPUT_RUNS, 0);
}

// ---- Card protocols --------------------------------------------------------------------------

void digi_start_output(u16 low, u16 high, u16 count) {
    const u8 channel = digi_var8(DIGI_DMA_CHANNEL);
    if (channel > 3) {
        // The 16-bit channels count in words: the address is halved, with bit 16 moving into bit
        // 15, and the count is converted likewise. A count of DCBh (DCCh bytes) becomes 6E5h.
        low = static_cast<u16>((high << 15) | (low >> 1));
        count = static_cast<u16>((count + 1u) / 2 - 1);
    }
    const interrupts_off off;
    const u16 handle = digi_var16(DIGI_EMS_HANDLE);
    {
        const kept_registers kept;
        // The page map saved here is put back by the 4800h call at the end; in between, the
        // block's EMS page is mapped into the first page of the frame.
        cpu.DX = handle;
        ems(0x4700);
        cpu.BX = digi_var16(DIGI_EMS_PAGE);
        cpu.DX = handle;
        ems(0x4400);
    }
    const u16 rate = digi_var16(DIGI_RATE_VALUE);
    const bool runs = digi_var8(DIGI_OUTPUT_RUNS) != 0;
    if (timer_kind()) {
        port_out(card_port(0x0B), 0xB6);
        port_out(card_port(0x0A), lo_byte(rate));
        port_out(card_port(0x0A), hi_byte(rate));
    } else if (pas_kind()) {
        port_out(0x0F8A, 0xB9);
    } else if (indexed_kind()) {
        // Needed only at a fresh start; a block that follows while the output runs skips it.
        if (!runs) {
            digi_register_pulse(0);
            digi_set_var8(DIGI_REG12_SHADOW, 0x17);
            indexed_write(12, 0x17);
            for (int i = 0; i < 8; ++i) {
                if (i > 0) machine_poll_count();
                indexed_write(11, 0);
            }
        }
        digi_set_var8(DIGI_REG9_SHADOW, static_cast<u8>(rate | 0x66));
        indexed_write(9, digi_var8(DIGI_REG9_SHADOW));
    }
    const u8 ch = channel & 3;
    // The channel stays masked until its address and count are complete, and is released as the
    // last step.
    port_out(digi_var16(DIGI_DMA_MASK_PORT), static_cast<u8>(ch | 4));
    port_out(digi_var16(DIGI_DMA_MODE_PORT), static_cast<u8>(ch | digi_var8(DIGI_DMA_MODE)));
    port_out(digi_var16(DIGI_DMA_PAGE_PORT), lo_byte(high));
    // Any value written here resets the controller's byte flip-flop, so that the next write is
    // taken as the low byte; the value itself has no effect.
    port_out(digi_var16(DIGI_DMA_FLIP_FLOP_PORT), lo_byte(high));
    port_out(digi_var16(DIGI_DMA_ADDRESS_PORT), lo_byte(low));
    port_out(digi_var16(DIGI_DMA_ADDRESS_PORT), hi_byte(low));
    port_out(digi_var16(DIGI_DMA_COUNT_PORT), lo_byte(count));
    port_out(digi_var16(DIGI_DMA_COUNT_PORT), hi_byte(count));
    port_out(digi_var16(DIGI_DMA_MASK_PORT), ch);
    u16 answer = 1;
    if (timer_kind()) {
        port_out(card_port(0x0C), 0);
        cpu.flags.IF = 1;
        port_out(card_port(0x0E), 0);
    } else if (dsp_kind()) {
        // Command 40h takes the time constant, the low byte of the rate value; 14h starts an 8-bit
        // DMA output and takes the count, low byte first.
        dsp_write(0x40);
        dsp_write(lo_byte(rate));
        dsp_write(0x14);
        dsp_write(lo_byte(count));
        dsp_write(hi_byte(count));
    } else if (pas_kind()) {
        const u16 bytes = static_cast<u16>(count + 1);
        port_out(0x0F88, 0x80);
        port_out(0x138B, 0x36);
        port_out(0x1388, lo_byte(rate));
        port_out(0x1388, hi_byte(rate));
        port_out(0x138B, 0x74);
        port_out(0x1389, lo_byte(bytes));
        port_out(0x1389, hi_byte(bytes));
        port_out(0x0B89, hi_byte(bytes));
        trace_pas_read();
        port_out(0x0B8B, 0x08);
        port_out(0x0F8A, 0xB9);
        port_out(0x0F8A, 0xF9);
        port_out(0x0B8A, 0xF9);
    } else if (indexed_kind()) {
        // Sets bit 0 of register 9 and clears bit 1 of register 12; digi_halt undoes both in the
        // opposite order.
        digi_set_var8(DIGI_REG9_SHADOW, static_cast<u8>(digi_var8(DIGI_REG9_SHADOW) | 1));
        indexed_write(9, digi_var8(DIGI_REG9_SHADOW));
        digi_set_var8(DIGI_REG12_SHADOW, static_cast<u8>(digi_var8(DIGI_REG12_SHADOW) & 0xFD));
        indexed_write(12, digi_var8(DIGI_REG12_SHADOW));
    } else {
        // A kind without a branch above answers with its own number, so the output is not marked
        // as running unless that number is 1.
        answer = kind();
    }
    if (answer == 1) digi_set_var8(DIGI_OUTPUT_RUNS, 0xFF);
    {
        const kept_registers kept;
        cpu.DX = handle;
        ems(0x4800);
    }
    cpu.AX = answer;
}

// Stops the card only: the running mark and the hooked handler stay until the digi_release that
// callers make next.
void digi_halt() {
    const interrupts_off off;
    if (timer_kind()) {
        port_out(card_port(0x0B), 0xB0);
    } else if (dsp_kind()) {
        // The pause command D0h goes out just after the busy bit has been seen to rise and fall.
        // Between rounds interrupts are let in, and the wait ends early if the running mark is
        // cleared meanwhile.
        for (int round = 0; round < 4096 && digi_var8(DIGI_OUTPUT_RUNS); ++round) {
            cpu.flags.IF = 0;
            if (port_in(card_port(0x0C)) & 0x80) {
                while (port_in(card_port(0x0C)) & 0x80) machine_poll_count();
                port_out(card_port(0x0C), 0xD0);
                break;
            }
            machine_poll_count();
            cpu.flags.IF = 1;
        }
    } else if (pas_kind()) {
        cpu.flags.IF = 0;
        port_out(0x0F8A, 0xB9);
    } else if (indexed_kind()) {
        cpu.flags.IF = 0;
        digi_set_var8(DIGI_REG12_SHADOW, static_cast<u8>(digi_var8(DIGI_REG12_SHADOW) | 2));
        indexed_write(12, digi_var8(DIGI_REG12_SHADOW));
        digi_set_var8(DIGI_REG9_SHADOW, static_cast<u8>(digi_var8(DIGI_REG9_SHADOW) & 0xFE));
        indexed_write(9, digi_var8(DIGI_REG9_SHADOW));
    }
}

u16 digi_speaker(int on) {
    if (timer_kind() || dsp_kind()) {
        const u16 port = add(digi_var16(DIGI_PORT), 0x0C);
        bool ready = false;
        for (int read = 1; read <= 500; ++read) {
            if (!(port_in(port) & 0x80)) {
                ready = true;
                break;
            }
            if (read < 500) machine_poll_count();
        }
        // D1h switches the DSP's speaker on and D3h off. If the port stays busy for all 500 reads
        // the command is dropped, and the result is still 0.
        if (ready) port_out(port, on ? 0xD1 : 0xD3);
    } else if (pas_kind()) {
        port_out(0x0B8A, 0x39);
    }
    cpu.AX = 0;
    return 0;
}

// Returns 0 for the indexed kind and 1 for the others; test matters only for kind 17, which then
// gets one more port write.
int digi_irq_acknowledge(int test) {
    if (timer_kind()) {
        cpu.AX = 0;
        port_out(card_port(0x0C), 0);
        if (test) port_out(card_port(0x0D), 0);
        return 1;
    }
    if (dsp_kind()) {
        // Reading this port is what clears the DSP's interrupt request; the value is not needed.
        port_in(card_port(0x0E));
        return 1;
    }
    if (pas_kind()) {
        trace_pas_read();
        port_out(0x0B89, 0xFF);
        return 1;
    }
    if (indexed_kind()) {
        cpu.flags.IF = 0;
        port_out(card_port(2), 0xFF);
        const u8 s = port_in(card_port(2));
        port_out(card_port(2), 0xFE);
        if (!(s & 2)) port_in(card_port(4));
        return 0;
    }
    return 1;
}

void digi_register_pulse(int n) {
    // Writes 80h and then 0 to register 9 of one of two port pairs: offsets 4 and 5 for n = 0, 6
    // and 7 for n = 1. Interrupts are off within each write but may come between the two.
    for (const u8 value : {u8{0x80}, u8{0x00}}) {
        const interrupts_off off;
        port_out(card_port(static_cast<u8>(4 + 2 * n)), 9);
        port_out(card_port(static_cast<u8>(5 + 2 * n)), value);
    }
}

void digi_index_write_port(u16 port, u8 index, u8 value) {
    const interrupts_off off;
    port_out(add(port, 2), 0xFF);
    port_out(add(port, 2), index);
    port_out(add(port, 3), value);
    while (port_in(add(port, 2)) > 63) machine_poll_count();
    port_out(add(port, 2), 0xFE);
}

void digi_index_write(u16 value) {
    // The high byte is the index and the low byte the value: 1100h writes 0 to index 11h.
    digi_index_write_port(digi_var16(DIGI_PORT), hi_byte(value), lo_byte(value));
}

void digi_pas_driver_query(u16 done, u16 answer1, u16 answer2, u16 answer3, u16 pointer1,
                           u16 pointer2) {
    const u16 data = data_segment(), image = load_segment();
    // The answers are fetched once; later calls return here.
    if (mem_read16(data, done) != 0) return;
    const u16 si = cpu.SI, es = cpu.ES;
    cpu.AX = 0xBC00;
    cpu.BX = 0x3F3F;
    cpu.CX = 0;
    cpu.DX = 0;
    cpu_interrupt(0x2F);
    // Without the expected reply the done word stays 0, so the next call asks again.
    if (cpu_bh() != 0x6D || cpu_cl() != 0x76) return;
    cpu.AX = 0xBC01;
    cpu_interrupt(0x2F);
    mem_write16(data, answer1, cpu.BX);
    mem_write16(data, answer2, cpu.CX);
    cpu.CX = 0;
    cpu.AX = 0xBC03;
    cpu_interrupt(0x2F);
    mem_write16(data, answer3, cpu.CX);
    // The far pointer is copied out of the table at DX:BX into the image, whereas the answers and
    // the done word go to the driver data.
    mem_write32(image, pointer1, mem_read32(cpu.DX, cpu.BX));
    if (cpu.CX > 3) mem_write32(image, pointer2, mem_read32(cpu.DX, add(cpu.BX, 16)));
    cpu.SI = si;
    cpu.ES = es;
    mem_write16(data, done, 1);
}
