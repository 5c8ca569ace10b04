/*
 * Keeps a snapshot of the first battery's charge thresholds and sets the user's limit by one of
 * two routes: the UPower daemon when it supports the battery, otherwise a helper run against a
 * writable sysfs end threshold. refresh reads the sysfs thresholds, asks the daemon, and stores
 * the merged Status. apply picks its route from that stored status, saves the choice in the
 * settings on success, and refreshes before calling back. After a wake, reapplyIfReset compares
 * the saved settings with what the driver holds and applies them again when they differ.
 */
#include "app/QVChargeLimitController.h"

#include "platform/chargelimit/ChargeLimitHelperRunner.h"
#include "platform/chargelimit/ChargeThresholds.h"
#include "platform/chargelimit/UPowerChargeLimit.h"
#include "platform/dispatch/MainThread.h"
#include "platform/log/Log.h"
#include "platform/sleep/SleepWatcher.h"
#include "settings/QVUserDefaults.h"

namespace {

// Firmware that resets the thresholds does so while it wakes; the driver shows it a moment later.
constexpr double kResumeDelaySeconds = 5;

// Turning the limit off sets the end level to 100% and, where the driver has a start threshold, lets
// charging begin below 95%: the kernel's meaning of the pair, and within every driver's range.
constexpr int kOffStart = 95;

} // namespace

QVChargeLimitController& QVChargeLimitController::sharedController()
{
    // Created on first use and never deleted.
    static QVChargeLimitController* controller =
        new QVChargeLimitController(std::make_unique<UPowerChargeLimit>(), std::make_unique<ChargeLimitHelperRunner>());
    return *controller;
}

QVChargeLimitController::QVChargeLimitController(std::unique_ptr<UPowerChargeLimit> upower,
                                                 std::unique_ptr<ChargeLimitHelperRunner> helper, QObject* parent)
    : QObject(parent), m_upower(std::move(upower)), m_helper(std::move(helper))
{
}

QVChargeLimitController::~QVChargeLimitController() = default;

void QVChargeLimitController::refresh(std::function<void(const Status&)> done)
{
    const auto battery = ChargeThresholds::first();
    // With no battery the status resets to Way::None, which apply answers with a refusal.
    if (!battery) {
        m_status = {};
        emit statusChanged();
        if (done)
            done(m_status);
        return;
    }
    Status sysfs;
    sysfs.battery = battery->name;
    sysfs.start = battery->start;
    sysfs.end = battery->end;
    sysfs.way = battery->endWritable ? Way::Helper : Way::ReadOnly;
    sysfs.hasStart = battery->start && battery->startWritable;
    // For example, an end of 80 counts as on; an end of 100, or no end at all, counts as off.
    sysfs.limitOn = battery->end && *battery->end < 100;
    // The sysfs reading is captured by value and merged with the daemon's answer when the
    // asynchronous query returns.
    m_upower->query(battery->name, [this, sysfs, done](const std::optional<UPowerChargeLimit::State>& upower) {
        Status status = sysfs;
        if (upower && upower->supported) {
            // The daemon's levels, and its word on whether the limit is on.
            status.way = Way::UPower;
            // On this route only the daemon's on/off switch is used, so no start level is offered.
            status.hasStart = false;
            status.limitOn = upower->enabled;
            if (upower->end)
                status.end = upower->end;
            if (upower->start)
                status.start = upower->start;
        }
        m_status = status;
        emit statusChanged();
        if (done)
            done(m_status);
    });
}

void QVChargeLimitController::apply(bool on, int end, std::optional<int> start,
                                    std::function<void(const ChargeLimitResult&)> done)
{
    // Read before the call because the refresh inside finish replaces m_status.
    const Way way = m_status.way;
    const auto finish = [this, done, on, end, start, way](const ChargeLimitResult& result) {
        if (!result.ok || !result.message.isEmpty())
            QVLog(QStringLiteral("Charge limit: %1").arg(result.message));
        // What the driver took is what is set again after a resume; a refused level is not.
        if (result.ok) {
            QVUserDefaults& defaults = QVUserDefaults::standardUserDefaults();
            defaults.setChargeLimitEnabled(on);
            // Only the helper route stores levels, since the daemon keeps its own; the requested
            // values are used when the driver reports none.
            if (on && way == Way::Helper) {
                defaults.setChargeLimitEnd(result.end.value_or(end));
                if (start)
                    defaults.setChargeLimitStart(result.start.value_or(*start));
            }
        }
        // The caller gets the result only after the status has been read again, so status()
        // already shows the new thresholds.
        refresh([result, done](const Status&) {
            if (done)
                done(result);
        });
    };
    switch (m_status.way) {
    case Way::UPower:
        m_upower->setEnabled(m_status.battery, on, finish);
        return;
    case Way::Helper:
        // Off is a limit at 100%.
        m_helper->run(m_status.battery, on ? end : 100,
                      m_status.hasStart ? std::optional<int>(on ? start.value_or(end - 5) : kOffStart) : std::nullopt, finish);
        return;
    case Way::ReadOnly:
        finish({false, m_status.end, m_status.start,
                QStringLiteral("The driver shows the charge limit but does not let it be changed.")});
        return;
    case Way::None:
        finish({false, std::nullopt, std::nullopt, QStringLiteral("This battery has no charge limit.")});
        return;
    }
}

void QVChargeLimitController::reapplyIfReset(std::function<void(const ChargeLimitResult&)> done)
{
    refresh([this, done](const Status& status) {
        QVUserDefaults& defaults = QVUserDefaults::standardUserDefaults();
        // The refresh above has already emitted statusChanged even when nothing is set again.
        if (!defaults.chargeLimitEnabled())
            return;
        const int end = int(defaults.chargeLimitEnd());
        const std::optional<int> start = status.hasStart ? std::optional<int>(int(defaults.chargeLimitStart()))
                                                         : std::nullopt;
        bool holds = false;
        if (status.way == Way::UPower) {
            // The daemon says the limit is on, and the driver holds the daemon's level.
            const auto battery = ChargeThresholds::first();
            // sysfs is read a second time because status.end now holds the daemon's level; the
            // limit holds only if the driver shows that same level.
            holds = status.limitOn && battery && battery->end == status.end;
        } else if (status.way == Way::Helper) {
            // For example, saved 80/75 against a driver that shows 100/95 after a firmware reset
            // is not held, so apply runs again.
            holds = status.end == end && (!start || status.start == *start);
        } else {
            // ReadOnly and None offer nothing to set.
            return;
        }
        if (holds)
            return;
        QVLog(QStringLiteral("Charge limit: the driver no longer holds it; setting it again"));
        apply(true, end, start, [done](const ChargeLimitResult& result) {
            if (done)
                done(result);
        });
    });
}

void QVChargeLimitController::watchResume()
{
    // Guards against connecting twice, which would reapply twice on each wake.
    if (m_watchingResume)
        return;
    m_watchingResume = true;
    // The delay gives the driver time to show a firmware reset before the levels are compared.
    connect(&SleepWatcher::shared(), &SleepWatcher::didWake, this,
            [this] { dispatchAfter(kResumeDelaySeconds, this, [this] { reapplyIfReset(); }); });
}
