// DOS services: interrupt 21h as DOS 5.0 answers it, as far as the game and its run-time need.
// Files are host files behind a table of DOS handles; memory is the MCB chain from 00FFh.
#include "dos.h"

#include "files_driver.h"
#include "poll.h"
#include "program_chain.h"
#include "said_once.h"
#include "settings.h"
#include "sound_driver.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

char dos_command_line[128];

namespace {

unsigned long long steady_ms() {
    return static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now().time_since_epoch())
                                               .count());
}

} // namespace

const dos_links_table dos_links_default = {
    machine_clock,
    machine_clock_is_virtual,
    machine_clock_advance,
    machine_poll,
    input_pump_events,
    input_wait,
    input_quit_requested,
    host_fopen,
    host_game_path,
    machine_chain_program,
    steady_ms,
    host_sync_file,
    host_sync_folder,
    host_open_regular,
};
dos_links_table dos_links = dos_links_default;

namespace {

// DOS error codes used here.
enum : u16 {
    ERR_FUNCTION = 1,
    ERR_NOT_FOUND = 2,
    ERR_PATH = 3,
    ERR_TOO_MANY = 4,
    ERR_ACCESS = 5,
    ERR_HANDLE = 6,
    ERR_MCB_DAMAGED = 7,
    ERR_MEMORY = 8,
    ERR_BLOCK = 9,
    ERR_FORMAT = 11,
    ERR_NO_MORE = 18,
    ERR_SEEK = 25,
    ERR_READ_FAULT = 30, // 1Eh
};

struct dos_handle {
    std::FILE *file;    // null: free (or a standard handle)
    bool config;        // opened on CONFIG.NVT: reads are patched
    bool device;        // opened on EMMXXXX0: shares the stand-in file
    u32 writes_seen;    // dos_writes at this handle's last read
    bool writable;      // opened for writing
    const void *memory; // a stream over memory kept for the run (see host_memory_stream_note)
    std::size_t memory_length;
    bool wrote; // bytes were written (or the file cut) through it: flushed to the disk at close
};

dos_handle handles[DOS_HANDLES];
// Writes through any handle so far; starts at 1 so that a new handle's first read seeks.
u32 dos_writes = 1;
std::FILE *ems_device_file = nullptr; // the EMMXXXX0 stand-in, created on first use

constexpr int FIND_MAX = 512;
constexpr size_t FIND_NAME = 16; // 15 characters and a NUL
std::vector<std::string> find_list;
size_t find_cursor = 0;
char find_pattern[FIND_NAME];
u16 dta_segment = DOS_PSP_SEGMENT, dta_offset = 0x80;

bool trace_dos = false;

// Set by the delete of a saved game's file and cleared as the next DOS call begins: a save puts
// its temporary file in the slot's place by the call after that delete.
bool slot_file_deleted = false;
// The host's time (steady milliseconds) at which a quit was first held, 0 while none is.
unsigned long long quit_held_since = 0;
bool ends_with_sav(const std::string &s);

void succeed() {
    cpu_set_carry(0);
}

void fail(u16 code) {
    cpu.AX = code;
    cpu_set_carry(1);
}

// The host's reason for the last file call that failed (an errno value), for the callers that
// tell the player's host why a file could not be written.
int host_error = 0;
// What stands in a file's place when that is the reason (host_path_not_regular), else null.
const char *host_error_in_place = nullptr;
// The host call that failed, and whether it failed at a rename's new name.
dos_failed_call host_error_call = dos_failed_call::none;
bool host_error_at_new_name = false;
// The host's reason why the folder could not be flushed after the last rename that was done
// (an errno value), 0 when none.
int folder_unflushed = 0;
// Whether a quit waits for the hall of honour's record (dos_quit_hold_for_record).
bool record_holds_quit = false;

void fail_host(u16 code, dos_failed_call call, int error) {
    host_error = error != 0 ? error : EIO;
    host_error_in_place = nullptr;
    host_error_call = call;
    host_error_at_new_name = false;
    fail(code);
}

// A failure at path: its reason is what stands there when that is no regular file, a folder
// apart ("a link to a missing file", "not a regular file (a FIFO)"), else the errno value.
void fail_at_path(u16 code, dos_failed_call call, const char *path, int error) {
    const char *in_place = host_path_not_regular(path);
    fail_host(code, call, error);
    host_error_in_place = in_place;
}

// The same at a rename's new name.
void fail_at_new_name(dos_failed_call call, const char *path, int error) {
    fail_at_path(ERR_ACCESS, call, path, error);
    host_error_at_new_name = true;
}

// The folder part of a path ("." for a bare name).
std::string folder_of(const char *path) {
    const char *slash = std::strrchr(path, '/');
    if (!slash) return ".";
    if (slash == path) return "/";
    return std::string(path, static_cast<std::size_t>(slash - path));
}

// A DOS name as the game gives it: the part after the last separator, upper case, at most 63
// characters. The name is read from seg:off, at most 127 characters, the offset wrapping.
void read_dos_name(u16 seg, u16 off, char *out) {
    char raw[128];
    mem_read_string(seg, off, raw, sizeof raw);
    const char *base = raw;
    for (const char *p = raw; *p; ++p) {
        if (*p == '/' || *p == ':' || *p == '\\') base = p + 1;
    }
    size_t n = 0;
    for (; base[n] && n < 63; ++n) {
        out[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(base[n])));
    }
    out[n] = '\0';
}

// "", "." and ".." name no file: refused before any host path is formed.
u16 refuse_name(const char *name) {
    if (name[0] == '\0') return ERR_NOT_FOUND;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return ERR_PATH;
    return 0;
}

// Folders, devices and pipes are refused; a stream without a descriptor (a built-in text held
// in memory) counts as a file.
bool is_regular(std::FILE *f) {
    const int fd = fileno(f);
    struct stat st;
    if (fd < 0 || host_looks.open_file(fd, &st) != 0) return true;
    return S_ISREG(st.st_mode);
}

// Whether a failed look at a path found nothing there (errno's value), rather than failing.
bool look_found_nothing(int error) {
    return error == ENOENT || error == ENOTDIR;
}

int free_handle() {
    for (int h = DOS_FIRST_FILE_HANDLE; h < DOS_HANDLES; ++h) {
        if (!handles[h].file) return h;
    }
    return -1;
}

dos_handle *file_handle(u16 bx) {
    if (bx >= DOS_HANDLES || !handles[bx].file) return nullptr;
    return &handles[bx];
}

