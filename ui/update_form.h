// The update-check window: a local page at once, then the update server's page.
#pragma once

#include "qt/form.h"
#include "qt/html_view.h"

namespace pestrel {

// The version-check address on `host`.
QString UpdateAddress(const QString& host);
// The page shown until the server answers; it names `host` for a check by hand.
QString UpdateLocalPage(const QString& host);
// Why the check failed, in a few words, e.g. "соединение отклонено".
QString UpdateFailureReason(THtmlView::TFailure reason, int status);
// The page shown in place of the local one when the check failed: the reason, then the
// local page's sentence about checking by hand on `host`.
QString UpdateFailurePage(const QString& host, THtmlView::TFailure reason, int status);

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
