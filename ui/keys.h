// The keys of the reader's windows in one table: each window binds its commands to the keys
// of their rows, and the "Клавиши" page (or a menu showing an entry's key) reads the same rows.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>
#include <span>

namespace pestrel {

class TWindowKeys;

enum class TKeyCommand {
  LeftSoftKey,
  RightSoftKey,
  CloseWindow,
  KeysPage,
  OpenBase,
  OpenFile,
  FindInAllBases,
  Quit,
  Next,
  PageDown,
  Previous,
  Find,
  FindNext,
  FindAll,
  ConfirmSearch,
  Favourite,
  Party,
  Larger,
  Smaller,
  MiddleSize,
  NightMode,
  Copy,
  CloseBase,
  CaretBrowsing,
  ShowPause,
  ShowNext,
  ShowPrevious,
};

// The window a key works in; the page lists them in this order.
enum class TKeyPlace { Everywhere, MainWindow, Viewer, Search, Show };

struct TKeyRow {
  TKeyCommand Command;
  TKeyPlace Place;
  QList<QKeySequence> Keys;
  // What the key does, as the page says it.
  QString What;
  // Held down, the key repeats its command.
  bool Repeat = false;
  // How many of the keys the page names (the others are the same key on other keyboards).
  int Named = -1;
};

std::span<const TKeyRow> KeyTable();
const TKeyRow& KeyRow(TKeyCommand command);
QList<QKeySequence> KeysOf(TKeyCommand command);
// Runs `command` on the keys of its row (repeating when the row says so) in the window of
// `keys`.
void BindKeyRow(TWindowKeys& keys, TKeyCommand command, std::function<void()> run);
// A key as the page shows it: "Ctrl+Shift+F", "→", "Пробел".
QString KeyName(const QKeySequence& key);
// Every key of the command: "→, N".
QString KeyNames(TKeyCommand command);
// The heading of a window's keys on the page.
QString PlaceName(TKeyPlace place);

}  // namespace pestrel
