#include "ui/about_form.h"

#include <QAction>
#include <QBitmap>
#include <QCloseEvent>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "platform/page_view.h"
#include "qt/html_view.h"
#include "qt/shadow_label.h"
#include "qt/strings.h"
#include "ui/context.h"
#include "ui/header.h"

namespace pestrel {

QString VersionText() {
  // The first character is the major part and the rest the minor one, so "084" gives "Version
  // 0.84". An empty code would give "Version .".
  const QString code = QString::fromLatin1(VersionCode);
  return QStringLiteral("Version ") + code.left(1) + '.' + code.mid(1);
}

namespace {

// The keys besides the soft keys, in a few lines of their own.
QString KeysText() {
  return QStringLiteral(
      "<b>Клавиши:</b><br>"
      "F1 — левая кнопка (меню), F2 — правая (открыть, далее);<br>"
      "→, N, Page Down в конце страницы — далее; ←, P — назад;<br>"
      "Ctrl+F — найти, F3 — найти далее, Ctrl+Shift+F — найти все, Enter в окне поиска — "
      "найти;<br>"
      "Ctrl+D — в избранное; F5 — показ (пробел — пауза, Esc — конец);<br>"
      "Ctrl+плюс, Ctrl+минус, Ctrl+0 — крупнее, мельче, средний шрифт;<br>"
      "Ctrl+Shift+N — ночной режим; Ctrl+C — копировать страницу или выделенное;<br>"
      "F7 — курсор в тексте: стрелки ведут курсор, с Shift выделяют;<br>"
      "Esc — закрыть окно, Ctrl+W — закрыть базу; Ctrl+Q — выход из программы.<br>");
}

}  // namespace

QString AboutPage(const QString& host) {
  // The host is HTML-escaped before it goes into the markup, so a host holding < or & shows as
  // text and does not break the page. The same link is used twice below.
  const QString site = QStringLiteral("http://%1/").arg(host.toHtmlEscaped());
  return QStringLiteral("<html><body><center>") + QStringLiteral("© 2009 Пестрел<br>") + site +
         QStringLiteral(
             "</center><i>Сборник анекдотов, приколов, конкурсов, поздравлений.</i><br>") +
         QStringLiteral("Другие выпуски программы ищите на сайте ") + site +
         QStringLiteral("<br>") + KeysText() + QStringLiteral("<b>Спасибо:</b><br>") +
         QStringLiteral("разработчикам библиотеки Qt, на которой построены окна;<br>") +
         QStringLiteral("авторам библиотеки сжатия zlib;<br>") +
         QStringLiteral("художнику, нарисовавшему логотип;<br>") +
         QStringLiteral("всем, кто помогал в разработке и совершенствовании программы") +
         QStringLiteral("</body></html>");
}

TAboutForm::TAboutForm(QWidget* parent, const QString& host)
    : TForm(parent, QStringLiteral("О программе")) {
  setObjectName(QStringLiteral("AboutForm"));
  setFont(FormFont());

  auto* ok = new QAction(QStringLiteral("Ok"), this);
  // Ok returns 1, the same result a close request gives in closeEvent.
  connect(ok, &QAction::triggered, this, [this] { done(1); });
  SoftKeys()->SetLeft(ok);

  THeaderParts header = BuildHeader(Client(), 58, QStringLiteral(":/FORM2_IMAGELIST1"),
                                    /*white_transparent=*/true, VersionText());
  // The header's parts are kept so that the accessors in the header file can hand them out.
  title_ = header.Title;
  version_ = header.Subtitle;
  logo_ = header.Logo;
  ClientLayout()->addWidget(header.Panel);

  CenterOnScreen();
  html_ = CreateHtmlViewer(Client());
  html_->setObjectName(QStringLiteral("Html"));
  html_->setAccessibleName(windowTitle());
  ShowPage(*html_, ToU16(AboutPage(host)));
  ClientLayout()->addWidget(html_, 1);
  html_->setFocus();
  version_->setText(VersionText());
  // The label is resized to fit the version text so that it is not cut short.
  version_->adjustSize();
}

void TAboutForm::closeEvent(QCloseEvent* event) {
  // A close request that reaches the window itself closes it with 1.
  event->accept();
  done(1);
}

}  // namespace pestrel
