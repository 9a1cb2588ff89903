// The run-time's start-up and exit sequence.
#include "crt_start.h"

#include "crt_data.h"
#include "crt_heap.h"
#include "dispatch.h"
#include "glue_crt_data.h"
#include "glue_crt_heap.h"
#include "glue_crt_start.h"

#include <cstring>

// 56 characters of our own, shown nowhere: only their XOR with the check byte matters.
const char crt_null_guard_banner[57] = "keStu run-time library: start-up and exit, null guard 1 ";

namespace {

// Byte offsets into the DOS program segment prefix: the segment just past the program's memory,
// the environment's segment, and the first character of the command tail.
constexpr u16 PSP_MEMORY_TOP = 0x0002;
constexpr u16 PSP_ENVIRONMENT = 0x002C;
constexpr u16 PSP_TAIL = 0x0081;
constexpr u16 ENV_SCAN_LIMIT = 0x7FFF;

// Return offsets of crt_start's calls (segment 0E2Dh), recorded on the call trail.
constexpr u16 RET_START_HOOK = 0x01E9;
constexpr u16 RET_SETENVP = 0x01EE;
constexpr u16 RET_SETARGV = 0x01F3;
constexpr u16 RET_CINIT = 0x01FA;
constexpr u16 RET_MAIN = 0x020D;
constexpr u16 RET_EXIT = 0x0212;

// Entry offsets of the routines crt_start calls.
constexpr u16 SETENVP_ENTRY = 0x1420;
constexpr u16 SETARGV_ENTRY = 0x128E;
constexpr u16 CINIT_ENTRY = 0x0248;
constexpr u16 DIVIDE_HANDLER_ENTRY = 0x0213;
constexpr u16 FLUSHALL_ENTRY = 0x190A;

// Thirteen characters with the equals sign. crt_setenvp compares the first 12, crt_cinit all 13.
constexpr char FILE_INFO[] = "_C_FILE_INFO=";

u16 psp_segment() {
    return ds_read16(CRT_PSP_SEGMENT);
}

// AX carries the function in its high byte and a subfunction or exit code in its low byte; the
// other registers must be loaded before the call.
void dos(u16 ax) {
    cpu.AX = ax;
    crt_int21();
}

// A call with a real return address in the run-time's code segment; false when the call trail
// unwinds through the caller.
bool trail_call(u16 segment, u16 offset, u16 return_offset) {
    // The return offset is recorded before the jump. On a false result crt_start returns at once
    // and leaves the rest of its sequence undone.
    call_trail_record(CRT_CODE_SEGMENT, return_offset);
    cpu_far_call(segment, offset);
    return call_trail_returned() != 0;
}

bool termination_hooks_on() {
    return ds_read16(CRT_TERMINATION_HOOKS) == CRT_TERMINATION_SIGNATURE;
}

// Near call into the run-time's code segment.
void near_call(u16 offset, u16 return_offset) {
    // Segment first, then offset, so the two words lie in memory as a far return address although
    // the target is in the same segment.
    cpu_push16(CRT_CODE_SEGMENT);
    cpu_push16(return_offset);
    cpu_far_call(CRT_CODE_SEGMENT, offset);
}

// Length of the string at seg:off, at most limit (a string without a NUL in reach ends there).
u16 bounded_strlen(u16 seg, u16 off, u16 limit) {
    // The offset wraps within the segment, and a result equal to limit means that no NUL was
    // found.
    u16 n = 0;
    while (n < limit && mem_read8(seg, static_cast<u16>(off + n)) != 0) ++n;
    return n;
}

// One pass over the command tail: counts (copy = false) or copies (copy = true) the arguments
// by the quoting rules. Returns the characters of all arguments (NULs excluded) and the count.
struct tail_pass {
    u16 chars = 0;
    u16 count = 0;
    u16 end = 0; // source offset where the tail ended
};

// crt_setargv runs this twice over the same tail, first to size the block and then to fill it, so
// both passes must parse alike. When copying, slot is the SS offset of the next argv pointer and
// to that of the next character; when counting, neither is written through.
tail_pass scan_tail(u16 psp, bool copy, u16 slot, u16 to) {
    tail_pass r;
    u16 at = PSP_TAIL;
    auto ch = [&](u16 p) { return mem_read8(psp, p); };
    auto ends = [&](u8 c) { return c == 0 || c == '\r'; };
    auto put = [&](u8 c) {
        ++r.chars;
        if (copy) {
            mem_write8(cpu.SS, to, c);
            to = static_cast<u16>(to + 1);
        }
    };
    // The tail lies inside the prefix (80h-FFh): one pass never reads past FFh.
    for (;;) {
        while (at <= 0xFF && (ch(at) == ' ' || ch(at) == '\t')) ++at;
        if (at > 0xFF || ends(ch(at))) break;
        // Counted before any character is read, so a pair of quotes with nothing between them
        // yields an empty argument: count rises by one, chars stays as it was.
        ++r.count;
        if (copy) {
            // The pointer must be stored now, while to still marks the argument's first character.
            mem_write16(cpu.SS, slot, to);
            slot = static_cast<u16>(slot + 2);
        }
        bool quoted = false;
        while (at <= 0xFF) {
            u8 c = ch(at);
            if (ends(c)) break;
            // Blanks inside quotes belong to the argument; outside they end it.
            if (!quoted && (c == ' ' || c == '\t')) break;
            if (c == '\\') {
                // Backslashes are special only in front of a quote. Three and a quote give one
                // backslash and a literal quote; two and a quote give one backslash, and the quote
                // then switches quoting.
                u16 run = 0;
                while (at <= 0xFF && ch(at) == '\\') {
                    ++run;
                    ++at;
                }
                if (at <= 0xFF && ch(at) == '"') {
                    for (u16 i = 0; i < run / 2; ++i) put('\\');
                    if (run % 2 == 1) {
                        put('"');
                        ++at;
                    }
                    // an even run leaves the quote to toggle quoting below
                } else {
                    // With no quote after them the backslashes are literal, so a path such as
                    // C:\DIR passes unchanged.
                    for (u16 i = 0; i < run; ++i) put('\\');
                }
                continue;
            }
            if (c == '"') {
                // Quotes are dropped from the argument and may open or close in the middle of a
                // word. One left open lasts to the end of the tail.
                quoted = !quoted;
                ++at;
                continue;
            }
            put(c);
            ++at;
        }
        if (copy) {
            mem_write8(cpu.SS, to, 0);
            to = static_cast<u16>(to + 1);
        }
        if (at > 0xFF || ends(ch(at))) break;
    }
    r.end = at;
    // DI is a side effect of both passes: after copying it points just past the last NUL written.
    cpu.DI = to;
    return r;
}

} // namespace

