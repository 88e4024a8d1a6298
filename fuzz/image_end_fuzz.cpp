// ImageEnd on any bytes: PE and ELF headers with any section and segment tables.
#include <string>
#include <string_view>

#include "bases/catalogue.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pestrel;
  using namespace pestrel::fuzz;
  static const std::string path = FreshFolder("image") + "program";
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  const int32_t end = ImageEnd(path);
  Check(end >= -1, "ImageEnd gave a negative offset other than -1");
  if (size >= 4 && data[0] == 0x7F && data[1] == 'E' && data[2] == 'L' && data[3] == 'F' &&
      end >= 0) {
    // An ELF image holds at least its own file header.
    Check(end >= 52, "an ELF image ends inside its file header");
  }
  if (size == 0) Check(end == -1, "an empty file has an image");
  return 0;
}
