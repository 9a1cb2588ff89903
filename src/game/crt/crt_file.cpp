/*
 * Implements handle-level file input and output on emulated DOS calls: open, close, seek, read,
 * write, delete, file length, and directory searches. Arguments and results travel through the
 * emulated registers, and the wrappers around a DOS call mostly return its carry and leave the
 * result or error code in AX. Opening a handle records its text, device, append and read-only
 * flags in a per-handle table, and later reads, writes and seeks steer by them. Text handles turn
 * CR LF into LF on reading and LF into CR LF on writing, and a Ctrl-Z ends their input. A second
 * family of entry points at the end hands back DOS error codes and skips the flag table.
 */
#include "crt_file.h"

#include "crt_data.h"
#include "dispatch.h"
#include "glue_crt_data.h"
#include "glue_crt_file.h"

namespace {

constexpr u8 CTRL_Z = 0x1A;
constexpr u8 CR = 0x0D;
constexpr u8 LF = 0x0A;

// The write hook of crt_termination_hooks, consulted before every read and write request. The
// game's data never carries the signature, so this is normally a single compare.
void termination_write_hook() {
    if (ds_read16(CRT_TERMINATION_HOOKS) != CRT_TERMINATION_SIGNATURE) return;
    // SP is put back by hand after the call, which drops the pushed word whatever the callee
    // leaves on the stack.
    const u16 saved_sp = cpu.SP;
    cpu_push16(0);
    cpu_far_call(CRT_CODE_SEGMENT, ds_read16(static_cast<u16>(CRT_TERMINATION_HOOKS + 2)));
    cpu.SP = saved_sp;
}

// DOS read (3Fh) or write (40h) of count bytes at DS:dx; returns the carry.
int dos_transfer(u8 function, u16 handle, u16 segment, u16 dx, u16 count) {
    // DOS takes the buffer from DS:DX, so DS is switched for the call and put back. On carry AX
    // holds the error code, otherwise the number of bytes moved, which may be less than count
    // without any carry.
    const u16 saved_ds = cpu.DS;
    cpu.AX = static_cast<u16>(function << 8);
    cpu.BX = handle;
    cpu.CX = count;
    cpu.DS = segment;
    cpu.DX = dx;
    const int carry = call_crt_dos_call();
    cpu.DS = saved_ds;
    return carry;
}

int dos_close(u16 handle) {
    cpu.AX = 0x3E00;
    cpu.BX = handle;
    return call_crt_dos_call();
}

// Without carry AX is the new handle. DS is left at DATA_SEGMENT.
int dos_open(u16 name, u8 mode) {
    cpu.AX = static_cast<u16>(0x3D00 | mode);
    cpu.DS = DATA_SEGMENT;
    cpu.DX = name;
    return call_crt_dos_call();
}

// Attributes of a file by name (4300h get, 4301h set); CX carries them.
int dos_attributes(u8 al, u16 name, u16 attributes) {
    // A get request ignores the attributes argument and leaves its answer in CX, where the callers
    // pick it up.
    cpu.AX = static_cast<u16>(0x4300 | al);
    cpu.CX = attributes;
    cpu.DS = DATA_SEGMENT;
    cpu.DX = name;
    return call_crt_dos_call();
}

// The flag table has one entry per handle below this count, so a handle must pass this test before
// its flags are read or set.
bool handle_in_range(u16 handle) {
    return handle < crt_handle_count();
}

u32 fail32(u16 errno_value, u8 dos_error) {
    crt_fail(errno_value, dos_error);
    return 0xFFFFFFFFu;
}

u32 fail32_dos(u16 code) {
    crt_fail_dos(code);
    return 0xFFFFFFFFu;
}

// DOS returns a new file position with its high half in DX and its low half in AX.
u32 dx_ax() {
    return cpu.AX | static_cast<u32>(cpu.DX) << 16;
}

// The short-write rule: nothing was written. A device whose data begin with Ctrl-Z gives 0;
// anything else is a full disk.
u16 write_disk_full(u16 handle, u16 buffer) {
    if ((crt_handle_flags(handle) & CRT_HANDLE_DEVICE) && ds_read8(buffer) == CTRL_Z) {
        cpu.AX = 0;
        return 0;
    }
    return crt_fail(CRT_ENOSPC, 0);
}

} // namespace

