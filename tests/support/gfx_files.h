// A reader of host files behind the graphics loaders' seam (gfx_io): game files and packed
// files come from one host folder, packed items are decoded by the host's ZEBKPACK reader.
#pragma once

#include "gfx_needs.h"

#include <string>

namespace kestu_test {

// Installs the reader over folder (restored by the destructor) and counts what stays open.
class GfxFolder {
  public:
    explicit GfxFolder(const std::string &folder);
    ~GfxFolder();
    GfxFolder(const GfxFolder &) = delete;
    GfxFolder &operator=(const GfxFolder &) = delete;
    // Files and packed streams opened and not yet closed.
    static int open_count();
    // Memory blocks handed out (from 5000:0000 on) and not yet released.
    static int blocks_allocated();
    // Where the mouse is for the box tests.
    static inline int mouse_x = -1, mouse_y = -1;
    // Writes the tools' fixtures (tools/gfx_formats.py fixtures) into a fresh folder.
    static std::string write_fixtures();
};

} // namespace kestu_test
