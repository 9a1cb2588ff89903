// Host files and folders: finding the files the game names (DOS names, any case on the host),
// the custom / game / built-in layers, and small file helpers for the rest of the platform.
#pragma once

#include "machine.h"

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/types.h>

struct stat;

// The path buffer size of host_game_path.
constexpr std::size_t HOST_PATH_SIZE = 2048;

// 1 and "folder/name" in out when the folder has that entry, else 1 and "folder/entry" for the
// first entry of the folder whose name equals name ignoring case; else 0. A name that contains
// "/" is found only with its exact case.
int host_find_file(const char *folder, const char *name, char *out, std::size_t size);

// std::fopen of an outside file that is a regular file, or for writing one that is not there
// yet: a folder, pipe or device in its place is refused (null, errno EISDIR for a folder, else
// ENODEV) rather than read as empty or waited on (a pipe's open waits for its writer). A read
// refused so is said in one line naming the path, once a run. A look at the opened file that
// fails (an I/O error under a network folder) fails the open with the look's reason, unsaid.
std::FILE *host_open_regular(const char *path, const char *mode);
// 0 when path is a folder; else the host's reason why it is none, for a line that names it: the
// look's errno (ENOENT, ...), or ENOTDIR when something else stands there.
int host_folder_error(const char *path);
// 0 when the program may make files in the folder (it can write into it and search it); else
// the host's reason why not (EACCES, EROFS for a read-only mount, EPERM, ENOENT, ...).
int host_folder_write_error(const char *folder);
// 0 when the program may read the files in the folder (it can list it and search it); else the
// host's reason why not.
int host_folder_read_error(const char *folder);
// Makes the folder and its missing parents (mkdir -p). 0 when it is a folder afterwards; else
// the reason of the first folder on its path that is not one and cannot be made, that folder's
// path in failed (when given): ENOTDIR where something that is no folder stands, the look's
// reason where the name cannot be looked through (ELOOP for a link in a loop of links, EACCES,
// ENAMETOOLONG), mkdir's own reason otherwise (EEXIST for a link that leads nowhere, EACCES, ...).
int host_make_folder(const char *folder, std::string *failed);
// Whether the last host_open_regular of this thread failed at its look at the file it had
// opened (fstat), not at the open: a caller's line names the look, which is what failed. Set
// false by every host_open_regular; a caller whose opener may not reach it sets it false first.
extern thread_local bool host_open_failed_at_look;
// While set, host_open_regular refuses such a file without its line: set by a caller that says
// its own line about each file it looks at (the listing of the save slots).
extern bool host_refusals_quiet;
// host_open_regular without its line for a refused file, for a caller that says its own; errno is
// the open's.
std::FILE *host_open_regular_unsaid(const char *path, const char *mode);
// A failed open's reason as such a caller's line gives it: the host's text, and "not a regular
// file" for the pipe or device that host_open_regular refused (ENODEV).
const char *host_open_reason(int error);

// host_open_regular, counted as a host open in host_file_count.
std::FILE *host_open_path(const char *path, const char *mode);

// What the host file layer did since the start: the files the game asked it to open
// (host_fopen), the names it looked up (host_find_file), and the host opens of files and folders
// it and the asset-pack readers and the sound files driver made to serve them (a folder read
// counts as one open too), and of those the opens that found nothing (failed_opens).
// A name is looked up in an index of its folder's names, read once and again only when the
// folder changes, so that an opening costs one host open, not one per folder tried. The index,
// or a folder's absence, is taken as it stands for FOLDER_TRUST_NS after the host was last asked
// about the folder (folder_checks counts the askings), or until the program writes into a
// folder: another program's change is seen at the first look-up after that interval.
struct host_file_counters {
    unsigned long long requests;
    unsigned long long lookups;
    unsigned long long opens;
    unsigned long long folder_reads;
    unsigned long long folder_checks;
    unsigned long long failed_opens;
};
extern host_file_counters host_file_count;
constexpr long long FOLDER_TRUST_NS = 100000000; // 100 ms
// The clock of that interval in ns: CLOCK_MONOTONIC's; tests put their own in its place.
extern long long (*host_files_clock)();
// Every folder's index and absence is asked about again at its next look-up: the program itself
// created, removed or renamed an entry (the host file layer's own writes note themselves).
void host_files_written();

