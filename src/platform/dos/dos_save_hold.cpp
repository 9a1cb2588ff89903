// The hold of the game folder by a save (dos.h): an advisory lock on the folder itself.
#include "dos.h"

#include "settings.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

unsigned dos_save_hold_wait_ms = DOS_SAVE_HOLD_WAIT_MS;

namespace {

DIR *save_hold = nullptr; // the game folder, open while this program holds it
// What the holder found by the last refused take is doing (0: cannot be told).
int holder_purpose = 0;

// The holder says what it holds the folder for by a read lock on one byte of the folder, at the
// purpose's number: a lock of the open folder itself (an open file description's lock), so it
// goes with the hold when the folder is closed, whatever else of this program opens the folder.
void purpose_mark(int fd, dos_hold_purpose purpose) {
    struct flock mark {};
    mark.l_type = F_RDLCK;
    mark.l_whence = SEEK_SET;
    mark.l_start = purpose;
    mark.l_len = 1;
    fcntl(fd, F_OFD_SETLK, &mark); // without it the others cannot tell, and say so
}

// The purpose that the holder marked, 0 when none can be found.
int purpose_of_holder(int fd) {
    for (int purpose = DOS_HOLD_SAVE; purpose <= DOS_HOLD_HALL_WRITE; ++purpose) {
        struct flock mark {};
        mark.l_type = F_WRLCK;
        mark.l_whence = SEEK_SET;
        mark.l_start = purpose;
        mark.l_len = 1;
        if (fcntl(fd, F_OFD_GETLK, &mark) == 0 && mark.l_type != F_UNLCK) return purpose;
    }
    return 0;
}

// The process that holds a flock on the file (device and inode) other than this one, from the
// kernel's table of locks; -1 when none can be found there.
long flock_holder(const struct stat &st) {
    std::FILE *locks = std::fopen("/proc/locks", "r");
    if (!locks) return -1;
    long holder = -1;
    char line[256];
    while (holder < 0 && std::fgets(line, sizeof line, locks)) {
        char kind[16] = {};
        long pid = 0;
        unsigned major_id = 0, minor_id = 0;
        unsigned long inode = 0;
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; waiters ("1: -> FLOCK ...") do
        // not hold it.
        if (std::sscanf(line, "%*d: %15s %*s %*s %ld %x:%x:%lu", kind, &pid, &major_id, &minor_id,
                        &inode) != 5)
            continue;
        if (std::strcmp(kind, "FLOCK") != 0 || inode != st.st_ino || major_id != major(st.st_dev) ||
            minor_id != minor(st.st_dev) || pid <= 0 || pid == getpid())
            continue;
        holder = pid;
    }
    std::fclose(locks);
    return holder;
}

} // namespace

long dos_save_hold_take(bool wait, dos_hold_purpose purpose) {
    if (save_hold || folder_set.game[0] == '\0') return 0;
    DIR *folder = opendir(folder_set.game); // closed on exec
    if (!folder) return 0;
    const int fd = dirfd(folder);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            save_hold = folder;
            purpose_mark(fd, purpose);
            return 0;
        }
        if (fd < 0 || (errno != EWOULDBLOCK && errno != EINTR)) {
            closedir(folder);
            return 0;
        }
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        if (!wait || waited.count() >= static_cast<long long>(dos_save_hold_wait_ms)) break;
        dos_links.pump_events();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    struct stat st;
    const long holder = fstat(fd, &st) == 0 ? flock_holder(st) : -1;
    holder_purpose = purpose_of_holder(fd);
    closedir(folder);
    return holder;
}

void dos_save_hold_release() {
    if (!save_hold) return;
    closedir(save_hold); // the lock goes with the descriptor
    save_hold = nullptr;
}

bool dos_save_hold_held() {
    return save_hold != nullptr;
}

std::string dos_save_hold_holder(long holder) {
    return holder > 0 ? "another program (pid " + std::to_string(holder) + ")"
                      : std::string("another program");
}

const char *dos_save_hold_doing() {
    switch (holder_purpose) {
    case DOS_HOLD_SAVE: return "is saving in the game folder";
    case DOS_HOLD_SLOT_PUT_BACK: return "is putting saved games back in their slots";
    case DOS_HOLD_HALL_READ: return "is reading the hall of honour";
    case DOS_HOLD_HALL_WRITE: return "is writing the hall of honour";
    default: return "holds the game folder";
    }
}
