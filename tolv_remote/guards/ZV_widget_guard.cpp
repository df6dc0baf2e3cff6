#include "ZV_widget_guard.h"

#include "ZV_bundle_text.h"
#include "ZV_value_bounds.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMetaProperty>
#include <QTabBar>
#include <QTableWidget>
#include <QTextBrowser>
#include <QToolBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>

#include <algorithm>

namespace {

// The item roles that Qt shows as rich text in a tip; the text of an item is drawn as it stands.
constexpr int tipRoles[] = {Qt::ToolTipRole, Qt::WhatsThisRole};

QString confineTip(const QString& tip)
{
    return confineText(tip, Qt::AutoText);
}

// Writes a tip back only when confining changed it: setters have side effects.
template <typename Write>
void confineTip(const QString& tip, Write write)
{
    const QString confined = confineTip(tip);
    if (confined != tip)
        write(confined);
}

// Qt makes a rich text of a label's text and of a widget's or an action's tips, and reads a style sheet's
// pictures. Other texts are not read at all: reading some costs (a text edit writes its document as HTML).
bool isConfinedText(const QObject* object, const QByteArray& name)
{
    return name == "styleSheet" || name == "toolTip" || name == "whatsThis"
        || (name == "text" && qobject_cast<const QLabel*>(object));
}

QString confinedText(const QObject* object, const QByteArray& name, const QString& value)
{
    if (name == "styleSheet")
        return confineStyleSheet(value);
    if (const auto* label = qobject_cast<const QLabel*>(object); label && name == "text")
        return confineText(value, label->textFormat());
    return confineTip(value);
}

// Texts as above; an address (a QML view's source, a document's base) names what is loaded.
void confineProperties(QObject* object)
{
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isReadable() || !property.isWritable())
            continue;
        if (property.userType() == QMetaType::QUrl) {
            const QUrl address = property.read(object).toUrl();
            if (!address.isEmpty() && !isBundleReference(address.toString()))
                property.write(object, QUrl());
            continue;
        }
        const QByteArray name = property.name();
        if (property.userType() != QMetaType::QString || !isConfinedText(object, name))
            continue;
        const QString value = property.read(object).toString();
        const QString confined = confinedText(object, name, value);
        if (confined != value)
            property.write(object, confined);
    }
}

// The tips of an item that Qt's item widgets keep.
template <typename Item>
void confineItemTips(Item* item, int column)
{
    for (const int role : tipRoles) {
        const QVariant tip = item->data(column, role);
        if (tip.userType() == QMetaType::QString)
            confineTip(tip.toString(), [&](const QString& confined) { item->setData(column, role, confined); });
    }
}

// A table widget's items and headers: only the cells the form gave an item hold a tip; the counts are within
// the bound of cells.
void confineTableTips(QTableWidget* table)
{
    const auto confine = [](QTableWidgetItem* item) {
        for (const int role : tipRoles) {
            const QVariant tip = item ? item->data(role) : QVariant();
            if (tip.userType() == QMetaType::QString)
                confineTip(tip.toString(), [&](const QString& confined) { item->setData(role, confined); });
        }
    };
    for (int row = 0; row < table->rowCount(); ++row) {
        confine(table->verticalHeaderItem(row));
        for (int column = 0; column < table->columnCount(); ++column)
            confine(table->item(row, column));
    }
    for (int column = 0; column < table->columnCount(); ++column)
        confine(table->horizontalHeaderItem(column));
}

// A tree widget's items, each over the columns it holds data in: a tree of many items and many columns
// holds data in few of its cells.
void confineTreeTips(QTreeWidget* tree)
{
    QTreeWidgetItem* header = tree->headerItem();
    for (int column = 0; header && column < header->columnCount(); ++column)
        confineItemTips(header, column);
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        for (int column = 0; column < (*it)->columnCount(); ++column)
            confineItemTips(*it, column);
    }
}

void confineListTips(QListWidget* list)
{
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        for (const int role : tipRoles) {
            const QVariant tip = item->data(role);
            if (tip.userType() == QMetaType::QString)
                confineTip(tip.toString(), [&](const QString& confined) { item->setData(role, confined); });
        }
    }
}

// Any other model, cell by cell, up to as many cells as a form can give a table: beyond them a form has
// given no item.
void confineModelTips(QAbstractItemModel* model, qint64& budget, const QModelIndex& parent = QModelIndex())
{
    for (int row = 0; row < model->rowCount(parent) && budget > 0; ++row) {
        for (int column = 0; column < model->columnCount(parent) && budget-- > 0; ++column) {
            const QModelIndex index = model->index(row, column, parent);
            for (const int role : tipRoles) {
                const QVariant tip = model->data(index, role);
                if (tip.userType() == QMetaType::QString)
                    confineTip(tip.toString(), [&](const QString& confined) { model->setData(index, confined, role); });
            }
            if (column == 0 && model->hasChildren(index))
                confineModelTips(model, budget, index);
        }
    }
}

