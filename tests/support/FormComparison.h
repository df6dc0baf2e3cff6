#pragma once

// Two builds of a form compared object by object and property by property: the panel's loader against Qt's
// own builder, which a server's copy of the form is built with.

#include <QCursor>
#include <QDebug>
#include <QIcon>
#include <QItemSelection>
#include <QList>
#include <QMetaProperty>
#include <QModelIndex>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

// Class and object name of each child, in order.
inline QString childList(const QObjectList& children)
{
    QStringList list;
    for (const QObject* o : children)
        list << QString(o->metaObject()->className()) + ":" + o->objectName();
    return list.join(' ');
}

// A value of a property that differs between two builds of a form: the object's name (for an unnamed inner
// object such as a label's text control, its nearest named owner's, and then inner is true), the property's,
// and whether the property is computed (cannot be written).
struct Difference {
    QString object;
    bool inner;
    QByteArray property;
    QString detail;
    bool computed;
};

inline QList<int> placeOf(const QModelIndex& index)
{
    QList<int> place;
    for (QModelIndex at = index; at.isValid(); at = at.parent())
        place << at.row() << at.column();
    return place;
}

inline QList<QList<int>> placesOf(const QItemSelection& selection)
{
    QList<QList<int>> places;
    for (const QItemSelectionRange& range : selection)
        places << (placeOf(range.topLeft()) + placeOf(range.bottomRight()));
    return places;
}

inline bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.userType() != b.userType())
        return false;
    // Pictures and cursors have no equality of their own: they are compared by what they show.
    switch (a.userType()) {
    case QMetaType::QPixmap: return a.value<QPixmap>().toImage() == b.value<QPixmap>().toImage();
    case QMetaType::QIcon: {
        const QIcon x = a.value<QIcon>(), y = b.value<QIcon>();
        return x.isNull() == y.isNull() && x.name() == y.name() && x.pixmap(16).toImage() == y.pixmap(16).toImage();
    }
    case QMetaType::QCursor: return a.value<QCursor>().shape() == b.value<QCursor>().shape();
    default: break;
    }
    // Indexes and selections are equal only within one model: they are compared by place.
    if (a.userType() == qMetaTypeId<QModelIndex>())
        return placeOf(a.value<QModelIndex>()) == placeOf(b.value<QModelIndex>());
    if (a.userType() == qMetaTypeId<QItemSelection>())
        return placesOf(a.value<QItemSelection>()) == placesOf(b.value<QItemSelection>());
    if (a.userType() == qMetaTypeId<QModelIndexList>()) {
        QList<QList<int>> x, y;
        for (const QModelIndex& index : a.value<QModelIndexList>())
            x << placeOf(index);
        for (const QModelIndex& index : b.value<QModelIndexList>())
            y << placeOf(index);
        return x == y;
    }
    return a == b;
}

inline QString shown(const QVariant& value)
{
    QString text;
    QDebug(&text).nospace() << value;
    return text.left(200);
}

// Compares two builds of a form object by object: class, object name and children in order (a difference
// there is noted in structure and ends the walk below it), and every readable property value but pointers
// to other objects. Objects of Qt's build whose class only a Designer plugin of the machine makes, which the
// panel never loads, are noted in pluginMade and left out of the comparison.
struct TreeComparison {
    QSet<QString> pluginClasses;
    QStringList structure, pluginMade;
    // The named objects that a plugin's object was left out of.
    QSet<QString> pluginParents;
    QList<Difference> values;

    void compare(QObject* mine, QObject* qts, const QString& path = QString(), const QString& owner = QString())
    {
        const QString here = path + "/" + mine->objectName() + ":" + mine->metaObject()->className();
        if (QByteArray(mine->metaObject()->className()) != qts->metaObject()->className()
            || mine->objectName() != qts->objectName()) {
            structure << here + " against " + qts->objectName() + ":" + qts->metaObject()->className();
            return;
        }
        const bool inner = mine->objectName().isEmpty();
        const QString object = inner ? owner : mine->objectName();
        const QMetaObject* meta = mine->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (!property.isReadable() || QByteArray(property.typeName()).endsWith('*'))
                continue;
            const QVariant a = property.read(mine), b = property.read(qts);
            if (!sameValue(a, b))
                values.append({object, inner, property.name(),
                               QString("%1.%2: %3 against %4").arg(here, property.name(), shown(a), shown(b)),
                               !property.isWritable()});
        }
        const QObjectList mineChildren = mine->children();
        QObjectList qtsChildren;
        for (QObject* child : qts->children()) {
            if (pluginClasses.contains(child->metaObject()->className())) {
                pluginMade << here + "/" + child->objectName() + ":" + child->metaObject()->className();
                pluginParents << object;
            } else
                qtsChildren << child;
        }
        const QString mineList = childList(mineChildren), qtsList = childList(qtsChildren);
        if (mineList != qtsList) {
            structure << here + ": " + mineList + " against " + qtsList;
            return;
        }
        for (int i = 0; i < mineChildren.size(); ++i)
            compare(mineChildren.at(i), qtsChildren.at(i), here, object);
    }
};

// Whether a difference is the one the panel makes in every form: the form's own maximum size, which holds
// what the form may ask of its window (ZV_value_bounds.h).
inline bool isFormExtentBound(const Difference& difference, const QWidget* form)
{
    static const QSet<QByteArray> maximum = {"maximumSize", "maximumWidth", "maximumHeight"};
    return !difference.inner && difference.object == form->objectName() && maximum.contains(difference.property);
}

// What differs between the panel's build of a form and Qt's beyond the form's extent bound: the differences
// of structure if there are any, else those of values.
inline QStringList differencesFromQtsBuild(QWidget* mine, QWidget* qts)
{
    TreeComparison comparison;
    comparison.compare(mine, qts);
    if (!comparison.structure.isEmpty())
        return comparison.structure;
    QStringList details;
    for (const Difference& difference : qAsConst(comparison.values)) {
        if (!isFormExtentBound(difference, mine))
            details << difference.detail;
    }
    return details;
}
