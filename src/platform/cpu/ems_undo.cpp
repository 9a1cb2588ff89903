// The EMS undo logs, fed by the EMS module's ems_before_page_write hook.
#include "ems_undo.h"

#include "ems.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Lets two runs start from the same EMS pages and page map. ems_undo_begin turns on the first log,
// ems_undo_between rewinds what that run wrote and switches to the second, and ems_undo_end
// optionally restores the first run's result; they must be called in that order. In between,
// log_page, installed as ems_before_page_write, fills logs[current], and each record owns its
// copies until clear frees them.
struct undo_log {
    bool on = false;
    std::vector<ems_undo_record> records;
};
undo_log logs[2];
int current = 0;
struct saved_map {
    int handle[4];
    int logical[4];
};
saved_map before_x86, after_x86;

saved_map map_now() {
    saved_map m{};
    for (int p = 0; p < 4; ++p) {
        m.handle[p] = ems_physical_handle(p);
        m.logical[p] = ems_physical_logical(p);
    }
    return m;
}

void map_set(const saved_map &m) {
    for (int p = 0; p < 4; ++p) ems_set_physical(p, m.handle[p], m.logical[p]);
}

u8 *page_copy(const u8 *from) {
    u8 *p = static_cast<u8 *>(std::malloc(EMS_PAGE_SIZE));
    if (p) std::memcpy(p, from, EMS_PAGE_SIZE);
    return p;
}

void log_page(int handle, int logical, const u8 *contents) {
    undo_log &log = logs[current];
    if (!log.on) return;
    // Only the first write to a page is kept: a second copy would hold contents the run had
    // already changed.
    for (const ems_undo_record &r : log.records) {
        if (r.handle == handle && r.logical == logical) return;
    }
    if (log.records.capacity() == 0) log.records.reserve(4);
    u8 *before = page_copy(contents);
    if (!before) {
        std::fprintf(stderr, "ems: no memory for the verifier's undo log\n");
        return;
    }
    log.records.push_back({handle, logical, before, nullptr});
}

// Writes a copy into its logical page, when the page still exists.
void page_put(int handle, int logical, const u8 *contents) {
    // after stays null when the page was gone or no memory was left for its copy; such a page is
    // left as it is.
    if (!contents) return;
    if (u8 *page = ems_logical_page(handle, logical)) std::memcpy(page, contents, EMS_PAGE_SIZE);
}

void undo_newest_first(const undo_log &log) {
    for (auto r = log.records.rbegin(); r != log.records.rend(); ++r) {
        page_put(r->handle, r->logical, r->before);
    }
}

void clear(undo_log &log) {
    for (ems_undo_record &r : log.records) {
        std::free(r.before);
        std::free(r.after);
    }
    log.records.clear();
    log.on = false;
}

} // namespace

void ems_undo_begin() {
    clear(logs[0]);
    clear(logs[1]);
    before_x86 = map_now();
    ems_before_page_write = log_page;
    current = 0;
    logs[0].on = true;
}

void ems_undo_between() {
    logs[0].on = false;
    after_x86 = map_now();
    // The copies must be taken before undo_newest_first, which overwrites these very pages with
    // their earlier contents.
    for (ems_undo_record &r : logs[0].records) {
        if (const u8 *page = ems_logical_page(r.handle, r.logical)) r.after = page_copy(page);
    }
    undo_newest_first(logs[0]);
    map_set(before_x86);
    current = 1;
    logs[1].on = true;
}

void ems_undo_end(int restore) {
    if (restore) {
        // The second run's pages are undone first, so a page that only it changed ends with its
        // earlier contents, and one changed by both ends with after.
        undo_newest_first(logs[1]);
        for (const ems_undo_record &r : logs[0].records) page_put(r.handle, r.logical, r.after);
        map_set(after_x86);
    }
    clear(logs[0]);
    clear(logs[1]);
    current = 0;
    if (ems_before_page_write == log_page) ems_before_page_write = nullptr;
}

int ems_undo_count(int log) {
    return log == 0 || log == 1 ? static_cast<int>(logs[log].records.size()) : 0;
}
const ems_undo_record *ems_undo_records(int log) {
    return log == 0 || log == 1 ? logs[log].records.data() : nullptr;
}
