#pragma once

#include <QList>
#include <QObject>
#include <QString>

// One pin of a block: its label, and in dynamic properties what it is bound to (such as "device").
class BlockItemPin : public QObject {
    Q_OBJECT

public:
    explicit BlockItemPin(const QString& text, QObject* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

private:
    QString m_text;
};

// A block of the block view with its pins, in order; the block owns them.
class BlockItem : public QObject {
    Q_OBJECT

public:
    explicit BlockItem(QObject* parent = nullptr);

    BlockItemPin* addPin(const QString& text);
    QList<BlockItemPin*> pins() const;
};
