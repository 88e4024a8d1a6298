#include "bases/messages.h"

#include <libintl.h>

#include <climits>
#include <clocale>
#include <cstdlib>

namespace pestrel {

std::string Tr(std::string_view english) {
  // The catalogue's entry for the empty text is its header, never a translation.
  if (english.empty()) return {};
  const std::string key(english);
  return ::dgettext(kMessageDomain, key.c_str());
}

std::string TrPlural(std::string_view one, std::string_view many, uint64_t n) {
  const std::string one_key(one);
  const std::string many_key(many);
  // A count past an unsigned long keeps its last six digits, and stays above one: plural
  // rules look at the last digits, and English at whether it is one.
  const unsigned long count = n <= ULONG_MAX ? static_cast<unsigned long>(n)
                                             : static_cast<unsigned long>(n % 1000000 + 1000000);
  return ::dngettext(kMessageDomain, one_key.c_str(), many_key.c_str(), count);
}

std::string Format(std::string_view pattern, std::initializer_list<TFormatArg> args) {
  std::string out;
  out.reserve(pattern.size());
  size_t next = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 == pattern.size()) {
      out.push_back(pattern[i]);
      continue;
    }
    if (pattern[i + 1] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    if (pattern[i + 1] == 's') {
      if (next < args.size()) out.append(args.begin()[next].Text());
      ++next;
      ++i;
      continue;
    }
    // "%N$s": the N-th argument, counted from 1.
    size_t end = i + 1;
    size_t index = 0;
    while (end < pattern.size() && pattern[end] >= '0' && pattern[end] <= '9' && index < 100) {
      index = index * 10 + static_cast<size_t>(pattern[end] - '0');
      ++end;
    }
    if (end + 1 < pattern.size() && end > i + 1 && pattern[end] == '$' && pattern[end + 1] == 's') {
      if (index >= 1 && index <= args.size()) out.append(args.begin()[index - 1].Text());
      i = end + 1;
      continue;
    }
    out.push_back('%');
  }
  return out;
}

std::string MessageCatalogueFolder(const std::string& program_path, const char* override_dir) {
  if (override_dir && override_dir[0] == '/') return override_dir;
  const size_t slash = program_path.rfind('/');
  if (program_path.empty() || program_path[0] != '/' || slash == std::string::npos) return {};
  // PREFIX/bin/psl: PREFIX/share/locale, as every install of the package lays it out.
  return program_path.substr(0, slash) + "/../share/locale";
}

void BindMessageCatalogue(const std::string& program_path) {
  std::setlocale(LC_MESSAGES, "");
  std::setlocale(LC_CTYPE, "");
  const std::string folder = MessageCatalogueFolder(program_path, std::getenv(kLocaleDirVariable));
  if (!folder.empty()) ::bindtextdomain(kMessageDomain, folder.c_str());
  ::bind_textdomain_codeset(kMessageDomain, "UTF-8");
}

}  // namespace pestrel
