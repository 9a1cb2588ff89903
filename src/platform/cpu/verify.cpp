// The verifier. One compared call: snapshot the machine, run the x86 version with the port
// writes logged and the DOS calls journaled, keep its outcome, put the snapshot back, run the C
// version with the DOS calls answered from the journal, compare, and let the x86 outcome stand
// when they differ.
#include "verify.h"

#include "dos_journal.h"
#include "ems_undo.h"
#include "poll.h"
#include "ports.h"
#include "settings.h"
#include "sound_chips.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

i32 verify_nesting = 0;
i32 verify_total_compared = 0;
i32 verify_total_differing = 0;

namespace {

verify_record records[VERIFY_RECORDS];
i32 record_count = 0;
bool summary_registered = false;
const char *compared_name = nullptr;
bool waived = false;         // verify_waive during the C side of the comparison running now
u8 *memory_before = nullptr; // snapshot A: the memory at the call
u8 *memory_x86 = nullptr;    // snapshot B: the memory the x86 run left
port_write_log x86_ports{nullptr, 0, 0};
port_write_log c_ports{nullptr, 0, 0};

// Everything of the machine outside the memory that a run may change (the EMS pages and map
// are kept by the undo logs).
struct machine_state {
    register_file regs;
    i32 trail_depth;
    u8 opl_registers[256];
    u8 opl_index, opl_status;
    opl_channel opl_channels[9];
    double opl_tremolo_phase, opl_vibrato_phase;
    std::uint64_t opl_phase_steps_pending;
    u32 opl_noise_seed;
    ports_snapshot ports;
    sb_dsp_state dsp;
    double clock_ms;
};

void state_save(machine_state &s) {
    // Audio steps that a wait still owes are made first: the sound chip's state is put back
    // between the two runs, what the steps move besides it is not.
    machine_audio_settle();
    s.regs = cpu;
    s.trail_depth = call_trail.depth;
    std::memcpy(s.opl_registers, opl_registers, sizeof s.opl_registers);
    s.opl_index = opl_index;
    s.opl_status = opl_status;
    std::memcpy(s.opl_channels, opl_channels, sizeof s.opl_channels);
    s.opl_tremolo_phase = opl_tremolo_phase;
    s.opl_vibrato_phase = opl_vibrato_phase;
    s.opl_phase_steps_pending = opl_phase_steps_pending;
    s.opl_noise_seed = opl_noise_seed;
    ports_save(s.ports);
    s.dsp = sb_dsp;
    s.clock_ms = virtual_clock_ms;
}

// The devices and the clock (the registers and the call trail are restored by the caller).
void devices_restore(const machine_state &s) {
    std::memcpy(opl_registers, s.opl_registers, sizeof opl_registers);
    opl_index = s.opl_index;
    opl_status = s.opl_status;
    std::memcpy(opl_channels, s.opl_channels, sizeof opl_channels);
    opl_tremolo_phase = s.opl_tremolo_phase;
    opl_vibrato_phase = s.opl_vibrato_phase;
    opl_phase_steps_pending = s.opl_phase_steps_pending;
    opl_noise_seed = s.opl_noise_seed;
    ports_restore(s.ports);
    sb_dsp = s.dsp;
    virtual_clock_ms = s.clock_ms;
}

verify_record &record_for(const char *name) {
    for (i32 i = 0; i < record_count; ++i) {
        if (records[i].name == name) return records[i];
    }
    if (record_count == VERIFY_RECORDS) return records[VERIFY_RECORDS - 1];
    if (!summary_registered) {
        summary_registered = true;
        std::atexit(verify_summary);
    }
    records[record_count] = {name, 0, 0, 0};
    return records[record_count++];
}

// The comparison's message: at most 512 bytes, each part beginning with a blank.
constexpr std::size_t MESSAGE_SIZE = 512;
constexpr std::size_t MEMORY_PART_ROOM = 471;
struct message_text {
    char text[MESSAGE_SIZE] = "";
    std::size_t length = 0;
    [[gnu::format(printf, 2, 3)]] void add(const char *format, ...) {
        if (length + 1 >= MESSAGE_SIZE) return;
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(text + length, MESSAGE_SIZE - length, format, args);
        va_end(args);
        if (n > 0) length = std::min(length + static_cast<std::size_t>(n), MESSAGE_SIZE - 1);
    }
};

// The first address at or above from, below to, where the two memories differ; to when none.
u32 first_difference(const u8 *a, const u8 *b, u32 from, u32 to) {
    constexpr u32 CHUNK = 4096;
    for (u32 at = from; at < to; at += CHUNK) {
        const u32 n = std::min(CHUNK, to - at);
        if (std::memcmp(a + at, b + at, n) == 0) continue;
        for (u32 i = 0; i < n; ++i) {
            if (a[at + i] != b[at + i]) return at + i;
        }
    }
    return to;
}

// Compares the C run's outcome (the machine now) with the x86 run's; true when they differ.
bool compare(const machine_state &x86, u16 x86_carry, u16 ss, u16 sp, message_text &m) {
    bool differs = false;
    const i32 failed = dos_journal_failure();
    if (failed != 0) {
        m.add(" DOS call %d differs", failed);
        differs = true;
    } else if (dos_journal_position() < dos_journal_record_count()) {
        m.add(" DOS calls %d != %d", dos_journal_record_count(), dos_journal_position());
        differs = true;
    }

    std::size_t at = 0;
    const std::size_t shorter = std::min(x86_ports.count, c_ports.count);
    while (at < shorter && x86_ports.entries[at] == c_ports.entries[at]) ++at;
    if (at < shorter || x86_ports.count != c_ports.count) {
        m.add(" port writes (%zu, %zu) differ at %zu:", static_cast<std::size_t>(x86_ports.count),
              static_cast<std::size_t>(c_ports.count), at);
        if (at < x86_ports.count) {
            m.add(" %x<-%02x", x86_ports.entries[at] >> 8, x86_ports.entries[at] & 0xFF);
        }
        if (at < c_ports.count) {
            m.add(" != %x<-%02x", c_ports.entries[at] >> 8, c_ports.entries[at] & 0xFF);
        }
        differs = true;
    }

    const register_file &a = x86.regs;
    if (!result_kind.no_result) {
        if (result_kind.byte_result) {
            if (lo_byte(a.AX) != cpu_al()) {
                m.add(" a.b.l %04x != %04x", lo_byte(a.AX), cpu_al());
                differs = true;
            }
        } else if (a.AX != cpu.AX) {
            m.add(" a.w %04x != %04x", a.AX, cpu.AX);
            differs = true;
        }
    }
    const u16 c_carry = cpu_flags() & FLAG_CF;
    if (result_kind.carry_result && x86_carry != c_carry) {
        m.add(" CF %d != %d", x86_carry, c_carry);
        differs = true;
    }
    if (result_kind.dx_result && a.DX != cpu.DX) {
        m.add(" d.w %04x != %04x", a.DX, cpu.DX);
        differs = true;
    }
    const struct {
        const char *name;
        u16 x86, c;
    } kept[] = {{"si", a.SI, cpu.SI}, {"di", a.DI, cpu.DI}, {"bp", a.BP, cpu.BP},
                {"sp", a.SP, cpu.SP}, {"ds", a.DS, cpu.DS}, {"ss", a.SS, cpu.SS}};
    for (const auto &r : kept) {
        if (r.x86 != r.c) {
            m.add(" %s %04x != %04x", r.name, r.x86, r.c);
            differs = true;
        }
    }
    if (std::getenv("KESTU_VERIFY_POLLS") && a.irq_countdown != cpu.irq_countdown) {
        m.add(" irq_countdown %04x != %04x", static_cast<unsigned>(a.irq_countdown),
              static_cast<unsigned>(cpu.irq_countdown));
        differs = true;
    }

    // The 4 KB below the stack pointer at the call hold the two runs' locals and scratch words,
    // which may differ without the function's outcome differing.
    const u32 top = mem_linear(ss, sp);
    const u32 below = top >= 4096 ? top - 4096 : 0;
    u32 d = first_difference(memory_x86, dos_memory, 0, below);
    if (d == below) d = first_difference(memory_x86, dos_memory, top, DOS_SNAPSHOT_SIZE);
    if (d < DOS_SNAPSHOT_SIZE) {
        if (m.length <= MEMORY_PART_ROOM) {
            m.add(" memory %05x (SS:%04x, SP at the call %04x): %02x != %02x", d,
                  static_cast<u16>(d - static_cast<u32>(ss) * 16), sp, memory_x86[d],
                  dos_memory[d]);
        }
        differs = true;
    }
    return differs;
}

u32 run_alone_keeping_kinds(entry_thunk c_side) {
    const result_kind_flags kinds = result_kind;
    const u32 r = c_side();
    result_kind = kinds;
    return r;
}

} // namespace

