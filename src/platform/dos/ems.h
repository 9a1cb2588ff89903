// EMS 4.0 (interrupt 67h) with the page frame at 9000h: 128 logical pages of 16 KB in host
// memory, mapped by copying into the four 16 KB physical pages of the frame.
#pragma once

#include "machine.h"

// Boot: trace switch, pages unmapped, handle 0 in use, driver name and vector 67h.
void ems_boot();
// Runs the EMS service AH with the current registers.
void ems_interrupt();

constexpr int EMS_HANDLES = 32;
constexpr int EMS_TOTAL_PAGES = 128;
constexpr u32 EMS_PAGE_SIZE = 0x4000;
constexpr u16 EMS_FRAME_SEGMENT = 0x9000;

// Status codes returned in AH.
enum : u8 {
    EMS_OK = 0x00,
    EMS_NO_HOST_MEMORY = 0x80,
    EMS_BAD_HANDLE = 0x83,
    EMS_UNSUPPORTED = 0x84,
    EMS_NO_FREE_HANDLE = 0x85,
    EMS_NOT_ENOUGH_PAGES = 0x88,
    EMS_BAD_LOGICAL_PAGE = 0x8A,
    EMS_BAD_PHYSICAL_PAGE = 0x8B,
};

// Maps a handle's logical page into physical page p (logical page FFFFh unmaps); a status.
u8 ems_map_page(int physical, int handle, int logical);
// Copies physical page p back to its logical page and marks p empty.
void ems_unmap_page(int physical);
// Grows or shrinks a handle to n pages; a status.
u8 ems_reallocate(int handle, int pages);

// Queries for the verifier and tests.
int ems_free_pages();
// The handle and logical page in physical page p, handle -1 when empty.
int ems_physical_handle(int physical);
int ems_physical_logical(int physical);
// The 16 KB of a handle's logical page (stale while the page is mapped), or null.
u8 *ems_logical_page(int handle, int logical);

// Called before a mapped logical page is overwritten by its frame copy at unmap, with the page's
// current contents: the verifier's undo log records them here. Null when nothing listens.
extern void (*ems_before_page_write)(int handle, int logical, const u8 *contents);
