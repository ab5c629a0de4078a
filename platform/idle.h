// The PC multitasker's "release time slice": the door's wait loops call it once
// per pass, so a waiting node blocks instead of burning a core. It returns when
// a local key is waiting, a device raised an interrupt, or the next clock tick
// (55 ms) has come, whichever is first. Pending signals are serviced here.
#pragma once

namespace platform {

void ReleaseTimeSlice();

// Wakes a ReleaseTimeSlice that is blocked (or the next one): device threads
// call it after raising an interrupt; safe from any thread and signal handler.
void WakeIdle();

// File descriptors that end a ReleaseTimeSlice when readable (the console's
// keyboard registers its input here).
void AddIdleReadFd(int fd);
void RemoveIdleReadFd(int fd);

// The blocking step under ReleaseTimeSlice and DelayMs, on the real clock.
// Consumes a pending WakeIdle; a registered descriptor that hung up or
// failed is dropped from the set, as it will never deliver a key again.
enum class IdleWake { kTimeout, kWoken, kReadable };
IdleWake WaitForIdleEvent(int timeout_ms);  // wakes, registered descriptors, timeout
void WaitForWakeOrTimeout(int timeout_ms);  // wakes and timeout only

// Tests: no registered descriptors, no pending wake.
void ResetIdleForTest();

}  // namespace platform
