/*
 * Fills a value row's two labels from the dictionary's "title" and "value" entries and copies them
 * into the accessibility properties; updateUI can run again whenever the dictionary changes.
 */
#include "widget/QVListViewController.h"

#include "ui_QVListViewController.h"

void QVListViewController::setupUi(QWidget* view)
{
    Ui::QVListViewController ui;
    ui.setupUi(view);
    m_titleLabel = ui.titleLabel;
    m_valueLabel = ui.valueLabel;
}

void QVListViewController::updateUI()
{
    // Does nothing until a row is set and both labels exist.
    if (m_valueDict.isEmpty() || !m_titleLabel || !m_valueLabel)
        return;
    const QString title = m_valueDict.value(QStringLiteral("title")).toString();
    const QString value = m_valueDict.value(QStringLiteral("value")).toString();
    m_titleLabel->setText(title);
    m_valueLabel->setText(value);
    // A screen reader announces the row as its title with the value as description.
    view()->setAccessibleName(title);
    view()->setAccessibleDescription(value);
    m_valueLabel->setAccessibleDescription(title);
}
