/*
 * Checks the KeyForm page as built: its texts, and a masked key field that is capped at 32
 * characters. It also checks that committing by button or by Return emits keyProbe once with the
 * text exactly as typed and leaves the field untouched.
 */
#include "KeyForm.h"
#include "ZVKButton.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

class TestKeyForm : public QObject {
    Q_OBJECT
private slots:
    void pageAsBuilt();
    void keyFieldHoldsAtMost32MaskedCharacters();
    void commitEmitsTheTypedKey_data();
    void commitEmitsTheTypedKey();
};

void TestKeyForm::pageAsBuilt()
{
    KeyForm page;
    QCOMPARE(page.objectName(), QString("KeyForm"));
    QCOMPARE(page.findChild<QGroupBox*>("groupBox")->title(), QString("ZVK remote tolv authentification"));
    QCOMPARE(page.findChild<QLabel*>("label_2")->text(), QString("Server name:"));
    QCOMPARE(page.findChild<QLabel*>("label")->text(), QString("Input key:"));
    QCOMPARE(page.findChild<QLabel*>("label")->buddy(), page.findChild<QLineEdit*>("lineKey"));
    // Empty until the main window names the server, and never read as markup.
    auto* name = page.findChild<QLabel*>("labelServerName");
    QVERIFY(name->text().isEmpty());
    QCOMPARE(name->textFormat(), Qt::PlainText);
    auto* commit = page.findChild<ZVKButton*>("buttonCommit");
    QCOMPARE(commit->text(), QString("Commit"));
    QCOMPARE(commit->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    QCOMPARE(commit->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    // The page registers the bundle that holds its icon.
    QVERIFY(!commit->icon().isNull());
    QVERIFY(!QIcon(":/icons/dialog-password.png").pixmap(64).isNull());
}

void TestKeyForm::keyFieldHoldsAtMost32MaskedCharacters()
{
    KeyForm page;
    auto* key = page.findChild<QLineEdit*>("lineKey");
    QCOMPARE(key->echoMode(), QLineEdit::Password);
    // Forty key presses, eight more than the field takes.
    QTest::keyClicks(key, QString(40, 'k'));
    // The field keeps the first 32 characters and drops the rest.
    QCOMPARE(key->text(), QString(32, 'k'));
    // Password echo shows mask characters in place of the typed text.
    QVERIFY(!key->displayText().contains('k'));
}

void TestKeyForm::commitEmitsTheTypedKey_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byReturn");
    QTest::newRow("button") << "s3cret key" << false;
    QTest::newRow("Return in the field") << "s3cret key" << true;
    QTest::newRow("empty field, button") << "" << false;
    QTest::newRow("empty field, Return") << "" << true;
    QTest::newRow("spaces kept") << "  a b  " << false;
}

void TestKeyForm::commitEmitsTheTypedKey()
{
    QFETCH(QString, typed);
    QFETCH(bool, byReturn);
    KeyForm page;
    // The page must be shown and exposed before a mouse click on its button is delivered.
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* key = page.findChild<QLineEdit*>("lineKey");
    // keyProbe is spied on the page itself, not on the button.
    QSignalSpy probes(&page, &KeyForm::keyProbe);
    QTest::keyClicks(key, typed);
    if (byReturn)
        QTest::keyClick(key, Qt::Key_Return);
    else
        QTest::mouseClick(page.findChild<ZVKButton*>("buttonCommit"), Qt::LeftButton);
    // Exactly one emission: Return in the field does not also fire the commit button, and an empty
    // field still emits.
    QCOMPARE(probes.count(), 1);
    // The argument is the raw text, with leading and trailing spaces kept.
    QCOMPARE(probes.at(0).at(0).toString(), typed);
    // The page leaves the field as it is; the verdict clears it.
    QCOMPARE(key->text(), typed);
}

QTEST_MAIN(TestKeyForm)
#include "tst_keyform.moc"
