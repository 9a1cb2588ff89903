// The game timer and its waits. timer_install speeds channel 0 of the timer chip up to
// 1,193,182 / 1960 = 608.77 interrupts a second and hooks interrupt 8 with timer_interrupt:
// every second interrupt is handled, every fifth handled one ticks the game clock (60.88 Hz) and
// calls the callback (the colour cycling), every third game-clock tick is chained to the BIOS.
//
// game_timer_state (DS offsets):
//   8338h u32  interrupt count             0376h u8  countdown to the game-clock tick (5)
//   0377h u8   countdown to the BIOS chain (3)   0378h u8 set by timer_install
//   0379h u16  installed (FFFFh)           037Bh u16,u16 interrupted SP, SS
//   037Fh u16,u16 copy of them while the callback runs
//   267Ah far  clock source: 0040:006C, or 1C6A:92E8 while installed
//   92E4h far  callback                    92E8h u32 game clock
//   92ECh u16  chain pending               92EEh u16 missed callbacks
//   92F0h u16  callback present            92F2h u16 callback running
//   92F4h u16  sound service on            92F6h u16 sound driver segment
//   07FCh u32  clock_ticks at the last mouse poll (written by mouse_poll)
// The handler's code segment 0B39h holds the saved interrupt 8 vector in its first two words.
#pragma once

#include "machine.h"

constexpr u16 TIMER_INTERRUPTS = 0x8338;
constexpr u16 TIMER_TICK_COUNTDOWN = 0x0376;
constexpr u16 TIMER_CHAIN_COUNTDOWN = 0x0377;
constexpr u16 TIMER_STARTED = 0x0378;
constexpr u16 TIMER_INSTALLED = 0x0379;
constexpr u16 TIMER_SAVED_STACK = 0x037B;
constexpr u16 TIMER_CALLBACK_STACK = 0x037F;
constexpr u16 TIMER_CLOCK_SOURCE = 0x267A;
constexpr u16 TIMER_CALLBACK = 0x92E4;
constexpr u16 TIMER_GAME_CLOCK = 0x92E8;
constexpr u16 TIMER_CHAIN_PENDING = 0x92EC;
constexpr u16 TIMER_MISSED = 0x92EE;
constexpr u16 TIMER_CALLBACK_PRESENT = 0x92F0;
constexpr u16 TIMER_CALLBACK_RUNNING = 0x92F2;
constexpr u16 TIMER_SOUND_SERVICE = 0x92F4;
constexpr u16 TIMER_SOUND_DRIVER = 0x92F6;
constexpr u16 TIMER_LAST_MOUSE_POLL = 0x07FC;
constexpr u16 TIMER_CODE_SEGMENT = 0x0B39;
constexpr u16 TIMER_HANDLER_OFFSET = 0x0004;
constexpr u16 TIMER_DIVISOR = 1960;

void timer_install();
void timer_uninstall();
u16 timer_set_callback(far_pointer callback);
u16 timer_set_sound_driver(u16 segment);
void timer_set_divisor(u16 divisor);
u32 timer_ticks();
u32 bios_timer_ticks();
u32 clock_ticks();
// Interrupt 8 while installed.
void timer_interrupt();
void wait_for_next_tick(u16 zero, u16 flag);
void wait_vertical_retrace();
// Waits for a key; AX = the key as key_read gives it.
u16 wait_for_key();
u16 stack_clear_unused();
u16 stack_measure_unused();
void bios_set_display_adapter(u16 mode);
