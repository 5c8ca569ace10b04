#pragma once

#include "app/QVChargeLimitController.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The "Battery care" section of the general pane: the charge limit on or off, the level where
// charging stops and, where the driver has one, the level below which it starts again. It shows
// what the controller reads, offers only what the chosen way can set (UPower keeps its own levels;
// a read-only driver can only be shown) and says in words what went wrong.
class QVBatteryCareSection : public QWidget {
    Q_OBJECT
public:
    explicit QVBatteryCareSection(QVChargeLimitController& controller, QWidget* parent = nullptr);

    QCheckBox* limitCheckBox() const { return m_limit; }
    QSpinBox* endSpinBox() const { return m_end; }
    QSpinBox* startSpinBox() const { return m_start; }
    QPushButton* applyButton() const { return m_apply; }
    QLabel* messageLabel() const { return m_message; }

    // Shows the controller's status.
    void updateUI();
    // Which controls take input: none while a change is under way.
    void updateEnabled();
    // Sets the limit as the controls say.
    void applyLimit();

private:
    QVChargeLimitController& m_controller;
    QCheckBox* m_limit;
    QLabel* m_endLabel;
    QSpinBox* m_end;
    QLabel* m_startLabel;
    QSpinBox* m_start;
    QPushButton* m_apply;
    QLabel* m_message;
    bool m_busy = false;
};
