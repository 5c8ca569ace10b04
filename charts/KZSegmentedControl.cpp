/*
 * Builds one checkable tool button per label in a gap-free row and adds each to an exclusive
 * button group, with its label index as its id. The group's idClicked is forwarded as activated,
 * so a segment number is always its label's index. selectedSegment reads the group's checked id,
 * which is -1 when nothing is checked.
 */
#include "charts/KZSegmentedControl.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

KZSegmentedControl::KZSegmentedControl(const QStringList& labels, QWidget* parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_group->setExclusive(true);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QToolButton(this);
        button->setText(labels.at(i));
        button->setAccessibleName(labels.at(i));
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        button->setMinimumWidth(70);
        layout->addWidget(button);
        m_group->addButton(button, i);
        m_buttons.append(button);
    }
    connect(m_group, &QButtonGroup::idClicked, this, &KZSegmentedControl::activated);
}

int KZSegmentedControl::selectedSegment() const
{
    return m_group->checkedId();
}

void KZSegmentedControl::setSelectedSegment(int segment)
{
    // Any index outside the buttons, including -1, clears the selection.
    if (segment < 0 || segment >= m_buttons.size()) {
        // An exclusive group keeps one button checked; lift that while clearing.
        m_group->setExclusive(false);
        for (const auto& button : m_buttons)
            button->setChecked(false);
        m_group->setExclusive(true);
        return;
    }
    // setChecked does not emit the group's idClicked, so selecting a segment here never emits
    // activated; the exclusive group unchecks the previously selected button.
    m_buttons.at(segment)->setChecked(true);
}

QToolButton* KZSegmentedControl::segmentButton(int segment) const
{
    // Returns null for an index outside the buttons instead of failing.
    return segment >= 0 && segment < m_buttons.size() ? m_buttons.at(segment).data() : nullptr;
}
