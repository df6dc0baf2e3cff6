#include "KeyForm.h"

#include "ui_KeyForm.h"

KeyForm::KeyForm(QWidget* parent) : QWidget(parent)
{
    // The page's icon lives in the bundle, which a static library would otherwise leave out.
    Q_INIT_RESOURCE(ui_tools);
    ui = new Ui_KeyForm;
    ui->setupUi(this);
}

KeyForm::~KeyForm()
{
    delete ui;
}

void KeyForm::on_buttonCommit_clicked()
{
    emit keyProbe(ui->lineKey->text());
}
