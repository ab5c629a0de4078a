// What the C++ benchmarks share: pinning the whole process to one core (its
// threads inherit it), and the median and p99 of samples taken in runs that
// alternate with the floor's.
#pragma once
#include <sched.h>

#include <algorithm>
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

// "p50 A, p99 B" of ours beside the floor's, and the ratios.
inline void PrintBeside(const char* what, const char* unit, const std::vector<double>& ours,
                        const std::vector<double>& floor, const char* floor_name) {
  std::printf("%s: p50 %.1f %s, p99 %.1f %s; floor (%s) p50 %.1f, p99 %.1f; ratio p50 %.2fx, p99 %.2fx\n", what,
              Median(ours), unit, P99(ours), unit, floor_name, Median(floor), P99(floor), Median(ours) / Median(floor),
              P99(ours) / P99(floor));
}

}  // namespace bench
