// EMS driver in C. Pages live in host memory; a mapped page's data lives in the frame while it
// is mapped and is copied back when it is unmapped or replaced.
#include "ems.h"
#include "ems_undo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Serves the program's EMS calls: ems_interrupt picks the service by AH, takes the arguments from
// the registers and puts a status back in AH. The handle table, the free page count and the frame
// table are shared by the services, and ems_boot has to set them up first. Mapping copies a page
// into the frame in dos_memory, and ems_unmap_page copies it back, so a page must be unmapped
// before its frame slot is reused or its host memory is freed.
void (*ems_before_page_write)(int handle, int logical, const u8 *contents) = nullptr;

namespace {

struct ems_handle {
    bool in_use;
    // The handle owns these buffers; release_pages and a shrinking ems_reallocate free them.
    std::vector<u8 *> pages; // each EMS_PAGE_SIZE bytes, zeroed when allocated
};

ems_handle handles[EMS_HANDLES];
// Free pages plus the pages of all handles add up to EMS_TOTAL_PAGES.
int free_pages = EMS_TOTAL_PAGES;
struct physical_page {
    int handle; // -1: empty
    int logical;
};
physical_page frame[4] = {{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}};
bool trace_ems = false;

u32 frame_linear(int p) {
    // A 16 KB page spans 400h paragraphs, so page 1 starts at segment 9400h, linear 94000h.
    return mem_linear(static_cast<u16>(EMS_FRAME_SEGMENT + p * 0x400), 0);
}

bool handle_valid(int h) {
    return h >= 0 && h < EMS_HANDLES && handles[h].in_use;
}

// Leaves free_pages and the frame table alone, so a caller that goes on using them must settle
// both itself.
void release_pages(int h) {
    for (u8 *p : handles[h].pages) std::free(p);
    handles[h].pages.clear();
}

// The pages still allocated at exit are freed before the handle table goes, so that nothing
// is left unreachable.
struct pages_release_at_exit {
    ~pages_release_at_exit() {
        for (int h = 0; h < EMS_HANDLES; ++h) release_pages(h);
    }
} pages_release;

} // namespace

int ems_free_pages() {
    return free_pages;
}
int ems_physical_handle(int p) {
    return p >= 0 && p < 4 ? frame[p].handle : -1;
}
int ems_physical_logical(int p) {
    return p >= 0 && p < 4 ? frame[p].logical : -1;
}
u8 *ems_logical_page(int h, int logical) {
    if (!handle_valid(h) || logical < 0 || logical >= static_cast<int>(handles[h].pages.size())) {
        return nullptr;
    }
    return handles[h].pages[logical];
}

void ems_unmap_page(int p) {
    if (p < 0 || p > 3 || frame[p].handle < 0) return;
    // Null when the handle or page no longer exists; the mapping is then dropped without a copy.
    u8 *page = ems_logical_page(frame[p].handle, frame[p].logical);
    if (page) {
        if (ems_before_page_write) ems_before_page_write(frame[p].handle, frame[p].logical, page);
        std::memcpy(page, dos_memory + frame_linear(p), EMS_PAGE_SIZE);
    }
    frame[p].handle = -1;
}

// The verifier's undo logs put a page map back without copying: the frame's bytes come back
// with the memory (declared in ems_undo.h).
void ems_set_physical(int p, int h, int logical) {
    if (p < 0 || p > 3) return;
    frame[p] = {h < 0 ? -1 : h, logical};
}