// The offset is split into CX (high) and DX (low), and the new position comes back in DX:AX.
// Negative offsets work as two's complement: 0xFFFFFFFF with method 2 lands one byte before the
// end, with method 1 one byte back from the current position.
int crt_dos_seek(u16 handle, u32 offset, u8 method) {
    cpu.AX = static_cast<u16>(0x4200 | method);
    cpu.BX = handle;
    cpu.CX = static_cast<u16>(offset >> 16);
    cpu.DX = static_cast<u16>(offset);
    return call_crt_dos_call();
}

// Takes the permission in CX and returns a DOS attribute in CX. With permission 0x180 and a zero
// umask bit 0x80 survives, giving 0 (writable); if the umask has 0x80 set the result is 1
// (read-only).
void crt_sopen_attribute() {
    cpu.AX = static_cast<u16>(cpu.CX & ~ds_read16(CRT_UMASK));
    cpu.CX = (cpu.AX & 0x80) ? 0 : 1;
}

// Tries a plain open first, even when creation is allowed, because success or DOS error 2 tells
// whether the file exists. The create step is reached either from that error or from a truncating
// open with read-only access, and both paths meet again where the flags are recorded.
u16 crt_sopen(u16 name, u16 oflag, u16 share, u16 permission) {
    const u16 entry_sp = cpu.SP;
    const u16 share_slot = static_cast<u16>(entry_sp + 8);
    const u16 scratch = static_cast<u16>(entry_sp - 3);
    // The sharing bits of the open mode exist only from DOS 3 on.
    if (crt_dos_major() < 3) share = 0;
    mem_write16(cpu.SS, share_slot, permission);
    const u8 access = static_cast<u8>(oflag & 3);
    // An explicit binary flag wins over a text flag; with neither, bit 0x8000 of the default mode
    // decides.
    bool binary = (oflag & CRT_O_BINARY) != 0;
    if (!(oflag & (CRT_O_BINARY | CRT_O_TEXT)))
        binary = (ds_read16(CRT_DEFAULT_MODE) & 0x8000) != 0;
    const u8 text = binary ? 0 : CRT_HANDLE_TEXT;
    const u8 open_mode = static_cast<u8>(access | lo_byte(share));

    u8 device = 0;
    bool existed = false; // came to the create step from a truncating read-only open
    u16 attribute = 0;
    u16 handle = 0;
    bool do_create = false;

    if (dos_open(name, open_mode)) {
        const u16 code = cpu.AX;
        if (code == 2 && (oflag & CRT_O_CREAT))
            do_create = true;
        else if (code == 2)
            return crt_fail(CRT_ENOENT, 2);
        else
            return crt_fail_dos(code);
    } else {
        handle = cpu.AX;
        // The open succeeded, so the file exists and an exclusive create must fail; the handle is
        // closed first so that it does not leak.
        if ((oflag & CRT_O_CREAT) && (oflag & CRT_O_EXCL)) {
            dos_close(handle);
            return crt_fail(CRT_EEXIST, 0);
        }
        // IOCTL 4400h returns the device word in DX, with bit 7 of DL set for a character device.
        // Devices skip both the truncation and the Ctrl-Z check.
        cpu.AX = 0x4400;
        cpu.BX = handle;
        call_crt_dos_call();
        if (cpu_dl() & 0x80) {
            device = CRT_HANDLE_DEVICE;
        } else if (oflag & CRT_O_TRUNC) {
            // A handle opened for reading cannot cut the file with a write, so it is closed and
            // the create call empties the file instead, reusing the file's present attribute.
            if (access == 0) {
                dos_close(handle);
                dos_attributes(0, name, 0);
                attribute = cpu.CX;
                existed = true;
                do_create = true;
            } else {
                // A DOS write of zero bytes cuts the file at the current position, which is 0
                // straight after the open.
                dos_transfer(0x40, handle, DATA_SEGMENT, name, 0); // truncate here
            }
        } else if (text && access == 2) {
            // A trailing Ctrl-Z of a text file opened for update is removed.
            if (!crt_dos_seek(handle, 0xFFFFFFFFu, 2)) {
                mem_write8(cpu.SS, scratch, 0);
                if (!dos_transfer(0x3F, handle, cpu.SS, scratch, 1) && cpu.AX == 1 &&
                    mem_read8(cpu.SS, scratch) == CTRL_Z) {
                    // Reading the last byte moved the position to the end, so it must step back
                    // one byte before the zero-length write, or nothing would be cut.
                    crt_dos_seek(handle, 0xFFFFFFFFu, 2);
                    dos_transfer(0x40, handle, DATA_SEGMENT, name, 0);
                }
            }
            // The check moved the file position, and the caller expects to start at 0.
            crt_dos_seek(handle, 0, 0);
        }
    }

    if (do_create) {
        if (!existed) {
            cpu.CX = permission;
            call_crt_sopen_attribute();
            attribute = cpu.CX;
            mem_write16(cpu.SS, share_slot, attribute);
        }
        // The create call gives a read/write handle without sharing bits, so it can be kept only
        // if that is what was asked for. Otherwise the file is closed and reopened with open_mode.
        const bool keep_open = share == 0 && access == 2;
        cpu.AX = 0x3C00;
        // The read-only bit is held back when a reopen follows, since DOS would refuse to reopen a
        // read-only file for writing. With attribute 1 and access 1 the file is created with 0,
        // reopened, and only then marked read-only.
        cpu.CX = keep_open ? attribute : static_cast<u16>(attribute & ~1u);
        cpu.DS = DATA_SEGMENT;
        cpu.DX = name;
        if (call_crt_dos_call()) return crt_fail_dos(cpu.AX);
        handle = cpu.AX;
        if (!keep_open) {
            dos_close(handle);
            if (dos_open(name, open_mode)) return crt_fail_dos(cpu.AX);
            handle = cpu.AX;
            if (!existed && (attribute & 1)) {
                if (dos_attributes(1, name, static_cast<u16>(attribute | 1)))
                    return crt_fail_dos(cpu.AX);
            }
        }
    }

    u8 attribute_bits = 0;
    if (!device) {
        if (!dos_attributes(0, name, 0) && (cpu.CX & 1)) attribute_bits |= CRT_HANDLE_READ_ONLY;
        if (oflag & CRT_O_APPEND) attribute_bits |= CRT_HANDLE_APPEND;
    }
    // DOS can hand out a handle the flag table has no entry for; it is closed again since its
    // flags could not be kept.
    if (!handle_in_range(handle)) {
        dos_close(handle);
        return crt_fail(CRT_EMFILE, 0);
    }
    // Writes the whole flag byte, so nothing from an earlier use of the same handle number
    // remains.
    crt_set_handle_flags(handle, static_cast<u8>(text | device | attribute_bits | CRT_HANDLE_OPEN));
    cpu.AX = handle;
    return handle;
}

