// The About window: logo, name and version over a short page about the program.
#pragma once

#include "pestrel_version.h"
#include "qt/form.h"

class QLabel;

namespace pestrel {

class THtmlView;
class TShadowLabel;

// The program's version code, e.g. "084" for the version shown as "0.84".
inline constexpr char VersionCode[] = PESTREL_VERSION_CODE;
QString VersionText();
// The page about the program; `host` names the maker's site.
QString AboutPage(const QString& host);

class TAboutForm : public TForm {
  Q_OBJECT

 public:
  TAboutForm(QWidget* parent, const QString& host);

  THtmlView* Html() const { return html_; }
  QLabel* VersionLabel() const { return version_; }
  TShadowLabel* TitleLabel() const { return title_; }
  QLabel* Logo() const { return logo_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  THtmlView* html_;
  QLabel* version_;
  TShadowLabel* title_;
  QLabel* logo_;
};

}  // namespace pestrel
