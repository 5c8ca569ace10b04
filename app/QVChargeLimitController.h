#pragma once

#include "platform/chargelimit/ChargeLimitResult.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ChargeLimitHelperRunner;
class UPowerChargeLimit;

// The battery's charge limit as the preferences set it. The way is chosen when the thresholds are
// read: UPower's EnableChargeThreshold where the daemon offers ChargeThresholdSupported for the
// battery (it keeps its own levels), else voltara-charge-limit through pkexec where the driver's
// end threshold is writable; a driver that shows its limit read-only can only be read. What the
// user set is kept in the settings and set again after a resume that reset it.
class QVChargeLimitController : public QObject {
    Q_OBJECT
public:
    enum class Way { None, ReadOnly, UPower, Helper };

    struct Status {
        Way way = Way::None;
        QString battery;
        std::optional<qint64> start, end;   // as the driver (or UPower) holds them now
        bool hasStart = false;              // the driver has a start threshold that can be set
        bool limitOn = false;               // a limit below 100% is in force
    };

    // The levels offered for the end and start thresholds, percent.
    static constexpr int kMinimumEnd = 50;
    static constexpr int kMaximumEnd = 100;
    static constexpr int kMinimumStart = 0;

    static QVChargeLimitController& sharedController();
    // With the daemon client and helper runner it uses (tests pass stand-ins).
    QVChargeLimitController(std::unique_ptr<UPowerChargeLimit> upower, std::unique_ptr<ChargeLimitHelperRunner> helper,
                            QObject* parent = nullptr);
    ~QVChargeLimitController() override;

    // Reads the thresholds and asks the daemon; `done` gets the status (also statusChanged).
    void refresh(std::function<void(const Status&)> done = {});
    const Status& status() const { return m_status; }

    // Turns the limit on (at `end`, and `start` where the driver has one) or off, stores the choice
    // and reads the thresholds again; `done` gets what the driver kept or why it did not.
    void apply(bool on, int end, std::optional<int> start, std::function<void(const ChargeLimitResult&)> done);

    // Sets again what the user set in Voltara when the driver no longer holds it (firmware that
    // resets its thresholds on resume); nothing when the user never turned the limit on here.
    void reapplyIfReset(std::function<void(const ChargeLimitResult&)> done = {});
    // Runs reapplyIfReset a few seconds after every wake.
    void watchResume();

signals:
    void statusChanged();

private:
    std::unique_ptr<UPowerChargeLimit> m_upower;
    std::unique_ptr<ChargeLimitHelperRunner> m_helper;
    Status m_status;
    bool m_watchingResume = false;
};
