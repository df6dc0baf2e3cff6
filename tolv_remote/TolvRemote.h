#pragma once

// What the panel's application is before any window: its names (which place its settings, data and cache
// folders), its bundles and translations, its fonts and picture attributes. The form checker sets up the
// same, so that a form is tried as the panel shows it.
void setUpPanelApplication();

// The program inside the application that main has created: names the application, loads translations and
// fonts, reads the command line, sets up the window, the controller, the session and the message service,
// runs the event loop and takes everything down in order. SIGTERM, SIGINT and SIGHUP end the event loop as
// the tray's "Exit" does. Returns the event loop's exit code.
int runTolvRemote(int argc, char** argv);
