// The search dialog: asks for the word to look for.
#pragma once

#include <memory>

#include "platform/services.h"
#include "qt/form.h"

class QLabel;
class QLineEdit;

namespace pestrel {

class TSearchForm : public TForm {
  Q_OBJECT

 public:
  explicit TSearchForm(QWidget* parent);

  QLineEdit* Edit() const { return edit_; }
  QLabel* PromptLabel() const { return prompt_; }
  QLabel* HintLabel() const { return hint_; }
  QAction* FindEntry() const { return find_; }
  QAction* CancelEntry() const { return cancel_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QLineEdit* edit_;
  QLabel* prompt_;
  QLabel* hint_;
  QAction* find_;
  QAction* cancel_;
};

// A new dialog, built and still hidden.
std::unique_ptr<TSearchForm> NewSearchForm(QWidget* parent);

// What the viewer's search asks: a new, empty dialog every time, shown modally; the word typed
// when it ends with "Найти".
// Given a settings store, the dialog keeps its size there and opens over the main window.
class TSearchPrompt : public ISearchPrompt {
 public:
  TSearchPrompt() = default;
  explicit TSearchPrompt(ISettingsStore& store) : store_(&store) {}
  std::optional<std::u16string> Run() override;

 private:
  ISettingsStore* store_ = nullptr;
};

}  // namespace pestrel