u8 crt_null_guard_check_byte() {
    // Storing the banner's XOR combined with 55h makes the banner and this byte together XOR to
    // 55h; the guard's zero bytes add nothing.
    u8 x = 0;
    for (int i = 0; i < 56; ++i) x = static_cast<u8>(x ^ static_cast<u8>(crt_null_guard_banner[i]));
    return static_cast<u8>(x ^ CRT_NULL_GUARD_XOR);
}

void crt_start_data_write_initial() {
    // The fill must come first, since the banner and check byte are laid over it. Byte 41h keeps
    // its zero, which crt_null_check later returns as its success value.
    mem_fill(DATA_SEGMENT, CRT_NULL_GUARD, 0, CRT_NULL_GUARD_SIZE);
    mem_write_block(DATA_SEGMENT, 8, crt_null_guard_banner, 56);
    // Offset 40h is 8 zeros plus 56 banner characters.
    ds_write8(0x0040, crt_null_guard_check_byte());
    ds_write_far(CRT_PROGRAM_PATH, far_make(DATA_SEGMENT, CRT_EMPTY_PATH));
    ds_write8(CRT_EMPTY_PATH, 0);
    ds_write16(CRT_START_HOOK, 0);
    ds_write16(CRT_TERMINATION_HOOKS, 0);
    for (u16 i = 1; i <= 3; ++i)
        ds_write16(static_cast<u16>(CRT_TERMINATION_HOOKS + 2 * i), 0x0212);
    // One far pointer fills the four bytes from 2B32h to 2B36h, the range crt_do_exit walks on a
    // full exit.
    ds_write_far(CRT_EXIT_TABLES, far_make(CRT_CODE_SEGMENT, FLUSHALL_ENTRY));
    mem_write_block(DATA_SEGMENT, CRT_MESSAGES_MARKER, "<<NMSG>>", 8);
    static const struct {
        u16 number;
        const char *text;
    } messages[] = {
        {0, "R6000\r\n- stack overflow\r\n"},
        {3, "R6003\r\n- integer divide by 0\r\n"},
        {9, "R6009\r\n- not enough space for environment\r\n"},
        {252, "\r\n"},
        {255, "run-time error "},
        {2, "R6002\r\n- floating-point support not loaded\r\n"},
        {1, "R6001\r\n- null pointer assignment\r\n"},
        {5, "\r\nrun-time error R6005\r\n- not enough memory on exec\r\n$"},
        {6, "\r\nrun-time error R6006\r\n- invalid format on exec\r\n$"},
        {7, "\r\nrun-time error R6007\r\n- invalid environment on exec\r\n$"},
    };
    // Records are packed without alignment: a number word, the text and its NUL. Message 252 takes
    // 2 + 3 = 5 bytes, so the next record starts 5 bytes on.
    u16 at = CRT_RUNTIME_MESSAGES;
    for (const auto &m : messages) {
        ds_write16(at, m.number);
        const u16 n = static_cast<u16>(std::strlen(m.text) + 1);
        mem_write_block(DATA_SEGMENT, static_cast<u16>(at + 2), m.text, n);
        at = static_cast<u16>(at + 2 + n);
    }
    // FFFFh stands where the next record's number would be and closes the table, so no message may
    // use that number.
    ds_write16(at, 0xFFFF);
}