u16 crt_close(u16 handle) {
    if (!handle_in_range(handle)) return crt_fail(CRT_EBADF, 0);
    // The flags are cleared only after DOS has closed the handle; a failed close leaves them as
    // they were.
    if (dos_close(handle)) return crt_fail_dos(cpu.AX);
    crt_set_handle_flags(handle, 0);
    cpu.AX = 0;
    return 0;
}

u32 crt_lseek(u16 handle, u32 offset, u16 origin) {
    if (!handle_in_range(handle)) return fail32(CRT_EBADF, 0);
    const u8 method = lo_byte(origin);
    // Only a negative offset can lead before the start of the file, so only then is the target
    // worked out beforehand. At position 10, offset -20 with origin 1 gives -10 and fails with
    // EINVAL, leaving the position at 10.
    if (static_cast<i32>(offset) < 0) {
        if (origin == 0) return fail32(CRT_EINVAL, 0);
        if (crt_dos_seek(handle, 0, 1)) return fail32_dos(cpu.AX);
        const u32 current = dx_ax();
        u32 base = current;
        if (origin == 2) {
            if (crt_dos_seek(handle, 0, 2)) return fail32_dos(cpu.AX);
            base = dx_ax();
        }
        if (static_cast<i32>(base + offset) < 0) {
            // Finding the end moved the file position, so the old one is restored before the call
            // fails.
            if (origin == 2) crt_dos_seek(handle, current, 0);
            return fail32(CRT_EINVAL, 0);
        }
    }
    if (crt_dos_seek(handle, offset, method)) return fail32_dos(cpu.AX);
    // A successful seek lifts the end mark set by a Ctrl-Z, so reading can go on from the new
    // position.
    crt_set_handle_flags(handle, static_cast<u8>(crt_handle_flags(handle) & ~CRT_HANDLE_EOF));
    return dx_ax();
}