const char *verify_compared_name() {
    return verify_nesting > 0 ? compared_name : nullptr;
}

void verify_waive() {
    if (verify_nesting > 0) waived = true;
}

i32 verify_record_count() {
    return record_count;
}
const verify_record *verify_records() {
    return records;
}

void verify_forget() {
    record_count = 0;
    verify_total_compared = 0;
    verify_total_differing = 0;
}

void verify_summary() {
    const char *path = std::getenv("KESTU_VERIFY_SUMMARY");
    std::FILE *f = path && *path ? std::fopen(path, "a") : nullptr;
    if (path && *path && !f) {
        const int error = errno;
        std::fprintf(stderr,
                     "kestu: cannot append to %s, the verifier's summary that KESTU_VERIFY_SUMMARY "
                     "names: %s\n",
                     settings_shown(path).c_str(), std::strerror(error));
    }
    for (i32 i = 0; i < record_count; ++i) {
        const verify_record &r = records[i];
        const long v = r.verified, c = r.calls, d = r.differing;
        std::fprintf(stderr, "verified %s: %ld of %ld calls, %ld differing\n", r.name, v, c, d);
        if (f) std::fprintf(f, "verified %s: %ld of %ld calls, %ld differing\n", r.name, v, c, d);
    }
    if (f) std::fclose(f);
}

