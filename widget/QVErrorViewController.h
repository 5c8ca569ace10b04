/*
 * Declares a row controller that shows one message. Set the message before the view loads:
 * viewDidLoad copies it only once, and a later setErrorString does not change the label.
 */
#pragma once

#include "widget/list/WidgetViewController.h"

#include <QLabel>
#include <QPointer>
#include <QString>

// A row that shows one message instead of values.
class QVErrorViewController : public WidgetViewController {
    Q_OBJECT
public:
    using WidgetViewController::WidgetViewController;

    const QString& errorString() const { return m_errorString; }
    void setErrorString(const QString& errorString) { m_errorString = errorString; }
    QLabel* errorLabel() const { return m_errorLabel; }

protected:
    void setupUi(QWidget* view) override;
    void viewDidLoad() override;

private:
    QString m_errorString;
    QPointer<QLabel> m_errorLabel;
};
