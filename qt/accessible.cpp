#include "qt/accessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <cmath>

namespace pestrel {

namespace {

double Linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Sends the focus to the list's current row once the list has taken it: Qt tells only of
// the list itself, so a screen reader would say "list" and not which row is current.
class TCurrentRowFocus : public QObject {
 public:
  explicit TCurrentRowFocus(QAbstractItemView& list) : QObject(&list), list_(list) {
    list.installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &list_ && event->type() == QEvent::FocusIn && QAccessible::isActive()) {
      // After the list's own focus event, which would otherwise come last.
      QMetaObject::invokeMethod(
          this, [this] { Tell(); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  void Tell() {
    const QModelIndex current = list_.currentIndex();
    if (!list_.hasFocus() || !current.isValid()) return;
    QAccessibleEvent focus(&list_, QAccessible::Focus);
    focus.setChild(current.row());
    QAccessible::updateAccessibility(&focus);
  }

  QAbstractItemView& list_;
};

// The menu that shows the entry (not one the entry opens).
QMenu* HoldingMenu(QAction* entry) {
  for (QObject* holder : entry->associatedObjects()) {
    auto* menu = qobject_cast<QMenu*>(holder);
    if (menu && menu->menuAction() != entry) return menu;
  }
  return nullptr;
}

// "На&зад" is read "Назад"; "&&" stands for one "&".
QString WithoutMnemonic(const QString& text) {
  QString plain;
  plain.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') plain += u'&';
      ++i;
      if (i < text.size() && text[i] != u'&') plain += text[i];
      continue;
    }
    plain += text[i];
  }
  return plain;
}

class TMenuEntryAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  TMenuEntryAccessible(QMenu* menu, QAction* entry) : menu_(menu), entry_(entry) {}

  bool isValid() const override { return entry_ && menu_; }
  QObject* object() const override { return entry_; }
  QWindow* window() const override { return menu_ ? menu_->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(menu_.data());
  }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int x, int y) const override {
    QAccessibleInterface* sub = child(0);
    return sub && sub->rect().contains(x, y) ? sub : nullptr;
  }
  // An entry with a submenu holds it as its one child.
  QAccessibleInterface* child(int index) const override {
    return index == 0 && entry_->menu() ? QAccessible::queryAccessibleInterface(entry_->menu())
                                        : nullptr;
  }
  int childCount() const override { return entry_->menu() ? 1 : 0; }
  int indexOfChild(const QAccessibleInterface* sub) const override {
    return sub && entry_->menu() && sub->object() == entry_->menu() ? 0 : -1;
  }

  QString text(QAccessible::Text kind) const override {
    switch (kind) {
      case QAccessible::Name:
        return WithoutMnemonic(entry_->text());
      case QAccessible::Accelerator:
        return entry_->shortcut().toString(QKeySequence::NativeText);
      case QAccessible::Description:
        return entry_->toolTip() == WithoutMnemonic(entry_->text()) ? QString() : entry_->toolTip();
      default:
        return {};
    }
  }
  void setText(QAccessible::Text /*kind*/, const QString& /*text*/) override {}
  QRect rect() const override {
    if (!menu_) return {};
    return menu_->actionGeometry(entry_).translated(menu_->mapToGlobal(QPoint(0, 0)));
  }
  // The bridge to the desktop's accessibility bus (Qt 6.4) drops the "checkable" state: a
  // check entry is told as a check box, an entry of a group of which one is marked as a
  // radio button, so that a screen reader says "not checked" too.
  QAccessible::Role role() const override {
    if (entry_->isSeparator()) return QAccessible::Separator;
    if (!entry_->isCheckable()) return QAccessible::MenuItem;
    const QActionGroup* group = entry_->actionGroup();
    return group && group->isExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
  }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!menu_->isVisible() || !entry_->isVisible()) state.invisible = true;
    if (menu_->activeAction() == entry_) state.focused = true;
    state.focusable = !entry_->isSeparator();
    if (entry_->isSeparator() || !entry_->isEnabled()) state.disabled = true;
    state.checkable = entry_->isCheckable();
    state.checked = entry_->isChecked();
    if (entry_->menu()) state.hasPopup = true;
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
  }

  QStringList actionNames() const override {
    if (!entry_->isEnabled() || entry_->isSeparator()) return {};
    return {entry_->menu() ? showMenuAction() : pressAction()};
  }
  void doAction(const QString& name) override {
    if (!entry_->isEnabled()) return;
    if (name == pressAction()) {
      entry_->trigger();
    } else if (name == showMenuAction() && entry_->menu() && menu_) {
      menu_->setActiveAction(entry_);
      entry_->menu()->popup(menu_->mapToGlobal(menu_->actionGeometry(entry_).topRight()));
    }
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    if (name != pressAction() || entry_->shortcut().isEmpty()) return {};
    return {entry_->shortcut().toString(QKeySequence::NativeText)};
  }

 private:
  QPointer<QMenu> menu_;
  QPointer<QAction> entry_;
};

QAccessibleInterface* MenuEntryFactory(const QString& key, QObject* object) {
  if (key != QLatin1String("QAction")) return nullptr;
  auto* entry = static_cast<QAction*>(object);
  QMenu* menu = HoldingMenu(entry);
  return menu ? new TMenuEntryAccessible(menu, entry) : nullptr;
}

}  // namespace

void InstallMenuEntryAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(&MenuEntryFactory);
}

double RelativeLuminance(const QColor& color) {
  const QColor rgb = color.toRgb();
  return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) + 0.0722 * Linear(rgb.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette ReadablePalette(const QPalette& desktop) {
  QPalette readable = desktop;
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    const QColor text = desktop.color(group, QPalette::HighlightedText);
    const QColor selection = desktop.color(group, QPalette::Highlight);
    if (ContrastRatio(text, selection) >= kMinTextContrast) continue;
    readable.setColor(group, QPalette::Highlight, QColor::fromRgb(kDaySelection));
    readable.setColor(group, QPalette::HighlightedText, Qt::white);
  }
  return readable;
}

void TellPlace(QWidget& page, const QString& place) {
  if (page.accessibleDescription() == place) return;
  // The widget sends the description change itself.
  page.setAccessibleDescription(place);
}

void FocusCurrentRow(QAbstractItemView& list) {
  new TCurrentRowFocus(list);
}

}  // namespace pestrel