// Reads up to count raw bytes, then for a text handle compacts them in place. The result can
// therefore be smaller than what DOS delivered: "a", CR, LF, "b" is 4 bytes read and returns 3.
u16 crt_read(u16 handle, u16 buffer, u16 count) {
    const u16 scratch = static_cast<u16>(cpu.SP - 3);
    if (!handle_in_range(handle)) return crt_fail(CRT_EBADF, 0);
    u8 flags = crt_handle_flags(handle);
    // Once a Ctrl-Z has been met, reads return 0 without asking DOS, until a seek clears the flag.
    if (count == 0 || (flags & CRT_HANDLE_EOF)) {
        cpu.AX = 0;
        return 0;
    }
    termination_write_hook();
    if (dos_transfer(0x3F, handle, DATA_SEGMENT, buffer, count))
        return crt_fail(CRT_EBADF, cpu_al());
    const u16 got = cpu.AX;
    if (!(flags & CRT_HANDLE_TEXT)) return got;
    // This flag describes the latest read only, so it is cleared before the first raw byte is
    // tested for LF.
    flags = static_cast<u8>(flags & ~CRT_HANDLE_LF_FIRST);
    if (got == 0) {
        crt_set_handle_flags(handle, flags);
        cpu.AX = 0;
        return 0;
    }
    if (ds_read8(buffer) == LF) flags |= CRT_HANDLE_LF_FIRST;
    crt_set_handle_flags(handle, flags);

    // Each input byte yields at most one output byte, so out never overtakes the byte being read
    // and the same buffer can serve for both.
    u16 out = buffer;
    for (u16 i = 0; i < got; ++i) {
        const u8 c = ds_read8(static_cast<u16>(buffer + i));
        if (c == CTRL_Z) {
            // The Ctrl-Z itself and whatever follows it in the buffer are left out of the returned
            // count.
            crt_set_handle_flags(handle,
                                 static_cast<u8>(crt_handle_flags(handle) | CRT_HANDLE_EOF));
            break;
        }
        if (c != CR) {
            ds_write8(out, c);
            out = static_cast<u16>(out + 1);
            continue;
        }
        if (i + 1 < got) {
            if (ds_read8(static_cast<u16>(buffer + i + 1)) == LF) continue; // CR of a CR LF
            ds_write8(out, CR);
            out = static_cast<u16>(out + 1);
            continue;
        }
        // CR as the last byte read: look at the byte after it.
        if (crt_handle_flags(handle) & CRT_HANDLE_DEVICE) {
            cpu.AX = 0x4400;
            cpu.BX = handle;
            call_crt_dos_call();
            // Bit 0x20 is the device's raw mode. In cooked mode one further byte is read and
            // discarded, taking the LF that follows the CR; in raw mode nothing more is read.
            // Either way the CR is delivered as LF.
            if (!(cpu.DX & 0x20)) {
                if (dos_transfer(0x3F, handle, cpu.SS, scratch, 1)) return crt_fail_dos(cpu.AX);
            }
            ds_write8(out, LF);
            out = static_cast<u16>(out + 1);
            break;
        }
        mem_write8(cpu.SS, scratch, 0);
        if (dos_transfer(0x3F, handle, cpu.SS, scratch, 1)) return crt_fail_dos(cpu.AX);
        const u8 next = mem_read8(cpu.SS, scratch);
        // End of file right after the CR: it belongs to no pair and is kept.
        if (cpu.AX == 0) {
            ds_write8(out, CR);
        } else if (count == 1 && next == LF) {
            ds_write8(out, LF);
        } else {
            // The extra byte was not part of the request, so it is given back by seeking one byte
            // back. If a 4-byte read gets "abc" and CR with LF next, it returns 3 and the
            // following read starts at the LF.
            crt_dos_seek(handle, 0xFFFFFFFFu, 1);
            if (next == LF) break; // the LF comes with the next read
            ds_write8(out, CR);
        }
        out = static_cast<u16>(out + 1);
    }
    cpu.AX = static_cast<u16>(out - buffer);
    return cpu.AX;
}

