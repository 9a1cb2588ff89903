/*
 * Answers the run-time library's DOS calls from memory. SetUp clears the machine, writes the
 * run-time's initial data and points crt_int21 at the one global fake; each interrupt then reads
 * its function number and arguments from the cpu registers, works on the file and handle tables,
 * and leaves its result in the same registers. Most services report success by a clear carry flag
 * and failure by a set one with the code in AX. TearDown puts the hooks and the dispatch table
 * back, while the fake keeps its contents until the next SetUp resets it.
 */
#include "crt_fixture.h"

#include "crt_heap.h"
#include "crt_start.h"
#include "dispatch.h"

#include <algorithm>
#include <cstring>

fake_dos fake;

namespace {

constexpr u16 ERR_NOT_FOUND = 2;
constexpr u16 ERR_TOO_MANY = 4;
constexpr u16 ERR_ACCESS = 5;
constexpr u16 ERR_HANDLE = 6;
constexpr u16 ERR_MEMORY = 8;
constexpr u16 ERR_NO_MORE = 18;

std::string name_at(u16 seg, u16 off) {
    char buf[128];
    mem_read_string(seg, off, buf, sizeof buf);
    return buf;
}

void ok() {
    cpu_set_carry(0);
}
void fail(u16 code) {
    cpu.AX = code;
    cpu_set_carry(1);
}

// Files get the lowest free handle from 5 up, since 0 to 4 are the devices that reset opens. With
// all 35 file handles in use the result is -1.
int new_handle() {
    for (int h = 5; h < 40; ++h)
        if (!fake.handles[h].open) return h;
    return -1;
}

// Only the text before the first star counts: for "SAVE*.DAT" the star is at 4, so any name
// beginning with "SAVE" matches, whatever its extension. Without a star the names must be equal,
// case included.
bool glob_match(const std::string &pattern, const std::string &name) {
    if (pattern == "*.*" || pattern == "*") return true;
    const auto star = pattern.find('*');
    if (star == std::string::npos) return pattern == name;
    return name.compare(0, star, pattern, 0, star) == 0;
}

// Fills the 43-byte search record in the current transfer area: attributes at 21, size at 26, name
// at 30. At most 12 name characters are copied, to bytes 30 to 41, so byte 42 stays zero and ends
// the string.
void write_find_record(const std::string &name) {
    const u16 seg = fake.dta_segment, off = fake.dta_offset;
    mem_fill(seg, off, 0, 43);
    const fake_dos_file &f = fake.files[name];
    mem_write8(seg, static_cast<u16>(off + 21), f.attributes);
    mem_write32(seg, static_cast<u16>(off + 26), static_cast<u32>(f.data.size()));
    for (size_t i = 0; i < name.size() && i < 12; ++i)
        mem_write8(seg, static_cast<u16>(off + 30 + i), static_cast<u8>(name[i]));
}

} // namespace

void fake_dos::reset() {
    files.clear();
    for (auto &h : handles) h = fake_dos_handle{};
    for (int h = 0; h < 5; ++h) {
        handles[h].open = true;
        handles[h].device = true;
        handles[h].access = 2;
    }
    console.clear();
    console_input.clear();
    dta_segment = 0x0100;
    dta_offset = 0x0080;
    max_paragraphs = 0xFFFF;
    resized_paragraphs = 0;
    calls = 0;
    writes_until_full = -1;
    find_results.clear();
    find_next = 0;
}

