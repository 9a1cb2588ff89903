// The emulated real-mode PC that every game function works on: one memory array, one set of
// 16-bit registers and the lazily computed FLAGS word.
//
// Memory map set up by the platform (segment:offset):
//   0000:0000  interrupt vector table; vector n points at F000:n, vector 67h at 0070:0067
//   0040:0000  BIOS data area
//   0070:0000  EMS driver device header, "EMMXXXX0" at 0070:000A, int 67h entry 0070:0067
//   00E0:0000  DOS environment of the running program
//   00FF:0000  the memory control block of the program's memory
//   0100:0000  program segment prefix
//   0110:0000  the loaded program image; the game's data segment is 1C6Ah
//   8FFF:0000  end of the program's memory
//   9000:0000  EMS page frame (four 16 KB pages)
//   A000:0000  VGA memory, the 320 x 200 frame
//   B000:0000  the game's overlays, one after the other
//   F000:0000  BIOS stubs: F000:n is interrupt n's service; F000:FFFE holds the model byte FCh
//   FFFF:n     return address pushed by a software interrupt raised from C
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i8 = std::int8_t;
using i16 = std::int16_t;
using i32 = std::int32_t;

// 1 MB, the 64 KB above it that segment:offset can form (up to 10FFEFh) and 64 KB more that
// only the renderers' linear addressing reaches (addresses taken modulo this size).
constexpr u32 DOS_MEMORY_SIZE = 0x120000;
// The part the verifier and the DOS call journal snapshot.
constexpr u32 DOS_SNAPSHOT_SIZE = 0x110000;
constexpr u16 DATA_SEGMENT = 0x1C6A;
// Bytes of the data segment that carry initial values (0000h-2CC4h).
constexpr u16 DATA_SEGMENT_INITIALISED = 0x2CC5;

// ---------------------------------------------------------------------------------------------
// Flags

// What produced the flags last. Even kinds are byte operations, odd kinds word operations.
enum flag_kind : u8 {
    FLAGS_ADD8 = 0, // ADD, ADC
    FLAGS_ADD16 = 1,
    FLAGS_SUB8 = 2, // SUB, SBB, CMP, NEG
    FLAGS_SUB16 = 3,
    FLAGS_LOGIC8 = 4, // AND, OR, XOR, TEST: CF = AF = OF = 0
    FLAGS_LOGIC16 = 5,
    FLAGS_INC8 = 6, // CF kept
    FLAGS_INC16 = 7,
    FLAGS_DEC8 = 8, // CF kept
    FLAGS_DEC16 = 9,
    FLAGS_STORED8 = 10, // shifts, MUL, IMUL, C bodies: CF and OF stored, AF 0
    FLAGS_STORED16 = 11,
    FLAGS_EXPLICIT = 12, // flags_word holds the flags (POPF, IRET, SAHF, CLC, services ...)
};

constexpr u16 FLAG_CF = 0x0001;
constexpr u16 FLAG_PF = 0x0004;
constexpr u16 FLAG_AF = 0x0010;
constexpr u16 FLAG_ZF = 0x0040;
constexpr u16 FLAG_SF = 0x0080;
constexpr u16 FLAG_TF = 0x0100;
constexpr u16 FLAG_IF = 0x0200;
constexpr u16 FLAG_DF = 0x0400;
constexpr u16 FLAG_OF = 0x0800;

struct lazy_flags {
    u8 DF;          // direction flag, 0 or 1
    u8 IF;          // interrupt-enable flag, 0 or 1
    u8 kind;        // flag_kind
    u8 CF;          // carry for the kinds that store it
    u8 OF;          // overflow for the kinds that store it
    u32 operand1;   // first operand of the last arithmetic operation
    u32 operand2;   // second operand (ADC/SBB: without the carry that went in)
    u32 result;     // untruncated: bit 8 / bit 16 holds the carry or borrow
    u16 flags_word; // explicit FLAGS, kind 12 only
};

// ---------------------------------------------------------------------------------------------
// Registers

struct register_file {
    u16 AX, BX, CX, DX;
    u16 SI, DI, BP, SP;
    u16 DS, ES, SS;
    lazy_flags flags;
    i32 irq_countdown;    // machine poll counter, 2000 at start
    u8 whole_program_x86; // 1: the whole DOS program runs as x86 code
};

// The process-wide register file. CS and IP belong to the interpreter alone.
extern register_file cpu;

