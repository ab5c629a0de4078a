// How the program waits. Every wait blocks on one event object that key
// arrival, the receive interrupt, a change of carrier and the signals all
// post to, with a time-out the waiting loop computes from its own rules
// (capped at the next whole second of the time of day, so a clock step or a
// missed deadline costs at most a second). Waits are level-triggered: a wait
// returns at once while a key or a caller's byte is already waiting.
// Pending signals are serviced on the way out of every wait.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The one hook the waits, and the keyboard they wait on, call into the layers
// above the emulated PC (the sysop's console, the program's signals, the COM
// ports' held output), so the PC names none of them. The platform's start
// registers it (platform/start.h); a part left null is skipped.
inline constexpr size_t kMaxWaitLines = 4;  // COM1-COM4
struct WaitHook {
  void (*present_console)() = nullptr;                   // the sysop's screen shows what was written
  void (*release_held_output)() = nullptr;               // the caller's bytes held for batching go out
  void (*service_signals)() = nullptr;                   // pending signals are acted on (an end does not return)
  bool (*key_waiting)() = nullptr;                       // a key is in the BIOS buffer already
  uint32_t (*ms_until_key_decided)() = nullptr;          // a lone Esc read so far becomes a key then
  void (*read_local_keys)(std::string& keys) = nullptr;  // keys typed on the sysop's terminal
  bool (*local_keyboard_present)() = nullptr;
  // The caller's lines the event wait polls beside its own descriptors, and
  // what it does when one is readable (takes the bytes and their interrupt).
  // (at most kMaxWaitLines, into fds; returns how many).
  size_t (*line_read_fds)(int* fds, size_t room) = nullptr;
  void (*take_line_input)(int fd) = nullptr;
};
void SetWaitHook(const WaitHook& hook);
const WaitHook& CurrentWaitHook();
// Its parts as the waits call them.
void ServiceSignalsInWait();
void FinishOutputBeforeBlocking();  // the screen and the held bytes, before the program sleeps

// A pause of ms milliseconds (DOS's delay): services pending signals while it waits.
void DelayMs(uint32_t ms);

// The input waits (key prompts, chat, the pager, flaglist): returns when a
// key or a caller's byte waits, the carrier changed, a signal came, or
// timeout_ms (capped as above) has passed. On the virtual clock it moves the
// clock by that time-out unless something is already waiting.
void WaitForEvent(uint32_t timeout_ms);

// The PC multitasker's "release time slice": the send waits, which count
// BIOS ticks, call it once per pass; it returns on an event or by the next
// 55 ms tick (one tick on the virtual clock).
void ReleaseTimeSlice();

// Wakes a wait that is blocked (or the next one): device threads call it
// after an interrupt or a change of carrier; safe from any thread and from
// a signal handler.
void WakeIdle();

// Something the program will act on is already waiting (a caller's byte in
// the driver's ring): a wait returns at once while any check says so. The
// driver registers its check while the port is open.
using WaitReadyCheck = bool (*)();
void AddWaitReadyCheck(WaitReadyCheck check);
void RemoveWaitReadyCheck(WaitReadyCheck check);

// File descriptors that end a wait when readable (the console's keyboard
// registers its input here).
void AddIdleReadFd(int fd);
void RemoveIdleReadFd(int fd);

// The blocking step under the waits and DelayMs, on the real clock.
// Consumes a pending WakeIdle; a registered descriptor that hung up or
// failed is dropped from the set, as it will never deliver a key again.
enum class IdleWake { kTimeout, kWoken, kReadable };
IdleWake WaitForIdleEvent(int timeout_ms);  // wakes, registered descriptors, timeout
void WaitForWakeOrTimeout(int timeout_ms);  // wakes and timeout only

// How many times the program blocked (or, on the virtual clock, moved the
// clock) in a wait: an idle node's wake-ups, counted without timing.
uint64_t WaitsBlockedSoFar();

}  // namespace platform
