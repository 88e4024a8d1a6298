#include <time.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/services.h"

namespace pestrel {

std::string OwnExecutablePath() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + static_cast<int64_t>(now.tv_nsec) / 1000000;
}

bool ThreadsAvailable() {
  return true;
}

uint32_t TickCount() {
  return static_cast<uint32_t>(static_cast<uint64_t>(MonotonicMs()));
}

}  // namespace pestrel
