#pragma once

#include "platform/chargelimit/ChargeLimitResult.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The charge limit as the UPower daemon offers it (1.90.5 and later): a battery device with
// ChargeThresholdSupported turns its limit on and off with EnableChargeThreshold, at the levels
// UPower keeps (ChargeStartThreshold, ChargeEndThreshold). Calls are asynchronous; completions come
// on the main thread, and not at all when this object is gone first.
class UPowerChargeLimit : public QObject {
    Q_OBJECT
public:
    // The system bus by default; tests pass a private bus with a stand-in daemon.
    explicit UPowerChargeLimit(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);

    // UPower's object path of a battery: "/org/freedesktop/UPower/devices/battery_BAT0".
    static QString devicePath(const QString& battery);

    struct State {
        bool supported = false;
        bool enabled = false;
        std::optional<qint64> start, end;
    };
    // None when there is no daemon or no such device.
    void query(const QString& battery, std::function<void(const std::optional<State>&)> done);
    void setEnabled(const QString& battery, bool enabled, std::function<void(const ChargeLimitResult&)> done);

private:
    QDBusConnection m_bus;
};
