// A built form's widgets whatever its text said: values naming files of the panel's, set straight on widgets
// that Qt's own loader makes, load nothing when the form is confined and then shown, laid out, painted, its
// tips shown and its links clicked; no click hands an address to the desktop; values inside the bundle and
// plain texts stay exactly as they were.
#include "FileOpenWatch.h"
#include "FormText.h"
#include "IconedLabel.h"
#include "ShownWidget.h"
#include "TempFiles.h"
#include "ZVKUiLoader.h"
#include "ZV_widget_guard.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolBox>
#include <QToolTip>
#include <QTreeWidget>
#include <QUiLoader>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <QtTest>

#include <memory>
#include <unistd.h>

namespace {

// A picture of Qt's own resources, which stands for one of the interface's bundle.
const char* const bundlePicture = ":/qt-project.org/styles/commonstyle/images/file-16.png";

// Files of the panel's that no value may read. Each case lays out its own, as Qt keeps pictures it has
// read by their path and would not read them again.
bool layOutPanelFiles(const QTemporaryDir& folder)
{
    // Three files are laid out: a picture for the img, background and url() values, a page for
    // links and sources, and a style sheet for the link and @import values. Every case that names
    // %1 points at one of them.
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The folder is checked before anything is written into it. The && chain stops at the first
    // write that fails, and each caller's QVERIFY then ends the case before anything is watched.
    return folder.isValid() && red.save(folder.filePath("red.png"))
        && writeFile(folder.filePath("page.html"), "<p>the panel's page</p>")
        && writeFile(folder.filePath("page.css"), "p { color: red }");
}

// Sockets the process holds: a value that reached the network would have opened one.
int openSockets()
{
    int sockets = 0;
    // Each entry of /proc/self/fd is a descriptor of this process, named by its number. System is
    // included so that links whose target is no file, as a socket's is, are still listed.
    const QStringList fds = QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& fd : fds) {
        // The buffer is zeroed and readlink is given one byte less than its size, so the text
        // stays terminated even though readlink writes no terminator.
        char target[64] = {};
        const QByteArray path = QFile::encodeName("/proc/self/fd/" + fd);
        // The directory read itself holds a descriptor while it runs, but that one links to a
        // folder, not a socket, so it never adds to the count.
        if (::readlink(path.constData(), target, sizeof target - 1) > 0 && qstrncmp(target, "socket:", 7) == 0)
            ++sockets;
    }
    // Callers take this count before the widget is made and compare it afterwards, so sockets the
    // process already held cancel out.
    return sockets;
}

int roleNamed(const QString& name)
{
    // Any name but "whatsThis" gives the tool tip role. For "text", "html" or "styleSheet" the
    // role is never used, because those names only reach the property and action branches of
    // plant, which ignore it.
    return name == QLatin1String("whatsThis") ? Qt::WhatsThisRole : Qt::ToolTipRole;
}

// Where a value is put: a property of the widget or of an action of its, a tab's or a page's tip, an item's
// or a header's role.
void plant(QWidget* widget, const QString& where, const QString& name, const QString& value)
{
    // The role is worked out once for every branch; the property and action branches do not use
    // it.
    const int role = roleNamed(name);
    if (where == QLatin1String("property")) {
        // The value is set as a QString. searchPaths needs a string list, so
        // hostileValuesLoadNothing sets that one itself and never passes it here.
        widget->setProperty(name.toLatin1().constData(), value);
    } else if (where == QLatin1String("action")) {
        // The action is parented to the widget and is deleted with it. Adding it to the widget's
        // actions is what lets exercise show its tips and lets planted read it back as the first
        // action.
        auto* action = new QAction(QStringLiteral("act"), widget);
        action->setProperty(name.toLatin1().constData(), value);
        widget->addAction(action);
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        // A fresh tab widget has no tabs, so one is added first to give the tip an index 0.
        tabs->addTab(new QWidget, QStringLiteral("tab"));
        role == Qt::ToolTipRole ? tabs->setTabToolTip(0, value) : tabs->setTabWhatsThis(0, value);
    } else if (auto* box = qobject_cast<QToolBox*>(widget)) {
        box->addItem(new QWidget, QStringLiteral("page"));
        // The role is not looked at here: any name puts its value into the page's tool tip, and
        // planted reads it back from the same place.
        box->setItemToolTip(0, value);
    } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
        list->addItem(QStringLiteral("item"));
        // item(0) is the item just added, since made() hands over a list that holds none of its
        // own.
        list->item(0)->setData(role, value);
    } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
        // A tree always has a header item, so the header case needs no new item. A new
        // QTreeWidgetItem becomes the first top-level item, which is where planted and
        // showModelTips look for it.
        auto* item =
            where == QLatin1String("header") ? tree->headerItem() : new QTreeWidgetItem(tree, {QStringLiteral("item")});
        item->setData(0, role, value);
    } else if (auto* table = qobject_cast<QTableWidget*>(widget)) {
        // The table is sized to one cell before setItem or setHorizontalHeaderItem, so index 0
        // exists for either of them.
        table->setRowCount(1);
        table->setColumnCount(1);
        auto* item = new QTableWidgetItem(QStringLiteral("item"));
        item->setData(role, value);
        if (where == QLatin1String("header"))
            table->setHorizontalHeaderItem(0, item);
        else
            table->setItem(0, 0, item);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        combo->addItem(QStringLiteral("item"));
        // The value goes into the item's data under the role, so showModelTips finds it through
        // the combo box's model.
        combo->setItemData(0, value, role);
    }
}

