#pragma once

#include "helper/ChargeLimitArguments.h"

#include <optional>
#include <string>

// Writes a battery's charge_control_*_threshold attributes and reads them back. Only those two
// attribute files of the named supply below the root are opened for writing; the supply must be a
// system battery. The start level is written first when it lies below the present end level, else
// the end level first, so a driver that keeps start below end accepts both steps.
class ChargeLimitWriter {
public:
    enum class Outcome {
        Applied = 0,          // written; `end` and `start` hold what the driver kept
        NoSuchBattery = 3,    // no such system battery, or it has no threshold to set
        Refused = 4,          // the driver refused a value
        Failed = 5,           // any other failure
    };
    struct Result {
        Outcome outcome = Outcome::Failed;
        std::optional<int> end, start;   // read back after writing
        std::string error;
    };

    static Result apply(const std::string& root, const ChargeLimitRequest& request);
};