void crt_start() {
    // Function 30h returns the major DOS version in AL; versions below 2 end here.
    dos(0x3000);
    if (cpu_al() <= 1) machine_exit(0);

    // DS still holds the prefix segment at entry, so it has to be saved before DS is changed
    // below.
    const u16 psp = cpu.DS;
    const u16 top = mem_read16(psp, PSP_MEMORY_TOP);
    cpu.SS = DATA_SEGMENT;
    cpu.flags.IF = 1;
    // A8AEh + 5752h is exactly 10000h, so from this SP upwards the stack top computed below would
    // wrap past the end of the data segment.
    if (cpu.SP >= 0x5752) {
        cpu.DS = DATA_SEGMENT;
        call_crt_runtime_error_banner();
        call_crt_runtime_message_write(CRT_MSG_STACK_OVERFLOW);
        dos(0x4CFF);
        return;
    }

    // Both values are in paragraphs. The program keeps at most 1000h of them, a full 64 KB,
    // counted from the data segment.
    const u16 room = static_cast<u16>(top - DATA_SEGMENT);
    const u16 m = room < 0x1000 ? room : 0x1000;
    // T is the loader's SP moved above the static data and made even: SP 0800h gives B0AEh.
    const u16 t = static_cast<u16>((cpu.SP + CRT_STACK_BASE) & 0xFFFE);
    // With m at 1000h the product is 10000h, and subtracting 1 before narrowing gives FFFFh, the
    // last offset of the segment.
    ds_write16(CRT_HEAP_BLOCK_END, static_cast<u16>(m * 16 - 1));
    ds_write16(CRT_HEAP, DATA_SEGMENT);
    ds_write16(CRT_HEAP_END, t);
    ds_write16(CRT_HEAP_FIRST, static_cast<u16>(t - 4));
    ds_write16(CRT_HEAP_ROVER, static_cast<u16>(t - 4));
    ds_write16(CRT_HEAP_MARKER, static_cast<u16>(t - 2));
    // The heap starts as two words, 1 at T - 4 and the end marker at T - 2. SP is then set to T -
    // 4, so pushes go below these words and leave them intact.
    ds_write16(static_cast<u16>(t - 2), CRT_HEAP_END_MARKER);
    ds_write16(static_cast<u16>(t - 4), 1);
    cpu.SP = static_cast<u16>(t - 4);
    ds_write16(CRT_STACK_TOP, static_cast<u16>(t - 4));

    mem_write16(psp, PSP_MEMORY_TOP, static_cast<u16>(DATA_SEGMENT + m));
    cpu.ES = psp;
    // Function 4Ah takes the block in ES and its new size in paragraphs in BX. The block starts at
    // the prefix, so the size is measured from there and not from the data segment.
    cpu.BX = static_cast<u16>(DATA_SEGMENT + m - psp);
    dos(0x4A00);
    ds_write16(CRT_PSP_SEGMENT, psp);

    cpu.ES = cpu.SS;
    cpu.flags.DF = 0;
    // Clears 2CC6h up to but not including A8B0h. Everything stored there earlier is lost, so
    // initial values for this range must be set after this step.
    mem_fill(DATA_SEGMENT, CRT_BSS_START, 0, CRT_BSS_SIZE);
    cpu.DI = static_cast<u16>(CRT_BSS_START + CRT_BSS_SIZE);
    cpu.CX = 0;
    cpu.AX = 0;
    cpu.DS = cpu.SS;

    const u16 hook = ds_read16(CRT_START_HOOK);
    if (hook != 0 && !trail_call(CRT_CODE_SEGMENT, hook, RET_START_HOOK)) return;
    // The order matters: the environment copy needs the heap fields set above, and crt_setargv
    // lowers SP, so what is pushed afterwards lies below the argument block.
    if (!trail_call(CRT_CODE_SEGMENT, SETENVP_ENTRY, RET_SETENVP)) return;
    if (!trail_call(CRT_CODE_SEGMENT, SETARGV_ENTRY, RET_SETARGV)) return;
    cpu.BP = 0;
    if (!trail_call(CRT_CODE_SEGMENT, CINIT_ENTRY, RET_CINIT)) return;
    cpu.DS = cpu.SS;
    // Pushed from last to first, which leaves argc at the lowest address, next to the return
    // address.
    cpu_push16(ds_read16(CRT_ENVIRON));
    cpu_push16(crt_argv());
    cpu_push16(crt_argc());
    if (!trail_call(PROGRAM_MAIN_SEGMENT, PROGRAM_MAIN_OFFSET, RET_MAIN)) return;
    // The program's result becomes the stack argument of crt_exit, found there at BP+6 above the
    // saved BP and the far return address.
    cpu_push16(cpu.AX);
    if (!trail_call(CRT_CODE_SEGMENT, CRT_EXIT_ENTRY, RET_EXIT)) return;
    call_trail_end();
}

