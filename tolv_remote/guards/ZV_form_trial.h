#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

// How a server's form is tried in the form checker, the program beside the panel that builds, shows and paints
// it once before the panel does: the registered bundle it draws on, the page it is shown in, the display's
// resolution, and the limits the checker sets itself before it reads the form. The panel writes it as the
// checker's arguments, and the checker reads them back.
struct FormTrial {
    // Writable private memory (the kernel's data limit: heap, anonymous mappings, thread stacks; not the
    // mapped libraries nor address space only reserved). The checker needs some 70 MiB for the sample form
    // with its QML view, and less for a large honest form (3000 widgets on tabs, a 1000-row table, a
    // 72-point font, a text of 20,000 characters); the limit leaves room for a bundle's pictures at their
    // bound (32 million pixels, 128 MiB decoded), and a board of 1 GiB still holds the panel and its system
    // beside a checker at the limit.
    static constexpr int defaultDataMiB = 384;
    // Processor time, all threads together. That large form builds, shows and paints in 0.4 s on a desktop
    // core and in a few seconds on a slow board's; one that takes longer would hold the panel's screen for as
    // long.
    static constexpr int defaultCpuSeconds = 10;
    // Time since the checker started, whatever it waits for; the panel stops it then as well. It stays well
    // under the connection's read time-out.
    static constexpr int defaultWallSeconds = 20;
    // The largest page side passed on; a window larger than this is tried at this size.
    static constexpr int maxPageSide = 16384;

    // Empty when no bundle is registered.
    QString bundlePath;
    QSize pageSize{800, 600};
    int fontDpi = 96;
    int dataMiB = defaultDataMiB;
    int cpuSeconds = defaultCpuSeconds;
    int wallSeconds = defaultWallSeconds;

    QStringList arguments() const;
    // False for arguments that do not name every field, or a value out of its range (limits of at least 1,
    // a page of 1 to maxPageSide pixels a side, a resolution of 1 to 1000 dots an inch).
    static bool fromArguments(const QStringList& arguments, FormTrial* trial);
};
