// The packed fields of the record layouts: nibbles shared by two slots, lists stored out of
// their slot order. Each row sets one slot and checks the raw bytes and the neighbouring slot.
#include "colony_record.h"
#include "trade_route_record.h"
#include "unit.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class RecordLayout : public ::testing::Test {
  protected:
    void SetUp() override { std::memset(dos_memory, 0, DOS_MEMORY_SIZE); }
};

TEST_F(RecordLayout, UnitCargoSlotsShareBytes) {
    struct row {
        u16 slot;
        u16 byte; // offset in the record
        u8 value; // the byte after writing 9 into the slot over F0h / 0Fh neighbours
    };
    const row rows[] = {{0, 13, 0xF9}, {1, 13, 0x9F}, {4, 15, 0xF9}, {5, 15, 0x9F}};
    for (const row &r : rows) {
        std::memset(dos_memory, 0, DOS_MEMORY_SIZE);
        ds_write8(unit_field(7, r.byte), 0xFF);
        unit_set_hold_cargo(7, r.slot, 9);
        EXPECT_EQ(ds_read8(unit_field(7, r.byte)), r.value) << "slot " << r.slot;
        EXPECT_EQ(unit_hold_cargo(7, r.slot), 9) << "slot " << r.slot;
        EXPECT_EQ(unit_hold_cargo(7, r.slot ^ 1), 15) << "slot " << r.slot;
    }
    unit_set_hold_amount(7, 5, 100);
    EXPECT_EQ(ds_read8(UNIT_RECORDS + 28 * 7 + 21), 100); // the same byte as a pioneer's tools
    EXPECT_EQ(unit_tools(7), 100);
}

TEST_F(RecordLayout, ColonyExperienceNibbles) {
    colony_set_colonist_experience(2, 3, 12);
    colony_set_colonist_experience(2, 2, 5);
    EXPECT_EQ(ds_read8(COLONY_RECORDS + 202 * 2 + 96 + 1), 0xC5);
    EXPECT_EQ(colony_colonist_experience(2, 3), 12);
    colony_set_stock(2, 15, -4);
    EXPECT_EQ(ds_read16(COLONY_RECORDS + 202 * 2 + 154 + 30), 0xFFFC);
}

TEST_F(RecordLayout, TradeRouteLoadListLiesBeforeTheUnloadList) {
    struct row {
        u16 slot;
        u16 byte; // offset in stop 1 of route 2
        u8 value;
    };
    const row rows[] = {{0, 6, 0x03}, {1, 6, 0x30}, {5, 8, 0x30}, {6, 3, 0x03}, {11, 5, 0x30}};
    for (const row &r : rows) {
        std::memset(dos_memory, 0, DOS_MEMORY_SIZE);
        trade_route_set_stop_slot(2, 1, r.slot, 3);
        EXPECT_EQ(mem_read8(TRADE_ROUTE_SEGMENT, static_cast<u16>(74 * 2 + 34 + 10 + r.byte)),
                  r.value)
            << "slot " << r.slot;
        EXPECT_EQ(trade_route_stop_slot(2, 1, r.slot), 3) << "slot " << r.slot;
    }
    trade_route_set_stop_colony(11, 3, TRADE_ROUTE_EUROPE);
    EXPECT_EQ(mem_read16(TRADE_ROUTE_SEGMENT, 74 * 11 + 34 + 30), 999);
    trade_route_set_name(0, "A name far longer than the thirty-one characters of the field");
    EXPECT_EQ(mem_read8(TRADE_ROUTE_SEGMENT, 31), 0);
    EXPECT_EQ(trade_route_kind(0), 0); // the byte after the name is untouched
}

} // namespace