// Works in two passes: the first counts the strings and finds the last NUL, the second copies them
// into one heap block and fills a separate pointer array.
u16 crt_setenvp() {
    const u16 env = mem_read16(psp_segment(), PSP_ENVIRONMENT);
    u16 count = 0, last_nul = 0;
    const bool empty = env == 0 || mem_read8(env, 0) == 0;
    if (!empty) {
        u16 at = 0;
        // Strings up to the empty one; a block without it ends at the segment's end.
        while (at < 0xFFF0 && mem_read8(env, at) != 0) {
            const u16 n = bounded_strlen(env, at, static_cast<u16>(0xFFF0 - at));
            ++count;
            last_nul = static_cast<u16>(at + n);
            at = static_cast<u16>(last_nul + 1);
        }
    }
    // Room for the strings and a closing NUL, rounded up to even. For A=1 and B=2 the last NUL is
    // at 7, so 9 bytes are needed and 10 requested.
    cpu.AX = empty ? 0 : static_cast<u16>((last_nul + 3) & 0xFFFE);
    cpu.CX = CRT_MSG_ENVIRONMENT;
    call_crt_malloc_or_exit();
    const u16 strings = cpu.AX;
    // Two bytes per string and two for the closing null pointer; five strings take 12 bytes. The
    // handle-information string is counted too, so a slot may stay unused.
    cpu.AX = static_cast<u16>(2 * count + 2);
    cpu.CX = CRT_MSG_ENVIRONMENT;
    call_crt_malloc_or_exit();
    const u16 array = cpu.AX;
    ds_write16(CRT_ENVIRON, array);

    u16 from = 0, to = strings, slot = array;
    for (u16 i = 0; i < count; ++i) {
        const u16 n = bounded_strlen(env, from, static_cast<u16>(0xFFF0 - from));
        // Such a string is still copied into the block but gets no pointer, so the program does
        // not see it in its environment array.
        bool file_info = n >= 12;
        for (u16 k = 0; k < 12 && file_info; ++k)
            file_info = mem_read8(env, static_cast<u16>(from + k)) == FILE_INFO[k];
        mem_copy(DATA_SEGMENT, to, env, from, n + 1u);
        if (!file_info) {
            ds_write16(slot, to);
            slot = static_cast<u16>(slot + 2);
        }
        to = static_cast<u16>(to + n + 1);
        from = static_cast<u16>(from + n + 1);
    }
    ds_write16(slot, 0);
    cpu.ES = cpu.DS;
    cpu.AX = array;
    return array;
}

