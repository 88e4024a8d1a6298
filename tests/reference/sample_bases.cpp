#include "tests/reference/sample_bases.h"

#include "bases/body.h"
#include "bases/catalogue.h"
#include "bases/record.h"

namespace pestrel::reference {

std::vector<std::string> SampleBaseItems(const std::string& folder) {
  // Discovery beside a program that does not exist reads the folder's base files.
  TCatalogue catalogue;
  std::vector<std::string> items;
  if (!FindBases(folder + "/no-program", catalogue)) return items;
  for (int i = 0; i < static_cast<int>(catalogue.Bases.size()); ++i) {
    std::string body;
    if (!LoadBaseBody(catalogue, i, body)) continue;
    for (std::string& item : SplitLines(body)) items.push_back(std::move(item));
  }
  return items;
}

}  // namespace pestrel::reference