// The value put where plant puts it, as the widget holds it now.
QVariant planted(QWidget* widget, const QString& where, const QString& name)
{
    const int role = roleNamed(name);
    // Each branch mirrors one branch of plant, in the same order, so the value is read from the
    // place where it was put.
    if (where == QLatin1String("property"))
        return widget->property(name.toLatin1().constData());
    if (where == QLatin1String("action"))
        return widget->actions().value(0)->property(name.toLatin1().constData());
    if (auto* tabs = qobject_cast<QTabWidget*>(widget))
        return role == Qt::ToolTipRole ? tabs->tabToolTip(0) : tabs->tabWhatsThis(0);
    if (auto* box = qobject_cast<QToolBox*>(widget))
        return box->itemToolTip(0);
    if (auto* list = qobject_cast<QListWidget*>(widget))
        return list->item(0)->data(role);
    if (auto* tree = qobject_cast<QTreeWidget*>(widget))
        return (where == QLatin1String("header") ? tree->headerItem() : tree->topLevelItem(0))->data(0, role);
    if (auto* table = qobject_cast<QTableWidget*>(widget))
        return (where == QLatin1String("header") ? table->horizontalHeaderItem(0) : table->item(0, 0))->data(role);
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->itemData(0, role);
    // Classes that plant does not handle give a null variant both before and after, so comparing
    // them proves nothing for such a row.
    return QVariant();
}

// Shows a tip as Qt shows one on hovering, and a "What's This?" text, each laid out and taken down again.
void showTips(QWidget* widget, const QString& toolTip, const QString& whatsThis)
{
    // Empty texts are skipped: there is nothing to show, and the wait for a visible tip below
    // could never succeed.
    if (!toolTip.isEmpty()) {
        QToolTip::showText(widget->mapToGlobal(QPoint(5, 5)), toolTip, widget);
        // The tip may be shown only once events run, so it is polled until it appears. A failure
        // returns from showTips alone and marks the test failed, while the caller carries on.
        QTRY_VERIFY(QToolTip::isVisible());
        QToolTip::hideText();
    }
    if (!whatsThis.isEmpty()) {
        QWhatsThis::showText(widget->mapToGlobal(QPoint(5, 5)), whatsThis, widget);
        // One pass of the event loop lets the popup's show and paint events run before it is taken
        // down again.
        QCoreApplication::processEvents();
        QWhatsThis::hideText();
    }
}

void showModelTips(QWidget* widget, const QAbstractItemModel* model)
{
    // Only top-level rows are walked, since rowCount is asked with no parent; every item that
    // plant puts into a tree is top-level.
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            showTips(widget, index.data(Qt::ToolTipRole).toString(), index.data(Qt::WhatsThisRole).toString());
        }
    }
    // Only horizontal headers are walked; the tree's header item and the table's horizontal header
    // item both show up there.
    for (int column = 0; column < model->columnCount(); ++column)
        showTips(widget, model->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 model->headerData(column, Qt::Horizontal, Qt::WhatsThisRole).toString());
}

