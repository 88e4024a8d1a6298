// Reading and inflating one base's body.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bases/catalogue.h"

namespace pestrel {

// Reads the compressed body of base `index` from where discovery found it and inflates it.
// On failure `out` is left as it was.
bool LoadBaseBody(const TCatalogue& catalogue, int index, std::string& out);

// The path of the file that holds base `index`'s record, or empty when the base's id
// cannot name a file in the program's folder.
std::string BaseFilePath(const TCatalogue& catalogue, int index);

}  // namespace pestrel
