// LoadBaseBody with any catalogue entry over any file: the entry's sizes come from the
// input (a file that changed after discovery can disagree with them in every way).
// Input: one flag byte (bit 0: embedded mode), record offset, record size, header size and
// body size as 32-bit little-endian numbers, then the file's bytes.
#include <string>
#include <string_view>

#include "bases/body.h"
#include "bases/catalogue.h"
#include "bases/record.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pestrel;
  using namespace pestrel::fuzz;
  if (size < 17) return 0;
  const bool embedded = (data[0] & 1) != 0;
  TOneBase base;
  base.Id = "b";
  base.RecordOffset = static_cast<int32_t>(ReadLe32(data + 1));
  base.RecordSize = static_cast<int32_t>(ReadLe32(data + 5));
  base.HeaderSize = static_cast<int32_t>(ReadLe32(data + 9));
  base.BodySize = static_cast<int32_t>(ReadLe32(data + 13));
  const std::string_view file(reinterpret_cast<const char*>(data + 17), size - 17);

  static const std::string folder = FreshFolder("body");
  TCatalogue catalogue;
  catalogue.EmbeddedMode = embedded;
  catalogue.ProgramPath = folder + "pestrel";
  base.Path = embedded ? catalogue.ProgramPath : folder + "b.psl";
  base.Origin = embedded ? TBaseOrigin::kAppended : TBaseOrigin::kProgramFolder;
  catalogue.Bases.push_back(base);
  WriteFile(base.Path, file);

  std::string body = "unchanged";
  if (LoadBaseBody(catalogue, 0, body)) {
    Check(base.RecordSize >= kFixedPartSize + base.HeaderSize && base.RecordOffset >= 0 &&
              static_cast<int64_t>(base.RecordOffset) + base.RecordSize <=
                  static_cast<int64_t>(file.size()),
          "a body was read from a record that does not lie in the file");
    Check(body.size() <= static_cast<size_t>(base.BodySize),
          "a body larger than its body size was accepted");
  } else {
    Check(body == "unchanged", "a failed load changed its output");
  }
  // Out-of-range indexes fail cleanly as well.
  std::string other;
  Check(!LoadBaseBody(catalogue, 1, other) && !LoadBaseBody(catalogue, -1, other),
        "an index outside the catalogue loaded a body");
  return 0;
}