// Functions 02h, 25h and 35h return without ok or fail and so leave the carry flag as it was.
void fake_dos::service() {
    ++calls;
    const u8 ah = cpu_ah(), al = cpu_al();
    const u16 bx = cpu.BX;
    auto handle_ok = [&]() { return bx < 40 && handles[bx].open; };
    switch (ah) {
    case 0x1A:
        dta_segment = cpu.DS;
        dta_offset = cpu.DX;
        return ok();
    case 0x2F:
        cpu.ES = dta_segment;
        cpu.BX = dta_offset;
        return ok();
    case 0x3C: {
        const std::string name = name_at(cpu.DS, cpu.DX);
        // The handle is found before the file is replaced, so a create refused for want of handles
        // leaves the old contents alone.
        const int h = new_handle();
        if (h < 0) return fail(ERR_TOO_MANY);
        files[name] = fake_dos_file{{}, lo_byte(cpu.CX)};
        handles[h] = fake_dos_handle{true, false, false, name, 0, 2};
        cpu.AX = static_cast<u16>(h);
        return ok();
    }
    case 0x3D: {
        const std::string name = name_at(cpu.DS, cpu.DX);
        if (!files.count(name)) return fail(ERR_NOT_FOUND);
        // The low two bits hold the access mode; the sharing bits above them are dropped, so 42h
        // opens as 2, read-write.
        const u8 access = al & 3;
        // Attribute bit 0 marks a read-only file, which may still be opened for reading.
        if (access != 0 && (files[name].attributes & 1)) return fail(ERR_ACCESS);
        const int h = new_handle();
        if (h < 0) return fail(ERR_TOO_MANY);
        handles[h] = fake_dos_handle{true, false, false, name, 0, access};
        cpu.AX = static_cast<u16>(h);
        return ok();
    }
    case 0x3E:
        if (!handle_ok()) return fail(ERR_HANDLE);
        handles[bx].open = false;
        return ok();
    case 0x3F: {
        if (!handle_ok() || handles[bx].access == 1) return fail(ERR_HANDLE);
        fake_dos_handle &h = handles[bx];
        if (h.device) {
            // A device read gives what is queued and never waits; an empty queue gives 0 bytes,
            // which a caller takes as the end of input.
            const u16 n = static_cast<u16>(std::min<size_t>(cpu.CX, console_input.size()));
            for (u16 i = 0; i < n; ++i)
                mem_write8(cpu.DS, static_cast<u16>(cpu.DX + i), console_input[i]);
            console_input.erase(console_input.begin(), console_input.begin() + n);
            cpu.AX = n;
            return ok();
        }
        const std::vector<u8> &d = files[h.name].data;
        u16 n = 0;
        // Reading stops at the end of the data with a short count in AX, and 0 there is still a
        // success.
        while (n < cpu.CX && h.position < d.size()) {
            mem_write8(cpu.DS, static_cast<u16>(cpu.DX + n), d[h.position++]);
            ++n;
        }
        cpu.AX = n;
        return ok();
    }
    case 0x40: {
        if (!handle_ok() || handles[bx].access == 0) return fail(ERR_ACCESS);
        fake_dos_handle &h = handles[bx];
        u16 n = cpu.CX;
        // A simulated full disk shortens the write without an error: with 10 bytes left, a write
        // of 16 stores 10, and the next one stores 0. The caller can tell only by comparing AX
        // with CX.
        if (writes_until_full >= 0) {
            n = static_cast<u16>(std::min<int>(n, writes_until_full));
            writes_until_full -= n;
        }
        if (h.device) {
            for (u16 i = 0; i < n; ++i)
                console.push_back(
                    static_cast<char>(mem_read8(cpu.DS, static_cast<u16>(cpu.DX + i))));
            cpu.AX = n;
            return ok();
        }
        std::vector<u8> &d = files[h.name].data;
        // Tests the requested count, not n, so that a write cut to 0 by the full disk is not taken
        // for a truncation.
        if (cpu.CX == 0) {
            d.resize(h.position); // a write of 0 bytes truncates here
            cpu.AX = 0;
            return ok();
        }
        // After a seek past the end, this growth fills the gap with zero bytes.
        if (d.size() < h.position + n) d.resize(h.position + n);
        for (u16 i = 0; i < n; ++i)
            d[h.position++] = mem_read8(cpu.DS, static_cast<u16>(cpu.DX + i));
        cpu.AX = n;
        return ok();
    }
    case 0x41: {
        const std::string name = name_at(cpu.DS, cpu.DX);
        if (!files.erase(name)) return fail(ERR_NOT_FOUND);
        return ok();
    }
    case 0x56: {
        // Rename: as DOS, refused onto a name that exists.
        const std::string from = name_at(cpu.DS, cpu.DX), to = name_at(cpu.ES, cpu.DI);
        const auto f = files.find(from);
        if (f == files.end()) return fail(ERR_NOT_FOUND);
        if (files.count(to)) return fail(5);
        files[to] = f->second;
        files.erase(from);
        return ok();
    }
    case 0x42: {
        if (!handle_ok()) return fail(ERR_HANDLE);
        fake_dos_handle &h = handles[bx];
        // CX:DX is a signed offset: FFFFh:FFFCh is -4, which from the end of a 10-byte file gives
        // position 6. The sum is made in 64 bits so that it cannot overflow before the check for a
        // negative target.
        const i32 offset = static_cast<i32>(static_cast<u32>(cpu.CX) << 16 | cpu.DX);
        std::int64_t base = 0;
        if (al == 1)
            base = h.position;
        else if (al == 2)
            base = h.device ? 0 : static_cast<std::int64_t>(files[h.name].data.size());
        const std::int64_t target = base + offset;
        if (target < 0) return fail(0x19); // seek error
        h.position = static_cast<u32>(target);
        cpu.AX = static_cast<u16>(h.position);
        cpu.DX = static_cast<u16>(h.position >> 16);
        return ok();
    }
    case 0x43: {
        const std::string name = name_at(cpu.DS, cpu.DX);
        if (!files.count(name)) return fail(ERR_NOT_FOUND);
        if (al == 0)
            cpu.CX = files[name].attributes;
        else
            files[name].attributes = lo_byte(cpu.CX);
        return ok();
    }
    case 0x44:
        if (!handle_ok()) return fail(ERR_HANDLE);
        // Bit 7 tells a device from a file and bit 5 its raw mode, so a raw device gives A0h and a
        // file 0.
        cpu.DX = handles[bx].device ? static_cast<u16>(0x80 | (handles[bx].raw ? 0x20 : 0)) : 0;
        return ok();
    case 0x02: console.push_back(static_cast<char>(cpu_dl())); return;
    case 0x25:
        // Interrupt vectors lie at segment 0, four bytes each, offset before segment: vector 21h
        // is at 84h and 86h.
        mem_write16(0, static_cast<u16>(al * 4), cpu.DX);
        mem_write16(0, static_cast<u16>(al * 4 + 2), cpu.DS);
        return;
    case 0x35:
        cpu.BX = mem_read16(0, static_cast<u16>(al * 4));
        cpu.ES = mem_read16(0, static_cast<u16>(al * 4 + 2));
        return;
    case 0x4C:
        // The end of the program: what went to the console, then the exit code.
        std::fputs(console.c_str(), stderr);
        std::fflush(stderr);
        machine_exit(al);
    case 0x4A:
        // A refused resize also hands back the largest size allowed in BX, so that the caller can
        // ask again with it.
        if (cpu.BX > max_paragraphs) {
            cpu.BX = max_paragraphs;
            return fail(ERR_MEMORY);
        }
        resized_paragraphs = cpu.BX;
        return ok();
    case 0x4E: {
        const std::string pattern = name_at(cpu.DS, cpu.DX);
        // The matching names are collected once, in the map's sorted order, and 4Fh steps through
        // that list. The fall into 4Fh delivers the first match, or error 18 when there is none.
        find_results.clear();
        for (const auto &[name, file] : files)
            if (glob_match(pattern, name)) find_results.push_back(name);
        find_next = 0;
        [[fallthrough]];
    }
    case 0x4F:
        if (find_next >= find_results.size()) return fail(ERR_NO_MORE);
        write_find_record(find_results[find_next++]);
        cpu.AX = 0;
        return ok();
    default:
        ADD_FAILURE() << "fake DOS: unexpected function " << std::hex << int(ah);
        return fail(1);
    }
}