inline u8 lo_byte(u16 w) {
    return static_cast<u8>(w);
}
inline u8 hi_byte(u16 w) {
    return static_cast<u8>(w >> 8);
}
inline u16 with_lo(u16 w, u8 b) {
    return static_cast<u16>((w & 0xFF00) | b);
}
inline u16 with_hi(u16 w, u8 b) {
    return static_cast<u16>((w & 0x00FF) | (b << 8));
}

inline u8 cpu_al() {
    return lo_byte(cpu.AX);
}
inline u8 cpu_ah() {
    return hi_byte(cpu.AX);
}
inline u8 cpu_bl() {
    return lo_byte(cpu.BX);
}
inline u8 cpu_bh() {
    return hi_byte(cpu.BX);
}
inline u8 cpu_cl() {
    return lo_byte(cpu.CX);
}
inline u8 cpu_ch() {
    return hi_byte(cpu.CX);
}
inline u8 cpu_dl() {
    return lo_byte(cpu.DX);
}
inline u8 cpu_dh() {
    return hi_byte(cpu.DX);
}
inline void cpu_set_al(u8 v) {
    cpu.AX = with_lo(cpu.AX, v);
}
inline void cpu_set_ah(u8 v) {
    cpu.AX = with_hi(cpu.AX, v);
}
inline void cpu_set_bl(u8 v) {
    cpu.BX = with_lo(cpu.BX, v);
}
inline void cpu_set_bh(u8 v) {
    cpu.BX = with_hi(cpu.BX, v);
}
inline void cpu_set_cl(u8 v) {
    cpu.CX = with_lo(cpu.CX, v);
}
inline void cpu_set_ch(u8 v) {
    cpu.CX = with_hi(cpu.CX, v);
}
inline void cpu_set_dl(u8 v) {
    cpu.DX = with_lo(cpu.DX, v);
}
inline void cpu_set_dh(u8 v) {
    cpu.DX = with_hi(cpu.DX, v);
}

// The FLAGS word computed from the lazy state. Every reader of the flags goes through it.
u16 cpu_flags();
// Makes the flags explicit with CF replaced by (flag != 0); all other flags keep their values.
void cpu_set_carry(int flag);
// Stores an arithmetic flag result (kinds 0 to 9; kinds 10 and 11 through flags_set_stored).
void flags_set(flag_kind kind, u32 operand1, u32 operand2, u32 result);
// Kinds 10/11: CF and OF given explicitly, ZF/SF/PF from the result.
void flags_set_stored(flag_kind kind, int cf, int of, u32 result);
// Kind 12: an explicit FLAGS word; DF and IF are taken from bits 10 and 9. (Inline: every
// return from an interrupt sets it.)
inline void flags_set_word(u16 word) {
    cpu.flags.kind = FLAGS_EXPLICIT;
    cpu.flags.flags_word = word;
    cpu.flags.DF = (word & FLAG_DF) ? 1 : 0;
    cpu.flags.IF = (word & FLAG_IF) ? 1 : 0;
}
// The comparison a C body reproduces: kind 2 (bytes) or 3 (words), result operand1 - operand2.
void flags_set_compare8(u8 a, u8 b);
void flags_set_compare16(u16 a, u16 b);

// ---------------------------------------------------------------------------------------------
// Memory. Offsets are 16-bit and wrap within their segment; every segment:offset pair lies
// inside the array, so these accessors need no bound check.

extern u8 dos_memory[DOS_MEMORY_SIZE];

inline u32 mem_linear(u16 seg, u16 off) {
    return (static_cast<u32>(seg) << 4) + off;
}

inline u8 mem_read8(u16 seg, u16 off) {
    return dos_memory[mem_linear(seg, off)];
}
inline void mem_write8(u16 seg, u16 off, u8 v) {
    dos_memory[mem_linear(seg, off)] = v;
}
// A word or doubleword whose bytes do not wrap at the end of the segment is one load or store
// on a little-endian host; a wrapping one goes byte by byte.
constexpr bool MEM_HOST_LITTLE_ENDIAN = std::endian::native == std::endian::little;

