// The emulated I/O space. Device registers live here; the sound chips' own state lives in the
// sound module, which the OPL and DSP ports call into.
#include "ports.h"

#include "bios.h"
#include "dos.h"
#include "poll.h"
#include "settings.h"
#include "sound_chips.h"

#include <SDL.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Answers the emulated program's port reads and writes: port_in and port_out each switch on the
// port number and read or change the device registers held here, or pass the access to the sound
// module. Sixteen-bit DMA and timer registers travel a byte at a time, so flip-flops remember
// which half comes next and the order of accesses matters. ports_boot puts those flip-flops at the
// low byte. ports_save and ports_restore copy the same set of registers out and back, so a new
// piece of device state may need adding to both.
dma_channel dma_channels[4];
u8 dma_flip_flop = 0;
u16 pit_channel0_count = 0;
u8 keyboard_data_latch = 0;
u8 keyboard_port61 = 0;
u8 vga_dac[768];
int vga_dac_up_to_date = 0;
u32 vga_dac_read_position = 0, vga_dac_write_position = 0;
u8 mpu_input_queue[16];
u8 mpu_input_count = 0;
port_write_log *port_write_log_current = nullptr;
int port_log_x86_running = 0;
std::FILE *port_log_file = nullptr;

namespace {

// Holds the low byte until the high byte arrives, so pit_channel0_count does not change half-way
// through a write.
u8 pit_pending_low = 0;
u8 pit_flip_flop = 1; // 1: the low byte comes next
bool trace_ports = false;

// Two reads deliver one register, low byte first: 1234h gives 34h, then 12h. The flip-flop is
// shared by the four channels and by reads and writes, so one unpaired access swaps the halves of
// what follows until a write to port 0Ch clears it.
u8 dma_read(u16 value_pair) {
    const u8 b = dma_flip_flop ? hi_byte(value_pair) : lo_byte(value_pair);
    dma_flip_flop ^= 1;
    return b;
}

// One write sets the same half of both registers, so the current value starts out equal to the
// base. Port reads return only the current one.
void dma_write(u16 &a, u16 &b, u8 value) {
    if (dma_flip_flop) {
        a = with_hi(a, value);
        b = with_hi(b, value);
    } else {
        a = with_lo(a, value);
        b = with_lo(b, value);
    }
    dma_flip_flop ^= 1;
}

// The VGA's ports (the DAC, the status): nothing of the sound lies behind them, so the audio
// steps a wait owes stay owed across them (the timer interrupt's palette cycling writes the DAC).
bool vga_port(u16 port) {
    return port >= 0x3C0 && port <= 0x3DF;
}

// VGA status 3DAh: vertical retrace (09h) for 2 ms of every 14, otherwise the display-enable
// bit toggling every millisecond.
u8 vga_status() {
    u32 t;
    if (dos_links.clock_is_virtual()) {
        t = dos_links.clock();
        // Virtual time moves on a little with each read; otherwise a loop waiting here for the
        // retrace bit to change could spin forever.
        dos_links.clock_advance(0.25);
    } else {
        // The busy-wait guard shares its count with the BIOS's idle throttle.
        idle_throttle_record &guard = idle_throttle_state;
        t = SDL_GetTicks();
        if (t != guard.tick) {
            // A new millisecond restarts the count. The next 20 reads in that millisecond pass
            // straight through, and the one after them waits.
            guard.tick = t;
            guard.reads = 0;
        } else if (guard.reads++ >= 20) {
            // A loop spinning on the port: give the host's processor back for a millisecond.
            dos_links.pump_events();
            // Waits for the tick to change, with a quit request as the other way out. t keeps its
            // earlier value, so this read still reports the millisecond in which it began.
            while (SDL_GetTicks() == guard.tick && !dos_links.quit_requested()) {
                SDL_Delay(1);
                dos_links.pump_events();
            }
            guard.reads = 0;
        }
    }
    // Status reads count towards the next poll, so a loop that does nothing but read this port
    // still reaches it.
    if (cpu.irq_countdown-- <= 1) dos_links.poll();
    // Worked values: t = 28 gives p = 0 and 09h (retrace); t = 17 gives p = 3 and 01h; t = 18
    // gives p = 4 and 00h.
    const u32 p = t % 14;
    return p <= 1 ? 0x09 : static_cast<u8>(p & 1);
}

// Selects the writes that go to the logs. The timer ports 40h and 43h, port 61h and the DAC are
// left out.
bool recorded_port(u16 port) {
    return port <= 0x0F || port == 0x21 || port == 0xA1 || (port >= 0x81 && port <= 0x8F) ||
           (port >= 0xC0 && port <= 0xDF) || (port >= 0x220 && port <= 0x22F) || port == 0x330 ||
           port == 0x331 || (port >= 0x388 && port <= 0x38B) || (port >= 0x788 && port <= 0x78B) ||
           (port >= 0x1388 && port <= 0x138B) || (port >= 0xB88 && port <= 0xB8B) ||
           (port >= 0xF88 && port <= 0xF8B);
}

// The Sound Blaster's ports: 220h/228h read the OPL status; the mixer and the DSP are the sound
// module's.
u8 port_in_sb(u16 port, bool &traced) {
    // Tells port_in whether the port was handled here; on false it goes on to its own fallback.
    traced = true;
    switch (port) {
    case 0x220:
    case 0x228: return opl_status;
    case 0x225:
    case 0x22A:
    case 0x22C:
    case 0x22E: return sb_port_read(port);
    default: traced = false; return 0xFF;
    }
}

} // namespace

