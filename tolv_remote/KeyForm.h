#pragma once

#include <QString>
#include <QWidget>

class Ui_KeyForm;

// The page on which the operator types the access key of a server that refused the one offered.
class KeyForm : public QWidget {
    Q_OBJECT
public:
    explicit KeyForm(QWidget* parent = nullptr);
    ~KeyForm() override;

signals:
    // The key field's text when the commit button is clicked (or Return pressed), empty or not.
    void keyProbe(QString key);

private slots:
    void on_buttonCommit_clicked();

private:
    // The main window shows the server's name and the verdict on the page's widgets.
    friend class ZVMainWindow;

    Ui_KeyForm* ui;
};
