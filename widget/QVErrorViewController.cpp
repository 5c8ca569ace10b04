/*
 * Puts the message into the form's label and makes it the view's accessible name; with no message,
 * the form's text stays.
 */
#include "widget/QVErrorViewController.h"

#include "ui_QVErrorViewController.h"

void QVErrorViewController::setupUi(QWidget* view)
{
    Ui::QVErrorViewController ui;
    ui.setupUi(view);
    m_errorLabel = ui.errorLabel;
}

void QVErrorViewController::viewDidLoad()
{
    if (m_errorString.isEmpty() || !m_errorLabel)
        return;
    m_errorLabel->setText(m_errorString);
    view()->setAccessibleName(m_errorString);
}