// The names of the folder's entries ("." and ".." left out) from its index, in the order the
// folder listed them; 0 when it cannot be read.
int host_folder_names(const char *folder, std::vector<std::string> *names);

// host_find_file in the custom folder.
int asset_find_custom(const char *name, char *out, std::size_t size);
// host_find_file in the Openvast folder when it is set, then in the asset folder when it is
// set; 0 when neither has the name.
int asset_find_file(const char *name, char *out, std::size_t size);

// KESTU_CLASSIC, read once: 1 (unset or anything but "0") when every game file may come from
// the game folder; 0 when only saved games (and the temporary files of saves, .TMP) and the
// hall of honour do.
int host_classic();

// The name's path in the game folder (out holds HOST_PATH_SIZE bytes), within what the classic
// setting allows. 1 when found.
int host_game_path(const char *name, char *out);

// The file of the game folder (host_game_path), else the built-in text of that name.
std::FILE *host_open_game_or_builtin(const char *name);

// Opens a file that the game names. Reading ("rb"): the custom folder, a replacement built from
// the custom folder's sources, the game folder, the built-in texts. Writing or appending: the
// game folder. Any other mode: a file found in the game folder only.
std::FILE *host_fopen(const char *name, const char *mode);

// The whole file opened by host_fopen(name, "rb") in a new buffer (free with std::free; at
// least 1 byte is allocated) and its size; null when it cannot be opened or fully read.
u8 *host_read_game_file(const char *name, std::size_t *size);

// Removes the game folder's file; the remove result, or 0 when it is not there.
int host_remove_game_file(const char *name);

// Reads an open file from its start into a new buffer and closes it (a 1-byte buffer for an
// empty file); null for a null file or a short read.
u8 *host_read_file(std::FILE *file, std::size_t *size);

// A temporary file holding the data, positioned at its start, for files built at run time.
// It has no name on disk: the C library's anonymous temporary file, or when that fails a file
// made with mkstemp in the custom folder (or ".") and unlinked at once. Null on a short write.
std::FILE *host_temp_file(const char *name, const void *data, std::size_t length);
// Streams over bytes that stay in place for the rest of the run (the served built-in texts,
// the pack's kept files) are noted with their bytes when made; the DOS layer takes the note
// when it opens one, so that the bytes tell one text from another where a stream over memory
// has no file to look at. A note not taken is replaced when its stream's address comes again.
void host_memory_stream_note(std::FILE *stream, const void *data, std::size_t length);
// 1 with the noted bytes when stream was noted (the note is then forgotten), else 0.
int host_memory_stream_take(std::FILE *stream, const void **data, std::size_t *length);
// The fallback's file: created exclusively in folder under an unpredictable name derived from
// name, unlinked at once, open for reading and writing. Null when it cannot be made.
std::FILE *host_temp_file_in_folder(const char *folder, const char *name);

// 1 when the path opens for reading; 0 when it does not but its folder's "remote.txt" lists its
// name (a file still to arrive); -1 otherwise.
int host_file_available(const char *path);

// ---- Putting files on the disk ------------------------------------------------------------
// A file that replaces another must be on the disk before its name is, or a power cut or a crash
// of the system soon after can leave the name with no data (the older file already gone).
// fsync of an open file's data: 0, or the errno value of the failure. A file system that keeps
// nothing to flush for it (EINVAL, EROFS: a special file) counts as flushed.
int host_sync_file(int fd);
// fsync of a folder, so that the names it holds (a rename, a delete) are on the disk: 0, or the
// errno value; a folder that cannot be flushed that way (EINVAL, EROFS) counts as flushed.
int host_sync_folder(const char *folder);