void crt_setargv() {
    // The return address comes off the stack first, offset then segment, because the argument
    // block is built downwards from the place where it lay.
    ds_write16(CRT_SETARGV_RETURN, cpu_pop16());
    ds_write16(static_cast<u16>(CRT_SETARGV_RETURN + 2), cpu_pop16());
    dos(0x3000);
    ds_write16(CRT_DOS_VERSION, cpu.AX);
    const u16 psp = psp_segment();

    // argv[0]: the path after the environment's closing empty string and its word, or (DOS 2)
    // the empty string of the data image.
    far_pointer path = far_make(DATA_SEGMENT, CRT_EMPTY_PATH);
    if (crt_dos_major() != 2) {
        const u16 env = mem_read16(psp, PSP_ENVIRONMENT);
        u16 at = 0;
        if (mem_read8(env, 0) == 0) {
            // An empty environment is one NUL followed by a word, so the path starts at offset 3.
            at = 3;
        } else {
            while (at < 0xFFF0 &&
                   !(mem_read8(env, at) == 0 && mem_read8(env, static_cast<u16>(at + 1)) == 0))
                ++at;
            // The loop stops on the last string's NUL; the closing NUL and a word follow. With A=1
            // alone the NULs are at 3 and 4, the word at 5, and the path at 3 + 4 = 7.
            at = static_cast<u16>(at + 4);
        }
        path = far_make(env, at);
        ds_write_far(CRT_PROGRAM_PATH, path);
    } else {
        path = ds_read_far(CRT_PROGRAM_PATH);
    }
    const u16 path_length = bounded_strlen(far_segment(path), far_offset(path), 0x0100);

    const tail_pass counted = scan_tail(psp, false, 0, 0);
    const u16 argc = static_cast<u16>(counted.count + 1);
    // Covers the characters, a NUL and a pointer per argument, the null pointer, and one or two
    // spare bytes that keep the size even. An 8-character path with arguments a and bc has argc 3
    // and needs 3 + 8 + 9 + 2 = 22 bytes; room is 24.
    const u16 room = static_cast<u16>((counted.chars + path_length + 2 + 3 * argc + 2) & 0xFFFE);
    const u16 old_sp = cpu.SP;
    const u16 k = static_cast<u16>(old_sp - room);
    ds_write16(CRT_ARGC, argc);
    ds_write16(CRT_ARGV, k);
    // Must precede the copying: when the byte total is odd, the last string's NUL falls on the
    // first byte of this word.
    mem_write16(cpu.SS, static_cast<u16>(old_sp - 2), cpu.SS);
    mem_write16(cpu.SS, static_cast<u16>(k - 2), cpu.SS);

    // The strings start behind argc pointers and the null pointer, at k + 8 for argc 3.
    u16 to = static_cast<u16>(k + 2 * (argc + 1));
    mem_write16(cpu.SS, k, to);
    for (u16 i = 0; i < path_length; ++i)
        mem_write8(cpu.SS, static_cast<u16>(to + i),
                   mem_read8(far_segment(path), static_cast<u16>(far_offset(path) + i)));
    mem_write8(cpu.SS, static_cast<u16>(to + path_length), 0);
    to = static_cast<u16>(to + path_length + 1);
    // argv[0] is already in place, so the copying pass starts with the second slot and the byte
    // after the path's NUL.
    const tail_pass copied = scan_tail(psp, true, static_cast<u16>(k + 2), to);
    mem_write16(cpu.SS, static_cast<u16>(k + 2 * argc), 0);
    cpu.SI = copied.end;
    // Lowering SP to the pointer array keeps the whole block reserved; later pushes would
    // overwrite it otherwise.
    cpu.SP = k;
}

