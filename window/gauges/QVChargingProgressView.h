#pragma once

#include <QWidget>

// A plain holder of a progress value; it draws nothing of its own.
class QVChargingProgressView : public QWidget {
    Q_OBJECT
public:
    explicit QVChargingProgressView(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }

    double progressValue() const { return m_progressValue; }
    void setProgressValue(double progressValue) { m_progressValue = progressValue; }

private:
    double m_progressValue = 0;
};
