#include "platform/pc/output_batcher.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kUs = 1'000;

TEST(OutputBatcherTest, ABatchIsAStreamOnlyWhenTheProgramWasProducing) {
  struct Case {
    const char* what;
    bool answers_caller, after_wait;
    uint64_t since_last_program_write_ns;
    bool stream;
  } const cases[] = {
      {"written right after its last byte", false, false, 100 * kUs, true},
      {"just under the producer gap", false, false, kProducerGapNs - 1, true},
      {"at the producer gap: a quiet spell", false, false, kProducerGapNs, false},
      {"after the caller's byte: an echo", true, false, 100 * kUs, false},
      {"after a wait for input", false, true, 100 * kUs, false},
  };
  for (const Case& c : cases) {
    const uint64_t now = 10 * kMs;
    EXPECT_EQ(BatchStartsStream(c.answers_caller, c.after_wait, now, now - c.since_last_program_write_ns), c.stream)
        << c.what;
  }
}

// One step of the I/O thread: the moment it looks, and whether it holds.
struct Step {
  uint64_t now_ns;
  size_t queued_bytes;
  bool streaming;
  uint64_t last_line_write_ns;
  uint64_t last_program_write_ns;
  bool program_waiting;
  bool hold;
};

void ExpectSteps(const char* what, const std::vector<Step>& steps) {
  OutputBatcher batcher;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    const OutputMoment moment{
        s.now_ns, s.queued_bytes, s.streaming, s.last_line_write_ns, s.last_program_write_ns, s.program_waiting};
    EXPECT_EQ(batcher.Hold(moment), s.hold) << what << ", step " << i;
  }
}

TEST(OutputBatcherTest, HoldsAStreamWhileTheProgramProducesAndReleasesOnEachLimit) {
  const uint64_t t = 100 * kMs;
  ExpectSteps("nothing queued", {{t, 0, true, t, t, false, false}});
  ExpectSteps("an answer goes at once", {{t, 10, false, t, t, false, false}});
  ExpectSteps("the line quiet past the streaming gap", {{t, 10, true, t - kStreamingGapNs - 1, t, false, false}});
  ExpectSteps("a stream is held", {{t, 10, true, t, t, false, true}});
  ExpectSteps("the program waits for input", {{t, 10, true, t, t, true, false}});
  ExpectSteps("the program stopped producing", {{t, 10, true, t, t - kProducerGapNs, false, false}});
  ExpectSteps("a full batch", {{t, kBatchBytes, true, t, t, false, false}});
  ExpectSteps("held at most kMaxHoldNs from the first hold",
              {{t, 10, true, t, t, false, true},
               {t + kMaxHoldNs - 1, 20, true, t, t + kMaxHoldNs - 1, false, true},
               {t + kMaxHoldNs, 30, true, t, t + kMaxHoldNs, false, false}});
  ExpectSteps("a release starts the next hold afresh",
              {{t, 10, true, t, t, false, true},
               {t + kUs, 10, true, t, t + kUs, true, false},
               {t + kMaxHoldNs, 10, true, t + kMaxHoldNs, t + kMaxHoldNs, false, true},
               {t + kMaxHoldNs + kMaxHoldNs - 1, 10, true, t + kMaxHoldNs, t + 2 * kMaxHoldNs - 1, false, true}});
}

}  // namespace
}  // namespace platform