std::FILE *device_file() {
    // An anonymous temporary file: no name that another process could predict or replace.
    if (!ems_device_file) ems_device_file = std::tmpfile();
    return ems_device_file;
}

// The shows run as C loops and have no program file; the game's exec reads a program's header
// before it runs it, so a show's name opens a bare header of an empty program.
std::FILE *show_program_header() {
    static const u8 header[32] = {'M', 'Z', 32, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF};
    return host_temp_file("show.exe", header, sizeof header);
}

// 3Dh, 3Ch and 5Bh.
void dos_open(bool create) {
    char name[64];
    read_dos_name(cpu.DS, cpu.DX, name);
    const u8 al = cpu_al();
    const int h = free_handle();
    if (h < 0) return fail(ERR_TOO_MANY);
    if (!create && std::strcmp(name, "EMMXXXX0") == 0) {
        std::FILE *f = device_file();
        if (!f) return fail(ERR_NOT_FOUND);
        handles[h] = {f, false, true, 0, true, nullptr, 0, false};
        cpu.AX = static_cast<u16>(h);
        return succeed();
    }
    if (const u16 refused = refuse_name(name)) {
        std::fprintf(stderr, "dos: open %s (%02x) -> %s\n", settings_shown(name).c_str(), al,
                     "not found");
        return fail(refused);
    }
    std::FILE *f = nullptr;
    bool writable = true;
    host_open_failed_at_look = false; // an opener that does not reach the host's leaves it so
    if (create) {
        f = dos_links.open(name, "w+b");
    } else if (al & 3) {
        f = dos_links.open(name, "r+b");
        // An open for reading and writing of a file that may be read but not written gives a
        // handle for reading (its writes are refused); an open for writing only, or one that
        // failed for another reason (an I/O error), fails with the host's reason.
        if (!f && (al & 3) == 2 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            f = dos_links.open(name, "rb");
            writable = false;
        }
    } else {
        f = dos_links.open(name, "rb");
        writable = false;
    }
    int error = errno;
    // A file opened whose look then failed: the look is the call that failed.
    const dos_failed_call failed =
        host_open_failed_at_look ? dos_failed_call::look : dos_failed_call::open;
    if (!f && !create && program_chain_runs_show(name)) f = show_program_header();
    if (f && !is_regular(f)) {
        std::fclose(f);
        f = nullptr;
        error = EISDIR;
    }
    if (trace_dos || !f) {
        std::fprintf(stderr, "dos: open %s (%02x) -> %s\n", settings_shown(name).c_str(), al,
                     f ? "ok" : "not found");
    }
    if (!f) {
        // The game folder's entry, when there is one, tells what stands there; a name found
        // nowhere is missing, whatever errno a look-up elsewhere left.
        char path[2048];
        if (dos_links.game_path(name, path))
            return fail_at_path(ERR_NOT_FOUND, failed, path, error);
        return fail_host(ERR_NOT_FOUND, failed, create ? error : ENOENT);
    }
    // Unbuffered when it can be written: a write reaches the host file at once, so its count
    // is the count written (a full disk shows in the call that hit it, not at a later close).
    // A stream only read keeps its buffer (a file served from memory would otherwise be read
    // byte by byte); dos_read drops it after any handle wrote.
    if (writable) std::setvbuf(f, nullptr, _IONBF, 0);
    const void *memory = nullptr;
    std::size_t memory_length = 0;
    if (!host_memory_stream_take(f, &memory, &memory_length) || fileno(f) >= 0) {
        memory = nullptr;
        memory_length = 0;
    }
    handles[h] = {
        f, std::strcmp(name, "CONFIG.NVT") == 0, false, 0, writable, memory, memory_length, false};
    cpu.AX = static_cast<u16>(h);
    succeed();
}

void dos_close() {
    const u16 bx = cpu.BX;
    if (dos_handle *d = file_handle(bx)) {
        const bool device = d->device;
        const bool wrote = d->wrote;
        std::FILE *f = d->file;
        *d = {};
        if (device) return succeed();
        // A file written through the handle is on the disk when its close succeeds: a save or
        // the hall of honour deletes or sets aside the older file and renames this one in its
        // place only after that, so a power cut can cost the newer file but never both. A flush
        // that fails fails the close; the caller's line says so (the file is whole in memory
        // only, and the caller keeps the older one).
        int sync_error = 0;
        if (wrote && std::fflush(f) == 0 && fileno(f) >= 0)
            sync_error = dos_links.sync_file(fileno(f));
        if (std::fclose(f) != 0) {
            // The last buffered bytes did not reach the disk: the file is incomplete.
            std::fprintf(stderr, "dos: close of handle %u: the file could not be written\n", bx);
            return fail_host(ERR_ACCESS, dos_failed_call::close, errno);
        }
        if (sync_error != 0) return fail_host(ERR_ACCESS, dos_failed_call::flush, sync_error);
        return succeed();
    }
    if (bx < DOS_FIRST_FILE_HANDLE) return succeed();
    fail(ERR_HANDLE);
}

void dos_read() {
    const u16 bx = cpu.BX;
    if (bx == 0) {
        cpu.AX = 0;
        return succeed();
    }
    dos_handle *d = file_handle(bx);
    if (!d) return fail(ERR_HANDLE);
    std::FILE *f = d->file;
    // After a write through any handle the stream's buffer may hold old bytes: it is dropped
    // (a flush does that to a stream being read) and the seek lets a read follow a write on
    // the same stream. While nothing was written the next read is served from the buffer.
    if (d->writes_seen != dos_writes) {
        std::fflush(f);
        std::fseek(f, 0, SEEK_CUR);
        d->writes_seen = dos_writes;
    }
    const long position = d->config ? std::ftell(f) : 0;
    u32 linear = mem_linear(cpu.DS, cpu.DX);
    u32 total = 0;
    u8 piece[4096];
    while (total < cpu.CX) {
        const size_t want = std::min<size_t>(sizeof piece, cpu.CX - total);
        errno = 0;
        const size_t got = std::fread(piece, 1, want, f);
        for (size_t i = 0; i < got; ++i, ++linear) {
            if (linear < DOS_SNAPSHOT_SIZE) dos_memory[linear] = piece[i];
        }
        total += static_cast<u32>(got);
        if (got < want) {
            // A read that fails (a bad sector, a network folder gone) is a read fault, as DOS
            // reports one, never an end of file: a reader must not take a file it could not
            // read for one cut short. The stream's error is cleared, so a later read tries
            // again.
            if (std::ferror(f)) {
                const int error = errno;
                std::clearerr(f);
                return fail_host(ERR_READ_FAULT, dos_failed_call::read, error);
            }
            break;
        }
    }
    if (d->config) dos_patch_music_config(cpu.DS, cpu.DX, position, total);
    cpu.AX = static_cast<u16>(total);
    succeed();
}

