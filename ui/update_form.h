// The update-check window: a local page at once, then the update server's page.
#pragma once

#include "platform/qt/form.h"

namespace pestrel {

class THtmlView;

// The version-check address on `host`.
QString UpdateAddress(const QString& host);
// The page shown until the server answers; it names `host` for a check by hand.
QString UpdateLocalPage(const QString& host);

class TUpdateForm : public TForm {
  Q_OBJECT

 public:
  TUpdateForm(QWidget* parent, const QString& host);

  THtmlView* Html() const { return html_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  THtmlView* html_;
};

}  // namespace pestrel
