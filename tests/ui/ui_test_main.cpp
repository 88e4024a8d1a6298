// The widget tests run headless, with their own runtime, configuration and data folders, so
// they never touch the user's display, sockets, settings or bases.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QDir>
#include <QLoggingCategory>
#include <string>

#include "qt/services_qt.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::string runtime = QDir::tempPath().toStdString() + "/pestrel-ui-test-XXXXXX";
  if (mkdtemp(runtime.data())) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);  // mode 0700
  std::string config = QDir::tempPath().toStdString() + "/pestrel-ui-config-XXXXXX";
  if (mkdtemp(config.data())) setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  // Nor the user's own bases, nor those installed for every user.
  std::string data = QDir::tempPath().toStdString() + "/pestrel-ui-data-XXXXXX";
  if (mkdtemp(data.data())) {
    setenv("XDG_DATA_HOME", (data + "/home").c_str(), 1);
    setenv("XDG_DATA_DIRS", (data + "/dirs").c_str(), 1);
  }
#ifdef PESTREL_FETCH_MODULE_BUILT
  // The page area's network module, for this program and the readers it starts.
  setenv("PESTREL_FETCH_MODULE", PESTREL_FETCH_MODULE_BUILT, 0);
#endif
  // Fetches go straight to the test servers on loopback.
  for (const char* name :
       {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    unsetenv(name);
  }

  // The offscreen platform reports every window operation it cannot do.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.*=false"));
  pestrel::TApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("pestrel"));
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  QDir(QString::fromStdString(runtime)).removeRecursively();
  QDir(QString::fromStdString(config)).removeRecursively();
  QDir(QString::fromStdString(data)).removeRecursively();
  return result;
}