void dos_write() {
    const u16 bx = cpu.BX;
    const u16 count = cpu.CX;
    if (bx == 1 || bx == 2) {
        std::FILE *out = bx == 1 ? stdout : stderr;
        for (u32 i = 0; i < count; ++i) {
            std::fputc(mem_read8(cpu.DS, static_cast<u16>(cpu.DX + i)), out);
        }
        std::fflush(out);
        cpu.AX = count;
        return succeed();
    }
    dos_handle *d = file_handle(bx);
    if (!d) return fail(ERR_HANDLE);
    // A handle opened for reading only refuses writes as DOS does (access denied).
    if (!d->writable) return fail_host(ERR_ACCESS, dos_failed_call::write, EACCES);
    std::FILE *f = d->file;
    if (count == 0) {
        // A write of no bytes sets the file's end at the current position, cutting the file
        // short or extending it: the run-time truncates a file it opens for writing this way.
        std::fseek(f, 0, SEEK_CUR);
        const long position = std::ftell(f);
        if (std::fflush(f) != 0 || position < 0)
            return fail_host(ERR_ACCESS, dos_failed_call::write, errno);
        const int fd = fileno(f);
        if (!d->device && fd >= 0 && ftruncate(fd, position) != 0)
            return fail_host(ERR_ACCESS, dos_failed_call::write, errno);
        ++dos_writes; // other handles' read buffers may hold the cut bytes
        d->wrote = true;
        cpu.AX = 0;
        return succeed();
    }
    std::fseek(f, 0, SEEK_CUR); // a write may follow a read on the same stream
    if (trace_dos) {
        std::fprintf(stderr, "dos: write %u bytes at file offset %ld from %04x:%04x\n", count,
                     std::ftell(f), cpu.DS, cpu.DX);
    }
    std::vector<u8> bytes(count);
    mem_read_block(cpu.DS, cpu.DX, bytes.data(), count);
    errno = 0;
    const size_t written = std::fwrite(bytes.data(), 1, count, f);
    ++dos_writes;
    if (written > 0) d->wrote = true;
    if (written < count) {
        // A write past the file-size limit fails with EFBIG (SIGXFSZ is ignored), as one to a
        // full disk fails with ENOSPC: the caller sees the short count either way.
        host_error = errno != 0 ? errno : ENOSPC;
        host_error_in_place = nullptr;
        host_error_call = dos_failed_call::write;
        host_error_at_new_name = false;
    }
    if (written == 0) {
        std::clearerr(f);
        return fail_host(ERR_ACCESS, dos_failed_call::write, host_error);
    }
    cpu.AX = static_cast<u16>(written); // fewer than CX: the disk is full
    succeed();
}

void dos_delete() {
    char name[64];
    read_dos_name(cpu.DS, cpu.DX, name);
    if (const u16 refused = refuse_name(name)) return fail(refused);
    char path[2048];
    // Only a regular file of the game folder can go; a folder there (which the host's opening
    // refuses) is no missing file, and a file served from elsewhere stays.
    // A regular file there goes whether or not it reads (a file the program cannot read is
    // still the name's file); what stands there otherwise is said as it is.
    const bool in_game_folder = dos_links.game_path(name, path) != 0;
    struct stat st;
    if (in_game_folder && host_looks.path(path, &st) != 0) {
        // A look that fails for another reason than the name's absence is no absence: the
        // file may stand there, and the delete fails with the look's reason.
        const int error = errno;
        if (!look_found_nothing(error))
            return fail_at_path(ERR_ACCESS, dos_failed_call::look, path, error);
        if (host_looks.entry(path, &st) == 0)
            return fail_at_path(ERR_ACCESS, dos_failed_call::remove, path, EISDIR);
        if (!look_found_nothing(errno)) return fail_host(ERR_ACCESS, dos_failed_call::look, errno);
        return fail(ERR_NOT_FOUND);
    }
    if (in_game_folder && !S_ISREG(st.st_mode))
        return fail_at_path(ERR_ACCESS, dos_failed_call::remove, path, EISDIR);
    if (!in_game_folder) {
        std::FILE *f = dos_links.open(name, "rb");
        if (!f) return fail(ERR_NOT_FOUND);
        std::fclose(f);
        return fail(ERR_ACCESS);
    }
    if (std::remove(path) != 0) return fail_host(ERR_ACCESS, dos_failed_call::remove, errno);
    slot_file_deleted = ends_with_sav(name);
    host_files_written();
    // The name's removal is put on the disk too. A folder that cannot be flushed does not undo
    // the delete, which has happened: the rename that follows a save's delete flushes the folder
    // again and fails the save when it cannot.
    dos_links.sync_folder(folder_of(path).c_str());
    succeed();
}

