#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUiLoader>

class QIODevice;
class QObject;
class QWidget;
class ZVKGraphic;

// Builds a server's Designer form: the system's own, the add-on layer's and Qt Quick's widget classes are
// made here, Qt's own widget classes by Qt's loader, and no Designer plugin is ever loaded. A form past the
// bounds of ZV_form_guard.h is refused before it is read; what it names outside the interface's bundle is
// not loaded. Qt's builder sets the properties in the form's order, as a server's own copy of the form is
// built, so both start from the same values. After a build the icon sizes are scaled to the display and the
// form's plots are indexed by the names of the variables they show.
class ZVKUiLoader : public QUiLoader {
public:
    ZVKUiLoader();

    // Builds the form read from an open device; null when it cannot be built or is refused, and then
    // nothing is scaled or indexed. Hides QUiLoader::load, so hold the loader by its own type.
    QWidget* load(QIODevice* device, QWidget* parentWidget = nullptr);
    QWidget* createWidget(const QString& className, QWidget* parent = nullptr,
                          const QString& name = QString()) override;
    // The classes made here rather than by Qt's loader.
    static QStringList ownClassNames();
    // Marks a placed form with the dynamic property "__adjusted__".
    void adjust(QWidget* widget);

    // Server side: rewrites the form file's icon and QML file references into resource paths, writes
    // "zvk_rc.qrc" beside the form and runs Qt's resource compiler into the target's folder. Returns the
    // bundle's path, or a null text when the form or the collection file cannot be written or the compiler
    // fails.
    static QString prepareUI(const QString& uiFile, const QString& target);

    // Every widget made for the latest form, in creation order. The pointers belong to the form and go
    // with it: the loader owns none of them.
    QList<QObject*> objects;
    // The plots among objects, in the same order.
    QList<ZVKGraphic*> graphics;
    // Distinct variable names of the latest form's plots, in no particular order.
    QStringList variables;
    // Variable name to each (plot, curve index) that shows it, in plot order, then curve order.
    QMap<QString, QList<QPair<ZVKGraphic*, int>>> variableMap;
};
