#pragma once

class QSettings;

// The panel's settings file (organisation "ZVK", application "TolvRemote") holds the key store and the
// pass phrases: only its owner may read or write it. Call before the first write through settings;
// Qt's later rewrites of the file keep the rights they find.
void restrictSettingsFile(const QSettings& settings);
