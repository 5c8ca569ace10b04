#pragma once

#include "widget/list/WidgetViewController.h"

#include <QLabel>
#include <QPointer>
#include <QVariantMap>

// One row of the widget: the "title" and "value" texts of a value row.
class QVListViewController : public WidgetViewController {
    Q_OBJECT
public:
    using WidgetViewController::WidgetViewController;

    const QVariantMap& valueDict() const { return m_valueDict; }
    void setValueDict(const QVariantMap& valueDict) { m_valueDict = valueDict; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* valueLabel() const { return m_valueLabel; }

    // Shows the row's texts; without a row the labels stay as designed.
    void updateUI();

protected:
    void setupUi(QWidget* view) override;
    void viewDidLoad() override { updateUI(); }

private:
    QVariantMap m_valueDict;
    QPointer<QLabel> m_titleLabel;
    QPointer<QLabel> m_valueLabel;
};