void port_write_log_append(port_write_log *log, u32 entry) {
    if (log->count == log->capacity) {
        const u32 grown = log->capacity ? log->capacity * 2 : 1024;
        // An empty log has null entries, for which realloc acts as malloc. The result stays in p
        // until it is checked, so a failed growth leaves the old entries, count and capacity
        // intact.
        void *p = std::realloc(log->entries, grown * sizeof(u32));
        if (!p) return;
        log->entries = static_cast<u32 *>(p);
        log->capacity = grown;
    }
    log->entries[log->count++] = entry;
}

// The DAC colours, the keyboard latch and the selected OPL register are not part of the snapshot.
void ports_save(ports_snapshot &out) {
    std::memcpy(out.dma, dma_channels, sizeof out.dma);
    out.dma_flip_flop = dma_flip_flop;
    out.pit_count = pit_channel0_count;
    out.pit_pending_low = pit_pending_low;
    out.pit_flip_flop = pit_flip_flop;
    out.port61 = keyboard_port61;
    std::memcpy(out.mpu_queue, mpu_input_queue, sizeof out.mpu_queue);
    out.mpu_count = mpu_input_count;
    out.dac_read_position = vga_dac_read_position;
    out.dac_write_position = vga_dac_write_position;
}

// Assigns the registers directly instead of going through port_out, so restoring adds nothing to
// the port logs and triggers no device action.
void ports_restore(const ports_snapshot &in) {
    std::memcpy(dma_channels, in.dma, sizeof in.dma);
    dma_flip_flop = in.dma_flip_flop;
    pit_channel0_count = in.pit_count;
    pit_pending_low = in.pit_pending_low;
    pit_flip_flop = in.pit_flip_flop;
    keyboard_port61 = in.port61;
    std::memcpy(mpu_input_queue, in.mpu_queue, sizeof in.mpu_queue);
    mpu_input_count = in.mpu_count;
    vga_dac_read_position = in.dac_read_position;
    vga_dac_write_position = in.dac_write_position;
}

void ports_boot() {
    const char *log = std::getenv("KESTU_PORT_LOG");
    // A log that is already open is kept, since opening it again with "w" would empty it.
    if (log && *log && !port_log_file) {
        port_log_file = std::fopen(log, "w");
        if (!port_log_file) {
            // Copied at once, because the calls that build the message may change errno.
            const int error = errno;
            std::fprintf(stderr,
                         "kestu: cannot write %s, the port log that KESTU_PORT_LOG names: %s\n",
                         settings_shown(log).c_str(), std::strerror(error));
        }
    }
    // Being set is enough: even an empty value turns the trace on.
    trace_ports = std::getenv("KESTU_TRACE_PORTS") != nullptr;
    sound_trace_level =
        static_cast<int>(settings_number(std::getenv("KESTU_TRACE_SOUND"), 0, 2147483647L, 0));
    pit_channel0_count = 0;
    // With the low byte expected next, a stale pit_pending_low does no harm: it is overwritten
    // before it is used.
    pit_flip_flop = 1;
    dma_flip_flop = 0;
}

u8 port_in(u16 port) {
    if (!vga_port(port)) machine_audio_settle();
    switch (port) {
    case 0x00:
    case 0x02:
    case 0x04:
    // Halving the port number gives the channel, for even and odd ports alike: 04h and 05h both
    // give channel 2.
    case 0x06: return dma_read(dma_channels[port / 2].current_address);
    case 0x01:
    case 0x03:
    case 0x05:
    case 0x07: return dma_read(dma_channels[port / 2].current_count);
    case 0x08:
    case 0x21:
    case 0x3C7: return 0;
    // Falls as the clock rises, like a down-counter, modulo 256: clock 1 gives A9h, clock 2 gives
    // 52h. Neither the programmed count nor the PIT flip-flop plays a part.
    case 0x40: return static_cast<u8>(dos_links.clock() * static_cast<u32>(-87));
    case 0x60: return keyboard_data_latch;
    case 0x61: return keyboard_port61;
    case 0x64: return 0x14;
    case 0x201: return 0xF0;
    case 0x388: return opl_status;
    case 0x389: return 0xFF;
    case 0x330: {
        if (mpu_input_count == 0) return 0xFE;
        const u8 b = mpu_input_queue[0];
        // Moves the remaining bytes to the front; the ranges overlap, hence memmove.
        std::memmove(mpu_input_queue, mpu_input_queue + 1, sizeof mpu_input_queue - 1);
        --mpu_input_count;
        return b;
    }
    // 00h means a byte is waiting at port 330h, 80h that the queue is empty.
    case 0x331: return mpu_input_count ? 0x00 : 0x80;
    case 0x3C9: {
        const u8 v = vga_dac[vga_dac_read_position];
        // Three reads fetch one colour's red, green and blue; after entry 767 the position wraps
        // to 0, which keeps the index inside the table.
        vga_dac_read_position = (vga_dac_read_position + 1) % 768;
        return v;
    }
    case 0x3DA: return vga_status();
    default: break;
    }
    if (port >= 0x220 && port <= 0x23F) {
        bool traced = false;
        const u8 v = port_in_sb(port, traced);
        if (traced && sound_trace_level >= 2) {
            std::fprintf(stderr, "sb: in %03x -> %02x\n", port, v);
        }
        // 221h, 229h and 22Fh return the FFh from port_in_sb without a line in the general port
        // trace.
        if (traced || port == 0x221 || port == 0x229 || port == 0x22F) return v;
    }
    if (trace_ports) std::fprintf(stderr, "in %04x\n", port);
    return 0xFF;
}