void dos_rename() {
    char old_name[64], new_name[64];
    read_dos_name(cpu.DS, cpu.DX, old_name);
    read_dos_name(cpu.ES, cpu.DI, new_name);
    if (const u16 refused = refuse_name(old_name)) return fail(refused);
    if (const u16 refused = refuse_name(new_name)) return fail(refused);
    char old_path[2048], new_path[2048], existing[2048];
    if (!dos_links.game_path(old_name, old_path)) return fail(ERR_NOT_FOUND);
    struct stat st;
    if (host_looks.path(old_path, &st) != 0) {
        // A file whose look fails is not renamed, and not taken for a missing one either.
        const int error = errno;
        if (look_found_nothing(error)) return fail(ERR_NOT_FOUND);
        return fail_host(ERR_ACCESS, dos_failed_call::look, error);
    }
    if (!S_ISREG(st.st_mode)) return fail(ERR_NOT_FOUND);
    std::snprintf(new_path, sizeof new_path, "%s/%s", folder_set.game, new_name);
    // DOS refuses to rename onto an existing name, where the host's rename would replace it.
    // Only the old file itself may already answer to the new name (a change of case).
    const char *target = nullptr;
    if (host_looks.path(new_path, &st) == 0)
        target = new_path;
    else if (!look_found_nothing(errno))
        return fail_at_new_name(dos_failed_call::look, new_path, errno); // unknown there
    else if (dos_links.game_path(new_name, existing))
        target = existing;
    if (target) {
        struct stat old_st;
        const bool found = host_looks.path(target, &st) == 0;
        if (!found && !look_found_nothing(errno))
            return fail_at_new_name(dos_failed_call::look, target, errno);
        if (!found || host_looks.path(old_path, &old_st) != 0 || st.st_ino != old_st.st_ino ||
            st.st_dev != old_st.st_dev) {
            return fail_at_new_name(dos_failed_call::rename, target,
                                    found && S_ISDIR(st.st_mode) ? EISDIR : EEXIST);
        }
    }
    // The file's data is on the disk before its new name is (a file written through a handle
    // was flushed as it closed; a file put back at the start may not have been), and the
    // folder after the rename: a power cut then leaves the old name or the new one, each with
    // its whole file. A data flush that fails refuses the rename, and so does an opening of the
    // file for it that fails (its look, when the open itself was done).
    host_open_failed_at_look = false;
    std::FILE *old_file = dos_links.open_path(old_path, "rb");
    if (!old_file)
        return fail_host(ERR_ACCESS,
                         host_open_failed_at_look ? dos_failed_call::look : dos_failed_call::reopen,
                         errno);
    const int synced = fileno(old_file) >= 0 ? dos_links.sync_file(fileno(old_file)) : 0;
    std::fclose(old_file);
    if (synced != 0) return fail_host(ERR_ACCESS, dos_failed_call::flush, synced);
    if (std::rename(old_path, new_path) != 0)
        return fail_host(ERR_ACCESS, dos_failed_call::rename, errno);
    host_files_written();
    // The rename has happened whatever the folder's flush gives: the file answers to its new
    // name, and the caller's line must say so. A flush that fails (a folder that may be written
    // but not read cannot even be opened for it) is kept for the caller to say that the new
    // name is not surely on the disk yet.
    folder_unflushed = dos_links.sync_folder(folder_of(new_path).c_str());
    succeed();
}

void dos_seek() {
    dos_handle *d = file_handle(cpu.BX);
    if (!d) return fail(ERR_HANDLE);
    const long offset = static_cast<i32>((static_cast<u32>(cpu.CX) << 16) | cpu.DX);
    const int origin = cpu_al() == 0 ? SEEK_SET : cpu_al() == 1 ? SEEK_CUR : SEEK_END;
    if (std::fseek(d->file, offset, origin) != 0) return fail(ERR_SEEK);
    const long pos = std::ftell(d->file);
    if (pos < 0) return fail(ERR_SEEK);
    cpu.AX = static_cast<u16>(pos);
    cpu.DX = static_cast<u16>(static_cast<u32>(pos) >> 16);
    succeed();
}

void dos_attributes() {
    if (cpu_al() != 0) return succeed();
    char name[64];
    read_dos_name(cpu.DS, cpu.DX, name);
    if (const u16 refused = refuse_name(name)) return fail(refused);
    // A file of the game folder answers by its entry, whether or not it can be opened just then:
    // a file whose open fails (a bad sector, a network folder gone) still stands there, and the
    // callers that ask before they write over a name must not take it for a missing one. An
    // entry that cannot be looked at for another reason than its absence fails with the host's
    // reason.
    char path[2048];
    if (dos_links.game_path(name, path) != 0) {
        struct stat st;
        if (host_looks.path(path, &st) == 0) {
            cpu.CX = S_ISDIR(st.st_mode) ? 0x10 : 0x20;
            return succeed();
        }
        if (!look_found_nothing(errno))
            return fail_at_path(ERR_ACCESS, dos_failed_call::look, path, errno);
    }
    std::FILE *f = dos_links.open(name, "rb");
    if (!f) {
        // The shows run as C loops: their programs answer without a file, so that the game's
        // exec, which looks for the file first, reaches the chaining.
        if (!program_chain_runs_show(name)) return fail(ERR_NOT_FOUND);
        cpu.CX = 0x20;
        return succeed();
    }
    std::fclose(f);
    cpu.CX = 0x20;
    succeed();
}

void dos_ioctl() {
    const u16 bx = cpu.BX;
    switch (cpu_al()) {
    case 0:
        if (bx == 0)
            cpu.DX = 0x81;
        else if (bx <= 4)
            cpu.DX = 0x82;
        else if (bx < DOS_HANDLES && handles[bx].device)
            cpu.DX = 0x80;
        else
            cpu.DX = 2;
        break;
    case 7: cpu_set_al(0xFF); break;
    case 8: cpu.AX = 1; break;
    case 9: cpu.DX = 0; break;
    default: break;
    }
    succeed();
}

// ---- Memory blocks ---------------------------------------------------------------------------

// A block that x86 code may have damaged: its type must be M or Z and it must end inside memory.
bool mcb_valid(u16 s) {
    const u8 t = mcb_type(s);
    if (t != 'M' && t != 'Z') return false;
    return static_cast<u32>(s) + 1 + mcb_size(s) <= DOS_CHAIN_LIMIT;
}

u16 mcb_next(u16 s) {
    return static_cast<u16>(s + 1 + mcb_size(s));
}

void dos_allocate() {
    if (dos_mcb_merge() != 0) return fail(ERR_MCB_DAMAGED);
    const u16 want = cpu.BX;
    u16 largest = 0;
    u16 s = DOS_FIRST_MCB;
    for (;;) {
        if (!mcb_valid(s)) return fail(ERR_MCB_DAMAGED);
        const u16 size = mcb_size(s);
        if (mcb_owner(s) == 0) {
            if (size >= want) {
                if (size > want) {
                    const u16 rest = static_cast<u16>(s + want + 1);
                    mcb_set(rest, mcb_type(s), 0, static_cast<u16>(size - want - 1));
                    mem_write8(s, MCB_TYPE, 'M');
                }
                mem_write16(s, MCB_OWNER, DOS_PSP_SEGMENT);
                mem_write16(s, MCB_SIZE, want);
                cpu.AX = static_cast<u16>(s + 1);
                return succeed();
            }
            largest = std::max(largest, size);
        }
        if (mcb_type(s) == 'Z') break;
        s = mcb_next(s);
    }
    cpu.BX = largest;
    fail(ERR_MEMORY);
}

void dos_free() {
    const u16 s = static_cast<u16>(cpu.ES - 1);
    const u8 t = mcb_type(s);
    if (t != 'M' && t != 'Z') return fail(ERR_BLOCK);
    mem_write16(s, MCB_OWNER, 0);
    if (dos_mcb_merge() != 0) return fail(ERR_MCB_DAMAGED);
    succeed();
}