// ---- Writing a file whole ---------------------------------------------------------------
// An output that the program reports as written, or as not written, is found whole under its name
// or not at all: it is written under a temporary name beside it and renamed into place only
// when the data is on the disk, so that a full disk or a file-size limit leaves no cut file that
// a reader could take for the output.
// Some names take no new file: a folder the user may not write (their own file in another's
// folder), a sticky folder where the file under the name is another user's, a single file mounted
// in place (the rename fails "Device or resource busy"). There the file is written in place
// whenever it opens for writing; so is a file with more than one name (a hard link) that the
// user may write, so that every name shows the new data, and a device, FIFO or socket. A write
// in place holds the file's lock, so that two programs writing it take turns, and reserves the
// new length before the first byte goes in: a full disk or a file-size limit then fails while the
// earlier data is whole, under every name (where the host cannot reserve, for a file the user may
// write but not read on a file system without a reservation of its own, the file is written
// unreserved, as every file was before). A write in place that fails before its first byte leaves
// the file as it was, and under every name. One that fails part-way after all (an I/O error) leaves
// a cut file under the name, and under its other names, and says so. A FIFO or device is never
// waited on for ever: one that no program reads fails at once, and a quit signal ends a wait for a
// slow one. The step of host_write_whole_file that failed: the open (or, in place, the lock), the
// reservation of the new length in place, the write, the flush, the close, the rename.
enum class host_whole_step { none, open, reserve, write, sync, close, rename };
// What the name holds after a write: the new data; after a failure, nothing, the file it held
// before (as it was), a file cut part-way by a write in place, the device, FIFO or socket that
// stood there, or the new data written in place whose flush or close failed (the disk did not
// confirm it).
enum class host_whole_left { whole, nothing, earlier, cut, special, unconfirmed };
// How a write went: the failing step (none after a success), whether the file was written in
// place, and what its name holds afterwards.
struct host_whole_outcome {
    host_whole_step step = host_whole_step::none;
    bool in_place = false;
    host_whole_left left = host_whole_left::whole;
    // The other names (hard links) of the file written in place, which hold what it holds.
    unsigned other_names = 0;
    // The name is a FIFO (an ENXIO of its open: no program reads it).
    bool fifo = false;
    // The folder whose entry the rename changed, after a success by rename ("." for a name
    // without one): flushed with host_sync_folder, the new name is on the disk too.
    std::string folder;
    // A temporary file that a failure could not remove, and the removal's errno value.
    std::string stray;
    int stray_error = 0;
};
// The outcome of this thread's last host_write_whole_file, for a caller that sees only errno
// through the layers between (a shot's picture writer).
extern thread_local host_whole_outcome host_whole_last;
// A failed write's reason and what stays, for the end of its line: the host's reason for error
// ("no program reads the FIFO" for a FIFO without a reader, "a quit signal stopped the write"
// for EINTR), then what the name holds when that is a file: "; the file left by an earlier RUN
// stays" (RUN: "run", "trial"), "; the file under its name is cut, written in place part-way"
// or "; the file under its name holds the new data, written in place, which the disk did not
// confirm" (each with " (and so under its N other names)" where it has others); then a temporary
// file that could not be removed: "; its temporary file PATH could not be removed (REASON) and
// stays".
std::string host_whole_said(int error, const host_whole_outcome &outcome, const char *run);
// The quit signals had so far, counted by their handler (the host's input): a write in place that
// waits (on a slow FIFO or device, on another program's lock) gives up with EINTR when one comes,
// or, where one came before it began (the quit the program ends for), once it has waited half a
// second without progress.
extern volatile std::sig_atomic_t host_quit_signals;
// The temporary name beside path: in the same folder (a rename within a folder is atomic),
// hidden, with this process's id so that another run writing the same folder at once takes
// another: "FOLDER/.NAME.PID.tmp" (NAME shortened to keep the name within the host's limit).
std::string host_whole_file_temporary(const std::string &path);
// Removes the temporary files of path that runs whose process is gone left behind (a kill or a
// power cut between their making and their rename): "FOLDER/.NAME.PID.tmp" whose PID names no
// process. A live process's file is never touched. The number removed.
int host_whole_file_remove_stale(const std::string &path);
// How host_write_whole_file treats what it writes over (flags, or'ed together).
// HOST_WHOLE_REMOVE_OLD: a failure removes the file that path held too, where the name can be
// removed, so that an earlier run's file is not taken for this write's; a file that a write in
// place failed to change keeps its name (the line says that it stays), and a file cut in place
// that has other names keeps this one too, as they hold it. HOST_WHOLE_SYNC: the data is flushed
// to the disk (fsync) before it takes the name, so that a crash of the system soon after leaves
// the old file or the whole new one (for a file that a run reports as written).
// HOST_WHOLE_SYNC_AT_END: the data only starts on its way to the disk as the file is written,
// and the file is noted for host_whole_sync_noted, which flushes it (and its folder's names) at
// the end of the run: a run that writes many files (a script's shots) waits for the disk once
// they are all on their way, not after each.
constexpr unsigned HOST_WHOLE_REMOVE_OLD = 1, HOST_WHOLE_SYNC = 2, HOST_WHOLE_SYNC_AT_END = 4;
// Writes data as the file at path: under the temporary name (given the owner, where the program
// may give it, and the permission bits of the file it replaces), closed (and flushed to the disk
// with HOST_WHOLE_SYNC), then renamed over path; or in place as above. The temporary files of
// path that runs now gone left are removed first. 0, or the errno value of the step that failed
// (*outcome, when given, and host_whole_last tell the step and what stays). A failure removes
// the temporary file; path keeps what it held (or a cut file, written in place), or with
// HOST_WHOLE_REMOVE_OLD loses it where it can, but not to a write in place that failed before
// it changed the file. The write in place is taken after a failed temporary file or rename only
// where the folder refused the name (permission, a read-only folder, a busy mount point); where the
// file does not open for writing either, the open's reason is given. A file with other names that
// does not open for writing (permission) is replaced by the rename where the folder takes it.
int host_write_whole_file(const char *path, const void *data, std::size_t length, unsigned flags,
                          host_whole_outcome *outcome = nullptr);
