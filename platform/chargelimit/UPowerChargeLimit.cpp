/*
 * Talks to the UPower daemon over D-Bus for one battery device at a time, at the path devicePath()
 * derives from the kernel name. query() reads all device properties with a 5-second timeout and
 * turns them into a State, dropping levels outside 0..100. setEnabled() calls
 * EnableChargeThreshold with interactive authorization and a 120-second timeout. On success it
 * calls query() again, so the result reports the levels the daemon holds afterwards. Each pending
 * call gets a watcher parented to this object, which deletes itself after its finished signal.
 */
#include "platform/chargelimit/UPowerChargeLimit.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString kService = QStringLiteral("org.freedesktop.UPower");
const QString kDeviceInterface = QStringLiteral("org.freedesktop.UPower.Device");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// Reads a percentage property; a missing key, a value that does not convert to an integer, or one
// outside 0..100 gives none, so 150 or -1 both become none.
std::optional<qint64> level(const QVariantMap& properties, const QString& name)
{
    const QVariant value = properties.value(name);
    bool ok = false;
    const qint64 v = value.toLongLong(&ok);
    if (!value.isValid() || !ok || v < 0 || v > 100)
        return std::nullopt;
    return v;
}

// Words for a refusal of the daemon.
QString refusal(const QDBusError& error)
{
    // Errors naming denied access, NotAuthorized, PolicyKit or polkit are worded as a permission
    // problem and every other error as UPower's refusal; both keep the daemon's message.
    if (error.type() == QDBusError::AccessDenied || error.name().endsWith(QLatin1String(".NotAuthorized"))
        || error.name().contains(QLatin1String("PolicyKit")) || error.name().contains(QLatin1String("polkit")))
        return QStringLiteral("No permission to change the charge limit (%1).").arg(error.message());
    return QStringLiteral("UPower did not change the charge limit (%1).").arg(error.message());
}

} // namespace

UPowerChargeLimit::UPowerChargeLimit(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(std::move(bus)) {}

QString UPowerChargeLimit::devicePath(const QString& battery)
{
    // UPower names a device after its kernel name, with every character a path cannot hold as '_'.
    QString name = battery;
    // Example: "BAT-1" gives ".../battery_BAT_1"; non-ASCII letters are replaced as well.
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    return QStringLiteral("/org/freedesktop/UPower/devices/battery_") + name;
}

void UPowerChargeLimit::query(const QString& battery, std::function<void(const std::optional<State>&)> done)
{
    if (!m_bus.isConnected()) {
        done(std::nullopt);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, devicePath(battery), kProperties, QStringLiteral("GetAll"));
    call << kDeviceInterface;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done] {
        watcher->deleteLater();
        const QDBusPendingReply<QVariantMap> reply = *watcher;
        if (reply.isError()) {
            done(std::nullopt);
            return;
        }
        const QVariantMap properties = reply.value();
        State state;
        state.supported = properties.value(QStringLiteral("ChargeThresholdSupported")).toBool();
        state.enabled = properties.value(QStringLiteral("ChargeThresholdEnabled")).toBool();
        state.start = level(properties, QStringLiteral("ChargeStartThreshold"));
        state.end = level(properties, QStringLiteral("ChargeEndThreshold"));
        done(state);
    });
}

void UPowerChargeLimit::setEnabled(const QString& battery, bool enabled,
                                   std::function<void(const ChargeLimitResult&)> done)
{
    if (!m_bus.isConnected()) {
        done({false, std::nullopt, std::nullopt, QStringLiteral("UPower cannot be reached.")});
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, devicePath(battery), kDeviceInterface,
                                                       QStringLiteral("EnableChargeThreshold"));
    call << enabled;
    // Interactive: the daemon may ask polkit, which may ask the user.
    call.setInteractiveAuthorizationAllowed(true);
    // The long timeout leaves time for the user to answer an authentication prompt.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 120000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, battery, done] {
        watcher->deleteLater();
        const QDBusPendingReply<> reply = *watcher;
        if (reply.isError()) {
            done({false, std::nullopt, std::nullopt, refusal(reply.error())});
            return;
        }
        // What the daemon holds now.
        query(battery, [done](const std::optional<State>& state) {
            ChargeLimitResult result;
            result.ok = true;
            // If the follow-up read fails, the result still reports ok, just without levels.
            if (state) {
                // With the limit off, end is reported as 100 (no limit) and start as none,
                // whatever levels the daemon still keeps.
                result.end = state->enabled ? state->end : std::optional<qint64>(100);
                result.start = state->enabled ? state->start : std::nullopt;
            }
            done(result);
        });
    });
}
