/*
 * Checks the about dialog's row registry: main registers version and build rows through addVersion
 * and addBuildInfo before QApplication exists, the first case reads them back through versions()
 * and buildInfo(), and the later cases check the dialog that show() returns. rowTexts reads each
 * named group box's form layout and turns every row into "label value" text, so a test can compare
 * it with expected strings. The cases also check that show() returns the open dialog instead of
 * building a second one, and that a rejected or closed dialog is deleted, so the next show()
 * builds a fresh one.
 */
#include "AboutWindow.h"

#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QtTest>

class TestAboutWindow : public QObject {
    Q_OBJECT
private slots:
    void rowsBeforeTheApplication();
    void dialogListsRows();
    void secondShowRaisesTheOpenDialog();
    void closedDialogIsDeleted();

private:
    static QStringList rowTexts(QDialog* dialog, const QString& box);
};

// Returns an empty list when no group box has that object name or its layout is not a QFormLayout,
// so the comparison in the caller fails on content rather than on a null pointer.
QStringList TestAboutWindow::rowTexts(QDialog* dialog, const QString& box)
{
    QStringList texts;
    auto* group = dialog->findChild<QGroupBox*>(box);
    auto* form = group ? qobject_cast<QFormLayout*>(group->layout()) : nullptr;
    if (!form)
        return texts;
    for (int r = 0; r < form->rowCount(); ++r) {
        auto* label = qobject_cast<QLabel*>(form->itemAt(r, QFormLayout::LabelRole)->widget());
        auto* value = qobject_cast<QLabel*>(form->itemAt(r, QFormLayout::FieldRole)->widget());
        // The expected "ZVK: 0.4.3 (build 9999)" joins the label and the value with one space, so
        // the dialog's label text must already end in a colon ("ZVK:").
        texts << label->text() + ' ' + value->text();
    }
    return texts;
}

void TestAboutWindow::rowsBeforeTheApplication()
{
    // The rows are collected before the Qt application exists (see main below).
    QCOMPARE(AboutWindow::versions().size(), 2);
    // Rows keep their registration order, and the build row added between the two addVersion calls
    // goes only to buildInfo(), which is why versions() holds exactly two rows.
    QCOMPARE(AboutWindow::versions().at(0), AboutWindow::Row("ZVK", "0.4.3 (build 9999)"));
    QCOMPARE(AboutWindow::buildInfo(), QList<AboutWindow::Row>{AboutWindow::Row("Date", "21.12.2024 19:51")});
}

void TestAboutWindow::dialogListsRows()
{
    QDialog* dialog = AboutWindow::show();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(rowTexts(dialog, "versionsBox"), QStringList({"ZVK: 0.4.3 (build 9999)", "Qt: " + QString(qVersion())}));
    QCOMPARE(rowTexts(dialog, "buildBox"), QStringList{"Date: 21.12.2024 19:51"});
    // QApplication's application name defaults to the executable's base name, so the title
    // contains the test binary's name.
    QVERIFY(dialog->windowTitle().contains("tst_aboutwindow"));
    // The dialog is grabbed and saved as a PNG only when ZV_SCREENSHOTS names a folder; otherwise
    // the case saves nothing.
    const QString shots = qEnvironmentVariable("ZV_SCREENSHOTS");
    if (!shots.isEmpty())
        QVERIFY(dialog->grab().save(shots + "/aboutwindow.png"));
}

void TestAboutWindow::secondShowRaisesTheOpenDialog()
{
    QDialog* first = AboutWindow::show();
    QCOMPARE(AboutWindow::show(), first);
    // The dialog is listed exactly once among the application's top-level widgets.
    QCOMPARE(QApplication::topLevelWidgets().count(first), 1);
}

void TestAboutWindow::closedDialogIsDeleted()
{
    // QPointer becomes null when the dialog is destroyed, so the deletion can be observed without
    // touching a dangling pointer.
    QPointer<QDialog> dialog = AboutWindow::show();
    dialog->reject();
    // Deletion may only happen once the event loop runs, so QTRY_VERIFY processes events until the
    // pointer is null or the timeout ends.
    QTRY_VERIFY(dialog.isNull());
    QPointer<QDialog> next = AboutWindow::show();
    QVERIFY(next);
    QVERIFY(next->isVisible());
    // close() must lead to deletion just as reject() did.
    next->close();
    QTRY_VERIFY(next.isNull());
}

int main(int argc, char** argv)
{
    // These calls run before QApplication is constructed, and the order of the addVersion calls
    // sets the row order that the dialog shows.
    AboutWindow::addVersion("ZVK", "0.4.3 (build 9999)");
    AboutWindow::addBuildInfo("Date", "21.12.2024 19:51");
    AboutWindow::addVersion("Qt", qVersion());
    QApplication app(argc, argv);
    TestAboutWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_aboutwindow.moc"
