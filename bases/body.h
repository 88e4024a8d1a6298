// Reading and inflating one base's body, and splitting it into its items.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bases/catalogue.h"
#include "bases/items.h"
#include "bases/load_error.h"

namespace pestrel {

// Reads the compressed body of base `index` from where discovery found it and inflates it.
// On failure `out` is left as it was and `error`, when given, says why.
bool LoadBaseBody(const TCatalogue& catalogue, int index, std::string& out,
                  TLoadError* error = nullptr);

// LoadBaseBody, then the body split into its items (at most kMaxItems). On failure `items`
// is left as it was. An allocation failure is reported as kOutOfMemory, never thrown.
bool LoadBaseItems(const TCatalogue& catalogue, int index, TItemList& items,
                   TLoadError* error = nullptr);
bool LoadBaseItems(const TOneBase& base, TItemList& items, TLoadError* error = nullptr);

}  // namespace pestrel
