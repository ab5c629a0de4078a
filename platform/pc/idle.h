// How the program waits. The program has one thread of control, and every
// wait blocks in one poll: on the wake-up descriptor that the signal
// handlers post to, on the descriptors of the event sources, and on a timer
// that a step of the clock cancels, until the earliest deadline (the waiting
// loop's own, or one a source has due). Waits are level-triggered: a wait
// returns at once while a source has something waiting. Every source is
// serviced on every pass of every wait (the program's signals are acted on
// there, and each COM port moves its line's bytes).
//
// Sources register themselves when they are made and leave when they go:
// the program's signals, the keyboard, the console, each COM port's line,
// the serial driver's ring. The wait names none of them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// One event source; a part left null is skipped. Every callback gets the
// context it was registered with.
struct EventSource {
  void* context = nullptr;
  // On every pass of every wait, blocking or not (an end does not return).
  void (*service)(void* context) = nullptr;
  // Something the program will act on is already waiting: an input wait returns at once.
  bool (*ready)(void* context) = nullptr;
  // Before the program blocks: what it wrote goes out (the screen, held bytes).
  void (*before_block)(void* context) = nullptr;
  // The descriptor a wait polls for the source's input now, or -1 (none, or
  // it cannot take input now: the source's "not now"). Once it is readable
  // (or hung up), on_readable takes what it holds.
  int (*read_fd)(void* context) = nullptr;
  void (*on_readable)(void* context) = nullptr;
  // The descriptor a wait polls for writability while the source holds
  // output its descriptor did not take, or -1; on_writable hands it on.
  int (*write_fd)(void* context) = nullptr;
  void (*on_writable)(void* context) = nullptr;
  // Milliseconds until the source has something of its own to decide (a
  // lone Esc becomes a key); kNothingDue when nothing.
  uint32_t (*ms_until_due)(void* context) = nullptr;
};
inline constexpr uint32_t kNothingDue = UINT32_MAX;

using EventSourceId = uint32_t;
EventSourceId AddEventSource(const EventSource& source);
void RemoveEventSource(EventSourceId id);  // an id not (or no longer) registered is ignored

// Every source's service (the signals), as each wait does on each pass.
void ServiceEventSources();

// A pause of ms milliseconds (DOS's delay): services the sources while it waits.
void DelayMs(uint32_t ms);

// The input waits (key prompts, chat, the pager, flaglist): returns when a
// source has something waiting or readable, a wake-up came (an interrupt, a
// change of carrier, a signal), the clock was set, or timeout_ms has passed
// (kWaitForever: no time-out). On the virtual clock it moves the clock by
// that time-out unless something is already waiting.
inline constexpr uint32_t kWaitForever = UINT32_MAX;
void WaitForEvent(uint32_t timeout_ms);

// The PC multitasker's "release time slice": the send waits, which count
// BIOS ticks, call it once per pass; it returns when a source's descriptor
// is ready (a line that takes output again), on a wake-up or by the next
// 55 ms tick (one tick on the virtual clock).
void ReleaseTimeSlice();

// Blocks until fd is readable or hung up (a child process that ended, a
// caller connecting), on the real clock even in tests: what it waits for
// takes real time. The sources are serviced on every pass as in every wait,
// so the signals act and the lines keep receiving meanwhile.
void WaitUntilReadable(int fd);

// Wakes a wait that is blocked (or the next one): the signal handlers and
// the console's resize call it; safe from a signal handler.
void WakeIdle();

// How many times the program blocked (or, on the virtual clock, moved the
// clock) in a wait: an idle node's wake-ups, counted without timing.
uint64_t WaitsBlockedSoFar();

}  // namespace platform
