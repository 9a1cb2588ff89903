#include "vorbis_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

struct vorbis_memory {
    std::unordered_map<void *, std::size_t> blocks; // block and its size
    std::size_t total = 0;
};

namespace {

vorbis_memory *current = nullptr;

// Notes a new block as the current memory's; false (the block freed) when that fails.
bool keep(void *block, std::size_t size) {
    try {
        current->blocks.emplace(block, size);
    } catch (...) {
        std::free(block);
        return false;
    }
    current->total += size;
    return true;
}

void forget(void *block) {
    const auto at = current->blocks.find(block);
    current->total -= at->second;
    current->blocks.erase(at);
}

} // namespace

vorbis_memory *vorbis_memory_new() {
    return new (std::nothrow) vorbis_memory;
}

void vorbis_memory_free(vorbis_memory *memory) {
    if (!memory) return;
    if (current == memory) current = nullptr;
    for (const auto &[block, size] : memory->blocks) std::free(block);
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
    // A damaged stream's sizes may be absurd or wrap (the decoder computes them in int): the
    // decoder takes the refusal as a damaged file, as if memory had run out.
    if (size > VORBIS_BLOCK_MAX || (current && current->total + size > VORBIS_MEMORY_MAX))
        return nullptr;
    // Cleared: a damaged stream's decoder may give back pointers of a table it never filled.
    void *block = std::calloc(size ? size : 1, 1);
    if (block && current && !keep(block, size)) return nullptr;
    return block;
}

void *vorbis_memory_realloc(void *block, std::size_t size) {
    if (!block) return vorbis_memory_malloc(size);
    if (!current) return size > VORBIS_BLOCK_MAX ? nullptr : std::realloc(block, size);
    const auto at = current->blocks.find(block);
    if (at == current->blocks.end()) return nullptr;
    // A new block of the stream's, the old one's bytes copied, the old one given back.
    const std::size_t old_size = at->second;
    void *moved = vorbis_memory_malloc(size);
    if (!moved) return nullptr;
    std::memcpy(moved, block, old_size < size ? old_size : size);
    vorbis_memory_release(block);
    return moved;
}

void vorbis_memory_release(void *block) {
    if (!block) return;
    if (current) {
        // A block the stream's memory does not hold is none the decoder took: left alone.
        if (current->blocks.count(block) == 0) return;
        forget(block);
    }
    std::free(block);
}
