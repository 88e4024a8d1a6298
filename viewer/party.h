// Party mode: the page steps on by itself after the time its text takes to read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "viewer/state.h"

namespace pestrel {

// A second for every 20 characters of the plain text shown, and never less than 6 seconds.
inline constexpr size_t kReadingCharactersPerSecond = 20;
inline constexpr int64_t kMinReadingMs = 6000;

// How long a text of `characters` characters stays on the screen, in milliseconds.
int64_t ReadingTimeMs(size_t characters);

// The characters of the page on the screen as plain text (the copy text; a line break counts
// as one).
size_t ShownCharacters(const TPageState& page);

}  // namespace pestrel
