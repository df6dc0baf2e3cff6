#include "DODTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <functional>

namespace {

// The translator stays with the application when it loads and holds any text.
bool installLoaded(const std::function<bool(QTranslator*)>& load)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (load(translator) && !translator->isEmpty() && QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    return false;
}

} // namespace

int DOD::loadTranslations(const QString& lang)
{
    if (!QCoreApplication::instance())
        return 0;
    const QLocale locale = lang.isEmpty() ? QLocale::system() : QLocale(lang);
    int installed = 0;

    // Qt's own texts (dialog buttons and the like) first, so that the program's win where both have one.
    const QString qtFolder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    if (installLoaded([&](QTranslator* t) { return t->load(locale, "qtbase", "_", qtFolder); }))
        ++installed;

    // The translator installed last is asked first: the bare language before language and country.
    QStringList suffixes{locale.name().section('_', 0, 0)};
    if (locale.name() != suffixes.first())
        suffixes << locale.name();
    const QStringList files = QDir(":/lang/").entryList({"*.qm"}, QDir::Files, QDir::Name);
    for (const QString& suffix : qAsConst(suffixes))
        for (const QString& file : files)
            if (QFileInfo(file).completeBaseName().endsWith('_' + suffix)
                && installLoaded([&](QTranslator* t) { return t->load(":/lang/" + file); }))
                ++installed;
    return installed;
}