// Everything the panel does with a shown form: lays it out, paints it, hovers over every widget, shows
// every tip there is.
void exercise(QWidget* host)
{
    // A failed show returns from exercise through QVERIFY, and no widget is hovered or painted.
    QVERIFY(shownAt(*host, QSize(420, 320)));
    // Grabbing paints the whole tree into a pixmap, so every widget has painted at least once
    // before it is hovered.
    host->grab();
    QList<QWidget*> widgets = host->findChildren<QWidget*>();
    // The host is put first so that its own tips are shown too; findChildren returns only
    // descendants.
    widgets.prepend(host);
    for (QWidget* widget : qAsConst(widgets)) {
        // Hidden widgets are neither hovered nor grabbed, but their tips are still shown below.
        if (widget->isVisible()) {
            // Hovering gives a widget its hover state. The style sheet rows rely on it, because a
            // state's pictures are read only when the widget first takes that state.
            QTest::mouseMove(widget, widget->rect().center());
            widget->grab();
        }
        showTips(widget, widget->toolTip(), widget->whatsThis());
        for (QAction* action : widget->actions())
            showTips(widget, action->toolTip(), action->whatsThis());
        // A tab widget's tips are kept by its QTabBar, which is one of the children found, so the
        // bar is asked here and not the QTabWidget.
        if (auto* bar = qobject_cast<QTabBar*>(widget)) {
            for (int tab = 0; tab < bar->count(); ++tab)
                showTips(widget, bar->tabToolTip(tab), bar->tabWhatsThis(tab));
        } else if (auto* box = qobject_cast<QToolBox*>(widget)) {
            for (int page = 0; page < box->count(); ++page)
                showTips(widget, box->itemToolTip(page), QString());
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            showModelTips(widget, view->model());
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            showModelTips(widget, combo->model());
        }
    }
}

// A click where the label's words begin, as an operator's finger lands on a link that is all its text.
void clickLabelLink(QLabel* label)
{
    // Four pixels in from the left edge, at half the height. This lands on the first letters, and
    // the link in linksOpenNothingOutside is a long run of letters that fills the label.
    const QPoint at(label->contentsRect().left() + 4, label->contentsRect().center().y());
    // The move comes before the click, as a finger touches before it presses.
    QTest::mouseMove(label, at);
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, at);
}

void clickBrowserLink(QTextBrowser* browser, const QString& words)
{
    // find selects the first match, or gives a null cursor when the words are absent; in that case
    // QVERIFY ends this helper and fails the test.
    QTextCursor cursor = browser->document()->find(words);
    QVERIFY(!cursor.isNull());
    // Moving one character into the match puts the point inside the anchor rather than on its left
    // edge.
    cursor.setPosition(cursor.selectionStart() + 1);
    // cursorRect is in viewport coordinates, and the browser takes its mouse events on the
    // viewport, so the move and the click both go there.
    const QPoint at = browser->cursorRect(cursor).center();
    QTest::mouseMove(browser->viewport(), at);
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

// Takes what a click hands to the desktop in place of the desktop.
class DesktopRecorder : public QObject {
    Q_OBJECT
public:
    // Every address that QDesktopServices hands over for the registered schemes lands here. Each
    // test clears the list first and expects it to still be empty at the end.
    QList<QUrl> opened;
public slots:
    // The method is a slot because setUrlHandler calls it by the name "open".
    void open(const QUrl& url) { opened << url; }
};

class TestWidgetGuard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void hostileValuesLoadNothing_data();
    void hostileValuesLoadNothing();
    void bundleValuesStay_data();
    void bundleValuesStay();
    void linksOpenNothingOutside_data();
    void linksOpenNothingOutside();
    void pagesOutsideAreLeft();
    void formSpellingsLoadNothing_data();
    void formSpellingsLoadNothing();
    void formValuesStay_data();
    void formValuesStay();

private:
    // The widget, made by Qt's own loader as a form would make it, in the host's layout.
    QWidget* made(QWidget* host, const QString& className);
    // Shared by hostileValuesLoadNothing_data and bundleValuesStay_data, so both tables have the
    // same four columns that plant and planted take.
    void addValueColumns();

    // Registered for five schemes for the whole run, so a click that reaches the desktop is
    // recorded and not passed to a real program.
    DesktopRecorder desktop;
};

void TestWidgetGuard::initTestCase()
{
    // If Qt's resource picture were absent, the bundle rows would compare values naming no real
    // picture, so the run stops at this point.
    QVERIFY(!QPixmap(bundlePicture).isNull());
    for (const char* scheme : {"file", "http", "https", "qrc", "ftp"})
        QDesktopServices::setUrlHandler(scheme, &desktop, "open");
}

void TestWidgetGuard::cleanupTestCase()
{
    // Unregistering before the test object is destroyed leaves QDesktopServices holding no pointer
    // to the recorder.
    for (const char* scheme : {"file", "http", "https", "qrc", "ftp"})
        QDesktopServices::unsetUrlHandler(scheme);
}

