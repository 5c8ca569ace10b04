#pragma once

#include "platform/power/BatteryDescription.h"
#include "platform/power/TimeEstimator.h"

#include <QString>

#include <optional>

// The system's power at one moment, as a battery reading takes it. Power sources are the installed
// system batteries (one composite battery) and UPS units; line power and peripheral batteries are
// not power sources.
struct PowerSourceDescription {
    bool hasPowerSource = false;
    // Absent without an installed system battery (a UPS alone, a desktop).
    std::optional<BatteryDescription> battery;
    // The power-source state: on external power rather than on battery power.
    bool onExternalPower = false;
    // The health verdict of the first power source (the battery, else the first UPS); absent when
    // it reports none.
    std::optional<QString> healthVerdict;
    // Seconds of power-source time left at the present draw (or the driver's own figure); absent on
    // external power, while no estimate is known, and beyond seven days.
    std::optional<double> secondsRemaining;
    // What the system batteries give a TimeEstimator, the steadier figure a running program shows;
    // absent without a system battery or when the batteries do not tell how much they hold.
    std::optional<TimeEstimator::Sample> timeSample;
    // The external adapter's rating: the maximum voltage × current of the first online line-power
    // supply that reports both.
    std::optional<double> adapterWatts;
};
