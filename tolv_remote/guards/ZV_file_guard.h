#pragma once

// While a server's form or QML is built or shown, every file the process opens through Qt, on any thread,
// passes one rule where Qt creates its file engines: inside the resource bundles (":" paths; a bundle
// "qmldir" that names a plugin looks absent), the package folder, the runtime folder itself, "tolv.conf" in
// the working folder, read-only the user's "user-dirs.dirs" that names the download folder, and read-only
// Qt's installed folders (of the QML modules only those a form may use), the system's font folders and the
// icon theme folders of /usr/share. The panel's own files (its settings file, with the lock file Qt makes
// beside it and read-only the settings the system keeps for the organisation and the program; its session
// file and interface cache, each with its lock file; the folders of all three; the registered bundle) are
// reached only inside the panel's own file access (PIOwnFileAccess) of the thread that reaches them. A file
// that is allowed in full is copied, renamed or linked only onto a file allowed in full. Anything else,
// /dev, /proc and /sys always, looks absent and fails to open; the home folder is reached only through the
// panel's own files. Names are resolved as the kernel would (relative names, "..", links). A refusal of one
// of the panel's own files is logged as a warning: the panel's own code reaches them inside its access only.
class FileGuard {
public:
    // Takes the panel's folders as they are now and refuses everything else from then on. Again while armed,
    // takes the folders anew.
    static void arm();
    static void disarm();
    static bool isArmed();
};

// Holds the guard armed while it lives, for what a server sent that Qt reads outside a shown form (a
// drawing names pictures of its own, which Qt loads while it reads the drawing's size); an armed guard is
// left as it is.
class FileGuardScope {
public:
    FileGuardScope() : armedHere(!FileGuard::isArmed())
    {
        if (armedHere)
            FileGuard::arm();
    }
    ~FileGuardScope()
    {
        if (armedHere)
            FileGuard::disarm();
    }
    FileGuardScope(const FileGuardScope&) = delete;
    FileGuardScope& operator=(const FileGuardScope&) = delete;

private:
    const bool armedHere;
};