void port_out(u16 port, u8 value) {
    if (!vga_port(port)) machine_audio_settle();
    // Recording comes before the switch, so writes that the devices ignore, such as those to 21h
    // or 330h, are logged too.
    if ((port_write_log_current || port_log_file) && recorded_port(port)) {
        // Port 388h with value 20h becomes 38820h.
        const u32 entry = static_cast<u32>(port) * 0x100 + value;
        if (port_write_log_current) port_write_log_append(port_write_log_current, entry);
        if (port_log_file && !port_log_x86_running) {
            std::fprintf(port_log_file, "%u %x %02x\n", dos_links.clock(), port, value);
        }
    }
    if (sound_trace_level >= 2 && port >= 0x220 && port <= 0x23F) {
        std::fprintf(stderr, "sb: out %03x <- %02x\n", port, value);
    }
    switch (port) {
    case 0x00:
    case 0x02:
    case 0x04:
    case 0x06: {
        dma_channel &c = dma_channels[port / 2];
        dma_write(c.base_address, c.current_address, value);
        return;
    }
    case 0x01:
    case 0x03:
    case 0x05:
    case 0x07: {
        dma_channel &c = dma_channels[port / 2];
        dma_write(c.base_count, c.current_count, value);
        return;
    }
    // Bits 0 and 1 pick the channel and bit 2 is its new mask: 05h masks channel 1, 01h unmasks
    // it.
    case 0x0A: dma_channels[value & 3].mask = (value >> 2) & 1; return;
    case 0x0B: dma_channels[value & 3].mode = value; return;
    case 0x0C: dma_flip_flop = 0; return;
    case 0x0D:
    case 0x20:
    case 0x21:
    case 0xA0:
    case 0xA1:
    case 0x225:
    case 0x330: return;
    case 0x40:
        if (pit_flip_flop) {
            pit_pending_low = value;
            pit_flip_flop = 0;
        } else {
            // 34h followed by 12h sets the count to 1234h.
            pit_channel0_count = static_cast<u16>(value * 0x100 + pit_pending_low);
            pit_flip_flop = 1;
        }
        return;
    case 0x43:
        if (value < 0x40) pit_flip_flop = 1; // channel 0; the access mode is not examined
        return;
    case 0x61: keyboard_port61 = value; return;
    // The page ports do not follow channel order: 81h belongs to channel 2, 82h to 3, 83h to 1 and
    // 87h to 0.
    case 0x81: dma_channels[2].page = value; return;
    case 0x82: dma_channels[3].page = value; return;
    case 0x83: dma_channels[1].page = value; return;
    case 0x87: dma_channels[0].page = value; return;
    case 0x220:
    case 0x228:
    // The three index ports share one latch, so a data write through any of the three data ports
    // goes to the register selected last.
    case 0x388: opl_index = value; return;
    case 0x221:
    case 0x229:
    case 0x389: opl_write(opl_index, value); return;
    case 0x224:
    case 0x226:
    case 0x22C: sb_port_write(port, value, dos_links.clock()); return;
    case 0x331:
        // Any command byte gets the acknowledge, which replaces whatever was still unread in the
        // queue.
        mpu_input_queue[0] = 0xFE;
        mpu_input_count = 1;
        return;
    // Turns a colour number into a byte position; the highest, 255, gives 765, so the position
    // stays within the table.
    case 0x3C7: vga_dac_read_position = value * 3u; return;
    case 0x3C8: vga_dac_write_position = value * 3u; return;
    case 0x3C9:
        vga_dac[vga_dac_write_position] = value & 0x3F;
        vga_dac_write_position = (vga_dac_write_position + 1) % 768;
        vga_dac_up_to_date = 0;
        return;
    default:
        if (trace_ports) std::fprintf(stderr, "out %04x, %02x\n", port, value);
        return;
    }
}
