// Host files and folders.
#include "host_files.h"

#include "said_once.h"
#include "settings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

host_file_counters host_file_count;
volatile std::sig_atomic_t host_quit_signals = 0;

namespace {

long long monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

} // namespace

long long (*host_files_clock)() = monotonic_ns;

namespace {

int look_path(const char *path, struct stat *st) {
    return stat(path, st);
}
int look_entry(const char *path, struct stat *st) {
    return lstat(path, st);
}
int look_open_file(int fd, struct stat *st) {
    return fstat(fd, st);
}

} // namespace

const host_looks_table host_looks_default = {look_path, look_entry, look_open_file};
host_looks_table host_looks = host_looks_default;

namespace {

int rename_name(const char *from, const char *to) {
    return ::rename(from, to);
}
int sync_open_file(int fd) {
    return ::fsync(fd);
}
ssize_t write_open_file(int fd, const void *data, std::size_t length) {
    return ::write(fd, data, length);
}
int remove_name(const char *path) {
    return ::unlink(path);
}
int reserve_blocks(int fd, off_t offset, off_t length) {
    const int error = ::posix_fallocate(fd, offset, length);
    if (error == 0) return 0;
    errno = error;
    return -1;
}

} // namespace

const host_writes_table host_writes_default = {rename_name, sync_open_file, write_open_file,
                                               remove_name, reserve_blocks};
host_writes_table host_writes = host_writes_default;

namespace {

bool format_path(char *out, std::size_t size, const char *folder, const char *name) {
    const int n = std::snprintf(out, size, "%s/%s", folder, name);
    return n >= 0 && static_cast<std::size_t>(n) < size;
}

bool same_ignoring_case(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b)))
            return false;
    }
    return *a == *b;
}

