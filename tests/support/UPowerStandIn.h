#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QVariantMap>

#include <functional>

// A stand-in for the UPower daemon's battery device on a private bus: it answers
// Properties.GetAll for org.freedesktop.UPower.Device with the charge-threshold properties and
// takes EnableChargeThreshold, which `onEnable` may turn into an error name.
class UPowerStandIn : public QDBusVirtualObject {
public:
    bool supported = true;
    bool enabled = false;
    uint start = 75, end = 80;
    int enableCalls = 0;
    // Returns an error name to refuse the call, or an empty string to accept it.
    std::function<QString(bool)> onEnable = [](bool) { return QString(); };

    // Serves the device of `battery` under the daemon's name on `bus`.
    bool serve(QDBusConnection bus, const QString& devicePath)
    {
        return bus.registerVirtualObject(devicePath, this) && bus.registerService(QStringLiteral("org.freedesktop.UPower"));
    }

    QString introspect(const QString&) const override
    {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.UPower.Device\">"
            "<method name=\"EnableChargeThreshold\"><arg name=\"charge_threshold\" type=\"b\" direction=\"in\"/></method>"
            "<property name=\"ChargeThresholdSupported\" type=\"b\" access=\"read\"/>"
            "<property name=\"ChargeThresholdEnabled\" type=\"b\" access=\"read\"/>"
            "<property name=\"ChargeStartThreshold\" type=\"u\" access=\"read\"/>"
            "<property name=\"ChargeEndThreshold\" type=\"u\" access=\"read\"/>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")
            && message.member() == QLatin1String("GetAll")) {
            QVariantMap properties{{QStringLiteral("ChargeThresholdSupported"), supported},
                                   {QStringLiteral("ChargeThresholdEnabled"), enabled},
                                   {QStringLiteral("ChargeStartThreshold"), start},
                                   {QStringLiteral("ChargeEndThreshold"), end}};
            connection.send(message.createReply(QVariant::fromValue(properties)));
            return true;
        }
        if (message.interface() == QLatin1String("org.freedesktop.UPower.Device")
            && message.member() == QLatin1String("EnableChargeThreshold") && message.arguments().size() == 1) {
            ++enableCalls;
            const bool on = message.arguments().front().toBool();
            const QString error = onEnable(on);
            if (!error.isEmpty()) {
                connection.send(message.createErrorReply(error, QStringLiteral("Not authorized")));
                return true;
            }
            enabled = on;
            connection.send(message.createReply());
            return true;
        }
        return false;
    }
};