QWidget* TestWidgetGuard::made(QWidget* host, const QString& className)
{
    // The loader is local, but the widget it makes is parented to the host, so it lives on after
    // the loader and is deleted with the host.
    QUiLoader loader;
    // The panel's own class, which Qt's loader does not know.
    QWidget* widget = className == QLatin1String("IconedLabel")
        ? new IconedLabel(host)
        : loader.createWidget(className, host, QStringLiteral("made"));
    // A class the loader does not know gives null, and every caller stops on it with QVERIFY. The
    // host must already have a layout, since layout() is used without a check.
    if (widget)
        host->layout()->addWidget(widget);
    return widget;
}

void TestWidgetGuard::addValueColumns()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("name");
    // %1 is the folder of the panel's files.
    QTest::addColumn<QString>("value");
}

void TestWidgetGuard::hostileValuesLoadNothing_data()
{
    addValueColumns();
    // The bold words around the picture let the end of the test check that confining kept the text
    // and removed only the picture.
    const QString picture = "<b>hot</b> <img src=\"%1/red.png\"> water";
    const QString address = "<img src=\"file://%1/red.png\">";
    // The same picture is named three ways: as a table background, as a cell background and as a
    // CSS background-image.
    const QString backgrounds = "<table background=\"%1/red.png\"><tr><td background=\"%1/red.png\">"
                                "<p style=\"background-image:url(%1/red.png)\">cell</p></td></tr></table>";
    // Two routes to page.css: a linked style sheet and an @import inside a style element.
    const QString styled = "<html><head><link rel=\"stylesheet\" href=\"%1/page.css\"><style>@import url(%1/page.css);"
                           "</style></head><body>styled</body></html>";
    QTest::newRow("label text, picture") << "QLabel"
                                         << "property"
                                         << "text" << picture;
    QTest::newRow("label text, file address") << "QLabel"
                                              << "property"
                                              << "text" << address;
    QTest::newRow("label text, backgrounds") << "QLabel"
                                             << "property"
                                             << "text" << backgrounds;
    QTest::newRow("label text, style sheets") << "QLabel"
                                              << "property"
                                              << "text" << styled;
    QTest::newRow("iconed label text") << "IconedLabel"
                                       << "property"
                                       << "text" << picture;
    QTest::newRow("text edit html") << "QTextEdit"
                                    << "property"
                                    << "html" << picture;
    QTest::newRow("text edit markdown") << "QTextEdit"
                                        << "property"
                                        << "markdown"
                                        << "**hot** ![red](%1/red.png)";
    QTest::newRow("text browser html") << "QTextBrowser"
                                       << "property"
                                       << "html" << picture;
    // The two names and two values are split on '|' and taken in order. The search path is set
    // first, so the relative name red.png would resolve into the folder of the panel's files.
    QTest::newRow("text browser search path") << "QTextBrowser"
                                              << "property"
                                              << "searchPaths|html"
                                              << "%1|<img src=\"red.png\">";
    QTest::newRow("button tool tip") << "QPushButton"
                                     << "property"
                                     << "toolTip" << picture;
    QTest::newRow("label what's this") << "QLabel"
                                       << "property"
                                       << "whatsThis" << picture;
    QTest::newRow("action tool tip") << "QToolButton"
                                     << "action"
                                     << "toolTip" << picture;
    QTest::newRow("action what's this") << "QToolButton"
                                        << "action"
                                        << "whatsThis" << address;
    QTest::newRow("tab tool tip") << "QTabWidget"
                                  << "tab"
                                  << "toolTip" << picture;
    QTest::newRow("tab what's this") << "QTabWidget"
                                     << "tab"
                                     << "whatsThis" << picture;
    QTest::newRow("tool box page tip") << "QToolBox"
                                       << "page"
                                       << "toolTip" << picture;
    QTest::newRow("list item tip") << "QListWidget"
                                   << "item"
                                   << "toolTip" << picture;
    QTest::newRow("tree item what's this") << "QTreeWidget"
                                           << "item"
                                           << "whatsThis" << picture;
    QTest::newRow("tree header tip") << "QTreeWidget"
                                     << "header"
                                     << "toolTip" << picture;
    QTest::newRow("table item tip") << "QTableWidget"
                                    << "item"
                                    << "toolTip" << picture;
    QTest::newRow("table header tip") << "QTableWidget"
                                      << "header"
                                      << "toolTip" << address;
    QTest::newRow("combo box item tip") << "QComboBox"
                                        << "item"
                                        << "toolTip" << picture;
    // Style sheets, as Qt decodes their escapes.
    // A state's pictures are read when the widget first takes that state.
    QTest::newRow("style sheet picture") << "QLabel"
                                         << "property"
                                         << "styleSheet"
                                         << "QLabel { color: red } QLabel:hover { background-image: url(%1/red.png) }";
    // The picture is under :hover again, so it is read only when exercise hovers the button.
    QTest::newRow("style sheet border picture")
        << "QPushButton"
        << "property"
        << "styleSheet"
        << "QPushButton:hover { border-image: url(\"%1/red.png\") 4 } QPushButton { color: blue }";
    // The escaped rows spell the same url() and property names in forms that Qt's style sheet
    // parser still decodes. Each one must load nothing, just as the plain spelling must.
    QTest::newRow("style sheet, url spelled with an escape") << "QLabel"
                                                             << "property"
                                                             << "styleSheet"
                                                             << "QLabel { image: \\75rl(%1/red.png); color: blue }";
    QTest::newRow("style sheet, url spelled with an escape and a blank") << "QLabel"
                                                                         << "property"
                                                                         << "styleSheet"
                                                                         << "QLabel { image: \\000075 rl(%1/red.png) }";
    QTest::newRow("style sheet, escaped letter") << "QLabel"
                                                 << "property"
                                                 << "styleSheet"
                                                 << "QLabel { image: u\\rl(%1/red.png) }";
    QTest::newRow("style sheet, escaped address") << "QLabel"
                                                  << "property"
                                                  << "styleSheet"
                                                  << "QLabel { image: url(\"\\2f%1/red.png\") }";
    QTest::newRow("style sheet, escape ending a string") << "QLabel"
                                                         << "property"
                                                         << "styleSheet"
                                                         << "QLabel { font-family: \"a\\22; image: url(%1/red.png) }";
    QTest::newRow("style sheet, escaped brace") << "QFrame"
                                                << "property"
                                                << "styleSheet"
                                                << "QFrame { color: red \\7d QFrame { image: url(%1/red.png) }";
    QTest::newRow("style sheet, property spelled with an escape")
        << "QLabel"
        << "property"
        << "styleSheet"
        << "QLabel { qpropert\\79-text: \"<img src='%1/red.png'>\" }";
    // The style sheet on the button styles the tool tip shown for that button, and the second
    // value gives it a tip, so showTips brings the styled tip up.
    QTest::newRow("style sheet of a tool tip's widget") << "QPushButton"
                                                        << "property"
                                                        << "styleSheet|toolTip"
                                                        << "QToolTip { background-image: url(%1/red.png) }|tip";
}