bool opens_for_reading(const char *path) {
    std::FILE *f = host_open_path(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

const char *last_component(const char *path) {
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool ends_with_ignoring_case(const char *text, const char *suffix) {
    const std::size_t n = std::strlen(text), m = std::strlen(suffix);
    return n >= m && same_ignoring_case(text + n - m, suffix);
}

} // namespace

namespace {

// The names of one folder as it was last read: the game names its files in DOS's upper case,
// and each name is looked up in the custom, game and pack folders in turn, so a folder is read
// once and then answered from memory while it keeps its identity and change times (an entry
// added, removed or renamed changes the folder's times). A folder changed just before it was
// read (within 50 ms, or two seconds where the times are whole seconds) may change again within
// the same tick of its clock: its index is not trusted and the folder is read again at the next
// look-up. A trusted index, and a folder found missing, stand without asking the host again for
// FOLDER_TRUST_NS of the host's monotonic clock, or until the program itself writes into a
// folder (folder_writes): a change made by another program is seen at the first look-up after
// that interval.
struct folder_index {
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{}, status_changed{};
    bool trusted = false;
    bool missing = false;          // not there, or not a folder, when last asked
    bool unlisted = false;         // a folder that cannot be listed (searched but not read)
    long long checked_ns = 0;      // host_files_clock() when last asked
    unsigned long long writes = 0; // folder_writes then
    std::unordered_set<std::string> names;
    std::unordered_map<std::string, std::string> folded; // lower case: first entry read
    std::vector<std::string> listed;                     // as read, "." and ".." left out
};

// Folder paths as the callers spell them, found without a copy of the path.
struct path_hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
std::unordered_map<std::string, folder_index, path_hash, std::equal_to<>> folder_indexes;
std::mutex folder_indexes_lock;
unsigned long long folder_writes = 0;

std::string lower_case(const char *name) {
    std::string s(name);
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// What one of the four folders is for, as a line about it says it after its name; "" for another.
const char *folder_role(const char *folder) {
    return std::strcmp(folder, folder_set.game) == 0       ? " (the game folder)"
           : std::strcmp(folder, folder_set.custom) == 0   ? " (the custom folder)"
           : std::strcmp(folder, folder_set.asset) == 0    ? " (the asset pack's folder)"
           : std::strcmp(folder, folder_set.openvast) == 0 ? " (the Openvast folder)"
                                                           : "";
}

// A folder that cannot be listed is said once a path, in one line.
void say_unlisted(const char *folder, int error) {
    if (say_once("host files: a folder that cannot be listed", folder))
        std::fprintf(stderr,
                     "kestu: the folder %s%s cannot be listed: %s; its files are found only by "
                     "their names as they stand (upper case for the game's own)\n",
                     settings_shown(folder).c_str(), folder_role(folder), std::strerror(error));
}

bool same_time(const timespec &a, const timespec &b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The folder's index, asked about again after the trust interval and read again when the folder
// changed; null when it cannot be read.
const folder_index *index_of(const char *folder) {
    const long long now_ns = host_files_clock();
    auto at = folder_indexes.find(std::string_view(folder));
    if (at == folder_indexes.end()) at = folder_indexes.try_emplace(folder).first;
    folder_index &index = at->second;
    if (index.trusted && index.writes == folder_writes &&
        now_ns - index.checked_ns < FOLDER_TRUST_NS && now_ns >= index.checked_ns)
        return index.missing ? nullptr : &index;
    ++host_file_count.folder_checks;
    index.checked_ns = now_ns;
    index.writes = folder_writes;
    struct stat st;
    if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) {
        index = {};
        index.missing = true;
        index.trusted = true;
        index.checked_ns = now_ns;
        index.writes = folder_writes;
        return nullptr;
    }
    if (index.trusted && !index.missing && index.device == st.st_dev && index.inode == st.st_ino &&
        same_time(index.changed, st.st_mtim) && same_time(index.status_changed, st.st_ctim))
        return &index;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    DIR *dir = opendir(folder);
    ++host_file_count.opens;
    ++host_file_count.folder_reads;
    index.names.clear();
    index.folded.clear();
    index.listed.clear();
    index.missing = !dir;
    index.trusted = !dir;
    index.unlisted = false;
    if (!dir) {
        // A folder that may be searched but not read (write and search rights, no read): its
        // files are found by their names as they stand, which is how the game writes them.
        const int error = errno;
        ++host_file_count.failed_opens;
        index.unlisted = access(folder, X_OK) == 0;
        if (index.unlisted) say_unlisted(folder, error);
        return nullptr;
    }
    while (const dirent *entry = readdir(dir)) {
        index.names.insert(entry->d_name);
        index.folded.try_emplace(lower_case(entry->d_name), entry->d_name);
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            index.listed.emplace_back(entry->d_name);
    }
    closedir(dir);
    index.device = st.st_dev;
    index.inode = st.st_ino;
    index.changed = st.st_mtim;
    index.status_changed = st.st_ctim;
    // Times in whole seconds may come from a coarse file system (FAT keeps two seconds).
    const long long margin_ns = st.st_mtim.tv_nsec != 0 ? 50000000LL : 2000000000LL;
    const long long changed_ns =
        static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    const long long wall_ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    index.trusted = changed_ns + margin_ns < wall_ns;
    return &index;
}

} // namespace

int host_find_file(const char *folder, const char *name, char *out, std::size_t size) {
    ++host_file_count.lookups;
    const char *slash = std::strrchr(name, '/');
    std::lock_guard<std::mutex> hold(folder_indexes_lock);
    if (slash) {
        // A name with a folder part is found only as it stands: its last part in the index
        // of the folder that holds it.
        if (slash[1] == '\0' || !format_path(out, size, folder, name)) return 0;
        const std::string inner(out, std::strlen(out) - std::strlen(slash));
        const folder_index *index = index_of(inner.c_str());
        return index && index->names.count(slash + 1) ? 1 : 0;
    }
    const folder_index *index = index_of(folder);
    if (!index) {
        // A folder that cannot be listed: the name is found only as it stands. Without this a
        // save there made its temporary file and then could not find it again, leaving it
        // empty behind.
        const auto at = folder_indexes.find(std::string_view(folder));
        struct stat st {};
        return at != folder_indexes.end() && at->second.unlisted &&
                       format_path(out, size, folder, name) && host_looks.entry(out, &st) == 0
                   ? 1
                   : 0;
    }
    if (index->names.count(name)) return format_path(out, size, folder, name) ? 1 : 0;
    const auto found = index->folded.find(lower_case(name));
    if (found == index->folded.end()) return 0;
    return format_path(out, size, folder, found->second.c_str()) ? 1 : 0;
}

void host_files_written() {
    std::lock_guard<std::mutex> hold(folder_indexes_lock);
    ++folder_writes;
}

int host_folder_names(const char *folder, std::vector<std::string> *names) {
    names->clear();
    std::lock_guard<std::mutex> hold(folder_indexes_lock);
    const folder_index *index = index_of(folder);
    if (!index) return 0;
    *names = index->listed;
    return 1;
}

bool host_refusals_quiet = false;

namespace {

// The read refused: said once a path, however often the file is asked for (unless the caller
// says its own line about it).
void say_not_regular(const char *path) {
    if (host_refusals_quiet) return;
    if (say_once("host files: not a regular file", path))
        std::fprintf(stderr, "kestu: %s is not a regular file; it is not read\n",
                     settings_shown(path).c_str());
}

} // namespace

thread_local bool host_open_failed_at_look = false;

std::FILE *host_open_regular(const char *path, const char *mode) {
    struct stat st {};
    host_open_failed_at_look = false;
    if (std::strchr(mode, 'r')) {
        // Opened without waiting (a pipe's open would wait for its writer), then looked at.
        const int fd =
            open(path, (std::strchr(mode, '+') ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return nullptr;
        if (host_looks.open_file(fd, &st) != 0) {
            // A look that fails says nothing of what stands there: the open fails with its
            // reason, and the file is not said to be something else than a regular file.
            const int error = errno != 0 ? errno : EIO;
            close(fd);
            host_open_failed_at_look = true;
            errno = error;
            return nullptr;
        }
        if (!S_ISREG(st.st_mode)) {
            const int error = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
            close(fd);
            say_not_regular(path);
            errno = error;
            return nullptr;
        }
        const int flags = fcntl(fd, F_GETFL);
        if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        std::FILE *f = fdopen(fd, mode);
        if (!f) {
            const int error = errno;
            close(fd);
            errno = error;
        }
        return f;
    }
    // A write into a folder, pipe or device fails here; its caller says that it could not write.
    if (host_looks.path(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        return nullptr;
    }
    return std::fopen(path, mode);
}

std::FILE *host_open_regular_unsaid(const char *path, const char *mode) {
    const bool quiet = host_refusals_quiet;
    host_refusals_quiet = true;
    std::FILE *f = host_open_regular(path, mode);
    const int error = errno;
    host_refusals_quiet = quiet;
    errno = error;
    return f;
}

const char *host_open_reason(int error) {
    return error == ENODEV ? "not a regular file" : std::strerror(error);
}

int host_make_folder(const char *folder, std::string *failed) {
    if (failed) failed->clear();
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty()) return ENOENT;
    int error = 0;
    bool made = false;
    // Each folder of the path from the first down, as far as one cannot be made: its reason is
    // the one that holds the rest (a later mkdir would say only that its parent is missing).
    for (std::size_t end = 1; end <= path.size() && error == 0; ++end) {
        if (end < path.size() && (path[end] != '/' || path[end - 1] == '/')) continue;
        const std::string part = path.substr(0, end);
        struct stat st {};
        if (stat(part.c_str(), &st) == 0) {
            // Something that is no folder stands there (a file, or a link to one).
            if (!S_ISDIR(st.st_mode)) error = ENOTDIR;
        } else if (errno != ENOENT) {
            // The look's own reason where something is there but cannot be looked through: a
            // link in a loop of links (mkdir would say only "File exists" of its name), a folder
            // that cannot be searched, a name too long.
            error = errno != 0 ? errno : EIO;
        } else if (mkdir(part.c_str(), 0777) == 0) {
            made = true;
        } else {
            // mkdir's own reason: a name taken by a link that leads nowhere is "File exists",
            // where a look through it would say that nothing is there. Another program that
            // made the folder meanwhile leaves it made.
            error = errno;
            if (error == EEXIST && stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) error = 0;
        }
        if (error != 0 && failed) *failed = part;
    }
    if (made) host_files_written();
    return error;
}

namespace {

// The effective user's rights on the folder, as an open in it would meet them: a read-only
// mount (EROFS) refuses root too, where a folder's mode does not.
int folder_access_error(const char *folder, int rights) {
    if (faccessat(AT_FDCWD, folder, rights, AT_EACCESS) == 0) return 0;
    return errno != 0 ? errno : EACCES;
}

} // namespace

int host_folder_write_error(const char *folder) {
    // Adding a name needs the search right too: a folder without it takes no new file.
    return folder_access_error(folder, W_OK | X_OK);
}

int host_folder_read_error(const char *folder) {
    // Its names are listed (a file is found in any case) and its files opened through it.
    return folder_access_error(folder, R_OK | X_OK);
}

int host_folder_error(const char *path) {
    struct stat st {};
    if (stat(path, &st) != 0) return errno != 0 ? errno : EIO;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

std::FILE *host_open_path(const char *path, const char *mode) {
    ++host_file_count.opens;
    std::FILE *f = host_open_regular(path, mode);
    if (!f) ++host_file_count.failed_opens;
    return f;
}

int asset_find_custom(const char *name, char *out, std::size_t size) {
    return host_find_file(folder_set.custom, name, out, size);
}

int asset_find_file(const char *name, char *out, std::size_t size) {
    if (folder_set.openvast[0] != '\0' && host_find_file(folder_set.openvast, name, out, size))
        return 1;
    return folder_set.asset[0] != '\0' && host_find_file(folder_set.asset, name, out, size);
}

int host_classic() {
    static const int classic = [] {
        const char *v = std::getenv("KESTU_CLASSIC");
        return !(v && std::strcmp(v, "0") == 0);
    }();
    return classic;
}

int host_game_path(const char *name, char *out) {
    if (!host_classic()) {
        const char *base = last_component(name);
        // A save writes its temporary file beside the slot's and renames it into the slot: both
        // lie in the game folder; so do the hall of honour's file and the old one that its
        // write sets aside.
        if (!ends_with_ignoring_case(base, ".SAV") && !ends_with_ignoring_case(base, ".TMP") &&
            !same_ignoring_case(base, "HALLFAME.DAT") && !same_ignoring_case(base, "HALLFAME.BAK"))
            return 0;
    }
    return host_find_file(folder_set.game, name, out, HOST_PATH_SIZE);
}

std::FILE *host_open_game_or_builtin(const char *name) {
    char path[HOST_PATH_SIZE];
    if (host_game_path(name, path)) {
        if (std::FILE *f = host_open_path(path, "rb")) return f;
    }
    return game_text_open(name);
}

std::FILE *host_fopen(const char *name, const char *mode) {
    ++host_file_count.requests;
    char path[HOST_PATH_SIZE];
    if (std::strcmp(mode, "rb") == 0) {
        if (folder_set.custom[0] != '\0') {
            if (host_find_file(folder_set.custom, name, path, sizeof path)) {
                if (std::FILE *f = host_open_path(path, "rb")) return f;
            }
            if (std::FILE *f = asset_custom_replacement(name)) return f;
        }
        if (host_game_path(name, path)) {
            if (std::FILE *f = host_open_path(path, "rb")) return f;
        }
        return game_text_open(name);
    }
    if (std::strchr(mode, 'w') || std::strchr(mode, 'a')) {
        if (host_game_path(name, path)) return host_open_path(path, mode);
        // No game folder (a trial's that could not be kept): nothing is written, least of all
        // beside the root folder's names, where "" + "/" + name would put it.
        if (folder_set.game[0] == '\0') {
            errno = ENOENT;
            return nullptr;
        }
        if (!format_path(path, sizeof path, folder_set.game, name)) return nullptr;
        // A game folder that does not exist yet (the relative "game" fallback of a run without
        // one) is made on the first write, so that saves and the hall of honour can be kept.
        std::FILE *f = host_open_path(path, mode);
        host_files_written(); // a new entry
        if (f) return f;
        if (errno != ENOENT) return nullptr;
        if (const int error = host_make_folder(folder_set.game, nullptr)) {
            errno = error;
            return nullptr;
        }
        f = host_open_path(path, mode);
        host_files_written();
        return f;
    }
    if (host_game_path(name, path)) return host_open_path(path, mode);
    return nullptr;
}

u8 *host_read_file(std::FILE *file, std::size_t *size) {
    *size = 0;
    if (!file) return nullptr;
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    std::size_t capacity = 4096, used = 0;
    u8 *buffer = static_cast<u8 *>(std::malloc(capacity));
    while (buffer) {
        used += std::fread(buffer + used, 1, capacity - used, file);
        if (used < capacity) break;
        u8 *bigger = static_cast<u8 *>(std::realloc(buffer, capacity * 2));
        if (!bigger) {
            std::free(buffer);
            buffer = nullptr;
            break;
        }
        buffer = bigger;
        capacity *= 2;
    }
    const bool failed = !buffer || std::ferror(file);
    std::fclose(file);
    if (failed) {
        std::free(buffer);
        return nullptr;
    }
    *size = used;
    return buffer;
}

u8 *host_read_game_file(const char *name, std::size_t *size) {
    *size = 0;
    std::FILE *f = host_fopen(name, "rb");
    if (!f) return nullptr;
    return host_read_file(f, size);
}

int host_remove_game_file(const char *name) {
    char path[HOST_PATH_SIZE];
    if (!host_game_path(name, path)) return 0;
    const int result = std::remove(path);
    host_files_written();
    return result;
}

namespace {

struct memory_stream_bytes {
    const void *data;
    std::size_t length;
};
std::mutex memory_streams_lock;
std::unordered_map<std::FILE *, memory_stream_bytes> memory_streams;

} // namespace

void host_memory_stream_note(std::FILE *stream, const void *data, std::size_t length) {
    if (!stream) return;
    std::lock_guard<std::mutex> hold(memory_streams_lock);
    memory_streams[stream] = {data, length};
}

int host_memory_stream_take(std::FILE *stream, const void **data, std::size_t *length) {
    std::lock_guard<std::mutex> hold(memory_streams_lock);
    const auto found = memory_streams.find(stream);
    if (found == memory_streams.end()) return 0;
    *data = found->second.data;
    *length = found->second.length;
    memory_streams.erase(found);
    return 1;
}

std::FILE *host_temp_file_in_folder(const char *folder, const char *name) {
    char path[HOST_PATH_SIZE];
    const int n =
        std::snprintf(path, sizeof path, "%s/%s.built.XXXXXX", folder, last_component(name));
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof path) return nullptr;
    const int fd = mkstemp(path);
    if (fd < 0) return nullptr;
    unlink(path);
    host_files_written();
    std::FILE *f = fdopen(fd, "w+b");
    if (!f) close(fd);
    return f;
}

std::FILE *host_temp_file(const char *name, const void *data, std::size_t length) {
    std::FILE *f = std::tmpfile();
    if (!f)
        f = host_temp_file_in_folder(folder_set.custom[0] != '\0' ? folder_set.custom : ".", name);
    if (!f) return nullptr;
    if (length > 0 && std::fwrite(data, 1, length, f) != length) {
        std::fclose(f);
        return nullptr;
    }
    if (std::fflush(f) != 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

int host_file_available(const char *path) {
    if (opens_for_reading(path)) return 1;
    const char *slash = std::strrchr(path, '/');
    if (!slash) return -1;
    char list_path[HOST_PATH_SIZE];
    const int n = std::snprintf(list_path, sizeof list_path, "%.*s/remote.txt",
                                static_cast<int>(slash - path), path);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof list_path) return -1;
    std::FILE *list = host_open_regular(list_path, "r");
    if (!list) return -1;
    int result = -1;
    char line[512];
    while (result != 0 && std::fgets(line, sizeof line, list)) {
        if (line[0] == '#') continue;
        char word[300];
        if (std::sscanf(line, "%299s", word) == 1 && std::strcmp(word, slash + 1) == 0) result = 0;
    }
    std::fclose(list);
    return result;
}

int host_sync_file(int fd) {
    int result;
    do {
        result = host_writes.sync(fd);
    } while (result != 0 && errno == EINTR);
    if (result == 0 || errno == EINVAL || errno == EROFS) return 0;
    return errno != 0 ? errno : EIO;
}

int host_sync_folder(const char *folder) {
    const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno != 0 ? errno : EIO;
    const int result = host_sync_file(fd);
    close(fd);
    return result;
}

const char *host_path_not_regular(const char *path) {
    struct stat st {};
    if (host_looks.entry(path, &st) != 0) return nullptr;
    if (S_ISLNK(st.st_mode) && host_looks.path(path, &st) != 0)
        return errno == ENOENT  ? "a link to a missing file"
               : errno == ELOOP ? "a link in a loop of links"
                                : nullptr;
    if (S_ISFIFO(st.st_mode)) return "not a regular file (a FIFO)";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "not a regular file (a device)";
    if (S_ISSOCK(st.st_mode)) return "not a regular file (a socket)";
    return nullptr;
}

void host_files_ignore_size_limit_signal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

namespace {

// How long a write that waits (for a reader to take the data, for another program's lock) sleeps
// at a time before it looks whether a quit signal came; and how long it goes on waiting without
// progress once one has come (before it began: the quit that the program ends for). Both well
// within the second in which a quit must end the run.
constexpr int WAIT_SLICE_MS = 50;
constexpr int WAIT_AFTER_QUIT_MS = 500;

// Whether a write that waits gives up: a quit signal came since quits (the count when the write
// began), or one came before and the write has waited waited_ms without progress since.
bool wait_given_up(std::sig_atomic_t quits, int waited_ms) {
    return host_quit_signals != quits || (quits != 0 && waited_ms >= WAIT_AFTER_QUIT_MS);
}

// Waits until fd takes more data: 0, EINTR when the wait is given up for a quit signal, or
// poll's errno value. A FIFO whose reader never reads, or a stalled device, must not keep the
// program from ending.
int wait_writable(int fd, std::sig_atomic_t quits) {
    for (int waited_ms = 0;; waited_ms += WAIT_SLICE_MS) {
        if (wait_given_up(quits, waited_ms)) return EINTR;
        pollfd p{fd, POLLOUT, 0};
        const int n = ::poll(&p, 1, WAIT_SLICE_MS);
        // POLLOUT, or an error or a hang-up that the next write reports.
        if (n > 0) return 0;
        if (n < 0 && errno != EINTR) return errno != 0 ? errno : EIO;
    }
}

// Writes all of the data to fd: 0, or the errno value of the write that failed (a short write
// is followed by one more, which gives the reason: a full disk, a file-size limit). A file opened
// without blocking (a FIFO, a device) is waited for as it takes the data.
int write_all(int fd, const void *data, std::size_t length, std::sig_atomic_t quits) {
    const char *p = static_cast<const char *>(data);
    while (length > 0) {
        const ssize_t n = host_writes.write(fd, p, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (const int error = wait_writable(fd, quits)) return error;
                continue;
            }
            return errno != 0 ? errno : EIO;
        }
        if (n == 0) return EIO;
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Flushes the written file with HOST_WHOLE_SYNC and closes it: 0, or the errno value of the step
// that failed (named in out), error when it is not 0 (the write's; the file is closed all the
// same). With HOST_WHOLE_SYNC_AT_END the data only starts on its way to the disk, so that the
// flush at the end finds it there.
int sync_and_close(int fd, int error, unsigned flags, host_whole_outcome &out) {
    if (error != 0) {
        out.step = host_whole_step::write;
    } else if ((flags & HOST_WHOLE_SYNC) && (error = host_sync_file(fd)) != 0) {
        out.step = host_whole_step::sync;
    } else if (flags & HOST_WHOLE_SYNC_AT_END) {
#if defined(__linux__)
        (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno != 0 ? errno : EIO;
        out.step = host_whole_step::close;
    }
    return error;
}

// Takes the lock of a file to be written in place, so that another program writing it in place
// at the same time waits for its turn (two writes at once would leave a file of both): 0, or
// EINTR when a quit signal comes while another program holds it. A file system that keeps no
// locks leaves the file unlocked, as it leaves every other program's.
int lock_for_writing(int fd, std::sig_atomic_t quits) {
    for (int waited_ms = 0;; waited_ms += WAIT_SLICE_MS) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return 0;
        if (wait_given_up(quits, waited_ms)) return EINTR;
        const timespec slice{0, WAIT_SLICE_MS * 1000000L};
        ::nanosleep(&slice, nullptr);
    }
}

// Reserves the disk's blocks for the new data before the earlier data is touched, so that a
// full disk or a file-size limit fails while the file is still whole: 0, or the errno value
// (the file given its length back). A host that cannot reserve goes on unreserved, as every
// write did before: a file system that says it reserves nothing (EOPNOTSUPP, ENOSYS, EINVAL),
// or one without a reservation of its own (ext2, NFS v3) where the C library's stand-in, which
// reads a byte of each block, finds the file open only for writing (EBADF). A shorter file
// overwrites blocks that it has.
int reserve_length(int fd, off_t size, std::size_t length) {
    if (static_cast<off_t>(length) <= size) return 0;
    int error;
    do {
        error = 0;
        if (host_writes.reserve(fd, 0, static_cast<off_t>(length)) != 0)
            error = errno != 0 ? errno : EIO;
    } while (error == EINTR);
    if (error == 0 || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS || error == EBADF)
        return 0;
    // A reservation that failed part-way may have lengthened the file with zeros.
    (void)::ftruncate(fd, size);
    return error;
}

// Opens the file at path to be written in place, without waiting. A regular file (regular: the
// caller found one there, expected_regular for write_in_place) opens for reading too where the user
// may read it, so that the C library's stand-in for a reservation, which reads the file, can
// reserve on a file system without a reservation of its own; else, and for a FIFO or device, it
// opens for writing only, so that a FIFO that no program reads fails at once.
int open_in_place(const char *path, bool regular) {
    if (regular) {
        const int fd = ::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
        if (fd >= 0) ::close(fd);
    }
    return ::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
}

// Writes data over the file at path as it stands: the way for a device, FIFO or socket, for a
// file with other names, and for a file whose name takes no new file. It opens without waiting,
// so that a FIFO that no program reads fails at once (ENXIO) instead of waiting for a reader for
// ever. A regular file is locked, its new length reserved, written from its start, cut to the
// new length and flushed with HOST_WHOLE_SYNC: until the first byte goes in, a failure leaves
// the earlier data whole.
int write_in_place(const char *path, const void *data, std::size_t length, unsigned flags,
                   bool expected_regular, host_whole_outcome &out) {
    out.step = host_whole_step::open;
    out.in_place = true;
    const std::sig_atomic_t quits = host_quit_signals;
    const int fd = open_in_place(path, expected_regular);
    if (fd < 0) return errno != 0 ? errno : EIO;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno != 0 ? errno : EIO;
        ::close(fd);
        return error;
    }
    const bool regular = S_ISREG(st.st_mode);
    if (regular) {
        // A regular file's writes never wait on a reader: they block as writes always do.
        (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        int error = lock_for_writing(fd, quits);
        // Its length and names as the lock finds them (another program's write just ended).
        if (error == 0 && ::fstat(fd, &st) != 0) error = errno != 0 ? errno : EIO;
        if (error != 0) {
            ::close(fd);
            return error;
        }
        out.other_names = st.st_nlink > 1 ? static_cast<unsigned>(st.st_nlink - 1) : 0;
        out.step = host_whole_step::reserve;
        if ((error = reserve_length(fd, st.st_size, length)) != 0) {
            ::close(fd);
            return error;
        }
    }
    out.step = host_whole_step::none;
    int error = write_all(fd, data, length, quits);
    // The earlier file's tail beyond the new data goes.
    if (error == 0 && regular && static_cast<off_t>(length) < st.st_size &&
        ::ftruncate(fd, static_cast<off_t>(length)) != 0)
        error = errno != 0 ? errno : EIO;
    return sync_and_close(fd, error, flags, out);
}

// Makes the temporary file of path afresh (one that a dead process of the same id left goes).
int open_temporary(const std::string &temporary) {
    ::unlink(temporary.c_str());
    return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

// Whether a failure of the temporary file's open or of its rename says that the folder takes no
// new name there, or that no rename can take this one (another user's file in a sticky folder, a
// file mounted in place), while the file under the name may still be the user's to write. A
// full disk or an I/O error is no such failure: it is said.
bool takes_no_new_name(host_whole_step step, int error) {
    if (step == host_whole_step::open) return error == EACCES || error == EPERM || error == EROFS;
    if (step == host_whole_step::rename)
        return error == EACCES || error == EPERM || error == EBUSY || error == EXDEV;
    return false;
}

// Gives the new file the replaced file's owner, group and permission bits before any data is in
// it: a file its user made private stays private, and stays theirs when root replaces it. Each
// is given where the program may give it (root any owner, a user a group of their own); a file
// system that keeps none of them leaves the new file as it makes it.
void keep_owner_and_mode(int fd, const struct stat &old) {
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    (void)::fchmod(fd, old.st_mode & 0777);
}

// Writes data under the temporary name of target and renames it over target. old: the file that
// target holds, whose owner and permission bits the new one takes (null when there is none).
int write_beside(const std::string &target, const void *data, std::size_t length, unsigned flags,
                 const struct stat *old, host_whole_outcome &out) {
    out.step = host_whole_step::none;
    out.in_place = false;
    const std::string temporary = host_whole_file_temporary(target);
    const int fd = open_temporary(temporary);
    if (fd < 0) {
        out.step = host_whole_step::open;
        return errno != 0 ? errno : EIO;
    }
    if (old) keep_owner_and_mode(fd, *old);
    // On the disk before its name is: a crash soon after leaves the old file or the new one.
    int error = sync_and_close(fd, write_all(fd, data, length, host_quit_signals), flags, out);
    if (error == 0 && host_writes.rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno != 0 ? errno : EIO;
        out.step = host_whole_step::rename;
    }
    if (error == 0) {
        const std::size_t slash = target.rfind('/');
        out.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    } else if (host_writes.unlink(temporary.c_str()) != 0 && errno != ENOENT) {
        // Said with the failure, as it stays beside the name until a later run removes it.
        out.stray = temporary;
        out.stray_error = errno != 0 ? errno : EIO;
    }
    return error;
}

int write_whole(const char *path, const void *data, std::size_t length, unsigned flags,
                host_whole_outcome &out) {
    struct stat st {};
    if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        // No rename may take a device's name.
        out.fifo = S_ISFIFO(st.st_mode);
        const int error = write_in_place(path, data, length, flags, false, out);
        out.left = error != 0 ? host_whole_left::special : host_whole_left::whole;
        return error;
    }
    // A link to a file: the file it leads to is replaced, beside it, and the link kept.
    std::string target = path;
    if (::lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char *real = ::realpath(path, nullptr)) {
            target = real;
            std::free(real);
        }
    }
    // The temporary files of the name that runs now gone left (killed before their rename).
    host_whole_file_remove_stale(target);
    struct stat old {};
    const bool had_file = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    int error = 0;
    if (had_file && old.st_nlink > 1) {
        // Every name of the file shows the new data, as after an editor's save.
        error = write_in_place(target.c_str(), data, length, flags, true, out);
        // A file that its other names share but that the user may not write is replaced under
        // this name by the rename, where the folder takes it; the other names keep the earlier.
        if (error != 0 && out.step == host_whole_step::open &&
            (error == EACCES || error == EPERM || error == ETXTBSY))
            error = write_beside(target, data, length, flags, &old, out);
    } else {
        error = write_beside(target, data, length, flags, had_file ? &old : nullptr, out);
        if (error != 0 && had_file && takes_no_new_name(out.step, error))
            error = write_in_place(target.c_str(), data, length, flags, true, out);
    }
    if (error == 0) return 0;
    // A write in place that failed before its first byte (the open, the lock, the reservation)
    // leaves the earlier data whole; one that failed in its write leaves the file cut; one whose
    // flush or close failed leaves the new data, unconfirmed.
    const host_whole_left in_place_left =
        !out.in_place || out.step == host_whole_step::open || out.step == host_whole_step::reserve
            ? host_whole_left::earlier
        : out.step == host_whole_step::write ? host_whole_left::cut
                                             : host_whole_left::unconfirmed;
    // The earlier file that a write in place never touched keeps its name, as its other names
    // keep it: nothing of this write is there to be taken for it. A file written in place
    // part-way keeps its name where its other names hold it too, and the line says so of every
    // name.
    const bool keeps_name =
        out.in_place && (in_place_left == host_whole_left::earlier || out.other_names > 0);
    if ((flags & HOST_WHOLE_REMOVE_OLD) && !keeps_name && ::lstat(target.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode))
        (void)host_writes.unlink(target.c_str());
    if (::lstat(target.c_str(), &st) != 0)
        out.left = host_whole_left::nothing;
    else if (!S_ISREG(st.st_mode))
        out.left = host_whole_left::special;
    else
        out.left = in_place_left;
    return error;
}

// The files written with HOST_WHOLE_SYNC_AT_END since the last host_whole_sync_noted, and the
// folders whose names their renames changed, each once.
std::vector<std::string> noted_files, noted_folders;
std::mutex noted_lock;

void note_for_the_end(const std::string &file, const std::string &folder) {
    const std::lock_guard<std::mutex> hold(noted_lock);
    if (std::find(noted_files.begin(), noted_files.end(), file) == noted_files.end())
        noted_files.push_back(file);
    if (!folder.empty() &&
        std::find(noted_folders.begin(), noted_folders.end(), folder) == noted_folders.end())
        noted_folders.push_back(folder);
}

} // namespace

thread_local host_whole_outcome host_whole_last;

std::vector<host_whole_sync_failure> host_whole_sync_noted() {
    std::vector<std::string> files, folders;
    {
        const std::lock_guard<std::mutex> hold(noted_lock);
        files.swap(noted_files);
        folders.swap(noted_folders);
    }
    std::vector<host_whole_sync_failure> failures;
    // A file or folder that is gone since (another program removed it) has nothing to flush.
    for (const std::string &file : files) {
        // A file that the user may write but not read (mode 222, kept from an earlier one) is
        // flushed through a descriptor for writing, which changes nothing in it.
        int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == EACCES) fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        int error = fd < 0 ? (errno == ENOENT ? 0 : errno) : host_sync_file(fd);
        if (fd >= 0) ::close(fd);
        if (error != 0) failures.push_back({file, false, error});
    }
    for (const std::string &folder : folders) {
        const int error = host_sync_folder(folder.c_str());
        if (error != 0 && error != ENOENT) failures.push_back({folder, true, error});
    }
    return failures;
}

void host_whole_sync_forget() {
    const std::lock_guard<std::mutex> hold(noted_lock);
    noted_files.clear();
    noted_folders.clear();
}

std::string host_whole_said(int error, const host_whole_outcome &outcome, const char *run) {
    std::string said = error == ENXIO && outcome.fifo ? "no program reads the FIFO"
                       : error == EINTR               ? "a quit signal stopped the write"
                                                      : std::strerror(error);
    switch (outcome.left) {
    case host_whole_left::earlier:
        said += std::string("; the file left by an earlier ") + run + " stays";
        break;
    case host_whole_left::cut:
    case host_whole_left::unconfirmed:
        said += outcome.left == host_whole_left::cut
                    ? "; the file under its name is cut, written in place part-way"
                    : "; the file under its name holds the new data, written in place, which the "
                      "disk did not confirm";
        if (outcome.other_names != 0)
            said += " (and so under its " + std::to_string(outcome.other_names) + " other name" +
                    (outcome.other_names == 1 ? ")" : "s)");
        break;
    default: break;
    }
    if (!outcome.stray.empty())
        said += "; its temporary file " + settings_shown(outcome.stray) +
                " could not be removed (" + std::strerror(outcome.stray_error) + ") and stays";
    return said;
}

std::string host_whole_file_temporary(const std::string &path) {
    // The longest name a folder entry may have on the host's usual file systems.
    constexpr std::size_t NAME_BYTES_MAX = 255;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string tail = "." + std::to_string(static_cast<long>(::getpid())) + ".tmp";
    if (1 + name.size() + tail.size() > NAME_BYTES_MAX)
        name.resize(NAME_BYTES_MAX - 1 - tail.size());
    return folder + "." + name + tail;
}

int host_whole_file_remove_stale(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string prefix =
        "." + (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
    const std::string_view suffix = ".tmp";
    DIR *dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
            !name.ends_with(suffix))
            continue;
        const std::string_view digits =
            name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(std::string(digits)));
        // Only a process that is not there: one of another user answers EPERM, and lives.
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    if (removed != 0) host_files_written();
    return removed;
}

int host_write_whole_file(const char *path, const void *data, std::size_t length, unsigned flags,
                          host_whole_outcome *outcome) {
    host_whole_outcome out;
    const int error = write_whole(path, data, length, flags, out);
    if (error == 0 && (flags & HOST_WHOLE_SYNC_AT_END) && !(flags & HOST_WHOLE_SYNC)) {
        // The file as its name now holds it (a link's target is replaced, not the link).
        char *real = ::realpath(path, nullptr);
        struct stat st {};
        if (real && ::stat(real, &st) == 0 && S_ISREG(st.st_mode))
            note_for_the_end(real, out.folder);
        std::free(real);
    }
    host_files_written();
    host_whole_last = out;
    if (outcome) *outcome = out;
    return error;
}

int host_whole_file_check(const char *path, host_whole_outcome *outcome) {
    struct stat st {};
    if (::stat(path, &st) == 0) {
        if (S_ISDIR(st.st_mode)) return EISDIR;
        // A device is written in place, and a FIFO's open for writing would wait for a reader.
        if (!S_ISREG(st.st_mode)) return 0;
        // The file that stays is written in place: it must open for writing (uncut).
        const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
        if (fd < 0) return errno != 0 ? errno : EIO;
        ::close(fd);
        return 0;
    }
    const std::string temporary = host_whole_file_temporary(path);
    const int fd = open_temporary(temporary);
    if (fd < 0) return errno != 0 ? errno : EIO;
    ::close(fd);
    int error = 0;
    if (host_writes.unlink(temporary.c_str()) != 0 && errno != ENOENT) {
        // A folder that keeps the file the check made is no folder to rely on; the file stays
        // beside the name until a later run removes it, and the line says so.
        error = errno != 0 ? errno : EIO;
        if (outcome) {
            outcome->stray = temporary;
            outcome->stray_error = error;
        }
    }
    host_files_written();
    return error;
}
