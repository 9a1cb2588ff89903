// The trade routes: twelve 74-byte records in their own DOS segment 1C32h (just below the
// game's data segment), route r at 1C32:0000 + 74 r. The game header's trade_route_count
// (DS:53A0h) counts the routes in use, records 0 to count - 1. A saved game stores all 888
// bytes. A carrier on a route keeps the route in bits 0-3 of its unit byte +23 and its next stop
// in bits 4-7.
//
// trade_route_record, 74 bytes:
//   +0   char[32]  name        NUL-terminated, at most 31 characters
//   +32  u8        kind        1 sea route, 0 land route
//   +33  u8        stop_count  1-4
//   +34  10 x 4    stops       trade_route_stop s at +34 + 10 s
//
// trade_route_stop, 10 bytes:
//   +0   u16       colony       colony index 0-47, 999 Europe
//   +2   u8        list_counts  low nibble the goods to unload (0-6), high nibble to load
//   +3   u8[3]     load list    slots 6-11, two a byte (the even slot in the low nibble)
//   +6   u8[3]     unload list  slots 0-5, two a byte
//   +9   u8        reserved     moved with the stop, never read
//
// The accessors are named after the record and the field; a stop's fields take the route and
// the stop, a cargo slot (0-11) the route, the stop and the slot.
#pragma once

#include "game_header.h"
#include "machine.h"

constexpr u16 TRADE_ROUTE_SEGMENT = 0x1C32;
constexpr u16 TRADE_ROUTE_RECORD_SIZE = 74;
constexpr u16 TRADE_ROUTE_MAX = 12;
constexpr u16 TRADE_ROUTE_NAME = 0;
constexpr u16 TRADE_ROUTE_NAME_SIZE = 32;
constexpr u16 TRADE_ROUTE_KIND = 32;
constexpr u16 TRADE_ROUTE_STOP_COUNT = 33;
constexpr u16 TRADE_ROUTE_STOPS = 34;
constexpr u16 TRADE_ROUTE_STOP_SIZE = 10;
constexpr u16 TRADE_ROUTE_STOPS_MAX = 4;
constexpr u16 TRADE_ROUTE_STOP_COLONY = 0;
constexpr u16 TRADE_ROUTE_STOP_LIST_COUNTS = 2;
constexpr u16 TRADE_ROUTE_STOP_LOAD_LIST = 3;
constexpr u16 TRADE_ROUTE_STOP_UNLOAD_LIST = 6;
constexpr u16 TRADE_ROUTE_STOP_RESERVED = 9;
static_assert(TRADE_ROUTE_STOP_RESERVED + 1 == TRADE_ROUTE_STOP_SIZE);
static_assert(TRADE_ROUTE_STOPS + TRADE_ROUTE_STOP_SIZE * TRADE_ROUTE_STOPS_MAX ==
              TRADE_ROUTE_RECORD_SIZE);
static_assert(TRADE_ROUTE_RECORD_SIZE * TRADE_ROUTE_MAX == 888);

constexpr u16 TRADE_ROUTE_EUROPE = 999;

inline u16 trade_route_record_offset(u16 r) {
    return static_cast<u16>(TRADE_ROUTE_RECORD_SIZE * r);
}
inline u16 trade_route_stop_offset(u16 r, u16 s) {
    return static_cast<u16>(trade_route_record_offset(r) + TRADE_ROUTE_STOPS +
                            TRADE_ROUTE_STOP_SIZE * s);
}

inline u16 trade_route_name_offset(u16 r) {
    return static_cast<u16>(trade_route_record_offset(r) + TRADE_ROUTE_NAME);
}
inline void trade_route_set_name(u16 r, const char *name) {
    record_write_name(TRADE_ROUTE_SEGMENT, trade_route_name_offset(r), TRADE_ROUTE_NAME_SIZE, name);
}
inline u8 trade_route_kind(u16 r) {
    return mem_read8(TRADE_ROUTE_SEGMENT,
                     static_cast<u16>(trade_route_record_offset(r) + TRADE_ROUTE_KIND));
}
inline void trade_route_set_kind(u16 r, u8 v) {
    mem_write8(TRADE_ROUTE_SEGMENT,
               static_cast<u16>(trade_route_record_offset(r) + TRADE_ROUTE_KIND), v);
}
inline u8 trade_route_stop_count(u16 r) {
    return mem_read8(TRADE_ROUTE_SEGMENT,
                     static_cast<u16>(trade_route_record_offset(r) + TRADE_ROUTE_STOP_COUNT));
}
inline void trade_route_set_stop_count(u16 r, u8 v) {
    mem_write8(TRADE_ROUTE_SEGMENT,
               static_cast<u16>(trade_route_record_offset(r) + TRADE_ROUTE_STOP_COUNT), v);
}
inline u16 trade_route_stop_colony(u16 r, u16 s) {
    return mem_read16(TRADE_ROUTE_SEGMENT,
                      static_cast<u16>(trade_route_stop_offset(r, s) + TRADE_ROUTE_STOP_COLONY));
}
inline void trade_route_set_stop_colony(u16 r, u16 s, u16 v) {
    mem_write16(TRADE_ROUTE_SEGMENT,
                static_cast<u16>(trade_route_stop_offset(r, s) + TRADE_ROUTE_STOP_COLONY), v);
}
inline u8 trade_route_stop_list_counts(u16 r, u16 s) {
    return mem_read8(TRADE_ROUTE_SEGMENT, static_cast<u16>(trade_route_stop_offset(r, s) +
                                                           TRADE_ROUTE_STOP_LIST_COUNTS));
}
inline void trade_route_set_stop_list_counts(u16 r, u16 s, u8 v) {
    mem_write8(TRADE_ROUTE_SEGMENT,
               static_cast<u16>(trade_route_stop_offset(r, s) + TRADE_ROUTE_STOP_LIST_COUNTS), v);
}
// Cargo slot 0-11 of a stop: 0-5 the unload list, 6-11 the load list (stored first).
inline u16 trade_route_stop_slot_byte(u16 r, u16 s, u16 slot) {
    const u16 list = slot < 6 ? TRADE_ROUTE_STOP_UNLOAD_LIST : TRADE_ROUTE_STOP_LOAD_LIST;
    return static_cast<u16>(trade_route_stop_offset(r, s) + list + (slot % 6) / 2);
}
inline u8 trade_route_stop_slot(u16 r, u16 s, u16 slot) {
    const u8 b = mem_read8(TRADE_ROUTE_SEGMENT, trade_route_stop_slot_byte(r, s, slot));
    return (slot & 1) ? static_cast<u8>(b >> 4) : static_cast<u8>(b & 0x0F);
}
inline void trade_route_set_stop_slot(u16 r, u16 s, u16 slot, u8 cargo) {
    const u16 at = trade_route_stop_slot_byte(r, s, slot);
    const u8 b = mem_read8(TRADE_ROUTE_SEGMENT, at);
    mem_write8(TRADE_ROUTE_SEGMENT, at,
               (slot & 1) ? static_cast<u8>((b & 0x0F) | (cargo << 4))
                          : static_cast<u8>((b & 0xF0) | (cargo & 0x0F)));
}