u32 verify_run(const char *name, entry_thunk x86_side, entry_thunk c_side) {
    verify_record &record = record_for(name);
    if (verify_nesting > 0) return run_alone_keeping_kinds(c_side);
    const i32 before = record.calls++;
    if (before >= VERIFY_ALL_CALLS && record.calls % VERIFY_LATER_EVERY != 0) return c_side();
    if (!memory_before) memory_before = static_cast<u8 *>(std::malloc(DOS_SNAPSHOT_SIZE));
    if (!memory_x86) memory_x86 = static_cast<u8 *>(std::malloc(DOS_SNAPSHOT_SIZE));
    if (!memory_before || !memory_x86) return c_side();

    ++verify_nesting;
    const char *outer_name = compared_name;
    compared_name = name;
    verify_wait_count = 0;
    const u16 call_ss = cpu.SS, call_sp = cpu.SP;
    static machine_state at_call, x86; // large; one comparison at a time
    state_save(at_call);
    std::memcpy(memory_before, dos_memory, DOS_SNAPSHOT_SIZE);
    ems_undo_begin();
    dos_journal_start_record();
    x86_ports.count = 0;
    port_write_log_current = &x86_ports;
    port_log_x86_running = 1;

    const u32 x86_result = x86_side();
    port_write_log_current = nullptr;
    port_log_x86_running = 0;

    state_save(x86);
    const u16 x86_carry = cpu_flags() & FLAG_CF;
    std::memcpy(memory_x86, dos_memory, DOS_SNAPSHOT_SIZE);

    std::memcpy(dos_memory, memory_before, DOS_SNAPSHOT_SIZE);
    devices_restore(at_call);
    ems_undo_between();
    cpu = at_call.regs;
    call_trail.depth = at_call.trail_depth;
    result_kind = {0, 0, 0, 0};
    dos_journal_start_replay();
    c_ports.count = 0;
    port_write_log_current = &c_ports;

    waived = false;
    const u32 c_result = c_side();
    port_write_log_current = nullptr;
    dos_journal_stop();
    if (waived) {
        waived = false;
        --verify_nesting;
        compared_name = outer_name;
        ems_undo_end(0);
        return c_result;
    }

    message_text message;
    const bool differs = compare(x86, x86_carry, call_ss, call_sp, message);
    --verify_nesting;
    compared_name = outer_name;
    ++verify_total_compared;
    ++record.verified;
    if (!differs) {
        ems_undo_end(0);
        return c_result;
    }
    ++verify_total_differing;
    ++record.differing;
    std::fprintf(stderr, "verify %s (call %ld, %ld differing):%s\n", name,
                 static_cast<long>(verify_total_compared),
                 static_cast<long>(verify_total_differing), message.text);
    std::memcpy(dos_memory, memory_x86, DOS_SNAPSHOT_SIZE);
    devices_restore(x86);
    ems_undo_end(1);
    cpu = x86.regs;
    call_trail.depth = x86.trail_depth;
    return x86_result;
}
