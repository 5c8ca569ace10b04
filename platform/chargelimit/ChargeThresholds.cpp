/*
 * Reads the power-supply tree on each call and keeps only batteries that report an end threshold.
 * first() repeats that read and returns the front entry, or none when the list is empty.
 */
#include "platform/chargelimit/ChargeThresholds.h"

#include "platform/power/PowerSources.h"
#include "platform/power/PowerSupplySnapshot.h"

std::vector<ChargeThresholds::Battery> ChargeThresholds::read()
{
    std::vector<Battery> out;
    const PowerSupplySnapshot tree = PowerSupplySnapshot::read(PowerSources::rootPath());
    for (const PowerSupplySnapshot::Supply& s : tree.batteries()) {
        // A battery with a start threshold alone is skipped.
        if (!s.chargeEndThreshold)
            continue;
        out.push_back({s.name, s.chargeStartThreshold, s.chargeEndThreshold, s.chargeStartThresholdWritable,
                       s.chargeEndThresholdWritable});
    }
    return out;
}

std::optional<ChargeThresholds::Battery> ChargeThresholds::first()
{
    const auto all = read();
    if (all.empty())
        return std::nullopt;
    return all.front();
}
