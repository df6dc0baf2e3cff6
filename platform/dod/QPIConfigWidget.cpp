/*
 * Fills a two-column tree from a QPIConfig's leaves and rebuilds it entirely on each refresh().
 * The full dotted name rides on column 0 under nameRole, so selection and currentName() work
 * whether a row shows the full name or only its last part. In tree mode each dotted prefix becomes
 * one shared, expanded section item, found again by its path through a hash.
 */
#include "QPIConfigWidget.h"

#include "DisplayScale.h"
#include "QPIConfig.h"

#include <QHash>
#include <QHeaderView>

namespace {
// Full name of a leaf, kept on its item.
const int nameRole = Qt::UserRole + 1;
} // namespace

QPIConfigWidget::QPIConfigWidget(QWidget* parent, QPIConfig* config, bool sectionsAsTree)
    : QTreeWidget(parent), m_config(config), m_sectionsAsTree(sectionsAsTree)
{
    setColumnCount(2);
    setHeaderLabels({tr("Name"), tr("Value")});
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows tall enough to choose with a finger.
    setStyleSheet(QStringLiteral("QTreeView::item { min-height: %1px; }").arg(int(1.6 * fontHeight(this))));
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Section items carry no nameRole, so choosing one emits nothing.
        if (item && !item->data(0, nameRole).toString().isEmpty())
            emit leafSelected(item->data(0, nameRole).toString(), item->text(1));
    });
    refresh();
}

void QPIConfigWidget::setConfig(QPIConfig* config)
{
    m_config = config;
    refresh();
}

void QPIConfigWidget::setSectionsAsTree(bool tree)
{
    m_sectionsAsTree = tree;
    refresh();
}

QString QPIConfigWidget::currentName() const
{
    return currentItem() ? currentItem()->data(0, nameRole).toString() : QString();
}

void QPIConfigWidget::refresh()
{
    clear();
    if (!m_config)
        return;
    QHash<QString, QTreeWidgetItem*> sections;
    for (const QPIConfig::Entry& leaf : m_config->allLeaves()) {
        QTreeWidgetItem* parent = invisibleRootItem();
        QString shown = leaf.name;
        if (m_sectionsAsTree) {
            const QStringList parts = leaf.name.split('.');
            QString path;
            // For "net.eth.port", sections "net" and "net.eth" are made or reused and the leaf
            // shows "port"; a name without a dot goes straight under the root.
            for (int i = 0; i + 1 < parts.size(); ++i) {
                path += (i ? "." : "") + parts.at(i);
                // A reference into the hash, so a new section is stored under its path in the same
                // step.
                QTreeWidgetItem*& section = sections[path];
                if (!section) {
                    section = new QTreeWidgetItem(parent, {parts.at(i)});
                    section->setExpanded(true);
                }
                parent = section;
            }
            shown = parts.last();
        }
        auto* item = new QTreeWidgetItem(parent, {shown, leaf.value});
        item->setData(0, nameRole, leaf.name);
        item->setToolTip(1, leaf.value);
    }
    expandAll();
}
