// The Ogg Vorbis decoder: stb_vorbis, from the stb package's single-file source, with its
// allocations made through vorbis_memory (so that a stream's memory holds every block its
// decoder took). The source is built as it stands, without this project's warnings or the
// sanitizers' instrumentation (it is the package's code, as the package's library would be).
#include "vorbis_memory.h"

#include <cassert>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__linux__)
#include <alloca.h>
#endif

#define malloc(size) vorbis_memory_malloc(size)
#define realloc(block, size) vorbis_memory_realloc(block, size)
#define free(block) vorbis_memory_release(block)

#include <stb_vorbis.h>
