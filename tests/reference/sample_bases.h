// Real texts to check fast code against its reference: the items of the packed sample bases.
#pragma once

#include <string>
#include <vector>

namespace pestrel::reference {

// The items of every base file in `folder` (the build's data/bases), base after base, as
// the reader splits them; empty when the folder holds none.
std::vector<std::string> SampleBaseItems(const std::string& folder);

}  // namespace pestrel::reference
