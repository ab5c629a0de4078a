// What a run shows or prints is what it takes out of the log, and nothing
// it takes is lost:
// - the run holds flagged.tak (claimed with an advisory lock) from its start
//   to its end: a second run in the same directory hears that another is
//   running and ends with the log untouched, so no request is printed twice;
// - the log is taken whole under the lock the doors take around each
//   append: its bytes are added to flagged.tak and put on the disk, then the
//   log is started afresh with the preamble in place (the same file, its
//   owner and mode kept, so a door that has it open goes on appending to
//   it). A request is either in what this run took or in the log for the
//   next run;
// - the run shows or prints flagged.tak and archives it to flagged.bak; once
//   the archive is on the disk, flagged.tak goes;
// - a run that ends before that (a printer that failed, a signal) puts what
//   it took back in the log, in front of what the doors appended since, so
//   the same requests can be printed again;
// - flagged.tak left by a run that died (a power cut, a kill) is taken first
//   by the next run. The Ctrl-Z the take puts at its end once the log was
//   started afresh says it is no longer in the log; without it, the log may
//   still hold it all, and then begins with its bytes.
#pragma once
#include <cstdint>

#include "platform/dos/dosfile.h"
#include "platform/dos/heldfile.h"

class TakenRequests {
 public:
  TakenRequests();  // one at a time, for the exit handler
  ~TakenRequests();
  TakenRequests(const TakenRequests&) = delete;
  TakenRequests& operator=(const TakenRequests&) = delete;

  // Claims the run; with another flaglist running here, says so and ends
  // the program with exit code 1, the log untouched.
  void ClaimTheRun();
  // Takes the log, after whatever an earlier run left in flagged.tak.
  void Take();
  // flagged.bak holds what was taken: flagged.tak goes.
  void Release();

 private:
  enum class Stage { kClaimed, kCopying, kTaken, kReleased };
  static void EndOfProgram();
  void OnEnd();
  void DropCopyTheLogStillHolds();
  void CopyLogIn();
  void PutBack();

  platform::HeldFile file_;
  platform::TextFile log_lock_;  // holds the doors' lock on the log while it is taken
  Stage stage_ = Stage::kClaimed;
  uint64_t size_before_take_ = 0;
};