u16 crt_write(u16 handle, u16 buffer, u16 count) {
    const u16 entry_sp = cpu.SP;
    if (!handle_in_range(handle)) return crt_fail(CRT_EBADF, 0);
    const u8 flags = crt_handle_flags(handle);
    // The move to the end is repeated for each write, since the position may have changed since
    // the last one. It comes before the test for a zero count, so an empty write moves the
    // position too.
    if (flags & CRT_HANDLE_APPEND) {
        if (crt_dos_seek(handle, 0, 2)) return crt_fail_dos(cpu.AX);
    }
    if (count == 0) {
        cpu.AX = 0;
        return 0;
    }
    bool has_lf = false;
    if (flags & CRT_HANDLE_TEXT) {
        for (u16 i = 0; i < count && !has_lf; ++i)
            has_lf = ds_read8(static_cast<u16>(buffer + i)) == LF;
    }
    // Without an LF there is nothing to translate, so the caller's buffer goes to DOS directly,
    // and a partial write returns the count DOS took.
    if (!has_lf) {
        termination_write_hook();
        if (dos_transfer(0x40, handle, DATA_SEGMENT, buffer, count))
            return crt_fail(CRT_EBADF, cpu_al());
        if (cpu.AX != 0) return cpu.AX;
        return write_disk_full(handle, buffer);
    }

    // Text with LFs: translate through a buffer in the emulated stack below the entry SP.
    const u16 limit = crt_stack_limit();
    const u16 frame = static_cast<u16>(entry_sp - 14);
    const u16 free = frame > limit ? static_cast<u16>(frame - limit) : 0;
    if (free <= 168) {
        mem_write16(cpu.SS, static_cast<u16>(entry_sp - 2), cpu.BP);
        mem_write16(cpu.SS, static_cast<u16>(entry_sp - 4), 0);
        mem_write16(cpu.SS, static_cast<u16>(entry_sp - 6), 0);
        mem_write16(cpu.SS, static_cast<u16>(entry_sp - 10), frame);
        mem_write16(cpu.SS, static_cast<u16>(entry_sp - 12), cpu.DI);
        mem_write16(cpu.SS, static_cast<u16>(entry_sp - 14), cpu.SI);
        cpu.SP = frame;
        cpu_push16(CRT_CODE_SEGMENT);
        cpu_push16(0x20B2);
        cpu.AX = 0xFFFC;
        crt_chkstk(); // always an overflow
        cpu.SP = entry_sp;
        return cpu.AX;
    }
    // Both limits are the buffer size plus 40 bytes: 168 is 128 + 40 and 552 is 512 + 40. With 300
    // bytes free the small buffer is used.
    const u16 size = free >= 552 ? 512 : 128;
    const u16 start = static_cast<u16>(entry_sp - 16 - size);
    // SP goes below the buffer, so that pushes made by the hook and the DOS calls cannot overwrite
    // the text waiting in it.
    cpu.SP = static_cast<u16>(start - 8);

    u16 written = 0; // bytes DOS took
    u16 crs = 0;     // CRs placed so far
    u16 fill = start;
    bool stopped = false;
    // Writes the filled part. Returns false when the output stops (or fails: *failed set).
    auto flush = [&](bool *failed) {
        const u16 pending = static_cast<u16>(fill - start);
        if (pending == 0) return true;
        termination_write_hook();
        if (dos_transfer(0x40, handle, cpu.SS, start, pending)) {
            // An error counts as a failure only if nothing was written before. Otherwise the
            // output just stops and the caller gets a partial count.
            if (written == 0) {
                crt_fail(CRT_EBADF, cpu_al());
                *failed = true;
            }
            return false;
        }
        const u16 took = cpu.AX;
        // Added before the comparison, so written is 0 below only if this and all earlier flushes
        // wrote nothing.
        written = static_cast<u16>(written + took);
        if (took != pending) {
            if (written == 0) {
                write_disk_full(handle, buffer);
                if (cpu.AX == 0) {
                    // Device and Ctrl-Z: AL = 0, AH = the flags of comparing the lengths.
                    flags_set_compare16(pending, took);
                    cpu.AX = static_cast<u16>(lo_byte(cpu_flags() & ~FLAG_CF) << 8);
                }
                *failed = true;
            }
            return false;
        }
        fill = start;
        return true;
    };
    bool failed = false;
    for (u16 i = 0; i < count && !stopped; ++i) {
        const u8 c = ds_read8(static_cast<u16>(buffer + i));
        if (c == LF) {
            // An LF needs two bytes, and room is checked before each of them. The CR may thus be
            // the last byte of one flush and its LF the first of the next.
            if (fill == static_cast<u16>(start + size) && !flush(&failed)) {
                stopped = true;
                break;
            }
            mem_write8(cpu.SS, fill, CR);
            fill = static_cast<u16>(fill + 1);
            ++crs;
        }
        if (fill == static_cast<u16>(start + size) && !flush(&failed)) {
            stopped = true;
            break;
        }
        mem_write8(cpu.SS, fill, c);
        fill = static_cast<u16>(fill + 1);
    }
    if (!stopped) flush(&failed);
    // Every way out of the loop comes through here, so the stack space is released on failure too.
    cpu.SP = entry_sp;
    if (failed) return cpu.AX;
    // The inserted CRs are taken off, so the caller can compare the result with count. For "a",
    // LF, "b" DOS takes 4 bytes, one CR was added, and the result is 3.
    const i32 result = static_cast<i32>(written) - crs;
    if (result < 0) return crt_fail_dos(static_cast<u16>(result));
    cpu.AX = static_cast<u16>(result);
    return cpu.AX;
}

