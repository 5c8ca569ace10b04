#pragma once

#include <QString>

#include <optional>
#include <vector>

// The charge limits of the installed system batteries as their drivers expose them
// (charge_control_start_threshold, charge_control_end_threshold), read from the power-supply root.
class ChargeThresholds {
public:
    struct Battery {
        QString name;   // the supply's folder name, "BAT0"
        std::optional<qint64> start, end;   // percent; 100 at the end is no limit
        bool startWritable = false, endWritable = false;
    };

    // Every system battery whose driver has an end threshold, by name.
    static std::vector<Battery> read();
    // The first of them, which the preferences set: none without one.
    static std::optional<Battery> first();
};
