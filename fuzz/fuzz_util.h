// Shared by the fuzz targets: a private scratch folder, file writing, and the check that
// turns a broken property into a crash libFuzzer keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pestrel::fuzz {

// A folder of this process under the system's temporary folder, created on first use and
// removed when the process exits.
const std::string& ScratchFolder();
// A fresh empty subfolder of the scratch folder (emptied if it already exists).
std::string FreshFolder(std::string_view name);
void WriteFile(const std::string& path, std::string_view bytes);

// Aborts with `what` when `condition` does not hold.
void Check(bool condition, const char* what);

// The input as little-endian 16-bit characters (a last odd byte is dropped).
std::u16string AsUtf16(const uint8_t* data, size_t size);

// Text from an input whose first byte picks how the rest becomes 16-bit text: decoded from
// cp1251 when even (readable seeds, Russian words), taken as UTF-16 code units when odd.
// The input must not be empty.
std::u16string TextAfterModeByte(const uint8_t* data, size_t size);

}  // namespace pestrel::fuzz
