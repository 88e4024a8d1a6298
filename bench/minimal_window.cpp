// The baseline of the start-up measurement: the smallest Qt program that shows what the
// reader's main window shows, a list of five names and a text view, at the reader's
// window size.
#include <QApplication>
#include <QListWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Пестрел"));
  auto* layout = new QVBoxLayout(&window);
  auto* list = new QListWidget(&window);
  for (const char* name : {"О программе", "Стихи", "Тосты", "Конкурсы", "Анекдоты"}) {
    list->addItem(QString::fromUtf8(name));
  }
  list->setCurrentRow(0);
  auto* text = new QTextBrowser(&window);
  text->setHtml(QStringLiteral("<p>Сборник поздравлений.</p>"));
  layout->addWidget(list, 1);
  layout->addWidget(text);
  window.resize(360, 560);
  window.show();
  return app.exec();
}