void dos_resize() {
    if (dos_mcb_merge() != 0) return fail(ERR_MCB_DAMAGED);
    const u16 s = static_cast<u16>(cpu.ES - 1);
    if (!mcb_valid(s)) return fail(ERR_BLOCK);
    const u16 want = cpu.BX;
    u32 n = mcb_size(s);
    if (want <= n) {
        if (want < n) {
            mcb_set(static_cast<u16>(cpu.ES + want), mcb_type(s), 0,
                    static_cast<u16>(n - want - 1));
            mem_write8(s, MCB_TYPE, 'M');
            mem_write16(s, MCB_SIZE, want);
            if (dos_mcb_merge() != 0) return fail(ERR_MCB_DAMAGED);
        }
        return succeed();
    }
    u8 next_type = mcb_type(s);
    if (mcb_type(s) == 'M') {
        const u16 next = mcb_next(s);
        if (!mcb_valid(next)) return fail(ERR_MCB_DAMAGED);
        if (mcb_owner(next) == 0) {
            n += mcb_size(next) + 1u;
            next_type = mcb_type(next);
        }
    }
    if (n >= want) {
        if (n > want) {
            mcb_set(static_cast<u16>(cpu.ES + want), next_type, 0, static_cast<u16>(n - want - 1));
            mem_write8(s, MCB_TYPE, 'M');
        } else {
            mem_write8(s, MCB_TYPE, next_type);
        }
        mem_write16(s, MCB_SIZE, want);
        return succeed();
    }
    cpu.BX = static_cast<u16>(n);
    fail(ERR_MEMORY);
}

// ---- Exec and overlays ----------------------------------------------------------------------

// The command tail at seg:off: a count byte, then at most that many characters up to a CR.
void append_tail(std::string &line, u16 seg, u16 off) {
    const u8 count = mem_read8(seg, off);
    for (u16 i = 0; i < count && line.size() < 159; ++i) {
        const u8 c = mem_read8(seg, static_cast<u16>(off + 1 + i));
        if (c == '\r') break;
        line.push_back(static_cast<char>(c));
    }
}

void dos_exec() {
    char name[64];
    read_dos_name(cpu.DS, cpu.DX, name);
    const u8 al = cpu_al();
    if (al == 0 || al == 3) {
        std::string line = name;
        line.push_back(' ');
        if (al == 0) {
            const far_pointer tail = mem_read_far(cpu.ES, static_cast<u16>(cpu.BX + 2));
            append_tail(line, far_segment(tail), far_offset(tail));
        } else {
            append_tail(line, DOS_PSP_SEGMENT, 0x80);
        }
        if (line.size() > 159) line.resize(159);
        dos_links.chain_program(line.c_str());
    }
    if (al != 3 || std::getenv("KESTU_NO_SOUND_DRIVER")) {
        if (trace_dos)
            std::fprintf(stderr, "dos: exec %s (%02x) refused\n", settings_shown(name).c_str(), al);
        return fail(ERR_NOT_FOUND);
    }
    const u16 load_segment = mem_read16(cpu.ES, cpu.BX);
    const u16 factor = mem_read16(cpu.ES, static_cast<u16>(cpu.BX + 2));
    int result = 0;
    if (files_driver_forced() || (result = dos_load_overlay(name, load_segment, factor)) == 2) {
        result = files_driver_install(name, load_segment) ? 0 : 2;
    }
    if (trace_dos || result != 0) {
        std::fprintf(stderr, "dos: load overlay %s at %04x -> %d\n", settings_shown(name).c_str(),
                     load_segment, result);
    }
#if KESTU_STANDALONE
    if (result != 0 && say_once("dos: a sound driver without C")) {
        std::fprintf(stderr,
                     "kestu: the sound driver %s is not a version whose code is in C, and the "
                     "standalone build does not run x86 code: no music or sound effects\n",
                     settings_shown(name).c_str());
    }
#endif
    if (result != 0) return fail(static_cast<u16>(result));
    succeed();
}

// ---- Find first / next -------------------------------------------------------------------------

bool classic_folder() {
    const char *v = std::getenv("KESTU_CLASSIC");
    return !v || std::strcmp(v, "0") != 0;
}

bool ends_with_sav(const std::string &s) {
    return s.size() >= 4 && s.compare(s.size() - 4, 4, ".SAV") == 0;
}

void build_find_list() {
    find_list.clear();
    find_cursor = 0;
    DIR *dir = opendir(folder_set.game);
    if (!dir) return;
    const bool classic = classic_folder();
    while (const dirent *e = readdir(dir)) {
        if (find_list.size() >= FIND_MAX) break;
        std::string n = e->d_name;
        if (n == "." || n == ".." || n.size() > FIND_NAME - 1) continue;
        for (char &c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!classic && !ends_with_sav(n) && n != "HALLFAME.DAT") continue;
        find_list.push_back(n);
    }
    closedir(dir);
    std::sort(find_list.begin(), find_list.end());
}

// Name and extension in 11 blank-filled positions; "*" fills the rest of its part with "?".
void split_83(const char *s, char out[11]) {
    std::memset(out, ' ', 11);
    const char *dot = std::strchr(s, '.');
    const size_t name_len = dot ? static_cast<size_t>(dot - s) : std::strlen(s);
    for (size_t i = 0, k = 0; i < name_len && k < 8; ++i) {
        if (s[i] == '*') {
            while (k < 8) out[k++] = '?';
        } else {
            out[k++] = s[i];
        }
    }
    if (!dot) return;
    for (size_t i = 1, k = 8; dot[i] && k < 11; ++i) {
        if (dot[i] == '*') {
            while (k < 11) out[k++] = '?';
        } else {
            out[k++] = dot[i];
        }
    }
}

void write_dta(const std::string &name) {
    u32 size = 0;
    if (std::FILE *f = dos_links.open(name.c_str(), "rb")) {
        if (std::fseek(f, 0, SEEK_END) == 0) {
            const long end = std::ftell(f);
            if (end > 0) size = static_cast<u32>(end);
        }
        std::fclose(f);
    }
    mem_write8(dta_segment, static_cast<u16>(dta_offset + 21), 0x20);
    mem_write16(dta_segment, static_cast<u16>(dta_offset + 22), 0);
    mem_write16(dta_segment, static_cast<u16>(dta_offset + 24), 0x1C21);
    mem_write32(dta_segment, static_cast<u16>(dta_offset + 26), size);
    const size_t n = std::min<size_t>(name.size(), 12);
    for (size_t i = 0; i < n; ++i) {
        mem_write8(dta_segment, static_cast<u16>(dta_offset + 30 + i), static_cast<u8>(name[i]));
    }
    mem_write8(dta_segment, static_cast<u16>(dta_offset + 30 + n), 0);
}