u16 crt_remove(u16 name) {
    cpu.AX = 0x4100;
    cpu.DS = DATA_SEGMENT;
    cpu.DX = name;
    if (call_crt_dos_call()) return crt_fail_dos(cpu.AX);
    cpu.AX = 0;
    return 0;
}

// Measures the length by seeking to the end and then returning to the old position; the last seek
// is skipped if the position was already at the end.
u32 crt_filelength(u16 handle) {
    if (static_cast<i16>(handle) < 0 || !handle_in_range(handle)) {
        crt_set_errno(CRT_EBADF);
        cpu.AX = cpu.DX = 0xFFFF;
        return 0xFFFFFFFFu;
    }
    const u32 current = call_crt_lseek(handle, 0, 1);
    if (current == 0xFFFFFFFFu) return current;
    const u32 end = call_crt_lseek(handle, 0, 2);
    if (end == 0xFFFFFFFFu) return end;
    if (end != current) call_crt_lseek(handle, current, 0);
    cpu.AX = static_cast<u16>(end);
    cpu.DX = static_cast<u16>(end >> 16);
    return end;
}

namespace {

// Takes a far buffer and moves the bytes untranslated. Success returns 0 and stores the
// transferred count at count_out; on failure the low byte of the DOS code is returned and
// count_out is not touched.
u16 dos_read_write(u8 function, u16 handle, far_pointer buffer, u16 count, u16 count_out) {
    termination_write_hook();
    if (dos_transfer(function, handle, far_segment(buffer), far_offset(buffer), count)) {
        const u16 code = cpu.AX;
        call_crt_dos_map_error(code);
        cpu.AX = lo_byte(code);
        return cpu.AX;
    }
    ds_write16(count_out, cpu.AX);
    cpu.AX = 0;
    return 0;
}

// DOS puts search results in the current disk transfer area, so this points that area at record
// for one call and then restores the previous one.
u16 dos_find(bool first, u16 pattern, u16 attributes, u16 record) {
    cpu.AX = 0x2F00;
    call_crt_dos_call();
    // Function 2Fh returns the old transfer area in ES:BX, registers that later calls may change.
    const u16 saved_seg = cpu.ES, saved_off = cpu.BX;
    cpu.AX = 0x1A00;
    cpu.DS = DATA_SEGMENT;
    cpu.DX = record;
    call_crt_dos_call();
    if (first) {
        cpu.AX = 0x4E00;
        cpu.CX = attributes;
        cpu.DX = pattern;
    } else {
        // Find-next takes no pattern; it continues from the search state that find-first left in
        // the transfer area. The caller must pass the same record, with that state unchanged.
        cpu.AX = 0x4F00;
    }
    const int carry = call_crt_dos_call();
    // Saved before the transfer area is restored, because that call loads AX anew.
    const u16 code = cpu.AX;
    cpu.AX = 0x1A00;
    cpu.DS = saved_seg;
    cpu.DX = saved_off;
    call_crt_dos_call();
    // DS held the segment of the old transfer area and must point at the program's data again
    // before the error mapping.
    cpu.DS = DATA_SEGMENT;
    if (carry) {
        call_crt_dos_map_error(code);
        cpu.AX = lo_byte(code);
        return cpu.AX;
    }
    cpu.AX = 0;
    return 0;
}

} // namespace

u16 crt_dos_read(u16 handle, far_pointer buffer, u16 count, u16 count_out) {
    return dos_read_write(0x3F, handle, buffer, count, count_out);
}

u16 crt_dos_write(u16 handle, far_pointer buffer, u16 count, u16 count_out) {
    return dos_read_write(0x40, handle, buffer, count, count_out);
}

u16 crt_dos_findfirst(u16 pattern, u16 attributes, u16 record) {
    return dos_find(true, pattern, attributes, record);
}

u16 crt_dos_findnext(u16 record) {
    return dos_find(false, 0, 0, record);
}
