/*
 * Builds an add-screen row from its form and fills it from the value dictionary: the "title" goes
 * into the label and also becomes the check box's accessible name.
 */
#include "widget/QVAddListItemController.h"

#include "ui_QVAddListItemController.h"

void QVAddListItemController::setupUi(QWidget* view)
{
    Ui::QVAddListItemController ui;
    ui.setupUi(view);
    m_titleLabel = ui.titleLabel;
    m_checkBox = ui.checkBox;
}

void QVAddListItemController::viewDidLoad()
{
    if (m_valueDict.isEmpty() || !m_titleLabel)
        return;
    const QString title = m_valueDict.value(QStringLiteral("title")).toString();
    m_titleLabel->setText(title);
    m_checkBox->setAccessibleName(title);
}
