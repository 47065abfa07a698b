#pragma once

#include "settings/settings_in_force.h"

namespace tavrinel::app {

// Whether a window can be shown at all: an X11 or Wayland display, or a Qt platform chosen
// explicitly (QT_QPA_PLATFORM, e.g. offscreen).
bool DisplayAvailable();

// Creates the application and the main window, centred on the primary screen, and runs the
// event loop until the window is closed; returns the loop's exit code. When the settings in
// force name a database (db), every run records into it; one that cannot be opened is named in a
// message, and the window then runs without it.
int RunWindowApp(int& argc, char** argv, const settings::SettingsInForce& settings);

}  // namespace tavrinel::app