void confineHeaderTips(QAbstractItemModel* model)
{
    const std::pair<Qt::Orientation, int> headers[] = {{Qt::Horizontal, qMin(model->columnCount(), maxItemCount)},
                                                       {Qt::Vertical, qMin(model->rowCount(), maxItemCount)}};
    for (const auto& [orientation, count] : headers) {
        for (int section = 0; section < count; ++section) {
            for (const int role : tipRoles) {
                const QVariant tip = model->headerData(section, orientation, role);
                if (tip.userType() == QMetaType::QString)
                    confineTip(tip.toString(), [&, orientation = orientation](const QString& confined) {
                        model->setHeaderData(section, orientation, confined, role);
                    });
            }
        }
    }
}

void confineViewTips(QObject* object)
{
    if (auto* table = qobject_cast<QTableWidget*>(object)) {
        confineTableTips(table);
    } else if (auto* tree = qobject_cast<QTreeWidget*>(object)) {
        confineTreeTips(tree);
    } else if (auto* list = qobject_cast<QListWidget*>(object)) {
        confineListTips(list);
    } else if (auto* view = qobject_cast<QAbstractItemView*>(object); view && view->model()) {
        qint64 budget = maxTableCells;
        confineModelTips(view->model(), budget);
        confineHeaderTips(view->model());
    } else if (auto* combo = qobject_cast<QComboBox*>(object)) {
        qint64 budget = maxTableCells;
        confineModelTips(combo->model(), budget);
    }
}

// A tab's and a page's tips are kept by the tab bar and the tool box, apart from any property.
void confineTabTips(QObject* object)
{
    if (auto* bar = qobject_cast<QTabBar*>(object)) {
        for (int tab = 0; tab < bar->count(); ++tab) {
            confineTip(bar->tabToolTip(tab), [&](const QString& confined) { bar->setTabToolTip(tab, confined); });
            confineTip(bar->tabWhatsThis(tab), [&](const QString& confined) { bar->setTabWhatsThis(tab, confined); });
        }
    } else if (auto* box = qobject_cast<QToolBox*>(object)) {
        for (int page = 0; page < box->count(); ++page)
            confineTip(box->itemToolTip(page), [&](const QString& confined) { box->setItemToolTip(page, confined); });
    }
}

// A text browser follows a clicked link itself only inside the bundle, and an anchor of its own page; one
// outside is not followed, and nothing is handed to the desktop. Qt hands over the link taken relative to
// the page.
void followInsideBundle(QTextBrowser* browser, const QUrl& link)
{
    const QString target = link.toString();
    if (target.startsWith(QLatin1Char('#')))
        browser->scrollToAnchor(link.fragment());
    else if (isBundleReference(target))
        browser->setSource(link);
}

void confineBrowser(QTextBrowser* browser)
{
    // Emptying the address leaves the page outside as the one to go back or home to, and to reload: the
    // bundle's root, which is no page, takes its place, and the history goes.
    const QUrl source = browser->source();
    if (!source.isEmpty() && !isBundleReference(source.toString())) {
        browser->setSource(QUrl(QStringLiteral("qrc:/")));
        browser->clearHistory();
        browser->clear();
    }
    browser->setOpenExternalLinks(false);
    // A browser the form lets follow links follows them here, where one outside the bundle can be refused.
    if (browser->openLinks()) {
        browser->setOpenLinks(false);
        QObject::connect(browser, &QTextBrowser::anchorClicked, browser,
                         [browser](const QUrl& link) { followInsideBundle(browser, link); });
    }
    QStringList paths = browser->searchPaths();
    paths.erase(std::remove_if(paths.begin(), paths.end(), [](const QString& path) { return !isBundlePath(path); }),
                paths.end());
    if (paths != browser->searchPaths())
        browser->setSearchPaths(paths);
}

void confineObject(QObject* object)
{
    if (auto* label = qobject_cast<QLabel*>(object)) {
        if (label->openExternalLinks())
            label->setOpenExternalLinks(false);
    } else if (auto* browser = qobject_cast<QTextBrowser*>(object)) {
        confineBrowser(browser);
    }
    confineProperties(object);
    confineTabTips(object);
    if (auto* edit = qobject_cast<QTextEdit*>(object))
        confineDocument(edit->document());
    confineViewTips(object);
    boundValueCombinations(object);
}

} // namespace

void confineWidgetTree(QWidget* form)
{
    if (!form)
        return;
    boundFormExtent(form);
    confineObject(form);
    const QList<QObject*> objects = form->findChildren<QObject*>();
    for (QObject* object : objects)
        confineObject(object);
}
