// Shared by the fuzz targets: a private scratch folder, and the check that turns a broken
// property into a crash libFuzzer keeps. Files are written with the test-support library's
// WriteFile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/support/files.h"

namespace pestrel::fuzz {

using testing::WriteFile;

// A private folder of this process under the system's temporary folder, made on first use
// and removed when the process exits.
const std::string& ScratchFolder();
// A fresh empty subfolder of the scratch folder (emptied if it already exists).
std::string FreshFolder(std::string_view name);

// Aborts with `what` when `condition` does not hold.
void Check(bool condition, const char* what);

// The input as little-endian 16-bit characters (a last odd byte is dropped).
std::u16string AsUtf16(const uint8_t* data, size_t size);

// Text from an input whose first byte picks how the rest becomes 16-bit text: decoded from
// cp1251 when even (readable seeds, Russian words), taken as UTF-16 code units when odd.
// The input must not be empty.
std::u16string TextAfterModeByte(const uint8_t* data, size_t size);

}  // namespace pestrel::fuzz
