#pragma once

#include <QString>

#include <cstdint>

// What a background save did, handed to its completion.
struct QVSaveResult {
    bool ok = false;                 // the transaction reached the file
    std::int64_t inserted = 0;       // rows written
    std::int64_t skippedDuplicates = 0;   // rows left out because a stored row has the same date
    QString error;
};
