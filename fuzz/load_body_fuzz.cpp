// LoadBaseBody with any catalogue entry over any file: the entry's sizes come from the
// input (a file that changed after discovery can disagree with them in every way).
// Input: one flag byte (bit 0: embedded mode), record offset, record size, header size and
// body size as 32-bit little-endian numbers, then the file's bytes.
#include <zlib.h>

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
  const bool loaded = LoadBaseBody(catalogue, 0, body);
  // The body is read and inflated a piece at a time; zlib's one-call inflation of the whole
  // compressed part into a buffer of the body size is the plain form of the rule.
  const TRecordFixedPart part{base.RecordSize, base.HeaderSize, base.BodySize};
  if (RecordSizesSane(part, base.RecordOffset, static_cast<int64_t>(file.size()))) {
    const auto from = static_cast<size_t>(base.RecordOffset + kFixedPartSize + base.HeaderSize);
    const auto compressed = static_cast<size_t>(base.RecordSize - kFixedPartSize - base.HeaderSize);
    std::string reference(static_cast<size_t>(base.BodySize), '\0');
    uLongf reference_size = static_cast<uLongf>(reference.size());
    const bool reference_loaded =
        uncompress(reinterpret_cast<Bytef*>(reference.data()), &reference_size,
                   reinterpret_cast<const Bytef*>(file.data() + from),
                   static_cast<uLong>(compressed)) == Z_OK;
    reference.resize(reference_size);
    Check(loaded == reference_loaded, "the body loads where a one-call inflation does not");
    Check(!loaded || body == reference, "the body differs from a one-call inflation");
  }
  if (loaded) {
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