void crt_cinit() {
    // Function 35h returns the present handler in ES:BX. It must be saved before function 25h
    // replaces it, since crt_restore_vectors puts it back.
    dos(0x3500);
    ds_write16(CRT_SAVED_INT0, cpu.BX);
    ds_write16(static_cast<u16>(CRT_SAVED_INT0 + 2), cpu.ES);
    const u16 ds = cpu.DS;
    // Function 25h takes the new handler in DS:DX, so DS leaves the data segment for this one
    // call.
    cpu.DS = CRT_CODE_SEGMENT;
    cpu.DX = DIVIDE_HANDLER_ENTRY;
    dos(0x2500);
    cpu.DS = ds;

    if (ds_read16(static_cast<u16>(CRT_FLOAT_HOOK + 2)) != 0) {
        const far_pointer hook = ds_read_far(CRT_FLOAT_HOOK);
        cpu.SI = mem_read16(psp_segment(), PSP_ENVIRONMENT);
        cpu.AX = ds_read16(0x2B2A);
        cpu.DX = ds_read16(0x2B2C);
        cpu.DS = cpu.DX;
        // BX selects the hook's operation: 0 and then 3 here, 2 in crt_restore_vectors. Carry
        // after the first call means failure and leads to the fatal error, with DS put back
        // beforehand.
        cpu.BX = 0;
        cpu_push16(CRT_CODE_SEGMENT);
        cpu_push16(0x027D);
        cpu_far_call(far_segment(hook), far_offset(hook));
        if (cpu_flags() & FLAG_CF) {
            cpu.DS = cpu.SS;
            cpu.AX = CRT_MSG_FLOAT;
            crt_fatal_error();
            return;
        }
        cpu.AX = ds_read16(0x2B2E);
        cpu.DX = ds_read16(0x2B30);
        cpu.DS = cpu.DX;
        cpu.BX = 3;
        cpu_push16(CRT_CODE_SEGMENT);
        cpu_push16(0x0293);
        cpu_far_call(far_segment(hook), far_offset(hook));
        cpu.DS = cpu.SS;
    }

    // Handle modes a parent passed down. Only 20 handles have flags: the letters after the
    // twentieth pair would run into crt_argc, so decoding stops there.
    const u16 env = mem_read16(psp_segment(), PSP_ENVIRONMENT);
    u16 at = 0;
    while (env != 0 && mem_read8(env, at) != 0) {
        const u16 n = bounded_strlen(env, at, ENV_SCAN_LIMIT);
        // A string with no NUL within this reach ends the search, and no inherited modes are
        // taken.
        if (n == ENV_SCAN_LIMIT) break;
        bool match = n >= 13;
        for (u16 i = 0; i < 13 && match; ++i)
            match = mem_read8(env, static_cast<u16>(at + i)) == FILE_INFO[i];
        if (match) {
            u16 p = static_cast<u16>(at + 13);
            for (u16 h = 0; h < CRT_HANDLE_FLAGS_MAX; ++h) {
                const u8 a = mem_read8(env, p), b = mem_read8(env, static_cast<u16>(p + 1));
                // Any character below A, including the closing NUL, ends the list, so decoding
                // cannot run on into the next string.
                if (a < 'A' || b < 'A') break;
                crt_set_handle_flags(h, static_cast<u8>(((a - 'A') << 4) | ((b - 'A') & 0xFF)));
                p = static_cast<u16>(p + 2);
            }
            break;
        }
        at = static_cast<u16>(at + n + 1);
    }

    for (int h = 4; h >= 0; --h) {
        const u16 handle = static_cast<u16>(h);
        // Bit 40h is worked out afresh for handles 0 to 4, overriding what a parent passed down.
        // It stays clear if the DOS query fails, and is set when bit 7 of DX reports a character
        // device.
        crt_set_handle_flags(handle, static_cast<u8>(crt_handle_flags(handle) & ~0x40));
        cpu.BX = handle;
        dos(0x4400);
        if (!(cpu_flags() & FLAG_CF) && (cpu.DX & 0x80))
            crt_set_handle_flags(handle, static_cast<u8>(crt_handle_flags(handle) | 0x40));
    }
    // Start and end are the same address, so the range is empty.
    call_crt_call_far_pointer_table(CRT_EXIT_TABLES, CRT_EXIT_TABLES);
    call_crt_call_far_pointer_table(CRT_EXIT_TABLES, CRT_EXIT_TABLES);
}

