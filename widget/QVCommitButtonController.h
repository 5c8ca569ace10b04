#pragma once

#include "widget/list/WidgetViewController.h"

#include <QByteArray>
#include <QPointer>
#include <QPushButton>

// The add screen's first row: a button that invokes `action` (the name of an invokable method)
// on `target`.
class QVCommitButtonController : public WidgetViewController {
    Q_OBJECT
public:
    using WidgetViewController::WidgetViewController;

    QPushButton* commitButton() const { return m_commitButton; }
    QObject* target() const { return m_target; }
    void setTarget(QObject* target) { m_target = target; }
    const QByteArray& action() const { return m_action; }
    void setAction(const QByteArray& action) { m_action = action; }

protected:
    void setupUi(QWidget* view) override;
    void viewDidLoad() override;

private:
    QPointer<QPushButton> m_commitButton;
    QPointer<QObject> m_target;
    QByteArray m_action;
};
