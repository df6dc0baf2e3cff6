#pragma once

#include <QWidget>

class QLineEdit;

// Four fields for an IPv4 address. Typing a dot or a third digit moves to the next field; an empty field
// reads as 0.
class QIPEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString IP READ IP WRITE setIP NOTIFY valueChanged USER true)

public:
    explicit QIPEdit(QWidget* parent = nullptr, const QString& ip = QString());

    // "a.b.c.d"; empty while every field is.
    QString IP() const;

public slots:
    // Takes four dot-separated numbers of 0 to 255, or an empty text that empties the fields; anything
    // else is ignored.
    void setIP(const QString& ip);

signals:
    void valueChanged(const QString& ip);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fieldEdited(int index);

    QLineEdit* fields[4];
};