// Memory is cleared before the initial data is written, as the other order would wipe it. Hooks
// are changed through as_found, which lets TearDown restore them.
void CrtTest::SetUp() {
    std::memset(dos_memory, 0, sizeof dos_memory);
    std::memset(&cpu, 0, sizeof cpu);
    flags_set_word(0x0202);
    cpu.DS = cpu.ES = cpu.SS = DATA_SEGMENT;
    cpu.SP = 0xC000;
    crt_data_write_initial();
    crt_start_data_write_initial();
    ds_write8(CRT_DOS_VERSION, 5);
    // Run-time routines far-call each other by address (the exit routine of a fatal error).
    dispatch_as_found.emplace();
    dispatch_build_from(dispatch_entries, dispatch_entry_count, nullptr, 0);
    for (u16 h = 0; h < 3; ++h)
        crt_set_handle_flags(h, static_cast<u8>(crt_handle_flags(h) | 0x40));
    ds_write16(CRT_PSP_SEGMENT, 0x0100);
    fake.reset();
    as_found.set(crt_int21, [] { fake.service(); });
    as_found.keep(crt_divide_trap);
    // The call wrappers between run-time routines pass the C poll: no display or input here.
    as_found.set(glue_poll_hook, [] { glue_poll_counter = 32; });
    glue_poll_counter = 32;
}

void CrtTest::TearDown() {
    as_found.restore();
    dispatch_as_found.reset();
}

void CrtTest::put_string(u16 at, const std::string &s) {
    // Runs one step past the last character to write the terminating zero.
    for (size_t i = 0; i <= s.size(); ++i)
        ds_write8(static_cast<u16>(at + i), i < s.size() ? static_cast<u8>(s[i]) : 0);
}

std::string CrtTest::get_string(u16 at) {
    std::string s;
    // The length limit ends the loop after one lap of the 64K segment if it holds no zero byte.
    for (u16 p = at; ds_read8(p) != 0 && s.size() < 0x10000; p = static_cast<u16>(p + 1))
        s.push_back(static_cast<char>(ds_read8(p)));
    return s;
}

// The empty heap is a single end marker word at first, to which the first, rover and marker
// pointers all point. The heap end lies just behind that word: first 5000h gives 5002h.
void CrtTest::heap_setup(u16 first, u16 block_end) {
    ds_write16(CRT_HEAP_BLOCK_END, block_end);
    ds_write8(CRT_HEAP_FLAGS, 0x05);
    ds_write16(first, CRT_HEAP_END_MARKER);
    ds_write16(CRT_HEAP_FIRST, first);
    ds_write16(CRT_HEAP_ROVER, first);
    ds_write16(CRT_HEAP_MARKER, first);
    ds_write16(CRT_HEAP_END, static_cast<u16>(first + 2));
}