void dos_find_first() {
    char name[64];
    read_dos_name(cpu.DS, cpu.DX, name);
    std::snprintf(find_pattern, sizeof find_pattern, "%.15s", name);
    build_find_list();
    if (!dos_find_next()) return fail(ERR_NO_MORE);
    succeed();
}

// ---- Console, date and time ----------------------------------------------------------------

void put_char(u8 c) {
    std::fputc(c, stdout);
}

void dos_string_output() {
    for (u16 i = 0; i < 4096; ++i) {
        const u8 c = mem_read8(cpu.DS, static_cast<u16>(cpu.DX + i));
        if (c == '$') break;
        put_char(c);
    }
    std::fflush(stdout);
}

std::tm local_now() {
    const std::time_t t = std::time(nullptr);
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

void set_vector(u8 n, u16 seg, u16 off) {
    mem_write16(0, static_cast<u16>(n * 4), off);
    mem_write16(0, static_cast<u16>(n * 4 + 2), seg);
}

} // namespace

bool dos_quit_must_wait() {
    bool writing = false;
    for (int h = DOS_FIRST_FILE_HANDLE; h < DOS_HANDLES && !writing; ++h)
        writing = handles[h].file && handles[h].writable && !handles[h].device;
    if (!writing && !slot_file_deleted && !record_holds_quit && !dos_save_hold_held()) {
        quit_held_since = 0;
        return false;
    }
    const unsigned long long now = dos_links.host_ms() + 1;
    if (quit_held_since == 0) quit_held_since = now;
    // A record of the hall of honour may first wait for the game folder's hold.
    const unsigned long long bound =
        DOS_QUIT_WAIT_MS + (record_holds_quit ? dos_save_hold_wait_ms : 0);
    return now - quit_held_since < bound;
}

const char *dos_host_error_text() {
    if (host_error == 0) return nullptr;
    return host_error_in_place ? host_error_in_place : std::strerror(host_error);
}

bool dos_host_error_is_missing() {
    return host_error == ENOENT && !host_error_in_place;
}

bool dos_host_error_is_not_a_file() {
    return host_error != 0 && (host_error == EISDIR || host_error_in_place);
}

dos_failed_call dos_host_error_call() {
    return host_error != 0 ? host_error_call : dos_failed_call::none;
}

bool dos_host_error_at_new_name() {
    return host_error != 0 && host_error_at_new_name;
}

const char *dos_failed_call_words(dos_failed_call call) {
    switch (call) {
    case dos_failed_call::none: return nullptr;
    case dos_failed_call::open: return "could not be opened";
    case dos_failed_call::look: return "could not be looked at";
    case dos_failed_call::read: return "could not be read";
    case dos_failed_call::write: return "could not be written";
    case dos_failed_call::flush: return "could not be flushed";
    case dos_failed_call::close: return "could not be closed";
    case dos_failed_call::reopen: return "could not be opened again to be flushed";
    case dos_failed_call::rename: return "could not be renamed";
    case dos_failed_call::remove: return "could not be removed";
    }
    return nullptr;
}

void dos_host_error_clear() {
    host_error = 0;
    host_error_in_place = nullptr;
    host_error_call = dos_failed_call::none;
    host_error_at_new_name = false;
    folder_unflushed = 0;
}

const char *dos_folder_unflushed_text() {
    return folder_unflushed != 0 ? std::strerror(folder_unflushed) : nullptr;
}

void dos_quit_hold_for_record(bool on) {
    record_holds_quit = on;
    if (!on) quit_held_since = 0;
}

std::FILE *dos_handle_file(int handle) {
    if (handle < 0 || handle >= DOS_HANDLES) return nullptr;
    return handles[handle].file;
}

u32 dos_write_count() {
    return dos_writes;
}

int dos_handle_identity(u16 handle, dos_file_identity *out) {
    const dos_handle *d = file_handle(handle);
    if (!d || d->config || d->device || d->writable) return 0;
    *out = {};
    if (d->memory) {
        out->memory = d->memory;
        out->memory_length = d->memory_length;
        return 1;
    }
    const int fd = fileno(d->file);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    out->device = static_cast<u64>(st.st_dev);
    out->inode = static_cast<u64>(st.st_ino);
    out->size = static_cast<long long>(st.st_size);
    out->modified_ns =
        static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    out->changed_ns = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    return 1;
}

long long dos_handle_position(u16 handle) {
    const dos_handle *d = file_handle(handle);
    if (!d) return -1;
    return std::ftell(d->file);
}

int dos_handle_set_position(u16 handle, u32 position) {
    const dos_handle *d = file_handle(handle);
    if (!d) return 0;
    return std::fseek(d->file, static_cast<long>(position), SEEK_SET) == 0 ? 1 : 0;
}

u32 dos_handle_read_at(u16 handle, u32 position, u8 *out, u32 count) {
    const dos_handle *d = file_handle(handle);
    if (!d) return 0;
    const long kept = std::ftell(d->file);
    if (kept < 0 || std::fseek(d->file, static_cast<long>(position), SEEK_SET) != 0) return 0;
    const size_t got = std::fread(out, 1, count, d->file);
    std::clearerr(d->file);
    std::fseek(d->file, kept, SEEK_SET);
    return static_cast<u32>(got);
}

void dos_close_all() {
    for (dos_handle &h : handles) {
        if (h.file && !h.device) std::fclose(h.file);
        h = {};
    }
    find_list.clear();
    find_cursor = 0;
    slot_file_deleted = false;
    quit_held_since = 0;
    record_holds_quit = false;
    ++dos_writes; // a fresh start: what readers kept of files goes
}

int dos_find_next() {
    char pattern[11];
    split_83(find_pattern, pattern);
    while (find_cursor < find_list.size()) {
        const std::string &name = find_list[find_cursor++];
        char have[11];
        split_83(name.c_str(), have);
        bool match = true;
        for (int i = 0; i < 11 && match; ++i) match = pattern[i] == '?' || pattern[i] == have[i];
        if (match) {
            write_dta(name);
            return 1;
        }
    }
    return 0;
}

