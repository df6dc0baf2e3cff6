#pragma once

// Shows a built form whole, so that whatever a widget loads only once it is laid out, painted or hovered
// over is loaded.

#include <QAction>
#include <QApplication>
#include <QStringList>
#include <QTabWidget>
#include <QToolTip>
#include <QTreeWidget>
#include <QWhatsThis>
#include <QWidget>

// Every tool tip and "What's This?" text of a built form, its items and its actions. Status tips are
// left out: a status bar shows them as plain text.
inline QStringList tipsOf(QWidget* top)
{
    QStringList tips;
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    for (QWidget* widget : qAsConst(widgets)) {
        tips << widget->toolTip() << widget->whatsThis();
        if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                tips << tabs->tabToolTip(i) << tabs->tabWhatsThis(i);
        }
        if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
            QList<QTreeWidgetItem*> items = {tree->headerItem()};
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                items << tree->topLevelItem(i);
            for (const QTreeWidgetItem* treeItem : qAsConst(items))
                tips << treeItem->toolTip(0) << treeItem->whatsThis(0);
        }
    }
    for (const QAction* action : top->findChildren<QAction*>())
        tips << action->toolTip() << action->whatsThis();
    tips.removeAll(QString());
    return tips;
}

// Lays a built form out, paints it and shows each of its tips, so that whatever a widget loads only once
// it is shown or hovered over is loaded.
inline void showWhole(QWidget* top)
{
    top->resize(500, 400);
    top->show();
    QCoreApplication::processEvents();
    top->grab();
    for (const QString& tip : tipsOf(top)) {
        QToolTip::showText(top->mapToGlobal(QPoint(10, 10)), tip, top);
        QWhatsThis::showText(top->mapToGlobal(QPoint(10, 10)), tip, top);
        QCoreApplication::processEvents();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window != top)
                window->grab();
        }
        QToolTip::hideText();
        QWhatsThis::hideText();
    }
    QCoreApplication::processEvents();
}
