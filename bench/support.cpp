/*
 * Builds the synthetic inputs the benchmarks measure. MakeProse makes seeded cp1251 text,
 * MakeItems calls it once per item, and JoinBody ends each item with CR LF. MakeHeader writes the
 * header lines, and Compress packs a body with zlib once, so ComposeRecord can wrap the same
 * compressed bytes under many headers. CopyOwnProgram copies the running executable, and
 * TTimingPageView::Pause forwards to the base view only when Pauses is set.
 */
#include "support.h"

#include <zlib.h>

#include <array>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "bases/record.h"
#include "tests/support/cp1251.h"
#include "text/cp1251.h"

namespace pestrel::bench {

namespace {

// Words of the kind the bases are written in: greetings, toasts, jokes.
constexpr std::array<std::u16string_view, 48> kWords = {
    u"и",        u"в",       u"не",     u"на",       u"я",        u"что",     u"тот",
    u"быть",     u"с",       u"он",     u"а",        u"весь",     u"это",     u"как",
    u"она",      u"по",      u"но",     u"они",      u"к",        u"у",       u"ты",
    u"из",       u"мы",      u"за",     u"вот",      u"праздник", u"счастья", u"здоровья",
    u"любви",    u"желаем",  u"друзья", u"поднимем", u"бокалы",   u"женщины", u"весна",
    u"мужчина",  u"жена",    u"муж",    u"говорит",  u"доктор",   u"Вовочка", u"учительница",
    u"Петрович", u"сегодня", u"завтра", u"ёлка",     u"солнце",   u"«ура»",
};

}  // namespace

std::string MakeProse(size_t bytes, uint32_t seed) {
  // Built once per process: the cp1251 bytes of every word, so each call only picks and copies
  // them.
  static const std::vector<std::string> words = [] {
    std::vector<std::string> out;
    for (std::u16string_view word : kWords) out.push_back(testing::Cp(word));
    return out;
  }();
  std::mt19937 random(seed);
  std::string text;
  text.reserve(bytes + 16);
  size_t line_start = 0;
  bool capital = true;
  while (text.size() < bytes) {
    std::string word = words[random() % words.size()];
    // cp1251 spends one byte per letter, so raising the first byte capitalises the word.
    if (capital) word[0] = static_cast<char>(UpperByte(static_cast<unsigned char>(word[0])));
    capital = false;
    text += word;
    // Out of 100, rolls 0–5 end a sentence, 6–11 add a comma, 12 an exclamation and 13 an opening
    // quote; the rest add a plain blank. A full stop or "!" makes the next word a capital.
    const auto roll = random() % 100;
    if (roll < 6) {
      text += ". ";
      capital = true;
    } else if (roll < 12) {
      text += ", ";
    } else if (roll < 13) {
      text += "! ";
      capital = true;
    } else if (roll < 14) {
      text += " \"";
    } else {
      text += ' ';
    }
    // Verse-like lines of about sixty characters.
    if (text.size() - line_start > 60) {
      // line_start is the offset just past the last "|", so a separator follows once more than 60
      // bytes have been written since then, and the new line starts with a capital.
      text += '|';
      line_start = text.size();
      capital = true;
    }
  }
  // The loop stops only once text has reached `bytes`, so it usually overshoots by part of a word;
  // cutting back gives the exact size, even mid-word. With bytes 0 the loop never runs and the
  // result is empty.
  text.resize(bytes);
  return text;
}

std::vector<std::string> MakeItems(size_t count, size_t item_bytes, uint32_t seed) {
  std::vector<std::string> items;
  items.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // Seeds step by 7919 per item, so each item differs; the product wraps modulo 2^32 for large
    // i.
    items.push_back(MakeProse(item_bytes, seed + static_cast<uint32_t>(i) * 7919u));
  }
  return items;
}

std::string JoinBody(const std::vector<std::string>& items) {
  std::string body;
  for (const std::string& item : items) {
    body += item;
    body += "\r\n";
  }
  return body;
}

std::string MakeHeader(std::string_view id, std::string_view name, std::string_view options,
                       size_t count) {
  std::string header;
  header += "id=" + std::string(id) + "\r\n";
  header += "name=" + std::string(name) + "\r\n";
  header += testing::Cp(u"descr=Сборник для измерений.") + "\r\n";
  header += testing::Cp(u"items=анекдот,анекдота,анекдотов") + "\r\n";
  header += "options=" + std::string(options) + "\r\n";
  header += "Count=" + std::to_string(count) + "\r\n";
  header += "date=12.02.2009\r\n";
  return header;
}

std::string Compress(std::string_view body) {
  // compressBound is the most zlib can produce for this input size, so compress2 has room; on
  // success, size holds the real length, which resize keeps.
  uLongf size = compressBound(static_cast<uLong>(body.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(body.data()), static_cast<uLong>(body.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  out.resize(size);
  return out;
}

std::string ComposeRecord(std::string_view header, std::string_view compressed, size_t body_size) {
  // Four magic bytes, then three little-endian 32-bit fields: the total size (fixed part plus
  // header plus compressed body), the header size and the uncompressed body size. Then come 16
  // zero bytes, the header and the body.
  std::string record(kRecordMagic, 4);
  AppendLe32(record, static_cast<uint32_t>(kFixedPartSize + header.size() + compressed.size()));
  AppendLe32(record, static_cast<uint32_t>(header.size()));
  AppendLe32(record, static_cast<uint32_t>(body_size));
  record.append(16, '\0');
  record.append(header);
  record.append(compressed);
  return record;
}

void CopyOwnProgram(const std::string& to) {
  // On Linux, /proc/self/exe links to the running executable; an existing file at `to` is
  // replaced.
  std::filesystem::copy_file(std::filesystem::read_symlink("/proc/self/exe"), to,
                             std::filesystem::copy_options::overwrite_existing);
}

void TTimingPageView::Pause() {
  if (Pauses) IPageView::Pause();
}

}  // namespace pestrel::bench
