#pragma once

#include "history/store/QVSnapshot.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QVHistoryStore;
class QVPrivateContext;

// What an import run did; logged at its end and shown by the import window and `voltara import`.
struct QVImportResult {
    bool saved = false;               // the rows reached the store file
    std::int64_t found = 0;           // rows of the old store
    std::int64_t imported = 0;        // rows written
    std::int64_t incomplete = 0;      // rows skipped for a missing or impossible value
    std::int64_t duplicates = 0;      // rows skipped because the history has a row of the same date
    QString error;                    // set when the run failed: then nothing of it was stored
};

// The import of an old store file into the history store, without any window: the folder
// checks, the count of what is there, and the background copy with its progress. The import
// window and `voltara import` are both built on it.
class QVImportService {
public:
    using ProgressBlock = std::function<void(std::int64_t index)>;
    using CompletionBlock = std::function<void(const QVImportResult& result)>;

    // The old store file for a picked location: the location itself when it is a file, else
    // "Data/Library/Application Support/Voltara/Voltara.sqlite" below the folder.
    static QString oldStorePathForLocation(const QString& location);
    // The number of snapshots in the old store, counted with one query; none (with `error` set)
    // when the file cannot be read as a store or its rows cannot be counted.
    static std::optional<std::int64_t> countItemsInStore(const QString& file, QString* error = nullptr);
    // True when all 13 attributes have a value and each is one a battery can have: finite, a
    // charge level of 0 to 100 %, a date from 1970 to 2100, capacities, cycles, power, temperature
    // and remaining time within physical bounds (-1 and -2 are the time's markers).
    static bool oldObjectIsOkay(const QVSnapshot& oldObject);
    // The number with the user's grouping separators.
    static QString formattedNumber(std::int64_t number);

    // Reads the old store once on the store's writer thread and hands every complete row to the
    // store: progress for every old row (by index) and the completion on the main thread.
    static void importFile(const QString& file, QVHistoryStore& store, ProgressBlock progressBlock,
                           CompletionBlock completionBlock);
    // The work inside the background save; returns the counts it can know there.
    static QVImportResult importRows(const QString& file, const ProgressBlock& progressBlock,
                                     QVPrivateContext& context);
};
