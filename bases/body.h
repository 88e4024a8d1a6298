// Reading and inflating one base's body, and splitting it into its items.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bases/catalogue.h"
#include "bases/items.h"

namespace pestrel {

// Why a base could not be opened.
enum class TLoadError {
  kNone,
  kUnreadable,      // no such base, its file is missing or cannot be read
  kNotRegularFile,  // a folder, FIFO or device node where the base file should be
  kSizesChanged,    // the record no longer fits the file discovery found it in
  kDamaged,         // the compressed body does not inflate to a body of its stored size
  kBodyTooLarge,    // the stored body size is above kMaxBodySize
  kTooManyItems,    // the body splits into more than kMaxItems items
  kOutOfMemory,
};

// The reason as one short sentence: in Russian for the reader's message box, in English
// for psl.
std::u16string_view LoadErrorText(TLoadError error);
std::string_view LoadErrorEnglish(TLoadError error);

// Reads the compressed body of base `index` from where discovery found it and inflates it.
// On failure `out` is left as it was and `error`, when given, says why.
bool LoadBaseBody(const TCatalogue& catalogue, int index, std::string& out,
                  TLoadError* error = nullptr);

// LoadBaseBody, then the body split into its items (at most kMaxItems). On failure `items`
// is left as it was. An allocation failure is reported as kOutOfMemory, never thrown.
bool LoadBaseItems(const TCatalogue& catalogue, int index, TItemList& items,
                   TLoadError* error = nullptr);

// The path of the file that holds base `index`'s record, or empty when the base's id
// cannot name a file in the program's folder.
std::string BaseFilePath(const TCatalogue& catalogue, int index);

}  // namespace pestrel
