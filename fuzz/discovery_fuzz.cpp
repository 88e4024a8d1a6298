// Discovery and body loading on any bytes, in both modes: the input as a whole program
// file, as records appended after a minimal ELF image, and as a base file beside a bare
// program (and named by the user). Every base found is then opened.
#include <string>
#include <string_view>
#include <vector>

#include "bases/body.h"
#include "bases/catalogue.h"
#include "bases/record.h"
#include "fuzz_util.h"

namespace pestrel::fuzz {
namespace {

// A 64-bit little-endian ELF header without sections or segments: its image ends at 64.
std::string MinimalElf() {
  std::string elf(64, '\0');
  elf[0] = 0x7F;
  elf[1] = 'E';
  elf[2] = 'L';
  elf[3] = 'F';
  elf[4] = 2;  // 64-bit
  elf[5] = 1;  // little-endian
  elf[6] = 1;  // version
  return elf;
}

void CheckCatalogue(const TCatalogue& catalogue, int64_t file_size) {
  for (const TOneBase& base : catalogue.Bases) {
    Check(base.RecordOffset >= 0 && base.HeaderSize >= 0 && base.BodySize >= 0,
          "a catalogue entry holds a negative size");
    Check(base.RecordSize >= kFixedPartSize + base.HeaderSize,
          "a record smaller than its fixed part and header was taken");
    Check(static_cast<int64_t>(base.RecordOffset) + base.RecordSize <= file_size,
          "a record reaching beyond its file was taken");
    Check(base.Header.size() == static_cast<size_t>(base.HeaderSize),
          "the header text does not have the header size");
  }
}

void OpenEvery(const TCatalogue& catalogue) {
  for (size_t i = 0; i < catalogue.Bases.size(); ++i) {
    std::string body = "unchanged";
    TItemList items = {"unchanged"};
    const bool loaded = LoadBaseBody(catalogue, static_cast<int>(i), body);
    const bool split = LoadBaseItems(catalogue, static_cast<int>(i), items);
    if (loaded) {
      Check(body.size() <= static_cast<size_t>(catalogue.Bases[i].BodySize),
            "a body larger than its body size was accepted");
      const std::vector<std::string> lines = SplitLines(body);
      Check(split == (lines.size() <= kMaxItems), "the item limit was not kept");
      if (split) {
        Check(std::vector<std::string>(items.begin(), items.end()) == lines,
              "the items differ from the body's lines");
      }
    } else {
      Check(body == "unchanged", "a failed load changed its output");
      Check(!split, "items were loaded from a body that was not");
    }
    if (!split) {
      Check(items.size() == 1 && items[0] == "unchanged", "a failed load changed its items");
    }
  }
}

void AsProgram(std::string_view program_bytes, int64_t image_end) {
  const std::string folder = FreshFolder("program");
  const std::string program = folder + "pestrel";
  WriteFile(program, program_bytes);
  TCatalogue catalogue;
  const bool found = FindBases(program, catalogue);
  Check(found == !catalogue.Bases.empty(), "FindBases' result disagrees with the catalogue");
  const auto size = static_cast<int64_t>(program_bytes.size());
  CheckCatalogue(catalogue, size);
  if (image_end >= 0 && size > image_end + kAppendedSlack) {
    Check(catalogue.EmbeddedMode,
          "a program file with more than kAppendedSlack bytes after its image "
          "was not read for appended records");
    // Appended records follow one another without gaps from the image end on.
    int64_t next = image_end;
    for (const TOneBase& base : catalogue.Bases) {
      Check(base.RecordOffset == next, "appended records are not contiguous");
      next = static_cast<int64_t>(base.RecordOffset) + base.RecordSize;
    }
  }
  OpenEvery(catalogue);
}

void AsBaseFile(std::string_view blob) {
  const std::string folder = FreshFolder("folder");
  // A bare program: too small to carry records, so the folder's base files are read.
  WriteFile(folder + "pestrel", "#!/bin/sh\n");
  WriteFile(folder + "blob.psl", blob);
  TCatalogue catalogue;
  FindBases(folder + "pestrel", catalogue);
  Check(!catalogue.EmbeddedMode, "a bare program was taken as carrying records");
  Check(catalogue.Bases.size() <= 1, "one base file gave more than one base");
  CheckCatalogue(catalogue, static_cast<int64_t>(blob.size()));
  if (catalogue.Bases.size() == 1) {
    Check(catalogue.Bases[0].Path == folder + "blob.psl", "a base opens from another file");
  }
  OpenEvery(catalogue);
  // Named by the user, the file gives a base exactly when it is listed and opens whole.
  TOneBase named;
  TItemList items;
  const bool whole = catalogue.Bases.size() == 1 && LoadBaseItems(catalogue, 0, items);
  Check((CheckBaseFile(folder + "blob.psl", TBaseOrigin::kGiven, named) == TLoadError::kNone) ==
            whole,
        "a named file's check disagrees with listing and opening it");
}

}  // namespace
}  // namespace pestrel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pestrel::fuzz;
  const std::string_view blob(reinterpret_cast<const char*>(data), size);
  AsProgram(blob, -1);
  const std::string elf = MinimalElf();
  AsProgram(elf + std::string(blob), static_cast<int64_t>(elf.size()));
  AsBaseFile(blob);
  return 0;
}
