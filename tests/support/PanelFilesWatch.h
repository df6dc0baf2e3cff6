#pragma once

// The panel's own files as a server's form must leave them: the settings file (which holds the key store),
// the session file, the interface cache and the registered bundle. Their folders are watched (inotify) for
// every open, change, change of rights and file moved or made there, and the bytes of each file are kept,
// so that a test sees a read, a write and a replacement alike. Paths as the panel names them, in the
// test's own HOME; the program must have named itself as the panel first.

#include "DODPaths.h"
#include "FileOpenWatch.h"
#include "PanelSettings.h"
#include "TempFiles.h"

#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

inline QString panelBundleFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/zvk_tmp.rcc";
}

inline QStringList panelFiles()
{
    return {panelSettingsFile(), DOD::userPath(0, "session"), DOD::userPath(1, "form_ui"), DOD::userPath(1, "form_rcc"),
            panelBundleFile()};
}

class PanelFilesWatch {
public:
    static constexpr uint32_t events = IN_OPEN | IN_MODIFY | IN_ATTRIB | IN_MOVED_TO | IN_CREATE;

    PanelFilesWatch()
    {
        QStringList folders;
        for (const QString& file : panelFiles()) {
            bytes.insert(file, readFile(file));
            const QString folder = QFileInfo(file).absolutePath();
            if (!folders.contains(folder))
                folders << folder;
        }
        for (const QString& folder : folders)
            watches.push_back({folder, std::make_unique<FileOpenWatch>(folder, events)});
    }

    bool isWatching() const
    {
        for (const Watch& watch : watches) {
            if (!watch.files->isWatching())
                return false;
        }
        return !watches.empty();
    }

    // Each file of the folders met by one of the events since the last call, as "folder/name".
    QStringList touched()
    {
        QStringList names;
        for (Watch& watch : watches) {
            for (const QString& name : watch.files->opened())
                names << watch.folder + "/" + name;
        }
        return names;
    }

    // The files whose bytes are no longer those they had when the watch began.
    QStringList changed() const
    {
        QStringList files;
        for (auto file = bytes.cbegin(); file != bytes.cend(); ++file) {
            if (readFile(file.key()) != file.value())
                files << file.key();
        }
        return files;
    }

private:
    struct Watch {
        QString folder;
        std::unique_ptr<FileOpenWatch> files;
    };
    std::vector<Watch> watches;
    QMap<QString, QByteArray> bytes;
};
