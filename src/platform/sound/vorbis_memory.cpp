#include "vorbis_memory.h"

#include <cstdlib>
#include <new>
#include <unordered_set>

struct vorbis_memory {
    std::unordered_set<void *> blocks;
};

namespace {

vorbis_memory *current = nullptr;

} // namespace

vorbis_memory *vorbis_memory_new() {
    return new (std::nothrow) vorbis_memory;
}

void vorbis_memory_free(vorbis_memory *memory) {
    if (!memory) return;
    if (current == memory) current = nullptr;
    for (void *block : memory->blocks) std::free(block);
    delete memory;
}

void vorbis_memory_use(vorbis_memory *memory) {
    current = memory;
}

std::size_t vorbis_memory_blocks(const vorbis_memory *memory) {
    return memory ? memory->blocks.size() : 0;
}

bool vorbis_memory_holds(const vorbis_memory *memory, const void *block) {
    return memory && memory->blocks.count(const_cast<void *>(block)) != 0;
}

void *vorbis_memory_malloc(std::size_t size) {
    // A damaged stream's sizes may wrap (the decoder computes them in int): no stream needs a
    // block this large, and the decoder takes the refusal as a damaged file.
    if (size > VORBIS_BLOCK_MAX) return nullptr;
    // Cleared: a damaged stream's decoder may give back pointers of a table it never filled.
    void *block = std::calloc(size ? size : 1, 1);
    if (block && current) {
        try {
            current->blocks.insert(block);
        } catch (...) {
            std::free(block);
            return nullptr;
        }
    }
    return block;
}

void *vorbis_memory_realloc(void *block, std::size_t size) {
    if (!block) return vorbis_memory_malloc(size);
    if (size > VORBIS_BLOCK_MAX) return nullptr;
    void *moved = std::realloc(block, size);
    if (moved && current && moved != block) {
        current->blocks.erase(block);
        try {
            current->blocks.insert(moved);
        } catch (...) {
            std::free(moved);
            return nullptr;
        }
    }
    return moved;
}

void vorbis_memory_release(void *block) {
    if (!block) return;
    // A block the stream's memory does not hold is none the decoder took: left alone.
    if (current && current->blocks.erase(block) == 0) return;
    std::free(block);
}