int dos_mcb_merge() {
    u16 s = DOS_FIRST_MCB;
    if (mcb_type(s) == 'Z') return 0;
    for (;;) {
        if (!mcb_valid(s)) return ERR_MCB_DAMAGED;
        if (mcb_type(s) == 'Z') return 0;
        const u16 next = mcb_next(s);
        if (!mcb_valid(next)) return ERR_MCB_DAMAGED;
        if (mcb_owner(s) == 0 && mcb_owner(next) == 0) {
            const u32 merged = mcb_size(s) + mcb_size(next) + 1u;
            mem_write8(s, MCB_TYPE, mcb_type(next));
            mem_write16(s, MCB_SIZE, static_cast<u16>(merged));
            continue; // the merged block may meet another free one
        }
        s = next;
    }
}

void dos_patch_music_config(u16 segment, u16 offset, long position, u32 count) {
    const char *music = std::getenv("KESTU_MUSIC");
    int port = -1, code = 0x10;
    if (!music || !*music) {
        code = 0x10;
    } else if (std::strcmp(music, "midi") == 0) {
        return;
    } else if (std::strcmp(music, "gm") == 0) {
        port = 0x330, code = 0x38;
    } else if (std::strcmp(music, "roland") == 0) {
        port = 0x330, code = 0x30;
    } else if (std::strcmp(music, "sb16") == 0) {
        port = 0x220, code = 0x20;
    } else if (std::strcmp(music, "adlib") == 0) {
        code = 0x10;
    } else if (std::strcmp(music, "none") == 0) {
        code = 0;
    } else {
        char *end = nullptr;
        const long v = std::strtol(music, &end, 0);
        code = (end != music && *end == '\0') ? static_cast<int>(v & 0xFF) : 0x10;
    }
    const auto patch = [&](long file_pos, u8 value) {
        if (file_pos < position || file_pos >= position + static_cast<long>(count)) return;
        mem_write8(segment, static_cast<u16>(offset + (file_pos - position)), value);
    };
    if (port >= 0) {
        patch(0, static_cast<u8>(port));
        patch(1, static_cast<u8>(port >> 8));
    }
    patch(2, static_cast<u8>(code));
}

int dos_load_overlay(const char *name, u16 load_segment, u16 factor) {
    std::FILE *f = dos_links.open(name, "rb");
    if (!f) return 2;
    std::vector<u8> file;
    u8 piece[4096];
    size_t got;
    while ((got = std::fread(piece, 1, sizeof piece, f)) > 0)
        file.insert(file.end(), piece, piece + got);
    std::fclose(f);
    const size_t size = file.size();
    if (size <= 27 || file[0] != 'M' || file[1] != 'Z') return 11;
    const auto word = [&](size_t at) -> u32 { return file[at] | (file[at + 1] << 8); };
    // Image length: pages of 512 bytes, the last one partly used.
    long long image = static_cast<long long>(word(4)) * 512;
    if (word(2) != 0) image = image - 512 + word(2);
    image = std::clamp<long long>(image, 0, static_cast<long long>(size));
    const u32 header = word(8) * 16;
    const u32 length = image > header ? static_cast<u32>(image) - header : 0;
    const u32 base = mem_linear(load_segment, 0);
    if (base + length > DOS_SNAPSHOT_SIZE) return 8;
    std::memcpy(dos_memory + base, file.data() + header, length);
    const int known = sound_driver_identify(name, load_segment, file.data() + header, length);
#if KESTU_STANDALONE
    // No interpreter runs an unknown driver's code: it counts as a missing file, and the files
    // driver may take its place.
    if (!known) return 2;
#else
    (void)known;
#endif
    const u32 relocations = word(6);
    const size_t table = word(0x18);
    for (u32 i = 0; i < relocations; ++i) {
        const size_t at = table + i * 4;
        if (at + 4 > size) break;
        // Computed without a 16-bit wrap: a word past 10FFFEh is skipped, never written
        // somewhere else.
        const u32 target = (static_cast<u32>(load_segment) + word(at + 2)) * 16 + word(at);
        if (target + 1 >= DOS_SNAPSHOT_SIZE) continue;
        const u16 v =
            static_cast<u16>((dos_memory[target] | (dos_memory[target + 1] << 8)) + factor);
        dos_memory[target] = lo_byte(v);
        dos_memory[target + 1] = hi_byte(v);
    }
    return 0;
}

void dos_memory_setup() {
    trace_dos = std::getenv("KESTU_TRACE_DOS") != nullptr;
    mcb_set(DOS_FIRST_MCB, 'Z', DOS_PSP_SEGMENT, 0x8EFF);

    const u16 psp = DOS_PSP_SEGMENT;
    mem_write8(psp, 0, 0xCD);
    mem_write8(psp, 1, 0x20);
    mem_write16(psp, 2, DOS_MEMORY_TOP);
    mem_write16(psp, 0x2C, DOS_ENV_SEGMENT);
    for (u16 i = 0; i < 20; ++i) mem_write8(psp, static_cast<u16>(0x18 + i), i < 5 ? i : 0xFF);
    mem_write16(psp, 0x32, 20);
    mem_write_far(psp, 0x34, far_make(psp, 0x18));

    // Command tail: count, a blank, the text and a CR, all inside 80h-FFh. 125 characters keep
    // the CR at FFh, the last byte of the prefix.
    const char *text = dos_command_line[0] ? dos_command_line : std::getenv("KESTU_COMMAND_LINE");
    mem_write8(psp, 0x80, 0);
    mem_write8(psp, 0x81, '\r');
    if (text && *text) {
        const size_t n = std::min<size_t>(std::strlen(text), 125);
        mem_write8(psp, 0x80, static_cast<u8>(n + 1));
        mem_write8(psp, 0x81, ' ');
        mem_write_block(psp, 0x82, text, static_cast<u32>(n));
        mem_write8(psp, static_cast<u16>(0x82 + n), '\r');
    }

    static const char env[] = "PATH=C:\\\0\0\x01\0C:\\OSTRELL.EXE";
    mem_write_block(DOS_ENV_SEGMENT, 0, env, sizeof env); // sizeof includes the final NUL
    dta_segment = psp;
    dta_offset = 0x80;
}

