// The DOS call journal. Recording snapshots the whole memory around each call and keeps the
// bytes that changed; replaying writes them back (a read's bytes moved to the C run's buffer).
#include "dos_journal.h"

#include "dos.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int dos_journal_mode = DOS_JOURNAL_PASS;

namespace {

std::vector<dos_journal_entry> records;
std::vector<u32> changes;
u8 *snapshot = nullptr; // DOS_SNAPSHOT_SIZE bytes, allocated at the first recorded call
i32 replay_position = 0;
i32 failure_mark = 0;

constexpr u32 HIGHEST_ADDRESS = DOS_SNAPSHOT_SIZE - 1;

// The linear range [lo, hi) of a read's bytes, split in two where the offset wraps within
// the segment; the second range is empty when it does not wrap.
struct byte_ranges {
    u32 lo[2], hi[2];
    bool holds(u32 a) const { return (a >= lo[0] && a < hi[0]) || (a >= lo[1] && a < hi[1]); }
};

byte_ranges read_ranges(u16 seg, u16 off, u16 count) {
    byte_ranges r{{0, 0}, {0, 0}};
    const u32 first = 0x10000u - off; // bytes before the offset wraps
    const u32 n1 = count < first ? count : first;
    r.lo[0] = mem_linear(seg, off);
    r.hi[0] = r.lo[0] + n1;
    if (count > n1) {
        r.lo[1] = mem_linear(seg, 0);
        r.hi[1] = r.lo[1] + (count - n1);
    }
    return r;
}

void record_call() {
    if (records.capacity() == 0) records.reserve(16);
    if (changes.capacity() == 0) changes.reserve(4096);
    if (!snapshot) {
        snapshot = static_cast<u8 *>(std::malloc(DOS_SNAPSHOT_SIZE));
        if (!snapshot) std::fprintf(stderr, "kestu: no memory for the DOS call journal\n");
    }
    dos_journal_entry e{};
    dos_journal_key(e.key);
    const u16 ds = cpu.DS, dx = cpu.DX;
    const bool read = cpu_ah() == 0x3F;
    e.address = mem_linear(ds, dx);
    if (snapshot) std::memcpy(snapshot, dos_memory, DOS_SNAPSHOT_SIZE);
    dos_int21();
    e.regs = cpu;
    e.flags = cpu_flags();
    e.first_change = static_cast<u32>(changes.size());
    // A read's whole range is kept, not only the bytes that happen to differ: the replay moves
    // it into the C run's buffer, which may hold other bytes than the x86 run's did.
    byte_ranges range{{0, 0}, {0, 0}};
    if (read && !(e.flags & FLAG_CF)) range = read_ranges(ds, dx, cpu.AX);
    if (snapshot) {
        for (u32 a = 0; a < DOS_SNAPSHOT_SIZE; ++a) {
            if (dos_memory[a] != snapshot[a] || range.holds(a)) {
                changes.push_back((a << 8) | dos_memory[a]);
            }
        }
    }
    e.change_count = static_cast<u32>(changes.size()) - e.first_change;
    records.push_back(e);
}

void print_key(const u16 k[6]) {
    std::fprintf(stderr, "%04x %04x %04x %04x %04x %04x\n", k[0], k[1], k[2], k[3], k[4], k[5]);
}

void replay_call() {
    u16 key[6];
    dos_journal_key(key);
    const i32 count = static_cast<i32>(records.size());
    if (failure_mark == 0) {
        if (replay_position < count &&
            std::memcmp(key, records[replay_position].key, sizeof key) == 0) {
            const dos_journal_entry &e = records[replay_position++];
            const std::int64_t moved = (e.key[0] >> 8) == 0x3F
                                           ? static_cast<std::int64_t>(mem_linear(cpu.DS, cpu.DX)) -
                                                 static_cast<std::int64_t>(e.address)
                                           : 0;
            cpu.AX = e.regs.AX;
            cpu.BX = e.regs.BX;
            cpu.CX = e.regs.CX;
            cpu.DX = e.regs.DX;
            cpu.ES = e.regs.ES;
            flags_set_word(e.flags);
            for (u32 i = 0; i < e.change_count; ++i) {
                const u32 c = changes[e.first_change + i];
                const std::int64_t a = static_cast<std::int64_t>(c >> 8) + moved;
                if (a < 0 || a > HIGHEST_ADDRESS) continue;
                dos_memory[a] = static_cast<u8>(c);
            }
            return;
        }
        failure_mark = replay_position + 1;
        if (std::getenv("KESTU_JOURNAL_DEBUG")) {
            std::fprintf(stderr, "journal %d of %d: now ", replay_position, count);
            print_key(key);
            for (i32 i = 0; i < count; ++i) {
                std::fprintf(stderr, "  rec %d: ", i);
                print_key(records[i].key);
            }
        }
    }
    // This call and every later one of the run fail as an invalid function.
    ++replay_position;
    cpu.AX = 1;
    cpu_set_carry(1);
}

} // namespace

void dos_journal_int21() {
    switch (dos_journal_mode) {
    case DOS_JOURNAL_RECORD: record_call(); return;
    case DOS_JOURNAL_REPLAY: replay_call(); return;
    default: dos_int21(); return;
    }
}

void dos_journal_start_record() {
    dos_journal_mode = DOS_JOURNAL_RECORD;
    records.clear();
    changes.clear();
}

void dos_journal_start_replay() {
    dos_journal_mode = DOS_JOURNAL_REPLAY;
    replay_position = 0;
    failure_mark = 0;
}

void dos_journal_stop() {
    dos_journal_mode = DOS_JOURNAL_PASS;
}

i32 dos_journal_record_count() {
    return static_cast<i32>(records.size());
}
i32 dos_journal_position() {
    return replay_position;
}
i32 dos_journal_failure() {
    return failure_mark;
}
const dos_journal_entry *dos_journal_records() {
    return records.data();
}
const u32 *dos_journal_changes() {
    return changes.data();
}
