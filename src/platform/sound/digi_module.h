// The digitized-sound module that every card driver carries in its image: loads the samples
// file into EMS at init, checks the card and its interrupt, and plays samples from the EMS page
// frame in DMA blocks that never cross a 16 KB page. The routines find their variables through
// the bound driver record (sound_driver.h): variable x lies at image offset digi_module + x
// below DB6h and at sample_module + x from DB6h on; the block of names lies in the driver data
// at module_data.
//
// Module variables (image):
//   48h u16 card kind      4Ah u16 base port     4Ch u8 IRQ line     4Dh u8 DMA channel
//   4Eh/50h/52h u16 DMA page, address, count ports   54h/56h/58h u16 DMA mask, mode, flip-flop
//   5Ah u16 handler hooked  5Ch u8 DMA mode bits  5Dh u8 interrupt seen  5Eh u8 FFh output runs
//   60h 5 bytes played by the interrupt test (62h/64h: the vector before the hook)
//   6Ah u32 file offset still to play  6Eh u32 linear address of the next block
//   72h u32 bytes still to play  76h u8 more blocks follow  77h u16 rate value
//   79h/7Ah u8 kind-34 shadows of registers 12 and 9
//   7Bh/83h/8Bh u8 x 8 DMA page, address and count ports of each channel
//   93h u16 playable samples  95h 32 x 8 the queue  197h/199h u16 queue tail, head
//   19Bh u16 samples started  19Dh u16 DSP version  19Fh + 8n sample n {u32 offset, u32 length}
//   83Ah u16 EMS page of the next block  83Ch/840h u32 linear addresses of physical pages 0, 1
//   DB6h u16 page frame segment  DB8h u16 EMS handle  DBAh u32 size loaded  DBEh u32 to load
// Block (driver data): +50h EMS device name (8 bytes), +58h samples file name, +63h disk
//   transfer area (+7Dh the file size), +8Eh file handle, +90h page loading, +92h free pages.
#pragma once

#include "machine.h"

// Module variable offsets.
constexpr u16 DIGI_KIND = 0x48;
constexpr u16 DIGI_PORT = 0x4A;
constexpr u16 DIGI_IRQ_LINE = 0x4C;
constexpr u16 DIGI_DMA_CHANNEL = 0x4D;
constexpr u16 DIGI_DMA_PAGE_PORT = 0x4E;
constexpr u16 DIGI_DMA_ADDRESS_PORT = 0x50;
constexpr u16 DIGI_DMA_COUNT_PORT = 0x52;
constexpr u16 DIGI_DMA_MASK_PORT = 0x54;
constexpr u16 DIGI_DMA_MODE_PORT = 0x56;
constexpr u16 DIGI_DMA_FLIP_FLOP_PORT = 0x58;
constexpr u16 DIGI_HOOKED = 0x5A;
constexpr u16 DIGI_DMA_MODE = 0x5C;
constexpr u16 DIGI_OUTPUT_RUNS = 0x5E;
constexpr u16 DIGI_TEST_BYTES = 0x60;
constexpr u16 DIGI_OLD_VECTOR = 0x62;
constexpr u16 DIGI_FILE_OFFSET = 0x6A;
constexpr u16 DIGI_RATE_VALUE = 0x77;
constexpr u16 DIGI_REG12_SHADOW = 0x79;
constexpr u16 DIGI_REG9_SHADOW = 0x7A;
constexpr u16 DIGI_PAGE_PORTS = 0x7B;
constexpr u16 DIGI_ADDRESS_PORTS = 0x83;
constexpr u16 DIGI_COUNT_PORTS = 0x8B;
constexpr u16 DIGI_SAMPLE_COUNT = 0x93;
constexpr u16 DIGI_QUEUE = 0x95;
constexpr u16 DIGI_QUEUE_LAST = 0x18D;
constexpr u16 DIGI_QUEUE_TAIL = 0x197;
constexpr u16 DIGI_QUEUE_HEAD = 0x199;
constexpr u16 DIGI_STARTED = 0x19B;
constexpr u16 DIGI_DSP_VERSION = 0x19D;
constexpr u16 DIGI_SAMPLE_TABLE = 0x19F;
constexpr u16 DIGI_EMS_PAGE = 0x83A;
constexpr u16 DIGI_PAGE0_LINEAR = 0x83C;
constexpr u16 DIGI_PAGE1_LINEAR = 0x840;
constexpr u16 DIGI_FRAME_SEGMENT = 0xDB6;
constexpr u16 DIGI_EMS_HANDLE = 0xDB8;
constexpr u16 DIGI_SIZE_LOADED = 0xDBA;
constexpr u16 DIGI_TO_LOAD = 0xDBE;
// Block offsets.
constexpr u16 DIGI_BLOCK_EMS_NAME = 0x50;
constexpr u16 DIGI_BLOCK_FILE_NAME = 0x58;
constexpr u16 DIGI_BLOCK_DTA = 0x63;
constexpr u16 DIGI_BLOCK_FILE_SIZE = 0x7D;
constexpr u16 DIGI_BLOCK_HANDLE = 0x8E;
constexpr u16 DIGI_BLOCK_PAGE = 0x90;
constexpr u16 DIGI_BLOCK_FREE_PAGES = 0x92;

// Results of digi_initialize.
enum digi_result : u16 {
    DIGI_READY = 0,
    DIGI_OLD_DSP = 1,
    DIGI_NO_DSP = 2,
    DIGI_NO_INTERRUPT = 3,
    DIGI_BAD_KIND = 4,
    DIGI_NO_EMS = 5,
    DIGI_NO_EMS_PAGES = 7,
    DIGI_NO_SAMPLES = 8,
};

// Module variable access in the bound driver's image.
u8 digi_var8(u16 x);
u16 digi_var16(u16 x);
u32 digi_var32(u16 x);
void digi_set_var8(u16 x, u8 v);
void digi_set_var16(u16 x, u16 v);
void digi_set_var32(u16 x, u32 v);

u16 digi_initialize(u16 port, u16 kind, u16 irq, u16 dma);
u16 digi_play_sample(u16 n);
u16 digi_stop_sample();
void digi_set_rate(u32 rate);
u16 digi_sample_count(u32 size);
void digi_irq_hook(u16 handler);
void digi_halt();
u16 digi_speaker(int on);
void digi_register_pulse(int n);
void digi_index_write(u16 value);
void digi_index_write_port(u16 port, u8 index, u8 value);
// done flag, answers 1-3 (driver data), pointers 1-2 (image).
void digi_pas_driver_query(u16 done, u16 answer1, u16 answer2, u16 answer3, u16 pointer1,
                           u16 pointer2);
// The wait of the interrupt test: rounds before it gives up.
constexpr u32 DIGI_IRQ_TEST_ROUNDS = 61439;