void dos_journal_key(u16 key[6]) {
    for (int i = 0; i < 6; ++i) key[i] = 0;
    const auto hash = [](u16 seg, u16 off, u32 limit, bool stop_at_nul) {
        u16 h = 0;
        for (u32 i = 0; i < limit; ++i) {
            const u8 b = mem_read8(seg, static_cast<u16>(off + i));
            h = static_cast<u16>(((h << 3) | (h >> 13)) + b);
            if (stop_at_nul && b == 0) break;
        }
        return h;
    };
    const u16 ax = cpu.AX;
    key[0] = ax;
    switch (cpu_ah()) {
    case 0x19:
    case 0x2A:
    case 0x2C:
    case 0x30: break;
    case 0x1A:
        key[0] = 0x1A00;
        key[3] = cpu.DX;
        key[4] = cpu.DS;
        break;
    case 0x2F:
    case 0x4F: key[0] = static_cast<u16>(cpu_ah() * 0x100); break;
    case 0x3C:
    case 0x5B:
        key[2] = cpu.CX;
        key[5] = hash(cpu.DS, cpu.DX, 128, true);
        break;
    case 0x3D:
    case 0x43:
    case 0x4B: key[5] = hash(cpu.DS, cpu.DX, 128, true); break;
    case 0x41:
        key[0] = 0x4100;
        key[5] = hash(cpu.DS, cpu.DX, 128, true);
        break;
    case 0x4E:
        key[0] = 0x4E00;
        key[2] = cpu.CX;
        key[5] = hash(cpu.DS, cpu.DX, 128, true);
        break;
    case 0x3E:
        key[0] = 0x3E00;
        key[1] = cpu.BX;
        break;
    case 0x3F:
        key[0] = 0x3F00;
        key[1] = cpu.BX;
        key[2] = cpu.CX;
        break;
    case 0x40:
        key[0] = 0x4000;
        key[1] = cpu.BX;
        key[2] = cpu.CX;
        key[5] = hash(cpu.DS, cpu.DX, cpu.CX, false);
        break;
    case 0x44: key[1] = cpu.BX; break;
    default:
        key[1] = cpu.BX;
        key[2] = cpu.CX;
        key[3] = cpu.DX;
        break;
    }
}

void dos_int21() {
    slot_file_deleted = false;
    if (trace_dos) {
        std::fprintf(stderr, "int21 ax=%04x bx=%04x cx=%04x dx=%04x\n", cpu.AX, cpu.BX, cpu.CX,
                     cpu.DX);
    }
    switch (cpu_ah()) {
    case 0x02: put_char(cpu_dl()); break;
    case 0x06:
        if (cpu_dl() != 0xFF) {
            put_char(cpu_dl());
        } else {
            cpu_set_al(0);
            flags_set_word(static_cast<u16>(cpu_flags() | FLAG_ZF));
        }
        break;
    case 0x09: dos_string_output(); break;
    case 0x0B:
    case 0x29:
    case 0x2B:
    case 0x2D: cpu_set_al(0); break;
    case 0x0E: cpu_set_al(26); break;
    case 0x19: cpu_set_al(2); break;
    case 0x1A:
        dta_segment = cpu.DS;
        dta_offset = cpu.DX;
        break;
    case 0x25: set_vector(cpu_al(), cpu.DS, cpu.DX); break;
    case 0x2A: {
        const std::tm t = local_now();
        cpu.CX = static_cast<u16>(t.tm_year + 1900);
        cpu_set_dh(static_cast<u8>(t.tm_mon + 1));
        cpu_set_dl(static_cast<u8>(t.tm_mday));
        cpu_set_al(static_cast<u8>(t.tm_wday));
        break;
    }
    case 0x2C: {
        const std::tm t = local_now();
        cpu_set_ch(static_cast<u8>(t.tm_hour));
        cpu_set_cl(static_cast<u8>(t.tm_min));
        cpu_set_dh(static_cast<u8>(t.tm_sec));
        cpu_set_dl(static_cast<u8>(dos_links.clock() / 10 % 100));
        break;
    }
    case 0x2F:
        cpu.ES = dta_segment;
        cpu.BX = dta_offset;
        break;
    case 0x30:
        cpu.AX = 0x0005;
        cpu.BX = 0;
        cpu.CX = 0;
        break;
    case 0x33:
        if (cpu_al() == 0) cpu_set_dl(0);
        break;
    case 0x35:
        cpu.BX = mem_read16(0, static_cast<u16>(cpu_al() * 4));
        cpu.ES = mem_read16(0, static_cast<u16>(cpu_al() * 4 + 2));
        break;
    case 0x36:
        cpu.AX = 64;
        cpu.BX = 16384;
        cpu.CX = 512;
        cpu.DX = 32768;
        break;
    case 0x3B:
    case 0x67: succeed(); break;
    case 0x3C:
    case 0x5B: dos_open(true); break;
    case 0x3D: {
        const unsigned long long start = profile_enabled() ? profile_now() : 0;
        dos_open(false);
        profile_record("dos file open", start);
        break;
    }
    case 0x3E: dos_close(); break;
    case 0x3F: dos_read(); break;
    case 0x40: dos_write(); break;
    case 0x41: dos_delete(); break;
    case 0x42: dos_seek(); break;
    case 0x43: dos_attributes(); break;
    case 0x44: dos_ioctl(); break;
    case 0x47:
        mem_write8(cpu.DS, cpu.SI, 0);
        succeed();
        break;
    case 0x48: dos_allocate(); break;
    case 0x49: dos_free(); break;
    case 0x4A: dos_resize(); break;
    case 0x4B: dos_exec(); break;
    case 0x4C: machine_exit(cpu_al());
    case 0x4D: cpu.AX = 0; break;
    case 0x4E: dos_find_first(); break;
    case 0x4F:
        if (!dos_find_next()) return fail(ERR_NO_MORE);
        succeed();
        break;
    case 0x50: break;
    case 0x51:
    case 0x62: cpu.BX = DOS_PSP_SEGMENT; break;
    case 0x52:
        cpu.ES = 0x00D0;
        cpu.BX = 0x0010;
        mem_write8(0x00D0, 0x000E, 0xFF);
        break;
    case 0x56: dos_rename(); break;
    case 0x57:
        if (cpu_al() == 0) {
            cpu.CX = 0;
            cpu.DX = 0x1C21;
        }
        succeed();
        break;
    case 0x59:
        cpu.AX = 0;
        cpu.BX = 0;
        cpu_set_ch(0);
        break;
    default:
        std::fprintf(stderr, "kestu: unimplemented DOS function %02x (ax=%04x)\n", cpu_ah(),
                     cpu.AX);
        fail(ERR_FUNCTION);
        break;
    }
}
