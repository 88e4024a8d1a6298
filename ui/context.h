// What every window of the reader shares: the program-wide state and the platform services.
#pragma once

#include <QFont>
#include <QString>

class QWidget;

#include "platform/services.h"
#include "viewer/state.h"

namespace pestrel {

struct TUiContext {
  TProgramState& State;
  ISettingsStore& Store;
  IMessageBox& Messages;
  IClipboard& Clipboard;
  // Host (and port, if any) of the update server the update-check window asks.
  QString UpdateHost;
};

// The update server's host: $PESTREL_UPDATE_HOST when it holds a plain host[:port], else the
// one chosen at build time.
QString DefaultUpdateHost();

// The window a new secondary window is shown over: the modal one being shown, else the
// application window.
QWidget* OwnerForNewWindow();

// The forms' font: "Tahoma" with a character height of 11 pixels.
QFont FormFont();

}  // namespace pestrel