// A file or folder (its names) that host_whole_sync_noted could not flush, and the errno value.
struct host_whole_sync_failure {
    std::string path;
    bool folder;
    int error;
};
// Flushes to the disk each file written with HOST_WHOLE_SYNC_AT_END since the last call, then the
// folders whose names their renames changed, and forgets them: the failures (none when all are
// on the disk). A file or folder gone since has nothing to flush.
std::vector<host_whole_sync_failure> host_whole_sync_noted();
// Forgets the noted files unflushed (tests).
void host_whole_sync_forget();
// 0 when a file could be written at path now as host_write_whole_file would write it; else the
// errno value (EISDIR for a folder). A file that stands at path is taken as one that the caller
// tried to remove and could not, so that no rename replaces it either: it must open for writing
// (it is not changed). Where no file stands, the temporary file must be made and removed again;
// one that cannot be removed fails the check with the removal's reason, and stays (named in
// outcome's stray, when given).
int host_whole_file_check(const char *path, host_whole_outcome *outcome = nullptr);

// The host's calls that change names, reserve room and flush files, through which whole writes
// and the flushes of files and folders go; tests put calls that fail in their place. 0, or -1 with
// errno.
struct host_writes_table {
    int (*rename)(const char *from, const char *to);
    int (*sync)(int fd);
    // A write of the data, as write(2) (-1 with errno, or the bytes taken).
    ssize_t (*write)(int fd, const void *data, std::size_t length);
    // The removal of a name, as unlink(2).
    int (*unlink)(const char *path);
    // The reservation of the disk's blocks for the bytes from offset on, as posix_fallocate
    // (which gives its errno value back instead: here -1 with errno).
    int (*reserve)(int fd, off_t offset, off_t length);
};
extern host_writes_table host_writes;
// The table of the host's own calls.
extern const host_writes_table host_writes_default;

// The host's looks at a file: at the path (stat), at its entry (lstat) and at an open file
// (fstat). The game folder's files are looked at through them, the emulated DOS's too; tests put
// looks that fail in their place. 0, or -1 with errno.
struct host_looks_table {
    int (*path)(const char *path, struct stat *st);
    int (*entry)(const char *path, struct stat *st);
    int (*open_file)(int fd, struct stat *st);
};
extern host_looks_table host_looks;
// The table of the host's own looks.
extern const host_looks_table host_looks_default;

// What stands at path when it is no regular file, as a reason that completes "could not be
// saved: ...": "a link to a missing file", "not a regular file (a FIFO)", "(a device)",
// "(a socket)"; null for a regular file, a folder (whose errno text, "Is a directory", says it)
// and a path where nothing is.
const char *host_path_not_regular(const char *path);

// Ignores SIGXFSZ, so that a write past the file-size limit (ulimit -f) fails with EFBIG, as a
// write to a full disk does, instead of ending the program at once without a line. Both programs
// call it as they start.
void host_files_ignore_size_limit_signal();

// ---- Needed from other modules ------------------------------------------------------------

// provided by the built-in text files: a built-in text (or one from the asset pack) of that
// name, positioned at its start, or null.
std::FILE *game_text_open(const char *name);
// provided by the asset-pack converters: the custom folder's replacement for a game file
// (a picture or sprite sheet rebuilt from PNG files, a hex, palette or font source), or null.
std::FILE *asset_custom_replacement(const char *name);
