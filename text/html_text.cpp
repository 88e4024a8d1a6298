#include "text/html_text.h"

#include <array>

namespace pestrel {

namespace {

constexpr std::array<std::u16string_view, 15> kLineBreakTags = {
    u"br", u"p",   u"/h1", u"/h2",  u"/h3", u"/h4",     u"/h5",    u"/h6",
    u"li", u"/tr", u"hr",  u"/div", u"/ul", u"/center", u"/table",
};

struct TNamedReference {
  std::u16string_view Name;  // with its ";"
  char16_t Character;
};

constexpr std::array<TNamedReference, 8> kNamedReferences = {{
    {u"quot;", u'"'},
    {u"amp;", u'&'},
    {u"lt;", u'<'},
    {u"gt;", u'>'},
    {u"nbsp;", u' '},  // an ordinary blank, so that the copy is plain text
    {u"copy;", u'\u00A9'},
    {u"laquo;", u'\u00AB'},
    {u"raquo;", u'\u00BB'},
}};

bool IsLatinLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

std::u16string LowerLatin(std::u16string_view text) {
  std::u16string lowered(text);
  for (char16_t& c : lowered) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return lowered;
}

// The name a tag is known by: its lower-cased text up to and including the first character,
// before the last one, that is neither "/" nor a small Latin letter. A plain name is taken
// whole; "p align=center" and "br/" give no known name, "/h1 x" still gives "/h1".
std::u16string_view TagName(std::u16string_view lowered) {
  for (size_t i = 0; i + 1 < lowered.size(); ++i) {
    const char16_t c = lowered[i];
    if (c != u'/' && !(c >= u'a' && c <= u'z')) return lowered.substr(0, i + 1);
  }
  return lowered;
}

bool IsLineBreakTag(std::u16string_view tag_text) {
  const std::u16string lowered = LowerLatin(tag_text);
  const std::u16string_view name = TagName(lowered);
  for (std::u16string_view known : kLineBreakTags) {
    if (name == known) return true;
  }
  return false;
}

}  // namespace

std::u16string HtmlToText(std::u16string_view html) {
  std::u16string out;
  out.reserve(html.size());
  size_t i = 0;
  while (i < html.size()) {
    const char16_t c = html[i];
    if (c == u'\t' || c == u'\n' || c == u'\r' || c == u' ') {
      if (!out.empty() && out.back() != u' ') out.push_back(u' ');
      ++i;
    } else if (c == u'<') {
      // A "<" without a later ">" takes the rest of the input as its tag.
      size_t close = html.find(u'>', i + 1);
      if (close == std::u16string_view::npos) close = html.size();
      if (IsLineBreakTag(html.substr(i + 1, close - i - 1))) out.append(u"\r\n");
      i = close + 1;
    } else if (c == u'&') {
      size_t end = i + 1;
      while (end < html.size() && IsLatinLetter(html[end])) ++end;
      // The character that stopped the step belongs to the candidate and is consumed with
      // it, whatever it is.
      if (end < html.size()) ++end;
      const std::u16string_view candidate = html.substr(i + 1, end - i - 1);
      const std::u16string lowered = LowerLatin(candidate);
      bool matched = false;
      for (const TNamedReference& reference : kNamedReferences) {
        if (lowered == reference.Name) {
          out.push_back(reference.Character);
          matched = true;
          break;
        }
      }
      if (!matched) {
        out.push_back(u'&');
        out.append(candidate);
      }
      i = end;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

}  // namespace pestrel
