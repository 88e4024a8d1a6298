// Why a base could not be listed or opened.
#pragma once

#include <string>
#include <string_view>

namespace pestrel {

enum class TLoadError {
  kNone,
  kUnreadable,      // no such base, its file is missing or cannot be read
  kNotRegularFile,  // a folder, FIFO or device node where the base file should be
  kNotABase,        // the file does not begin with a base record
  kSizesChanged,    // the record no longer fits the file discovery found it in
  kDamaged,         // the record's sizes cannot be true, or its body does not inflate to them
  kBodyTooLarge,    // the stored body size is above kMaxBodySize
  kTooManyItems,    // the body splits into more than kMaxItems items
  kOutOfMemory,
};

// The reason as one short sentence: in Russian for the reader's message box, in English
// for psl and the reader's command line (which look it up in the message catalogue, Tr).
std::u16string_view LoadErrorText(TLoadError error);
std::string_view LoadErrorEnglish(TLoadError error);

}  // namespace pestrel