// The caller must have set BP to its own frame, because the exit code is read and changed there
// and not passed in. Flags 0000h and 0001h end the program; 0100h and 0101h run the same steps and
// come back.
void crt_do_exit(u16 flags) {
    cpu_push16(flags);
    if ((flags & 0xFF) == 0) {
        call_crt_call_far_pointer_table(0x2D38, 0x2D38);
        call_crt_call_far_pointer_table(CRT_EXIT_TABLES, CRT_EXIT_TABLES_END);
        if (termination_hooks_on())
            near_call(ds_read16(static_cast<u16>(CRT_TERMINATION_HOOKS + 6)), 0x0351);
    }
    call_crt_call_far_pointer_table(CRT_EXIT_TABLES_END, CRT_EXIT_TABLES_END);
    call_crt_call_far_pointer_table(CRT_EXIT_TABLES_END, CRT_EXIT_TABLES_END);
    const u16 failed = call_crt_null_check();
    const u16 code_at = static_cast<u16>(cpu.BP + 6); // frame: caller's
    // A damaged null guard turns exit code 0 into 255. A nonzero code is kept, and the returning
    // forms leave the frame alone.
    if ((flags >> 8) == 0 && failed != 0 && mem_read16(cpu.SS, code_at) == 0)
        mem_write16(cpu.SS, code_at, 255);
    call_crt_restore_vectors();
    cpu_pop16();
    if ((flags >> 8) != 0) return;
    // DOS takes just the low byte, so a code of 0103h ends the program with 3.
    cpu.AX = static_cast<u16>(0x4C00 | (mem_read16(cpu.SS, code_at) & 0xFF));
    crt_int21();
}

// The exit code stays in the caller's frame ([BP+6] after the push), where crt_do_exit reads it
// and may change it.
void crt_exit() {
    cpu_push16(cpu.BP);
    cpu.BP = cpu.SP;
    call_crt_do_exit(0x0000);
}

void crt_exit_quick() {
    cpu_push16(cpu.BP);
    cpu.BP = cpu.SP;
    call_crt_do_exit(0x0001);
}

namespace {
void returning_exit(u16 flags) {
    cpu_push16(cpu.BP);
    cpu.BP = cpu.SP;
    // These forms go back to their caller, so SI, DI and BP are saved here and popped in reverse
    // order.
    cpu_push16(cpu.SI);
    cpu_push16(cpu.DI);
    call_crt_do_exit(flags);
    cpu.DI = cpu_pop16();
    cpu.SI = cpu_pop16();
    cpu.BP = cpu_pop16();
}
} // namespace

void crt_cexit() {
    returning_exit(0x0100);
}

void crt_cexit_quick() {
    returning_exit(0x0101);
}

u16 crt_null_check() {
    u8 x = 0;
    // Changing any single byte of the 66 alters this XOR, which reveals a stray write through a
    // near null pointer.
    for (u16 i = 0; i < CRT_NULL_GUARD_SIZE; ++i) x = static_cast<u8>(x ^ ds_read8(i));
    cpu.CX = 0;
    cpu.flags.DF = 0;
    if (x == CRT_NULL_GUARD_XOR) {
        // The success value is read from the guard's last byte, which is zero in the initial data.
        cpu.AX = ds_read8(CRT_NULL_GUARD_CHECK);
        return cpu.AX;
    }
    call_crt_runtime_error_banner();
    call_crt_runtime_message_write(CRT_MSG_NULL_POINTER);
    cpu.AX = 1;
    return 1;
}

