// The system services in a browser, where the core runs as WebAssembly: no program file,
// no threads, the page's clock.
#include <emscripten.h>
#include <sys/stat.h>

#include <string>

#include "platform/services.h"

namespace pestrel {

namespace {

// The runtime starts with a umask of 0777, which gives every file written a mode of 0000,
// and a file the reader wrote would then refuse to be replaced. The usual umask instead.
[[maybe_unused]] const bool kUsualUmask = [] {
  ::umask(022);
  return true;
}();

}  // namespace

std::string OwnExecutablePath() {
  return {};
}

// The page's own clock (performance.now()), which the show's timer reads as well.
int64_t MonotonicMs() {
  return static_cast<int64_t>(emscripten_get_now());
}

bool ThreadsAvailable() {
  return false;
}

uint32_t TickCount() {
  return static_cast<uint32_t>(static_cast<uint64_t>(MonotonicMs()));
}

}  // namespace pestrel
