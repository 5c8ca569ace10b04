#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QToolButton;

// A row of segments of which at most one is selected, like a segmented switch. A click on a segment
// selects it and emits activated(); setSelectedSegment() selects without emitting. Each segment is a
// button whose accessible name is its label.
class KZSegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit KZSegmentedControl(const QStringList& labels, QWidget* parent = nullptr);

    int segmentCount() const { return static_cast<int>(m_buttons.size()); }
    // The selected segment, or -1 when none is.
    int selectedSegment() const;
    void setSelectedSegment(int segment);
    QToolButton* segmentButton(int segment) const;

signals:
    // The user picked a segment (also when it was already selected).
    void activated(int segment);

private:
    QButtonGroup* m_group;
    QList<QPointer<QToolButton>> m_buttons;
};
