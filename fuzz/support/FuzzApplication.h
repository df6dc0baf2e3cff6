#pragma once

// What the fuzz targets on Qt share. A target that links zv_fuzz_support also has the caches that font
// configuration never frees left out of its leak report.

// Drops Qt's messages, which would only bury the fuzzer's own output.
void ignoreQtMessages();

// An offscreen QApplication called name, for the targets that build widgets, with Qt's messages dropped.
// Made once and kept reachable until the process ends, so that the leak check at exit has nothing to say.
void startFuzzApplication(const char* name);
