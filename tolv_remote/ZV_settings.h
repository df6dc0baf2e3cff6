#pragma once

#include "PIOwnFileAccess.h"

#include <QSettings>

// The panel's settings file (organisation "ZVK", application "TolvRemote") holds the key store and the
// pass phrases: only its owner may read or write it. Call before the first write through settings;
// Qt's later rewrites of the file keep the rights they find.
void restrictSettingsFile(const QSettings& settings);

// The panel's settings, read and written only inside the panel's own file access (PIOwnFileAccess): when
// made, in sync(), in the write that Qt posts after a change, and when deleted. While a server's form is
// shown, the file guard keeps the file for that access alone. The file is restricted as above when made.
class OwnSettings : public QSettings {
public:
    static constexpr const char* organization = "ZVK";
    static constexpr const char* application = "TolvRemote";

    // The access is held from before QSettings reads the file until the constructor returns: a default
    // argument lives to the end of the expression that makes the object.
    explicit OwnSettings(const PIOwnFileAccess& access = {});
    ~OwnSettings() override;
    OwnSettings(const OwnSettings&) = delete;
    OwnSettings& operator=(const OwnSettings&) = delete;

    // Writes the changes and reads what changed in the file, as QSettings::sync().
    void sync();

protected:
    bool event(QEvent* event) override;

private:
    void warnIfNotWritten() const;
};
