/*
 * Loads the commit button from its form and, once the view has loaded, turns each click into a
 * direct call to the method named by the action on the target.
 */
#include "widget/QVCommitButtonController.h"

#include "ui_QVCommitButtonController.h"

void QVCommitButtonController::setupUi(QWidget* view)
{
    Ui::QVCommitButtonController ui;
    ui.setupUi(view);
    m_commitButton = ui.commitButton;
}

void QVCommitButtonController::viewDidLoad()
{
    if (!m_commitButton)
        return;
    connect(m_commitButton, &QPushButton::clicked, this, [this] {
        // A click does nothing when the target is gone or no action is set.
        if (m_target && !m_action.isEmpty())
            QMetaObject::invokeMethod(m_target, m_action.constData(), Qt::DirectConnection);
    });
}
