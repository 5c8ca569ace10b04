#pragma once

#include "toolkit/KZViewController.h"

#include "battery/KZTimeFormatter.h"

#include <QPointer>

#include <memory>

class QLabel;
class QVProgressBarView;
namespace Ui {
class QVTouchBarViewController;
}

// The touch bar item's content: three small rings with captions for charge, health and time. It
// follows the module list's refresh, also while the main window is hidden.
class QVTouchBarViewController : public KZViewController {
    Q_OBJECT
    Q_CLASSINFO("KZInterface", "QVTouchBarViewController")
public:
    explicit QVTouchBarViewController(QObject* parent = nullptr);
    ~QVTouchBarViewController() override;

    QWidget* normalView() const;
    QVProgressBarView* chargeProgressView() const;
    QVProgressBarView* healthProgressView() const;
    QVProgressBarView* timeRemainingProgress() const;
    QLabel* chargeLabel() const;
    QLabel* healthLabel() const;
    QLabel* timeLabel() const;
    QWidget* currentView() const { return m_currentView; }
    qint64 lastColorState() const { return m_lastColorState; }

    void update();
    void setChargeValue(double value);
    void setHealthValue(double value);
    void updateTimeRemaining();
    void setCurrentView(QWidget* view, bool animated = true);

protected:
    void setupUi(QWidget* view) override;
    void kz_viewDidLoad() override;

private:
    std::unique_ptr<Ui::QVTouchBarViewController> ui;
    QPointer<QWidget> m_currentView;
    std::unique_ptr<KZTimeFormatter> m_timeFormatter;
    qint64 m_lastColorState = -1;
};
