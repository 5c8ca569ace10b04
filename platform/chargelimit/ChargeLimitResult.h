#pragma once

#include <QString>

#include <optional>

// What became of a request to set the charge limit: the levels the driver kept (read back after
// writing) and, when something went wrong or the driver kept other levels, the reason in words.
struct ChargeLimitResult {
    bool ok = false;
    std::optional<qint64> end, start;
    QString message;   // empty when the driver kept what was asked
};
