/*
 * Checks DOD::loadTranslations(lang), which installs the translators that exist for a language or
 * a language and country and returns how many it installed. The installed translators are children
 * of the application object: the last check counts them there, and cleanup removes and deletes
 * them so that each row starts with none. The expected count is the project's own files for the
 * row plus one when Qt's qtbase catalogue loads for that locale on this system; that catalogue is
 * probed separately.
 */
#include "DODTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QtTest>

class TestDodTranslations : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void languages_data();
    void languages();
};

// Each case starts without translators.
void TestDodTranslations::cleanup()
{
    // Only translators parented to the application are found here, which is also what the count
    // check at the end of languages() relies on.
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

void TestDodTranslations::languages_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("own");
    QTest::addColumn<QString>("idle");
    QTest::addColumn<QString>("connected");

    QTest::newRow("language") << "de" << 1 << "Leerlauf"
                              << "Verbunden";
    // With de_AT, both the German and the Austrian files are installed: "Idle" takes the Austrian
    // text, and "Connected", which only the German file has, falls back to it.
    QTest::newRow("language and country: the country's text wins, the language fills in")
        << "de_AT" << 2 << "Leerlauf in Österreich"
        << "Verbunden";
    // A country without a file of its own still gets the language's file, so one own translator is
    // installed.
    QTest::newRow("a country without a file of its own") << "de_CH" << 1 << "Leerlauf"
                                                         << "Verbunden";
    // With no file at all, the source texts are returned unchanged.
    QTest::newRow("no file for the language") << "fr" << 0 << "Idle"
                                              << "Connected";
}

void TestDodTranslations::languages()
{
    QFETCH(QString, lang);
    QFETCH(int, own);
    QFETCH(QString, idle);
    QFETCH(QString, connected);
    // Qt's own texts come along where the system has them.
    QTranslator probe;
    // The probe counts Qt's catalogue only if it loads and holds translations; the probe is never
    // installed, so it does not change the texts checked below.
    const int qt = probe.load(QLocale(lang), "qtbase", "_", QLibraryInfo::location(QLibraryInfo::TranslationsPath))
            && !probe.isEmpty()
        ? 1
        : 0;

    // The returned number must match the translators that were actually installed.
    QCOMPARE(DOD::loadTranslations(lang), own + qt);
    QCOMPARE(QCoreApplication::translate("TestContext", "Idle"), idle);
    QCOMPARE(QCoreApplication::translate("TestContext", "Connected"), connected);
    QCOMPARE(QCoreApplication::instance()->findChildren<QTranslator*>().size(), own + qt);
}

QTEST_GUILESS_MAIN(TestDodTranslations)
#include "tst_dod_translations.moc"
