// What the C++ benchmarks share: pinning the whole process to one core (its
// threads inherit it), the median and p99 of samples taken in runs that
// alternate with the floor's, and each ratio printed beside its aim.
#pragma once
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

// The core a benchmark runs on: --core N, else the highest core it may use.
inline int ChosenCore(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--core") == 0) return std::atoi(argv[i + 1]);
  }
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  sched_getaffinity(0, sizeof allowed, &allowed);
  int core = 0;
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &allowed)) core = c;
  }
  return core;
}

// Pins the calling thread, and every thread and child it starts later, to `core`.
inline void PinTo(int core) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(core, &one);
  if (sched_setaffinity(0, sizeof one, &one) != 0) {
    std::perror("sched_setaffinity");
    std::exit(1);
  }
}

// --NAME N, else `fallback`.
inline int IntOption(int argc, char** argv, const char* name, int fallback) {
  const std::string flag = std::string("--") + name;
  for (int i = 1; i + 1 < argc; ++i) {
    if (flag == argv[i]) return std::atoi(argv[i + 1]);
  }
  return fallback;
}

inline bool HasFlag(int argc, char** argv, const char* name) {
  const std::string flag = std::string("--") + name;
  for (int i = 1; i < argc; ++i) {
    if (flag == argv[i]) return true;
  }
  return false;
}

// The value below which `fraction` of the samples lie (nearest rank).
inline double Percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const auto rank = static_cast<size_t>(fraction * static_cast<double>(samples.size()) + 0.999999);
  return samples[std::clamp<size_t>(rank, 1, samples.size()) - 1];
}

inline double Median(const std::vector<double>& samples) { return Percentile(samples, 0.5); }
inline double P99(const std::vector<double>& samples) { return Percentile(samples, 0.99); }

// What a figure should reach: at most `limit` (at least, when `at_least`);
// a limit of 0 is no aim.
struct Aim {
  double limit = 0;
  bool at_least = false;
};

// "1.53x (aim <= 1.2x, MISSED)": the ratio beside its aim, marked when it misses it.
inline std::string Aimed(double ratio, Aim aim) {
  char text[96];
  if (aim.limit == 0) {
    std::snprintf(text, sizeof text, "%.2fx", ratio);
  } else {
    const bool met = aim.at_least ? ratio >= aim.limit : ratio <= aim.limit;
    const bool rounds_to_aim = std::abs(ratio - aim.limit) < 0.005;  // then a miss shows how far it is
    std::snprintf(text, sizeof text, !met && rounds_to_aim ? "%.4fx (aim %s %gx%s)" : "%.2fx (aim %s %gx%s)", ratio,
                  aim.at_least ? ">=" : "<=", aim.limit, met ? "" : ", MISSED");
  }
  return text;
}

// "p50 A, p99 B" of ours beside the floor's, and the ratios ours over the
// floor beside their aims.
inline void PrintBeside(const char* what, const char* unit, const std::vector<double>& ours,
                        const std::vector<double>& floor, const char* floor_name, Aim p50_aim = {}, Aim p99_aim = {}) {
  std::printf("%s: p50 %.1f %s, p99 %.1f %s; floor (%s) p50 %.1f, p99 %.1f; ratio p50 %s, p99 %s\n", what, Median(ours),
              unit, P99(ours), unit, floor_name, Median(floor), P99(floor),
              Aimed(Median(ours) / Median(floor), p50_aim).c_str(), Aimed(P99(ours) / P99(floor), p99_aim).c_str());
}

}  // namespace bench
