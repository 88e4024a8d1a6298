#include "viewer/user_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "bases/file.h"
#include "text/cp1251.h"

namespace pestrel {

std::string TextField(std::string_view cp1251) {
  const std::string utf8 = Cp1251ToUtf8(cp1251);
  std::string field;
  field.reserve(utf8.size());
  for (const char c : utf8) {
    switch (c) {
      case '\\':
        field += "\\\\";
        break;
      case '\t':
        field += "\\t";
        break;
      case '\r':
        field += "\\r";
        break;
      case '\n':
        field += "\\n";
        break;
      default:
        field += c;
    }
  }
  return field;
}

bool ParseTextField(std::string_view field, std::string& cp1251) {
  std::string utf8;
  utf8.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      utf8 += field[i];
      continue;
    }
    if (++i == field.size()) return false;
    switch (field[i]) {
      case '\\':
        utf8 += '\\';
        break;
      case 't':
        utf8 += '\t';
        break;
      case 'r':
        utf8 += '\r';
        break;
      case 'n':
        utf8 += '\n';
        break;
      default:
        return false;
    }
  }
  std::u16string text;
  if (!DecodeUtf8(utf8, text) || text.find(u'\0') != std::u16string::npos) return false;
  return EncodeCp1251(text, cp1251);
}

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (size_t from = 0;;) {
    const size_t tab = line.find('\t', from);
    if (tab == std::string_view::npos) {
      fields.push_back(line.substr(from));
      return fields;
    }
    fields.push_back(line.substr(from, tab - from));
    from = tab + 1;
  }
}

std::vector<std::string> ReadUserFileLines(const std::string& path) {
  TRegularFile file;
  std::string bytes;
  if (file.Open(path) != TRegularFile::TOpenResult::kOpened ||
      !file.ReadAt(0, static_cast<size_t>(file.Size()), bytes)) {
    return {};
  }
  std::vector<std::string> lines;
  for (size_t from = 0; from < bytes.size();) {
    size_t end = bytes.find('\n', from);
    if (end == std::string::npos) end = bytes.size();
    std::string_view line = std::string_view(bytes).substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.emplace_back(line);
    from = end + 1;
  }
  return lines;
}

bool WriteUserFile(const std::string& path, std::string_view bytes, std::string& error) {
  const std::string folder = std::filesystem::path(path).parent_path();
  if (!MakePrivateFolder(folder)) {
    error = folder + ": cannot make the folder: " + std::strerror(errno);
    return false;
  }
  // The reader's own notes on what its user keeps: private to the user, as the folders are.
  const TWriteResult result = WriteFileAtomically(path, bytes, 0600, TReplace::kAllowed);
  if (result.Failure != TWriteFailure::kNone) {
    error = path + ": " + WriteFailureText(result.Failure, result.Errno);
    return false;
  }
  return true;
}

}  // namespace pestrel
