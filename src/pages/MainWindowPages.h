#pragma once

#include "app/PageFactories.h"

// Puts the download page with its quality panel, the converter page with its output-format panel, and
// the settings page with the About panel into the main window's factories.
namespace mainwindowpages {

void install(PageFactories& factories);

// Makes these pages the default factories of every window made afterwards (once, at start-up).
void installAsDefault();

// Installs the desktop's file panels and file manager for the models (once, at start-up).
void installDesktopServices();

} // namespace mainwindowpages
