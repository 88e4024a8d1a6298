#include "ui/update_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QVBoxLayout>

#include "pestrel_version.h"
#include "platform/page_view.h"
#include "qt/html_view.h"
#include "qt/strings.h"

namespace pestrel {

QString UpdateAddress(const QString& host) {
  return QStringLiteral("http://%1/check.php?id=23feb&base=20090218&app=" PESTREL_VERSION_CODE)
      .arg(host);
}

namespace {

// The local page's last sentence, which names the site for a check by hand.
QString ManualCheckSentence(const QString& host) {
  return QStringLiteral("Также проверить наличие новой версии можно вручную на сайте ") +
         host.toHtmlEscaped() + QStringLiteral(".");
}

}  // namespace

QString UpdateLocalPage(const QString& host) {
  return QStringLiteral(
             "<html><body>Сейчас будет произведена попытка подключиться к интернету и "
             "проверить обновления...<br>В случае успешного подключения тут отобразится "
             "информация о версии.<br><br>") +
         ManualCheckSentence(host) + QStringLiteral("</body></html>");
}

QString UpdateFailureReason(THtmlView::TFailure reason, int status) {
  using TFailure = THtmlView::TFailure;
  switch (reason) {
    case TFailure::BadAddress:
      return QStringLiteral("неверный адрес сервера");
    case TFailure::HostNotFound:
      return QStringLiteral("сервер не найден");
    case TFailure::Refused:
      return QStringLiteral("соединение отклонено");
    case TFailure::TimedOut:
      return QStringLiteral("время ожидания истекло");
    case TFailure::TooLarge:
      return QStringLiteral("ответ слишком велик");
    case TFailure::NotAPage:
      return QStringLiteral("ответ не является страницей");
    case TFailure::ErrorStatus:
      return QStringLiteral("сервер ответил ошибкой %1").arg(status);
    case TFailure::RedirectRefused:
      return QStringLiteral("сервер перенаправил запрос на другой адрес");
    case TFailure::RedirectLoop:
      return QStringLiteral("сервер перенаправляет запрос по кругу");
    case TFailure::NetworkError:
      break;
  }
  return QStringLiteral("ошибка сети");
}

QString UpdateFailurePage(const QString& host, THtmlView::TFailure reason, int status) {
  return QStringLiteral("<html><body>Не удалось подключиться к серверу обновлений: ") +
         UpdateFailureReason(reason, status) + QStringLiteral(".<br><br>") +
         ManualCheckSentence(host) + QStringLiteral("</body></html>");
}

TUpdateForm::TUpdateForm(QWidget* parent, const QString& host)
    : TForm(parent, QStringLiteral("Обновление")) {
  setObjectName(QStringLiteral("UpdateForm"));
  auto* ok = new QAction(QStringLiteral("Ok"), this);
  connect(ok, &QAction::triggered, this, [this] { done(1); });
  SoftKeys()->SetLeft(ok);

  CenterOnScreen();
  html_ = CreateHtmlViewer(Client());
  html_->setObjectName(QStringLiteral("Html"));
  html_->EnableContextMenu();
  // A check that cannot reach the server says so instead of promising an answer forever.
  connect(html_, &THtmlView::NavigationFailed, this,
          [this, host](THtmlView::TFailure reason, int status) {
            ShowPage(*html_, ToU16(UpdateFailurePage(host, reason, status)));
          });
  ShowPage(*html_, ToU16(UpdateLocalPage(host)));
  // Sent while the window is still hidden: the local page is what the user sees first.
  html_->Navigate(ToU16(UpdateAddress(host)));
  ClientLayout()->addWidget(html_, 1);
  html_->setFocus();
}

void TUpdateForm::closeEvent(QCloseEvent* event) {
  // A close request that reaches the window itself is refused; the window ends with 1 and
  // its opener frees it.
  event->ignore();
  done(1);
}

}  // namespace pestrel