void TestWidgetGuard::hostileValuesLoadNothing()
{
    QFETCH(QString, className);
    QFETCH(QString, where);
    QFETCH(QString, name);
    QFETCH(QString, value);
    // A new folder for each case, so Qt has never read its picture and cannot answer from what it
    // keeps by path.
    const QTemporaryDir panelFiles;
    QVERIFY(layOutPanelFiles(panelFiles));
    FileOpenWatch watch(panelFiles.path());
    QVERIFY(watch.isWatching());
    // Counted before the widget exists, so any socket opened while it is built, confined or
    // exercised shows up as a difference.
    const int sockets = openSockets();
    desktop.opened.clear();
    QWidget host;
    new QVBoxLayout(&host);
    QWidget* widget = made(&host, className);
    QVERIFY(widget);
    // Several values at once, in order, where one needs another.
    const QStringList names = name.split('|');
    // The folder is put into the whole value before the split. For example, "%1|<img
    // src=\"red.png\">" becomes the folder path followed by the img text, paired with the names
    // searchPaths and html.
    const QStringList values = value.arg(panelFiles.path()).split('|');
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i) == QLatin1String("searchPaths"))
            widget->setProperty("searchPaths", QStringList{values.at(i)});
        else
            plant(widget, where, names.at(i), values.at(i));
    }
    // Qt reads some pictures as the value is set (a style sheet's with a selector, a text edit's
    // backgrounds): in the panel that is while the form is built, where what the form says is confined
    // before. What is watched here is all that comes after.
    watch.opened();
    // Confining comes after every value is set, as it does in the panel once a form is built.
    confineWidgetTree(&host);
    // An operator's undo brings back nothing that was left out.
    if (auto* edit = qobject_cast<QTextEdit*>(widget))
        edit->undo();
    exercise(&host);
    // The watch, the socket count and the recorder each cover a different way out: a file read, a
    // network connection, and an address handed to the desktop.
    QCOMPARE(watch.opened(), QStringList());
    QCOMPARE(openSockets(), sockets);
    QCOMPARE(desktop.opened, QList<QUrl>());
    // The words are still there.
    for (const char* word : {"hot", "cell", "styled"}) {
        if (className == QLatin1String("QLabel") && name == QLatin1String("text") && value.contains(word))
            QVERIFY(qobject_cast<QLabel*>(widget)->text().contains(word));
    }
}

