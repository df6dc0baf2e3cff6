#pragma once

// The program: sets up the application, the window, the controller, the session and the message service,
// runs the event loop and takes everything down in order. Returns the event loop's exit code.
int runTolvRemote(int argc, char** argv);
