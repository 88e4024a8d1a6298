// Program-wide viewer state. It lives as long as the program, in these few objects, and is
// passed to the code that reads or changes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bases/catalogue.h"
#include "bases/items.h"
#include "bases/random.h"
#include "render/page.h"
#include "viewer/user_data.h"

namespace pestrel {

struct TSearchState {
  std::string SearchPattern;  // cp1251, upper-cased, wrapped in "*" when it holds a wildcard
  int32_t SearchStart = 0;
};

// How an item is shown: as HTML or as plain text, with or without its first line as the
// heading.
struct TItemMode {
  bool Html = false;
  bool Header = false;
};

// The reading state of one open base.
struct TReadingState {
  TItemList Items;             // cp1251 item texts in stored order
  std::vector<int32_t> Order;  // reading order, a permutation of 0..Count-1
  int32_t Position = 1;
  int32_t BaseIndex = 0;
  // One entry per item when the items come from several bases (the favourites), each shown
  // as its own base shows it; empty when every item follows the open base's options.
  std::vector<TItemMode> ItemModes;
  // The seed the order was made from, when it was made from one: the order can then be
  // rebuilt, and the reader can pick up where it left off.
  std::optional<uint32_t> OrderSeed;
  // Position was put back at a place kept when the base was last closed.
  bool Resumed = false;
  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  // How item `index` shows: as ItemModes says when the items carry their own modes, else as
  // `base_mode`, the open base's.
  TItemMode ItemMode(size_t index, TItemMode base_mode) const {
    return index < ItemModes.size() ? ItemModes[index] : base_mode;
  }
};

// Everything the program keeps for its whole run.
struct TProgramState {
  TCatalogue Catalogue;
  TViewerSettings Settings;
  TPageState Page;
  TSearchState Search;
  TRandom Random;
  TUserData User;
};

}  // namespace pestrel