void TestWidgetGuard::bundleValuesStay_data()
{
    addValueColumns();
    // The bundle picture is named twice, with the bare path and with the qrc scheme, and both must
    // survive.
    const QString picture = QString("<b>hot</b> <img src=\"%1\"> <img src=\"qrc%1\">").arg(bundlePicture);
    const QString link = "<a href=\"test\">Show Details</a>";
    QTest::newRow("plain label text") << "QLabel"
                                      << "property"
                                      << "text"
                                      << "Boiler at <60> degrees";
    QTest::newRow("label picture") << "QLabel"
                                   << "property"
                                   << "text" << picture;
    QTest::newRow("label link") << "QLabel"
                                << "property"
                                << "text" << link;
    // One link leads away and one is an anchor inside the label; both must stay in the text
    // unchanged.
    QTest::newRow("label link outside") << "QLabel"
                                        << "property"
                                        << "text"
                                        << "<a href=\"http://example.org/\">web</a> <a href=\"#here\">here</a>";
    QTest::newRow("iconed label picture") << "IconedLabel"
                                          << "property"
                                          << "text" << picture;
    QTest::newRow("button tool tip") << "QPushButton"
                                     << "property"
                                     << "toolTip" << picture;
    QTest::newRow("action what's this") << "QToolButton"
                                        << "action"
                                        << "whatsThis" << link;
    QTest::newRow("tab tool tip") << "QTabWidget"
                                  << "tab"
                                  << "toolTip" << picture;
    QTest::newRow("list item tip") << "QListWidget"
                                   << "item"
                                   << "toolTip" << picture;
    QTest::newRow("table header tip") << "QTableWidget"
                                      << "header"
                                      << "toolTip" << picture;
    QTest::newRow("combo box item tip") << "QComboBox"
                                        << "item"
                                        << "whatsThis"
                                        << "plain tip";
    // A page of the bundle, set as the browser's source.
    QTest::newRow("text browser page") << "QTextBrowser"
                                       << "property"
                                       << "source"
                                       << "qrc:/pages/first.html";
    QTest::newRow("style sheet with a bundle picture and an escaped blank")
        << "QLabel"
        << "property"
        << "styleSheet"
        << QString("QLabel { font-family: \"DejaVu\\ Sans\"; color: blue; image: url(%1) }").arg(bundlePicture);
    QTest::newRow("style sheet with an escaped bundle address")
        << "QPushButton"
        << "property"
        << "styleSheet" << QString("border-image: url(\\3a%1) 2").arg(QString(bundlePicture).mid(1));
}

void TestWidgetGuard::bundleValuesStay()
{
    QFETCH(QString, className);
    QFETCH(QString, where);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QWidget host;
    new QVBoxLayout(&host);
    QWidget* widget = made(&host, className);
    QVERIFY(widget);
    // source is a URL property, so it is set as a QUrl rather than through plant; planted then
    // reads it back as a QUrl for the comparison.
    if (name == QLatin1String("source"))
        widget->setProperty("source", QUrl(value));
    else
        plant(widget, where, name, value);
    // Read after planting and before confining, so any change made by confining or exercising
    // shows up in the comparison.
    const QVariant before = planted(widget, where, name);
    // Only text edits, browsers included, hold a document; every other widget gets an empty string
    // and skips that comparison.
    const QString document = qobject_cast<QTextEdit*>(widget) ? qobject_cast<QTextEdit*>(widget)->toHtml() : QString();
    confineWidgetTree(&host);
    exercise(&host);
    QCOMPARE(planted(widget, where, name), before);
    if (auto* edit = qobject_cast<QTextEdit*>(widget))
        QCOMPARE(edit->toHtml(), document);
    QCOMPARE(desktop.opened, QList<QUrl>());
}

