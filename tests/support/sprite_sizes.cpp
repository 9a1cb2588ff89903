/*
 * Looks up sprite sizes in the pack's manifest and builds sprite sheets of those sizes in far
 * memory. The lookups share one map, parsed on first use. The sized sheet gets its count and entry
 * sizes from them; the solid sheet starts from a sized one, reads the sizes back from its entries
 * and adds the rows behind them. A missing sprite is reported as a test failure and building goes
 * on.
 */
#include "sprite_sizes.h"

#include "sprite.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <utility>

namespace kestu_test {

namespace {

using manifest = std::map<std::pair<std::string, int>, sprite_size>;

const manifest &sizes() {
    // Parsed once per process; a manifest that can't be opened leaves the map empty, so that every
    // lookup reports a failure.
    static const manifest m = [] {
        manifest out;
        std::ifstream in(std::string(KESTU_ASSET_DIR) + "/sprite_sizes.txt");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            std::string set;
            int number = 0;
            sprite_size s;
            // A line counts only when all four fields parse; a repeated sprite keeps its last
            // line's size.
            if (fields >> set >> number >> s.width >> s.height) out[{set, number}] = s;
        }
        return out;
    }();
    return m;
}

} // namespace

sprite_size pack_sprite_size(const std::string &set, int number) {
    const auto it = sizes().find({set, number});
    if (it != sizes().end()) return it->second;
    ADD_FAILURE() << "the pack's sprite_sizes.txt has no sprite " << set << " " << number;
    return {};
}

int pack_sprite_count(const std::string &set) {
    int n = 0;
    for (const auto &[key, size] : sizes()) n += key.first == set ? 1 : 0;
    return n;
}

far_pointer pack_sized_sprite_sheet(u16 segment, const std::string &set) {
    const far_pointer sheet = far_make(segment, 0);
    const int count = pack_sprite_count(set);
    EXPECT_GT(count, 0) << set;
    far_write16(far_add(sheet, SPRITE_SHEET_COUNT), static_cast<u16>(count));
    // The set must be numbered from 1 without gaps: with only sprites 1 and 3 the count is 2, so 2
    // is reported missing and 3 is never reached.
    for (u16 n = 1; n <= count; ++n) {
        const sprite_size s = pack_sprite_size(set, n);
        const far_pointer e = sprite_entry(sheet, n);
        far_write16(far_add(e, SPRITE_ENTRY_WIDTH), static_cast<u16>(s.width));
        far_write16(far_add(e, SPRITE_ENTRY_HEIGHT), static_cast<u16>(s.height));
    }
    return sheet;
}

far_pointer pack_solid_sprite_sheet(u16 segment, const std::string &set, u8 colour) {
    const far_pointer sheet = pack_sized_sprite_sheet(segment, set);
    const u16 count = far_read16(far_add(sheet, SPRITE_SHEET_COUNT));
    // Rows after the entries; a row is one run: 253, the width, the colour, the end mark 255.
    u32 at = SPRITE_SHEET_ENTRIES + SPRITE_ENTRY_SIZE * (static_cast<u32>(count) + 1);
    for (u16 n = 1; n <= count; ++n) {
        const far_pointer e = sprite_entry(sheet, n);
        const u16 width = far_read16(far_add(e, SPRITE_ENTRY_WIDTH));
        const u16 height = far_read16(far_add(e, SPRITE_ENTRY_HEIGHT));
        // A row takes 4 bytes, so a sprite 10 high needs 40. Row offsets must fit 16 bits and the
        // width the run's single byte.
        if (at + 4u * height > 0xFFFFu || width > 255) {
            ADD_FAILURE() << set << ": no room for the rows of sprite " << n;
            break;
        }
        // An entry begins with the far pointer to its first row, offset word before segment word.
        far_write16(e, static_cast<u16>(at));
        far_write16(far_add(e, 2), segment);
        for (u16 r = 0; r < height; ++r, at += 4) {
            const far_pointer row = far_make(segment, static_cast<u16>(at));
            far_write8(row, 253);
            far_write8(far_add(row, 1), static_cast<u8>(width));
            far_write8(far_add(row, 2), colour);
            far_write8(far_add(row, 3), 255);
        }
    }
    return sheet;
}

} // namespace kestu_test