inline u16 mem_read16(u16 seg, u16 off) {
    if (MEM_HOST_LITTLE_ENDIAN && off != 0xFFFF) {
        u16 v;
        std::memcpy(&v, dos_memory + mem_linear(seg, off), sizeof v);
        return v;
    }
    return static_cast<u16>(mem_read8(seg, off) | (mem_read8(seg, static_cast<u16>(off + 1)) << 8));
}
inline void mem_write16(u16 seg, u16 off, u16 v) {
    if (MEM_HOST_LITTLE_ENDIAN && off != 0xFFFF) {
        std::memcpy(dos_memory + mem_linear(seg, off), &v, sizeof v);
        return;
    }
    mem_write8(seg, off, lo_byte(v));
    mem_write8(seg, static_cast<u16>(off + 1), hi_byte(v));
}
// A 32-bit integer in x86 order: low word first.
inline u32 mem_read32(u16 seg, u16 off) {
    if (MEM_HOST_LITTLE_ENDIAN && off < 0xFFFD) {
        u32 v;
        std::memcpy(&v, dos_memory + mem_linear(seg, off), sizeof v);
        return v;
    }
    return mem_read16(seg, off) |
           (static_cast<u32>(mem_read16(seg, static_cast<u16>(off + 2))) << 16);
}
inline void mem_write32(u16 seg, u16 off, u32 v) {
    if (MEM_HOST_LITTLE_ENDIAN && off < 0xFFFD) {
        std::memcpy(dos_memory + mem_linear(seg, off), &v, sizeof v);
        return;
    }
    mem_write16(seg, off, static_cast<u16>(v));
    mem_write16(seg, static_cast<u16>(off + 2), static_cast<u16>(v >> 16));
}

// Shorthands for the game's data segment (1C6Ah), whatever DS holds.
inline u8 ds_read8(u16 off) {
    return mem_read8(DATA_SEGMENT, off);
}
inline u16 ds_read16(u16 off) {
    return mem_read16(DATA_SEGMENT, off);
}
inline u32 ds_read32(u16 off) {
    return mem_read32(DATA_SEGMENT, off);
}
inline void ds_write8(u16 off, u8 v) {
    mem_write8(DATA_SEGMENT, off, v);
}
inline void ds_write16(u16 off, u16 v) {
    mem_write16(DATA_SEGMENT, off, v);
}
inline void ds_write32(u16 off, u32 v) {
    mem_write32(DATA_SEGMENT, off, v);
}

// The NUL-ended text at DS:off for the host side (messages, file names), at most `limit`
// characters, the offset wrapping.
inline std::string ds_read_string(u16 off, u16 limit = 0x400) {
    std::string s;
    for (u16 i = 0; i < limit; ++i) {
        const u8 c = ds_read8(static_cast<u16>(off + i));
        if (c == 0) break;
        s.push_back(static_cast<char>(c));
    }
    return s;
}
// Writes s and a NUL at DS:off from the host side, the offset wrapping.
inline void ds_write_string(u16 off, const std::string &s) {
    for (std::size_t i = 0; i < s.size(); ++i)
        ds_write8(static_cast<u16>(off + i), static_cast<u8>(s[i]));
    ds_write8(static_cast<u16>(off + s.size()), 0);
}

// ---------------------------------------------------------------------------------------------
// Far pointers: held by C code as a u32 with the segment in the low 16 bits and the offset in
// the high 16 bits; stored in memory offset word first; returned in DX:AX (AX the offset).

using far_pointer = u32;

inline far_pointer far_make(u16 seg, u16 off) {
    return seg | (static_cast<u32>(off) << 16);
}
inline u16 far_segment(far_pointer p) {
    return static_cast<u16>(p);
}
inline u16 far_offset(far_pointer p) {
    return static_cast<u16>(p >> 16);
}
inline far_pointer far_add(far_pointer p, u16 delta) {
    return far_make(far_segment(p), static_cast<u16>(far_offset(p) + delta));
}
inline bool far_is_null(far_pointer p) {
    return p == 0;
}

inline far_pointer mem_read_far(u16 seg, u16 off) {
    return far_make(mem_read16(seg, static_cast<u16>(off + 2)), mem_read16(seg, off));
}
inline void mem_write_far(u16 seg, u16 off, far_pointer p) {
    mem_write16(seg, off, far_offset(p));
    mem_write16(seg, static_cast<u16>(off + 2), far_segment(p));
}
inline far_pointer ds_read_far(u16 off) {
    return mem_read_far(DATA_SEGMENT, off);
}
inline void ds_write_far(u16 off, far_pointer p) {
    mem_write_far(DATA_SEGMENT, off, p);
}

