#include "BlockItem.h"

BlockItemPin::BlockItemPin(const QString& text, QObject* parent) : QObject(parent), m_text(text)
{}

BlockItem::BlockItem(QObject* parent) : QObject(parent)
{}

BlockItemPin* BlockItem::addPin(const QString& text)
{
    return new BlockItemPin(text, this);
}

QList<BlockItemPin*> BlockItem::pins() const
{
    // Children keep the order in which they were added, and a deleted pin leaves the list by itself.
    return findChildren<BlockItemPin*>(QString(), Qt::FindDirectChildrenOnly);
}
