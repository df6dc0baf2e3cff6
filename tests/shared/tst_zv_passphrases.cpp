/*
 * Checks the built-in discovery, session and cache pass phrases, and that a crypt/session value in
 * the ZVK/TolvRemote settings replaces only the session phrase.
 */
#include "ZV_passphrases.h"

#include <QSettings>
#include <QtTest>

class TestZVPassPhrases : public QObject {
    Q_OBJECT
private slots:
    void defaultsAndOverrides();
};

void TestZVPassPhrases::defaultsAndOverrides()
{
    QCOMPARE(discoveryPassPhrase(), PIString("QRT_vlimb"));
    QCOMPARE(sessionPassPhrase(), PIString("PLW_rno"));
    QCOMPARE(cachePassPhrase(), PIString("KDP_fenwo"));
    {
        QSettings settings("ZVK", "TolvRemote");
        settings.setValue("crypt/session", "site phrase");
    }
    QCOMPARE(sessionPassPhrase(), PIString("site phrase"));
    QCOMPARE(discoveryPassPhrase(), PIString("QRT_vlimb"));
}

QTEST_APPLESS_MAIN(TestZVPassPhrases)
#include "tst_zv_passphrases.moc"
