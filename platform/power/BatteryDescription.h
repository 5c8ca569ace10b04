#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>

#include <optional>

// What the installed system batteries tell, taken as one composite battery. A value the batteries
// do not report (or not every one of them reports, where the parts add up) is absent.
struct BatteryDescription {
    bool isCharging = false;       // any battery charges
    bool isFullyCharged = false;   // every battery is full
    std::optional<qint64> cycleCount{};        // the highest
    std::optional<qint64> designCapacity{};    // mAh
    std::optional<qint64> maxCapacity{};       // mAh, the present full-charge capacity
    std::optional<qint64> currentCapacity{};   // mAh
    std::optional<qint64> percent{};           // remaining charge, 0 … 100
    std::optional<qint64> voltage{};           // mV
    std::optional<qint64> amperage{};          // mA, negative while discharging
    // Minutes until full at the present rate (or the driver's own figure); absent while there is no
    // estimate, and beyond seven days (a trickle of current), which is no estimate either.
    std::optional<qint64> minutesToFull{};
    std::optional<double> temperatureCelsius{};   // the hottest battery
    // The first battery's that reports all of year, month and day; absent when that is no date.
    std::optional<QDate> manufactureDate{};
    // The charge limit of the first battery whose driver has one (percent): where charging stops
    // and, where the driver has it, below which it starts again; 100 is no limit.
    std::optional<qint64> chargeEndThreshold{};
    std::optional<qint64> chargeStartThreshold{};
    // The first battery's selected `charge_behaviour` and `charge_types` words.
    std::optional<QString> chargeBehaviour{};
    std::optional<QString> chargeType{};

    friend bool operator==(const BatteryDescription&, const BatteryDescription&) = default;
};