void TestWidgetGuard::linksOpenNothingOutside_data()
{
    QTest::addColumn<QString>("className");
    // %1 is the folder of the panel's files.
    QTest::addColumn<QString>("href");
    // The browser's page after the click, %1 again the folder; empty for a label.
    QTest::addColumn<QString>("followedTo");
    // Every browser row starts on this page. When a link is refused, the browser should still be
    // on it after the click.
    const QString first("qrc:/pages/first.html");
    QTest::newRow("label, a file") << "QLabel"
                                   << "file://%1/page.html" << QString();
    QTest::newRow("label, a path") << "QLabel"
                                   << "%1/page.html" << QString();
    QTest::newRow("label, the web") << "QLabel"
                                    << "http://example.org/" << QString();
    QTest::newRow("label, a relative name") << "QLabel"
                                            << "test" << QString();
    QTest::newRow("label, the bundle") << "QLabel"
                                       << "qrc:/pages/second.html" << QString();
    QTest::newRow("browser, a file") << "QTextBrowser"
                                     << "file://%1/page.html" << first;
    // An absolute path is taken relative to the page: a name inside the bundle, where no such page is.
    QTest::newRow("browser, a path") << "QTextBrowser"
                                     << "%1/page.html"
                                     << "qrc:%1/page.html";
    QTest::newRow("browser, the web") << "QTextBrowser"
                                      << "http://example.org/" << first;
    QTest::newRow("browser, a page of the bundle") << "QTextBrowser"
                                                   << "second.html"
                                                   << "qrc:/pages/second.html";
    QTest::newRow("browser, a bundle address") << "QTextBrowser"
                                               << "qrc:/pages/second.html"
                                               << "qrc:/pages/second.html";
    QTest::newRow("browser, an anchor") << "QTextBrowser"
                                        << "#end"
                                        << "qrc:/pages/first.html#end";
}

void TestWidgetGuard::linksOpenNothingOutside()
{
    QFETCH(QString, className);
    QFETCH(QString, href);
    QFETCH(QString, followedTo);
    const QTemporaryDir panelFiles;
    QVERIFY(layOutPanelFiles(panelFiles));
    FileOpenWatch watch(panelFiles.path());
    const int sockets = openSockets();
    desktop.opened.clear();
    QWidget host;
    new QVBoxLayout(&host);
    QWidget* widget = made(&host, className);
    QVERIFY(widget);
    // As a server's form would ask: links opened by the widget, or by the desktop.
    widget->setProperty("openExternalLinks", true);
    // The link's text is a long run of letters, so it fills the label and clickLabelLink's point
    // lands on it. %1 in the href becomes the folder of the panel's files.
    const QString link = QString("<a href=\"%1\">linklinklinklinklink</a>").arg(href.arg(panelFiles.path()));
    auto* browser = qobject_cast<QTextBrowser*>(widget);
    if (browser) {
        // The panel's folder is put on the search path, so a relative name could resolve into it
        // if it were followed.
        browser->setSearchPaths({panelFiles.path()});
        browser->setSource(QUrl("qrc:/pages/first.html"));
        // The link is put in place of the page's words "to the end". If the page held no such
        // words there would be no link, and clickBrowserLink would fail on its QVERIFY.
        browser->setHtml(browser->toHtml().replace("to the end", link));
    } else {
        widget->setProperty("text", link);
    }
    confineWidgetTree(&host);
    QVERIFY(shownAt(host, QSize(420, 320)));
    if (browser) {
        QSignalSpy clicked(browser, &QTextBrowser::anchorClicked);
        clickBrowserLink(browser, "linklink");
        QCOMPARE(clicked.count(), 1);
        // Following a link can finish only after events run, so the source is polled. For example,
        // "qrc:%1/page.html" becomes the qrc scheme followed by the temporary folder's path.
        QTRY_COMPARE(browser->source(), QUrl(followedTo.arg(panelFiles.path())));
    } else {
        auto* label = qobject_cast<QLabel*>(widget);
        QSignalSpy clicked(label, &QLabel::linkActivated);
        clickLabelLink(label);
        QCOMPARE(clicked.count(), 1);
    }
    // Lets any queued open reach the recorder before the checks are made.
    QCoreApplication::processEvents();
    QCOMPARE(desktop.opened, QList<QUrl>());
    QCOMPARE(watch.opened(), QStringList());
    QCOMPARE(openSockets(), sockets);
}

void TestWidgetGuard::pagesOutsideAreLeft()
{
    const QTemporaryDir panelFiles;
    QVERIFY(layOutPanelFiles(panelFiles));
    QWidget host;
    new QVBoxLayout(&host);
    auto* browser = qobject_cast<QTextBrowser*>(made(&host, "QTextBrowser"));
    QVERIFY(browser);
    // Qt reads the page as the address is set, while the form is built.
    browser->setSource(QUrl::fromLocalFile(panelFiles.filePath("page.html")));
    // The page really was read before confining, so finding its words gone afterwards means
    // something.
    QVERIFY(browser->toPlainText().contains("the panel's page"));
    // The watch starts after that first read, so only reads made from here on are counted.
    FileOpenWatch watch(panelFiles.path());
    confineWidgetTree(&host);
    QCOMPARE(browser->source(), QUrl("qrc:/"));
    QVERIFY(!browser->toPlainText().contains("the panel's page"));
    exercise(&host);
    // Reload, back and home each could return to the file's address; none of them may read it
    // again.
    browser->reload();
    browser->backward();
    browser->home();
    QCoreApplication::processEvents();
    QCOMPARE(watch.opened(), QStringList());
}

