/*
 * Collects name/value rows of versions and build facts, which any code can add at any time. show()
 * builds the about dialog from the form with the application's name, version and icon and the rows
 * held at that moment, and keeps at most one such dialog open.
 */
#include "AboutWindow.h"

#include "ui_AboutWindow.h"

#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>

namespace {

QList<AboutWindow::Row>& versionRows()
{
    // Built on first use, so rows can be added from other static initialisers whatever order they
    // run in.
    static QList<AboutWindow::Row> rows;
    return rows;
}

QList<AboutWindow::Row>& buildRows()
{
    static QList<AboutWindow::Row> rows;
    return rows;
}

void fillRows(QFormLayout* layout, const QList<AboutWindow::Row>& rows)
{
    for (const AboutWindow::Row& row : rows) {
        auto* value = new QLabel(row.second);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The row is labelled "name:", and its value can be selected to copy it.
        layout->addRow(row.first + ':', value);
    }
}

} // namespace

void AboutWindow::addVersion(const QString& name, const QString& version)
{
    versionRows() << Row(name, version);
}

void AboutWindow::addBuildInfo(const QString& name, const QString& value)
{
    buildRows() << Row(name, value);
}

QList<AboutWindow::Row> AboutWindow::versions()
{
    // A copy: rows added later do not appear in it.
    return versionRows();
}

QList<AboutWindow::Row> AboutWindow::buildInfo()
{
    return buildRows();
}

QDialog* AboutWindow::show()
{
    // Becomes null once the dialog closes and deletes itself. The next call then builds a new one,
    // with any rows added since.
    static QPointer<QDialog> open;
    if (open) {
        open->raise();
        open->activateWindow();
        return open;
    }
    auto* dialog = new QDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    Ui::AboutWindow ui;
    ui.setupUi(dialog);
    const QString program = QCoreApplication::applicationName();
    dialog->setWindowTitle(QCoreApplication::translate("AboutWindow", "About %1").arg(program));
    ui.title->setText(
        QString("<b>%1</b> %2").arg(program.toHtmlEscaped(), QCoreApplication::applicationVersion().toHtmlEscaped()));
    const QIcon icon = QApplication::windowIcon();
    ui.icon->setVisible(!icon.isNull());
    if (!icon.isNull())
        ui.icon->setPixmap(icon.pixmap(64, 64));
    fillRows(ui.versionsLayout, versionRows());
    fillRows(ui.buildLayout, buildRows());
    // A group with no rows is hidden rather than shown empty.
    ui.versionsBox->setVisible(!versionRows().isEmpty());
    ui.buildBox->setVisible(!buildRows().isEmpty());
    dialog->show();
    open = dialog;
    return dialog;
}
