/*
 * Holds the reader's key table, built once on first use and kept until the process ends, and
 * answers every question about keys from it. KeyRow finds a command's row by a linear search, and
 * KeysOf, BindKeyRow and KeyNames all go through it, so a window's bindings and the keys page read
 * the same row. KeyName spells one key for the page, and PlaceName gives each window's heading.
 */
#include "ui/keys.h"

#include <QStringList>
#include <algorithm>
#include <vector>

#include "qt/form.h"

namespace pestrel {

namespace {

// Builds a one-key sequence; KeyName reads only the first combination of a sequence.
QKeySequence Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  return QKeySequence(QKeyCombination(modifiers, key));
}

constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// Rows stay grouped by place, in TKeyPlace order, because the keys page starts a heading whenever
// a row's place differs from the row before it; a row out of its group would bring a second
// heading for one window. The fifth field is Repeat and the sixth Named, so OpenBase,
// ConfirmSearch and Larger name only their first key.
std::vector<TKeyRow> MakeTable() {
  using enum TKeyCommand;
  using P = TKeyPlace;
  return {
      {LeftSoftKey, P::Everywhere, {Key(kLeftSoftKeyKey)}, "левая кнопка внизу (меню, Ok)"},
      {RightSoftKey,
       P::Everywhere,
       {Key(kRightSoftKeyKey)},
       "правая кнопка внизу (открыть, далее)"},
      {CloseWindow, P::Everywhere, {Key(Qt::Key_Escape)}, "закрыть окно (в показе — конец показа)"},
      {KeysPage, P::Everywhere, {Key(Qt::Key_K, kCtrl)}, "эта таблица клавиш"},
      {OpenBase,
       P::MainWindow,
       {Key(Qt::Key_Return), Key(Qt::Key_Enter)},
       "открыть базу",
       false,
       1},
      {OpenFile, P::MainWindow, {Key(Qt::Key_O, kCtrl)}, "открыть файл базы"},
      {FindInAllBases, P::MainWindow, {Key(Qt::Key_F, kCtrl)}, "найти во всех базах"},
      {Quit, P::MainWindow, {Key(Qt::Key_Q, kCtrl)}, "выход из программы"},
      {Next, P::Viewer, {Key(Qt::Key_Right), Key(Qt::Key_N)}, "далее", true},
      {PageDown, P::Viewer, {Key(Qt::Key_PageDown)}, "вниз по странице, в её конце — далее", true},
      {Previous, P::Viewer, {Key(Qt::Key_Left), Key(Qt::Key_P)}, "назад", true},
      {Find, P::Viewer, {Key(Qt::Key_F, kCtrl)}, "найти"},
      {FindNext, P::Viewer, {Key(Qt::Key_F3)}, "найти далее"},
      {FindAll, P::Viewer, {Key(Qt::Key_F, kCtrlShift)}, "найти все"},
      {Favourite, P::Viewer, {Key(Qt::Key_D, kCtrl)}, "в избранное или из него"},
      {Party, P::Viewer, {Key(Qt::Key_F5)}, "показ"},
      // Ctrl and "+" is Ctrl, Shift and "=" on most keyboards; Ctrl and "=" is taken as well.
      {Larger,
       P::Viewer,
       {Key(Qt::Key_Plus, kCtrl), Key(Qt::Key_Plus, kCtrlShift), Key(Qt::Key_Equal, kCtrl)},
       "шрифт крупнее",
       false,
       1},
      {Smaller, P::Viewer, {Key(Qt::Key_Minus, kCtrl)}, "шрифт мельче"},
      {MiddleSize, P::Viewer, {Key(Qt::Key_0, kCtrl)}, "средний шрифт"},
      {NightMode, P::Viewer, {Key(Qt::Key_N, kCtrlShift)}, "ночной режим"},
      {Copy, P::Viewer, {Key(Qt::Key_C, kCtrl)}, "копировать выделенное или всю страницу"},
      {CloseBase, P::Viewer, {Key(Qt::Key_W, kCtrl)}, "закрыть базу"},
      {CaretBrowsing,
       P::Viewer,
       {Key(Qt::Key_F7)},
       "курсор в тексте: стрелки ведут курсор, с Shift выделяют"},
      {ConfirmSearch, P::Search, {Key(Qt::Key_Return), Key(Qt::Key_Enter)}, "найти", false, 1},
      {ShowPause, P::Show, {Key(Qt::Key_Space)}, "пауза и дальше"},
      {ShowNext, P::Show, {Key(Qt::Key_Right)}, "следующая запись", true},
      {ShowPrevious, P::Show, {Key(Qt::Key_Left)}, "предыдущая запись", true},
  };
}

}  // namespace

