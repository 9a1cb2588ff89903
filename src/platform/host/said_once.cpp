#include "said_once.h"

#include <mutex>

namespace {

// Locked: the sound thread and the file layer say lines too.
std::mutex said_lock;

// Never destroyed: a line may be said while the process ends (an exit handler's).
said_once_record &said() {
    static said_once_record *const record = new said_once_record;
    return *record;
}

std::string key_of(std::string_view key, std::string_view about) {
    std::string k(key);
    if (!about.empty()) {
        k += '\n';
        k += about;
    }
    return k;
}

} // namespace

bool say_once(std::string_view key, std::string_view about) {
    const std::lock_guard<std::mutex> hold(said_lock);
    // A line met again (a driver's routine at every tick) costs a look-up, no copy.
    if (about.empty() && said().find(key) != said().end()) return false;
    return said().insert(key_of(key, about)).second;
}

void say_once_again(std::string_view key, std::string_view about) {
    const std::string k = key_of(key, about);
    const std::lock_guard<std::mutex> hold(said_lock);
    said().erase(k);
}

said_once_record said_once_take() {
    const std::lock_guard<std::mutex> hold(said_lock);
    return said();
}

void said_once_put_back(const said_once_record &record) {
    const std::lock_guard<std::mutex> hold(said_lock);
    said() = record;
}
