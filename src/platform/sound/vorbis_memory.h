// The memory of the Ogg Vorbis decoder: every block it takes while a stream's memory is in use
// belongs to that stream, and freeing the memory frees every block the decoder kept, whatever
// the stream's file held (a damaged file can make the decoder give up without giving back what
// it took). The decoder is stb_vorbis, built from the stb package's source in vorbis_decoder.cpp
// with its allocations routed here.
#pragma once

#include <cstddef>

struct vorbis_memory;

// The largest block the decoder is given, and the most one stream's memory holds; a request
// past either fails as if memory had run out. A stream's own needs are a few hundred KB; a
// damaged header can ask for codebooks of millions of entries, which take seconds to build.
constexpr std::size_t VORBIS_BLOCK_MAX = std::size_t{4} << 20;
constexpr std::size_t VORBIS_MEMORY_MAX = std::size_t{32} << 20;

vorbis_memory *vorbis_memory_new();
// Frees every block left and the record; null does nothing.
void vorbis_memory_free(vorbis_memory *memory);
// The memory the decoder's allocations go to until the next call (null: none, plain blocks).
void vorbis_memory_use(vorbis_memory *memory);
// Blocks the memory holds now, and whether a block is one of them.
std::size_t vorbis_memory_blocks(const vorbis_memory *memory);
bool vorbis_memory_holds(const vorbis_memory *memory, const void *block);

// The decoder's allocation calls (vorbis_decoder.cpp).
void *vorbis_memory_malloc(std::size_t size);
void *vorbis_memory_realloc(void *block, std::size_t size);
void vorbis_memory_release(void *block);
