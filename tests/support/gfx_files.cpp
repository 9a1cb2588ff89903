/*
 * Serves the graphics loaders' file, memory, timer and mouse calls from host files and host
 * counters. Constructing a GfxFolder puts the functions below into gfx_io; the loaders then reach
 * them through that table, and the destructor drops what is open and puts the default table back.
 * Plain files are read whole at opening and served by handle, while packs are decoded at opening
 * and found again by the far address of the caller's stream record. All state is shared by the
 * whole program, so only one GfxFolder can be in use at a time.
 */
#include "gfx_files.h"

#include "pack_tools.h"
#include "poll.h"
#include "zebkpack.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>

#ifndef KESTU_PYTHON_EXECUTABLE
// The fallback when the build names no interpreter: the shell looks it up on the PATH.
#define KESTU_PYTHON_EXECUTABLE "python3"
#endif

namespace kestu_test {

namespace {

std::string folder_now;
int open_now = 0;

struct open_file {
    bytes data;
    size_t position = 0;
};
std::map<u16, open_file> files;
// Starts at 1 because file_open returns 0 for failure.
u16 next_handle = 1;

struct open_pack {
    asset_zebkpack_sections sections{};
    open_pack() = default;
    // Copying is off because two copies would own the same sections.
    open_pack(const open_pack &) = delete;
    open_pack &operator=(const open_pack &) = delete;
    ~open_pack() { asset_zebkpack_free(&sections); }
};
std::map<far_pointer, std::unique_ptr<open_pack>> packs;

bool load(const std::string &name, bytes *out) {
    const std::string path = folder_now + "/" + name;
    // Opened only to learn whether it can be, so that a missing file gives false and an empty one
    // still loads.
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    *out = read_whole_file(path);
    return true;
}

u16 file_open(u16 name, u16) {
    char text[80];
    mem_read_string(DATA_SEGMENT, name, text, sizeof text);
    open_file file;
    if (!load(text, &file.data)) return 0;
    const u16 handle = next_handle++;
    files[handle] = std::move(file);
    ++open_now;
    return handle;
}

u16 file_read(far_pointer dst, u16 size, u16 count, u16 stream) {
    auto it = files.find(stream);
    if (it == files.end() || size == 0) return 0;
    open_file &f = it->second;
    u16 items = 0;
    // Only whole items are copied: with 10 bytes, size 4 and count 3, two items are read, the
    // position stops at 8 and 2 is returned.
    while (items < count && f.position + size <= f.data.size()) {
        mem_write_block(far_segment(dst), static_cast<u16>(far_offset(dst) + items * size),
                        f.data.data() + f.position, size);
        f.position += size;
        ++items;
    }
    return items;
}

void file_close(u16 stream) {
    // An unknown or already closed handle leaves the count alone.
    if (files.erase(stream)) --open_now;
}

// Returns 0 for success and 1 for failure, the reverse of file_open and pack_read.
u16 pack_open(far_pointer name, u16, far_pointer stream) {
    char text[80];
    mem_read_string(far_segment(name), far_offset(name), text, sizeof text);
    bytes data;
    if (!load(text, &data)) return 1;
    auto pack = std::make_unique<open_pack>();
    if (asset_zebkpack_read(data.data(), data.size(), &pack->sections) != 0) return 1;
    mem_fill(far_segment(stream), far_offset(stream), 0, ZEBKPACK_STREAM_SIZE);
    far_write16(far_add(stream, ZEBKPACK_STREAM_OPEN), 1);
    mem_write_block(far_segment(stream),
                    static_cast<u16>(far_offset(stream) + ZEBKPACK_STREAM_HEADER), data.data(),
                    ZEBKPACK_HEADER_SIZE);
    packs[stream] = std::move(pack);
    ++open_now;
    return 0;
}

u32 pack_read(far_pointer stream, u32 size, far_pointer dst) {
    auto it = packs.find(stream);
    if (it == packs.end()) return 0;
    const u16 item = zebkpack_stream_next_item(stream);
    // The item number lives in the stream record in emulated memory and moves on before the
    // checks, so a read that fails uses up its item too.
    far_write16(far_add(stream, ZEBKPACK_STREAM_NEXT_ITEM), static_cast<u16>(item + 1));
    const asset_zebkpack_sections &s = it->second->sections;
    if (item >= s.count || s.items[item].size < size) return 0;
    // Far memory past 64 KB: the destination advances through normalised segments.
    u32 linear = mem_linear(far_segment(dst), far_offset(dst));
    for (u32 i = 0; i < size; ++i)
        dos_memory[(linear + i) % DOS_MEMORY_SIZE] = s.items[item].data[i];
    return 1;
}

// Nothing is checked against the item count here; a later pack_read past the end returns 0.
u16 pack_skip(far_pointer stream) {
    const u16 item = zebkpack_stream_next_item(stream);
    far_write16(far_add(stream, ZEBKPACK_STREAM_NEXT_ITEM), static_cast<u16>(item + 1));
    return 0;
}

void pack_close(far_pointer stream) {
    auto it = packs.find(stream);
    if (it == packs.end()) return;
    packs.erase(it); // its sections are freed with it
    --open_now;
    far_write16(far_add(stream, ZEBKPACK_STREAM_OPEN), 0);
}

// A bump allocator from segment 5000h; released blocks are counted, not reused.
u32 heap_next = 0x50000;
int blocks_live = 0;
far_pointer allocate(u32 size, far_pointer) {
    if (size == 0 || heap_next + size > 0x90000) return 0;
    const far_pointer p = far_make(static_cast<u16>(heap_next >> 4), 0);
    // Rounds up to 16 bytes so that each block starts at offset 0 of its own segment: 100 bytes at
    // 0x50000 put the next block at 0x50070, segment 5007h.
    heap_next = (heap_next + size + 15) & ~15u;
    ++blocks_live;
    return p;
}
u16 release(far_pointer) {
    --blocks_live;
    return 0;
}

// The game timer's count at 60 a second of the machine clock, the clock the same; each read
// lets a virtual clock move on by a millisecond, as a waiting loop's interrupts would.
u32 ticks_now() {
    if (machine_clock_is_virtual()) machine_clock_advance(1);
    // Whole ticks only: 16 ms give 0, 17 ms give 1, 1000 ms give 60.
    return machine_clock() * 60 / 1000;
}

void no_picture_hooks(u16) {}

// The name is rewritten in place, so its buffer needs room for the dot and extension: "title" with
// "pic" becomes "TITLE.PIC".
void add_extension(u16 name, u16 extension) {
    char text[80], ext[8];
    mem_read_string(DATA_SEGMENT, name, text, 70);
    mem_read_string(DATA_SEGMENT, extension, ext, sizeof ext);
    std::string s = text;
    if (s.find('.') == std::string::npos) s += std::string(".") + ext;
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    mem_write_block(DATA_SEGMENT, name, s.c_str(), s.size() + 1);
}

// The value is taken as signed, so 0xFFFF gives "-1"; the third argument is ignored and the text
// is decimal.
far_pointer itoa(u16 value, far_pointer buffer, u16) {
    const std::string text = std::to_string(static_cast<i16>(value));
    mem_write_block(far_segment(buffer), far_offset(buffer), text.c_str(), text.size() + 1);
    return buffer;
}

// The mouse at GfxFolder::mouse_x, mouse_y.
u16 mouse_within(u16 left, u16 top, u16 right, u16 bottom) {
    const int x = GfxFolder::mouse_x, y = GfxFolder::mouse_y;
    return (x >= static_cast<i16>(left) && x <= static_cast<i16>(right) &&
            y >= static_cast<i16>(top) && y <= static_cast<i16>(bottom))
               ? 1
               : 0;
}

} // namespace

int GfxFolder::blocks_allocated() {
    return blocks_live;
}

GfxFolder::GfxFolder(const std::string &folder) {
    folder_now = folder;
    open_now = 0;
    heap_next = 0x50000;
    blocks_live = 0;
    // Filled by position, so the order must match the table's fields; ticks_now serves two of
    // them.
    gfx_io = {file_open, file_read,        file_close,    pack_open, pack_read,
              pack_skip, pack_close,       allocate,      release,   ticks_now,
              ticks_now, no_picture_hooks, add_extension, itoa,      mouse_within};
}

GfxFolder::~GfxFolder() {
    for (auto &p : packs) asset_zebkpack_free(&p.second->sections);
    packs.clear();
    files.clear();
    gfx_io = gfx_io_default;
}

int GfxFolder::open_count() {
    return open_now;
}

std::string GfxFolder::write_fixtures() {
    const std::string dir = test_temp_dir("gfx");
    const std::string command = std::string("'") + KESTU_PYTHON_EXECUTABLE + "' '" +
                                KESTU_TEST_SOURCE_DIR + "/tools/gfx_formats.py' fixtures '" + dir +
                                "'";
    // A failed command fails the test but does not stop it: the folder is still returned.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return dir;
}

} // namespace kestu_test
