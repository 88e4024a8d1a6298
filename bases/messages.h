// The command line's messages in the user's language. The texts in the code are English;
// each is looked up in the "pestrel" message catalogue (po/*.po, compiled into
// share/locale/LANG/LC_MESSAGES/pestrel.mo), which a program binds once at start. Where no
// catalogue is bound, as in the tests that run commands in-process, every text stays English.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

// Marks a text for the catalogue where it is kept and looked up later (with Tr).
#define N_(text) text

namespace pestrel {

inline constexpr char kMessageDomain[] = "pestrel";
// Overrides where the catalogue is looked for; the tests point it into the build tree.
inline constexpr char kLocaleDirVariable[] = "PESTREL_LOCALEDIR";

// The text in the user's language, or `english` itself when the catalogue has none.
std::string Tr(std::string_view english);
// The form for `n` of a text with a number: `one` and `many` in English, as many forms as
// the user's language has in the catalogue.
std::string TrPlural(std::string_view one, std::string_view many, uint64_t n);

// One argument of Format: a text or a number.
class TFormatArg {
 public:
  TFormatArg(std::string_view text) : text_(text) {}  // NOLINT: implicit by design
  TFormatArg(const std::string& text) : text_(text) {}
  TFormatArg(const char* text) : text_(text) {}
  template <typename TNumber>
  requires std::is_integral_v<TNumber> TFormatArg(TNumber number)
      : owned_(std::to_string(number)), text_(owned_) {}
  TFormatArg(const TFormatArg&) = delete;
  TFormatArg& operator=(const TFormatArg&) = delete;
  std::string_view Text() const { return text_; }

 private:
  std::string owned_;
  std::string_view text_;
};

// `pattern` with its directives replaced: "%s" by the next argument, "%N$s" by the N-th
// (so that a translation may put them in another order), "%%" by "%". The directives are
// those of C's printf, so the catalogue tools check that a translation keeps them.
std::string Format(std::string_view pattern, std::initializer_list<TFormatArg> args);
template <typename... TArgs>
std::string Format(std::string_view pattern, const TArgs&... args) {
  return Format(pattern, {TFormatArg(args)...});
}

// Takes the user's locale for messages (LC_MESSAGES, LC_CTYPE; LANGUAGE then chooses among
// languages) and binds the catalogue: under $PESTREL_LOCALEDIR when that is an absolute
// folder, else under share/locale beside the folder of the program at `program_path`
// (/usr/bin/psl: /usr/share/locale). Texts come out in UTF-8, as everything psl prints.
void BindMessageCatalogue(const std::string& program_path);

// The folder BindMessageCatalogue binds for a program at `program_path`, given the value of
// PESTREL_LOCALEDIR (null when unset). Empty when neither gives one.
std::string MessageCatalogueFolder(const std::string& program_path, const char* override_dir);

}  // namespace pestrel