void TestWidgetGuard::formSpellingsLoadNothing_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("name");
    // The property's value element, %1 the folder of the panel's files.
    QTest::addColumn<QString>("value");
    // The markup is escaped as it sits inside the form's XML, so the form's parser hands the
    // widget a real img tag.
    const QString picture = "&lt;b&gt;hot&lt;/b&gt; &lt;img src=\"%1/red.png\"&gt;";
    // The placeholder is %2 so that the later arg call fills only %1, the folder, inside the
    // picture.
    const QStringList spellings = {"<cstring>%2</cstring>", "<stringlist><string>%2</string></stringlist>"};
    for (const QString& spelling : spellings) {
        const QString value = QString(spelling).replace("%2", picture);
        // The element's name, taken from before the first '>' without its '<': "cstring" or
        // "stringlist".
        const QString element = spelling.section('>', 0, 0).mid(1);
        // Four class and property pairs for each of the two spellings make eight rows, named as in
        // "QLabel text in cstring".
        for (const auto& [className, name] : {std::pair{"QLabel", "text"}, std::pair{"IconedLabel", "text"},
                                              std::pair{"QPushButton", "toolTip"}, std::pair{"QLabel", "whatsThis"}})
            QTest::newRow(qPrintable(QString("%1 %2 in %3").arg(className, name, element)))
                << className << name << value;
    }
}

void TestWidgetGuard::formSpellingsLoadNothing()
{
    QFETCH(QString, className);
    QFETCH(QString, name);
    QFETCH(QString, value);
    const QTemporaryDir panelFiles;
    QVERIFY(layOutPanelFiles(panelFiles));
    FileOpenWatch watch(panelFiles.path());
    ZVKUiLoader loader;
    const QString property = QString("<property name=\"%1\">%2</property>").arg(name, value.arg(panelFiles.path()));
    // A second, plain label is added to the form, so the test can show that the rest of the form
    // was still built.
    std::unique_ptr<QWidget> top(buildForm(loader, form(item(className, "x", property) + item("QLabel", "plain"))));
    QVERIFY(top);
    // The built form is exercised as its own top-level widget, with no host around it.
    exercise(top.get());
    QCOMPARE(watch.opened(), QStringList());
    // The form's other widgets are there.
    QVERIFY(top->findChild<QLabel*>("plain"));
}

void TestWidgetGuard::formValuesStay_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("a link") << "text"
                            << "<a href=\"test\">Show Details</a>";
    QTest::newRow("a bundle picture and an anchor")
        << "text" << QString("<img src=\"%1\"> <a href=\"#end\">end</a>").arg(bundlePicture);
    QTest::newRow("a style sheet with an escape") << "styleSheet"
                                                  << "font-family: \"DejaVu\\ Sans\"; color: blue;";
    QTest::newRow("a tip with a link") << "toolTip"
                                       << "<a href=\"http://example.org/\">web</a>";
}

// As the panel's loader builds a form, and as Qt's own does.
void TestWidgetGuard::formValuesStay()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    // The value is escaped into a string element, so the form carries it as text. Both loaders
    // should give back exactly the raw value.
    const QByteArray text =
        form(item("QLabel", "x",
                  QString("<property name=\"%1\"><string>%2</string></property>").arg(name, value.toHtmlEscaped())));
    ZVKUiLoader panelLoader;
    std::unique_ptr<QWidget> panelForm(buildForm(panelLoader, text));
    QVERIFY(panelForm);
    QCOMPARE(panelForm->findChild<QLabel*>("x")->property(name.toLatin1().constData()).toString(), value);
    QUiLoader qtLoader;
    // Qt's own loader builds the same text, so a value the panel's loader changed would show up as
    // a difference between the two.
    std::unique_ptr<QWidget> qtForm(buildForm(qtLoader, text));
    QCOMPARE(qtForm->findChild<QLabel*>("x")->property(name.toLatin1().constData()).toString(), value);
}

QTEST_MAIN(TestWidgetGuard)
#include "tst_widget_guard.moc"
