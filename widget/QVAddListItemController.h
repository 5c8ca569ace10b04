/*
 * Declares the add screen's row controller, which holds the value row it stands for and guarded
 * pointers to its label and check box. Set the dictionary before the view loads, because
 * viewDidLoad reads it only once.
 */
#pragma once

#include "widget/list/WidgetViewController.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QVariantMap>

// A row of the add screen: a value row's title with a check box.
class QVAddListItemController : public WidgetViewController {
    Q_OBJECT
public:
    using WidgetViewController::WidgetViewController;

    const QVariantMap& valueDict() const { return m_valueDict; }
    void setValueDict(const QVariantMap& valueDict) { m_valueDict = valueDict; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QCheckBox* checkBox() const { return m_checkBox; }

protected:
    void setupUi(QWidget* view) override;
    void viewDidLoad() override;

private:
    QVariantMap m_valueDict;
    QPointer<QLabel> m_titleLabel;
    QPointer<QCheckBox> m_checkBox;
};
