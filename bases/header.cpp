/*
 * Finds header values by matching each line's start against the case-folded key followed by "=",
 * and picks one of three noun forms for a count by its last digits. The plain-text form splits the
 * text on every call. The THeaderText form folds each line's characters in place against the
 * pattern. The catalogue form reads a base's stored header by index and hands it on. ItemNoun
 * chains the catalogue lookup of "items" into ItemNounFromForms.
 */
#include "bases/header.h"

#include "bases/record.h"

namespace pestrel {

std::string HeaderValue(std::string_view header, std::string_view key) {
  // An empty key would leave the pattern "=", which would match any line that begins with "=".
  if (key.empty()) return {};
  const std::string pattern = FoldAsciiCase(key) + "=";
  for (const std::string& line : SplitLines(header)) {
    if (line.size() < pattern.size()) continue;
    if (FoldAsciiCase(std::string_view(line).substr(0, pattern.size())) == pattern) {
      return line.substr(pattern.size());
    }
  }
  return {};
}

std::string HeaderValue(const THeaderText& header, std::string_view key) {
  if (key.empty()) return {};
  const std::string pattern = FoldAsciiCase(key) + "=";
  for (size_t i = 0; i < header.LineCount(); ++i) {
    const std::string_view line = header.Line(i);
    if (line.size() < pattern.size()) continue;
    size_t k = 0;
    while (k < pattern.size() && FoldAsciiChar(line[k]) == pattern[k]) ++k;
    if (k == pattern.size()) return std::string(line.substr(pattern.size()));
  }
  return {};
}

std::string HeaderValue(const TCatalogue& catalogue, int index, std::string_view key) {
  // at() throws std::out_of_range for an index outside the catalogue, and a negative index cast to
  // size_t is outside it too.
  return HeaderValue(catalogue.Bases.at(static_cast<size_t>(index)).Header, key);
}

std::string ItemNounFromForms(std::string_view forms, int32_t count) {
  // With no comma the whole value is form1 and form2 and form3 stay empty; with one comma form3
  // stays empty.
  std::string_view form1 = forms, form2, form3;
  if (size_t first = forms.find(','); first != std::string_view::npos) {
    form1 = forms.substr(0, first);
    std::string_view rest = forms.substr(first + 1);
    form2 = rest;
    if (size_t second = rest.find(','); second != std::string_view::npos) {
      form2 = rest.substr(0, second);
      form3 = rest.substr(second + 1);
    }
  }
  const int32_t last_digit = count % 10;  // truncating: negative for negative counts
  const int32_t last_two = count % 100;
  // Traced: 12 gives last_two 12 and form3; 21 gives form1; 24 gives form2; 25 and 30 give form3.
  if (last_two >= 11 && last_two <= 19) return std::string(form3);
  if (last_digit == 1) return std::string(form1);
  if (last_digit >= 2 && last_digit <= 4) return std::string(form2);
  if (last_digit == 0 || last_digit >= 5) return std::string(form3);
  // Reached only for negative counts not ending in 0: -3 gives last_digit -3 and an empty noun.
  return {};
}

bool HasItemNouns(std::string_view forms) {
  for (const int32_t count : {1, 2, 5}) {
    const std::string noun = ItemNounFromForms(forms, count);
    // The counts 1, 2 and 5 each reach a different branch, so each of the three forms is tested
    // once.
    if (noun.find_first_not_of(" \t") == std::string::npos) return false;
  }
  return true;
}

std::string ItemNoun(const TCatalogue& catalogue, int index, int32_t count) {
  return ItemNounFromForms(HeaderValue(catalogue, index, "items"), count);
}

}  // namespace pestrel