inline u8 far_read8(far_pointer p) {
    return mem_read8(far_segment(p), far_offset(p));
}
inline u16 far_read16(far_pointer p) {
    return mem_read16(far_segment(p), far_offset(p));
}
inline u32 far_read32(far_pointer p) {
    return mem_read32(far_segment(p), far_offset(p));
}
inline void far_write8(far_pointer p, u8 v) {
    mem_write8(far_segment(p), far_offset(p), v);
}
inline void far_write16(far_pointer p, u16 v) {
    mem_write16(far_segment(p), far_offset(p), v);
}
inline void far_write32(far_pointer p, u32 v) {
    mem_write32(far_segment(p), far_offset(p), v);
}

// Block operations. Each offset wraps within its own segment. mem_copy copies forward byte by
// byte (as REP MOVSB does), so an overlapping copy to a higher address repeats the source.
void mem_copy(u16 dst_seg, u16 dst_off, u16 src_seg, u16 src_off, u32 count);
void mem_fill(u16 seg, u16 off, u8 value, u32 count);
// Copies up to and including the NUL.
void mem_far_strcpy(far_pointer dst, far_pointer src);
// Length of the NUL-terminated string (stops after 65536 bytes).
u32 mem_strlen(u16 seg, u16 off);
// Transfers between the emulated memory and host buffers.
void mem_read_block(u16 seg, u16 off, void *dst, u32 count);
void mem_write_block(u16 seg, u16 off, const void *src, u32 count);
// Up to size-1 characters of the string at seg:off into a host buffer, NUL-terminated.
void mem_read_string(u16 seg, u16 off, char *dst, std::size_t size);

// The emulated stack at SS:SP.
inline void cpu_push16(u16 v) {
    cpu.SP = static_cast<u16>(cpu.SP - 2);
    mem_write16(cpu.SS, cpu.SP, v);
}
inline u16 cpu_pop16() {
    u16 v = mem_read16(cpu.SS, cpu.SP);
    cpu.SP = static_cast<u16>(cpu.SP + 2);
    return v;
}
// The word at SS:SP + byte_offset (arguments of the function being entered).
inline u16 cpu_stack16(u16 byte_offset) {
    return mem_read16(cpu.SS, static_cast<u16>(cpu.SP + byte_offset));
}

// Scratch bytes below SP, as a game routine keeps its locals in its stack frame: SP moves down
// by `bytes` while the frame lives and comes back when it goes. `base` is the frame's lowest
// byte; the game's near buffers there rely on SS = DS.
struct stack_frame {
    u16 saved_sp;
    u16 base;
    explicit stack_frame(u16 bytes) : saved_sp(cpu.SP), base(static_cast<u16>(cpu.SP - bytes)) {
        cpu.SP = base;
    }
    ~stack_frame() { cpu.SP = saved_sp; }
    stack_frame(const stack_frame &) = delete;
    stack_frame &operator=(const stack_frame &) = delete;
    u16 at(u16 offset = 0) const { return static_cast<u16>(base + offset); }
    far_pointer far(u16 offset = 0) const { return far_make(cpu.SS, at(offset)); }
};

// Clears AX to SS and the lazy flags, DS = ES = 0100h, IF = 1, explicit FLAGS 0202h and the
// poll counter 2000; SS:SP are the caller's to set.
void cpu_reset_registers();

// ---------------------------------------------------------------------------------------------
// Calls in progress that C code made with real DOS return addresses (the game's C start-up
// records its calls here so that a far call to one of them unwinds to its frame).

constexpr i32 CALL_TRAIL_MAX = 8192;
struct call_trail_state {
    i32 depth;
    u32 entries[CALL_TRAIL_MAX]; // segment x 10000h + offset of each return address
    i32 unwind_target;           // level to unwind to, -1 for none
};
extern call_trail_state call_trail;

// ---------------------------------------------------------------------------------------------
// Ends of the run.

// The emulation-fault stop: registers and calls in progress, exit 255.
[[noreturn]] void machine_stop();
// The stop when the call trail would pass 8192 entries.
[[noreturn]] void machine_stop_too_deep();
// Ends the process with status.
[[noreturn]] void machine_exit(int status);
// When set, machine_exit calls it first and it must not return (it throws): the fuzz harnesses
// turn the end of an emulated run into the end of one input instead of the process.
extern void (*machine_exit_hook)(int status);