void crt_restore_vectors() {
    const u16 ds = cpu.DS;
    if (ds_read16(static_cast<u16>(CRT_FLOAT_HOOK + 2)) != 0) {
        const far_pointer hook = ds_read_far(CRT_FLOAT_HOOK);
        cpu.BX = 2;
        cpu_push16(CRT_CODE_SEGMENT);
        cpu_push16(0x039D);
        cpu_far_call(far_segment(hook), far_offset(hook));
    }
    // Undoes crt_cinit's change of the divide vector; the old handler goes into DS:DX, and DS is
    // put back after the call.
    cpu.DX = ds_read16(CRT_SAVED_INT0);
    cpu.DS = ds_read16(static_cast<u16>(CRT_SAVED_INT0 + 2));
    dos(0x2500);
    cpu.DS = ds;
    // The record holds a flag, the interrupt number at +1, the offset at +2 and the segment at +4.
    // Number 1Bh would give AX = 251Bh.
    if (ds_read8(CRT_EXTRA_VECTOR) != 0) {
        cpu.DX = ds_read16(static_cast<u16>(CRT_EXTRA_VECTOR + 2));
        cpu.DS = ds_read16(static_cast<u16>(CRT_EXTRA_VECTOR + 4));
        dos(static_cast<u16>(0x2500 | ds_read8(static_cast<u16>(CRT_EXTRA_VECTOR + 1))));
        cpu.DS = ds;
    }
}

void crt_fatal_error() {
    const u16 n = cpu.AX;
    cpu_push16(n);
    call_crt_runtime_error_banner();
    call_crt_runtime_message_write(n);
    if (termination_hooks_on()) {
        cpu.AX = n;
        near_call(ds_read16(static_cast<u16>(CRT_TERMINATION_HOOKS + 4)), 0x023C);
    }
    cpu.AX = 255;
    // The code goes below nothing but the return address, so the exit routine finds 255 where
    // crt_exit expects its argument.
    cpu_push16(255);
    cpu_push16(CRT_CODE_SEGMENT);
    cpu_push16(0x0245);
    cpu_far_call(CRT_CODE_SEGMENT, ds_read16(CRT_EXIT_ROUTINE));
}

void crt_runtime_error_banner() {
    call_crt_runtime_message_write(CRT_MSG_NEW_LINE);
    if (ds_read16(static_cast<u16>(CRT_BANNER_HOOK + 2)) != 0) {
        const far_pointer hook = ds_read_far(CRT_BANNER_HOOK);
        cpu_push16(CRT_CODE_SEGMENT);
        cpu_push16(0x1258);
        cpu_far_call(far_segment(hook), far_offset(hook));
    }
    call_crt_runtime_message_write(CRT_MSG_BANNER);
}

u16 crt_runtime_message_write(u16 n) {
    const u16 text = call_crt_runtime_message_text(n);
    cpu.ES = cpu.DS;
    cpu.DX = n;
    cpu.CX = 0;
    // Offset 0 means there is no such message; nothing is written and the hook is not called.
    if (text == 0) {
        cpu.AX = 0;
        return 0;
    }
    cpu.DX = text;
    cpu.CX = static_cast<u16>(mem_strlen(DATA_SEGMENT, text));
    cpu.BX = 2;
    if (termination_hooks_on()) {
        near_call(ds_read16(static_cast<u16>(CRT_TERMINATION_HOOKS + 2)), 0x14F4);
        // The registers are loaded again because the hook may have changed them.
        cpu.DX = text;
        cpu.CX = static_cast<u16>(mem_strlen(DATA_SEGMENT, text));
        cpu.BX = 2;
    }
    const u16 ds = cpu.DS;
    // Function 40h writes CX bytes from DS:DX to the handle in BX, so DS must be the data segment
    // whatever the caller had.
    cpu.DS = DATA_SEGMENT;
    cpu.AX = 0x4000;
    crt_int21();
    cpu.DS = ds;
    return cpu.AX;
}