u8 ems_map_page(int p, int h, int logical) {
    // The cast turns a negative page into a huge number, so one comparison refuses both ends.
    if (static_cast<unsigned>(p) > 3) return EMS_BAD_PHYSICAL_PAGE;
    // Tested before the handle, so unmapping works whatever handle is passed.
    if (logical == 0xFFFF) {
        ems_unmap_page(p);
        return EMS_OK;
    }
    if (!handle_valid(h)) return EMS_BAD_HANDLE;
    if (logical < 0 || logical >= static_cast<int>(handles[h].pages.size())) {
        return EMS_BAD_LOGICAL_PAGE;
    }
    // The frame holds the newest bytes here; copying the host page in again would undo the
    // program's writes.
    if (frame[p].handle == h && frame[p].logical == logical) return EMS_OK;
    for (int q = 0; q < 4; ++q) {
        // A logical page sits in one physical page at a time. Unmapping the other one first also
        // brings the host copy up to date for the copy below.
        if (q != p && frame[q].handle == h && frame[q].logical == logical) ems_unmap_page(q);
    }
    ems_unmap_page(p);
    std::memcpy(dos_memory + frame_linear(p), handles[h].pages[logical], EMS_PAGE_SIZE);
    frame[p] = {h, logical};
    return EMS_OK;
}

u8 ems_reallocate(int h, int n) {
    if (!handle_valid(h) || n < 0) return EMS_BAD_HANDLE;
    ems_handle &e = handles[h];
    const int old = static_cast<int>(e.pages.size());
    // Shrinking gives a negative difference and always passes; growing from 4 to 10 pages needs 6
    // free.
    if (n - old > free_pages) return EMS_NOT_ENOUGH_PAGES;
    for (int p = 0; p < 4; ++p) {
        // Must come before the pages are freed, since unmapping writes into them.
        if (frame[p].handle == h && frame[p].logical >= n) ems_unmap_page(p);
    }
    // The new list is built apart, so a failed allocation leaves the handle with its old pages.
    std::vector<u8 *> pages(e.pages.begin(), e.pages.begin() + std::min(old, n));
    for (int i = old; i < n; ++i) {
        u8 *page = static_cast<u8 *>(std::calloc(1, EMS_PAGE_SIZE));
        if (!page) {
            // Frees only the pages added in this call; the earlier ones still belong to the
            // handle.
            for (int k = old; k < i; ++k) std::free(pages[k]);
            return EMS_NO_HOST_MEMORY;
        }
        pages.push_back(page);
    }
    for (int i = n; i < old; ++i) std::free(e.pages[i]);
    e.pages = std::move(pages);
    free_pages += old - n;
    return EMS_OK;
}

void ems_boot() {
    trace_ems = std::getenv("KESTU_TRACE_EMS") != nullptr;
    // Mappings are dropped without copying back, as their pages are freed next.
    for (int p = 0; p < 4; ++p) frame[p].handle = -1;
    for (int h = 0; h < EMS_HANDLES; ++h) {
        release_pages(h);
        handles[h].in_use = false;
    }
    // Handle 0 starts with no pages; allocation searches from 1 and service 45h refuses to free
    // it.
    handles[0].in_use = true;
    free_pages = EMS_TOTAL_PAGES;
    // Programs detect EMS by looking for this name at offset 0Ah of the segment in vector 67h, so
    // both must use segment 0070h.
    mem_write_block(0x0070, 0x000A, "EMMXXXX0", 8);
    mem_write16(0, 0x67 * 4, 0x0067);
    mem_write16(0, 0x67 * 4 + 2, 0x0070);
}

