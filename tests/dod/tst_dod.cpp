/*
 * Checks where DOD::userPath places per-user files for each type, and the scale helpers from
 * DisplayScale. initTestCase sets the organization and application names first, because
 * QStandardPaths builds its application-specific folders from them. The expected folders in the
 * data function and the path that userPath returns both depend on that order.
 */
#include "DODPaths.h"
#include "DisplayScale.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <QtTest>

class TestDod : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void userPathCreatesFolder_data();
    void userPathCreatesFolder();
    void scaleHelpers();
};

void TestDod::initTestCase()
{
    QCoreApplication::setOrganizationName("ZVK");
    QCoreApplication::setApplicationName("TolvRemote");
}

void TestDod::userPathCreatesFolder_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("location");
    // Type 0 must land in the application's config folder and type 1 in its local data folder.
    QTest::newRow("session in config") << 0 << QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QTest::newRow("cache in local data") << 1 << QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

void TestDod::userPathCreatesFolder()
{
    QFETCH(int, type);
    QFETCH(QString, location);
    const QString path = DOD::userPath(type, "form_ui");
    QCOMPARE(path, location + "/form_ui");
    QVERIFY(path.startsWith(QDir::homePath())); // the test's own HOME, never a user's
    // userPath creates the parent folder, but the named entry itself does not exist yet.
    QVERIFY(QFileInfo(location).isDir());
    QVERIFY(!QFileInfo::exists(path));
}

void TestDod::scaleHelpers()
{
    QWidget w;
    // The scale is at least 1 both with a widget and without one.
    QVERIFY(appScale(&w) >= 1.0);
    QVERIFY(appScale() >= 1.0);
    QVERIFY(fontHeight(&w) > 0);
    const QSize s = preferredIconSize(2.0, &w);
    QCOMPARE(s.width(), s.height());
    // An icon is square and its side is the factor times the font height, rounded: with a font
    // height of 17, a factor of 2.0 gives 34 by 34.
    QCOMPARE(s.width(), qRound(2.0 * fontHeight(&w)));
}

QTEST_MAIN(TestDod)
#include "tst_dod.moc"
