// The windows' sizes and places kept in the settings store, on the screens there are now.
#pragma once

#include <cstdint>

#include "platform/services.h"
#include "viewer/window_places.h"

class QWidget;

namespace pestrel {

class TForm;

// The main window where it was left, clamped to the screen that holds that place now (the
// primary one when none does); the default size centred on the screen when nothing was kept.
void PlaceMainWindow(TForm& form, ISettingsStore& store);
// A window of `kind` at the size kept for it (else the default), centred over the main
// window and clamped to the main window's screen.
void PlaceOverMainWindow(TForm& form, TWindowKind kind, ISettingsStore& store);
// Keeps the window's size (and the main window's place) for the next time.
void KeepPlace(const QWidget& form, TWindowKind kind, ISettingsStore& store);
// RunModal for a secondary window: placed over the main window first, its size kept after.
int32_t RunModalInPlace(TForm& form, TWindowKind kind, ISettingsStore& store);

}  // namespace pestrel