void ems_interrupt() {
    if (trace_ems) {
        std::fprintf(stderr, "ems: ax=%04x bx=%04x dx=%04x\n", cpu.AX, cpu.BX, cpu.DX);
    }
    const u8 function = cpu_ah();
    u8 status = EMS_OK;
    switch (function) {
    case 0x40: break;
    case 0x41: cpu.BX = EMS_FRAME_SEGMENT; break;
    case 0x42:
        cpu.BX = static_cast<u16>(free_pages);
        cpu.DX = EMS_TOTAL_PAGES;
        break;
    case 0x43: {
        int h = 1;
        while (h < EMS_HANDLES && handles[h].in_use) ++h;
        if (h == EMS_HANDLES) {
            status = EMS_NO_FREE_HANDLE;
        } else if (free_pages < cpu.BX) {
            status = EMS_NOT_ENOUGH_PAGES;
        } else {
            // Set before the call because ems_reallocate refuses a handle that is not in use;
            // taken back if it fails.
            handles[h].in_use = true;
            status = ems_reallocate(h, cpu.BX);
            if (status != EMS_OK)
                handles[h].in_use = false;
            else
                cpu.DX = static_cast<u16>(h);
        }
        break;
    }
    case 0x44: status = ems_map_page(cpu_al(), cpu.DX, cpu.BX); break;
    case 0x45: {
        const int h = cpu.DX;
        if (h < 1 || !handle_valid(h)) {
            status = EMS_BAD_HANDLE;
            break;
        }
        // Unmaps the handle's pages and returns them to the free count, which needs the handle
        // still in use.
        ems_reallocate(h, 0);
        release_pages(h);
        handles[h].in_use = false;
        break;
    }
    case 0x46: cpu_set_al(0x40); break;
    case 0x47:
    case 0x48: break;
    case 0x4B: {
        u16 n = 0;
        // Handle 0 counts too.
        for (const ems_handle &e : handles) n = static_cast<u16>(n + (e.in_use ? 1 : 0));
        cpu.BX = n;
        break;
    }
    case 0x4C:
        if (!handle_valid(cpu.DX))
            status = EMS_BAD_HANDLE;
        else
            cpu.BX = static_cast<u16>(handles[cpu.DX].pages.size());
        break;
    case 0x4D: {
        u16 k = 0;
        for (int h = 0; h < EMS_HANDLES; ++h) {
            if (!handles[h].in_use) continue;
            // Each entry is two words, handle then page count; the cast wraps the offset within
            // the segment.
            mem_write16(cpu.ES, static_cast<u16>(cpu.DI + 4 * k), static_cast<u16>(h));
            mem_write16(cpu.ES, static_cast<u16>(cpu.DI + 4 * k + 2),
                        static_cast<u16>(handles[h].pages.size()));
            ++k;
        }
        cpu.BX = k;
        break;
    }
    case 0x50:
        // Stops at the first failure, leaving the earlier mappings in place.
        for (u16 i = 0; i < cpu.CX && status == EMS_OK; ++i) {
            const u16 logical = mem_read16(cpu.DS, static_cast<u16>(cpu.SI + 4 * i));
            // A page number when AL is 0, otherwise a segment: 9800h gives (9800h - 9000h) / 400h
            // = 2.
            const u16 where = mem_read16(cpu.DS, static_cast<u16>(cpu.SI + 4 * i + 2));
            // A segment below the frame gives a negative page, which the map refuses.
            const int physical = cpu_al() == 0 ? where : (where - EMS_FRAME_SEGMENT) / 0x400;
            status = ems_map_page(physical, cpu.DX, logical);
        }
        break;
    case 0x51:
        if (!handle_valid(cpu.DX)) {
            status = EMS_BAD_HANDLE;
            break;
        }
        status = ems_reallocate(cpu.DX, cpu.BX);
        // Reports the size actually held, which after a failure is the old one.
        cpu.BX = static_cast<u16>(handles[cpu.DX].pages.size());
        break;
    case 0x58:
        if (cpu_al() == 0) {
            for (u16 p = 0; p < 4; ++p) {
                mem_write16(cpu.ES, static_cast<u16>(cpu.DI + 4 * p),
                            static_cast<u16>(EMS_FRAME_SEGMENT + p * 0x400));
                mem_write16(cpu.ES, static_cast<u16>(cpu.DI + 4 * p + 2), p);
            }
        }
        cpu.CX = 4;
        break;
    default:
        status = EMS_UNSUPPORTED;
        if (trace_ems) std::fprintf(stderr, "ems: function %02x not supported\n", function);
        break;
    }
    // Only AH is set, so a result in AL, as from service 46h, survives.
    cpu_set_ah(status);
}
