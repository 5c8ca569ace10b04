#pragma once

#include "window/modules/QVTableModuleViewController.h"

#include <QDateTime>

#include <memory>
#include <optional>

class KZTimer;
class QVBatteryData;
namespace Ui {
class QVBatteryDetailsModuleViewController;
}

// Cycle count, age, manufacture date, temperature, power, current, voltage and the charge limit. While the window is
// shown it refreshes itself every 5 seconds, so the current follows the battery closely.
class QVBatteryDetailsModuleViewController : public QVTableModuleViewController {
    Q_OBJECT
    Q_CLASSINFO("KZInterface", "QVBatteryDetailsModuleViewController")
public:
    explicit QVBatteryDetailsModuleViewController(QObject* parent = nullptr);
    ~QVBatteryDetailsModuleViewController() override;

    QWidget* headerView() const override;
    QVTableView* tableView() const override;
    const std::shared_ptr<KZTimer>& updateTimer() const { return m_updateTimer; }

    void setIsBackground(bool isBackground) override;
    void setupTimer();
    void update() override;

    // The date in the medium style of the current locale, "Unknown" for none.
    static QString mediumDateString(const std::optional<QDateTime>& date);
    // A number with at most one fraction digit in the current locale ("30.6", "87").
    static QString temperatureNumberString(double value);
    // The Charge Limit row: "80%", "Off" at 100%, "Not available" where the driver has no limit.
    static QString chargeLimitText(const QVBatteryData& data);

protected:
    void setupUi(QWidget* view) override;
    void kz_viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::QVBatteryDetailsModuleViewController> ui;
    bool m_uiReady = false;
    std::shared_ptr<KZTimer> m_updateTimer;
};