std::span<const TKeyRow> KeyTable() {
  // The static vector lives until the process ends, so the span returned here and the references
  // KeyRow gives out stay valid.
  static const std::vector<TKeyRow> table = MakeTable();
  return table;
}

const TKeyRow& KeyRow(TKeyCommand command) {
  const std::span<const TKeyRow> table = KeyTable();
  // Every command has its row: the table is written with the enumeration.
  return *std::find_if(table.begin(), table.end(),
                       [command](const TKeyRow& row) { return row.Command == command; });
}

QList<QKeySequence> KeysOf(TKeyCommand command) {
  return KeyRow(command).Keys;
}

// Every key of the row is bound, named or not, so Ctrl and "=" still runs Larger though the page
// shows only Ctrl+плюс.
void BindKeyRow(TWindowKeys& keys, TKeyCommand command, std::function<void()> run) {
  const TKeyRow& row = KeyRow(command);
  keys.Add(row.Keys, std::move(run), row.Repeat);
}

// Modifiers are named in the fixed order Ctrl, Alt, Shift, so Key(Qt::Key_F, kCtrlShift) gives
// "Ctrl+Shift+F", and other modifiers add nothing. A key with no case below takes Qt's portable
// text for the key alone, so Key(Qt::Key_N) gives "N".
QString KeyName(const QKeySequence& key) {
  if (key.isEmpty()) return {};
  const QKeyCombination combination = key[0];
  QString name;
  const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
  if (modifiers & Qt::ControlModifier) name += QStringLiteral("Ctrl+");
  if (modifiers & Qt::AltModifier) name += QStringLiteral("Alt+");
  if (modifiers & Qt::ShiftModifier) name += QStringLiteral("Shift+");
  switch (combination.key()) {
    case Qt::Key_Right:
      return name + QStringLiteral("→");
    case Qt::Key_Left:
      return name + QStringLiteral("←");
    case Qt::Key_Space:
      return name + QStringLiteral("Пробел");
    case Qt::Key_Plus:
      return name + QStringLiteral("плюс");
    case Qt::Key_Minus:
      return name + QStringLiteral("минус");
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return name + QStringLiteral("Enter");
    case Qt::Key_Escape:
      return name + QStringLiteral("Esc");
    case Qt::Key_PageDown:
      return name + QStringLiteral("Page Down");
    default:
      return name + QKeySequence(combination.key()).toString(QKeySequence::PortableText);
  }
}

QString KeyNames(TKeyCommand command) {
  const TKeyRow& row = KeyRow(command);
  // A negative Named means every key, and otherwise the first Named keys, capped by the key count.
  // Next has -1, so "→" and "N" give "→, N"; Larger has 1, giving "Ctrl+плюс".
  const qsizetype named = row.Named < 0 ? row.Keys.size() : row.Named;
  QStringList names;
  for (qsizetype i = 0; i < named && i < row.Keys.size(); ++i) names << KeyName(row.Keys[i]);
  return names.join(QStringLiteral(", "));
}

QString PlaceName(TKeyPlace place) {
  switch (place) {
    case TKeyPlace::Everywhere:
      return QStringLiteral("Во всех окнах");
    case TKeyPlace::MainWindow:
      return QStringLiteral("Список баз");
    case TKeyPlace::Viewer:
      return QStringLiteral("Просмотр базы");
    case TKeyPlace::Search:
      return QStringLiteral("Поиск");
    case TKeyPlace::Show:
      return QStringLiteral("Показ");
  }
  // Only a value outside the enumeration gets here, and it gets an empty heading.
  return {};
}

}  // namespace pestrel
