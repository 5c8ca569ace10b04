#include "history/import/QVImportService.h"

#include "history/store/QVHistoryStore.h"
#include "history/store/QVReadOnlyStore.h"
#include "platform/dispatch/MainThread.h"
#include "platform/log/Log.h"

#include <QDir>
#include <QFileInfo>

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

const QString kOldStoreRelativePath = QStringLiteral("Data/Library/Application Support/Voltara/Voltara.sqlite");

const QString kUnreadable = QStringLiteral("Could not read the old database data.");

// The values a snapshot can hold. Wide enough for any battery and any clock that was ever set;
// anything beyond is damage, not a reading.
constexpr double kEarliestDate = 0;                  // 1970-01-01 (a clock that lost its time)
constexpr double kLatestDate = 4102444800;           // 2100-01-01
constexpr std::uint64_t kMaxMilliampHours = 1'000'000;
constexpr std::uint64_t kMaxCycles = 1'000'000;
constexpr qsizetype kMaxHealthTextLength = 256;
constexpr double kMaxWatts = 10'000;
constexpr double kMinCelsius = -100;
constexpr double kMaxCelsius = 200;
constexpr double kMaxSecondsRemaining = 10.0 * 365 * 24 * 3600;

} // namespace

QString QVImportService::oldStorePathForLocation(const QString& location)
{
    if (QFileInfo(location).isFile())
        return location;
    return QDir(location).filePath(kOldStoreRelativePath);
}

std::optional<std::int64_t> QVImportService::countItemsInStore(const QString& file, QString* error)
{
    const std::unique_ptr<QVReadOnlyStore> oldStore = QVReadOnlyStore::openStore(file, error);
    if (!oldStore)
        return std::nullopt;
    const std::int64_t count = oldStore->count(error);
    if (count < 0)
        return std::nullopt;
    return count;
}

bool QVImportService::oldObjectIsOkay(const QVSnapshot& oldObject)
{
    if (!oldObject.isComplete())
        return false;
    const auto within = [](double value, double min, double max) {
        return std::isfinite(value) && value >= min && value <= max;
    };
    // Every value must be one a battery can have; a row with one that is not is incomplete.
    const double time = *oldObject.timeRemainingEstimate;
    return within(*oldObject.date, kEarliestDate, kLatestDate)
        && within(*oldObject.chargeLevel, 0, 100)
        && *oldObject.currentCharge <= kMaxMilliampHours
        && *oldObject.maxCharge <= kMaxMilliampHours
        && *oldObject.maxCapacity <= kMaxMilliampHours
        && *oldObject.cycles <= kMaxCycles
        && oldObject.osxHealth->size() <= kMaxHealthTextLength
        && within(*oldObject.powerUsageWatts, 0, kMaxWatts)
        && within(*oldObject.temperature, kMinCelsius, kMaxCelsius)
        && (time == -1 || time == -2 || within(time, 0, kMaxSecondsRemaining));
}

QString QVImportService::formattedNumber(std::int64_t number)
{
    // A decimal formatter of the user's locale, which groups the digits as that locale does; made
    // once per thread and locale (the progress text is formatted for every row).
    thread_local std::unique_ptr<icu::NumberFormat> numberFormatter;
    thread_local std::string formatterLocale;
    const icu::Locale locale = icu::Locale::getDefault();
    if (!numberFormatter || formatterLocale != locale.getName()) {
        UErrorCode status = U_ZERO_ERROR;
        numberFormatter.reset(icu::NumberFormat::createInstance(locale, status));
        if (U_FAILURE(status))
            numberFormatter.reset();
        if (numberFormatter)
            numberFormatter->setGroupingUsed(true);
        formatterLocale = locale.getName();
    }
    if (!numberFormatter)
        return QString::number(number);
    icu::UnicodeString text;
    numberFormatter->format(static_cast<int64_t>(number), text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

void QVImportService::importFile(const QString& file, QVHistoryStore& store, ProgressBlock progressBlock,
                                 CompletionBlock completionBlock)
{
    // There is no sudden or automatic termination to hold off here; the store's writer finishes
    // every transaction it has begun, and a killed process leaves the store whole.
    auto result = std::make_shared<QVImportResult>();
    store.saveInBackground(
        [file, progressBlock = std::move(progressBlock), result](QVPrivateContext& context) {
            *result = importRows(file, progressBlock, context);
        },
        [result, completionBlock = std::move(completionBlock)](const QVSaveResult& saved) {
            result->saved = saved.ok;
            result->imported = saved.inserted;
            result->duplicates = saved.skippedDuplicates;
            if (!saved.ok && result->error.isEmpty())
                result->error = saved.error;
            if (completionBlock)
                completionBlock(*result);
            QVLog(QStringLiteral("Imported %1 of %2 snapshots; skipped %3 incomplete and %4 already in the history%5")
                      .arg(result->imported)
                      .arg(result->found)
                      .arg(result->incomplete)
                      .arg(result->duplicates)
                      .arg(!saved.ok               ? QStringLiteral("; the save failed: ") + result->error
                               : !result->error.isEmpty() ? QStringLiteral("; the import failed: ") + result->error
                                                          : QString()));
        });
}

QVImportResult QVImportService::importRows(const QString& file, const ProgressBlock& progressBlock,
                                           QVPrivateContext& context)
{
    QVImportResult result;
    const std::unique_ptr<QVReadOnlyStore> oldStore = QVReadOnlyStore::openStore(file, &result.error);
    if (!oldStore) {
        QVLog(QStringLiteral("Could not open the old store: %1").arg(result.error));
        result.error = kUnreadable;
        return result;
    }
    // A damaged file may count its rows (from an index) and still fail to give them: every counted
    // row must come back, or the run is a failure and nothing of it is stored.
    QString readError;
    const std::int64_t counted = oldStore->count(&readError);
    const std::vector<QVSnapshot> rows = counted < 0 ? std::vector<QVSnapshot>() : oldStore->fetchAll(&readError);
    result.found = std::max<std::int64_t>(0, counted);
    if (counted < 0 || !readError.isEmpty() || static_cast<std::int64_t>(rows.size()) != counted) {
        QVLog(QStringLiteral("Could not read the old snapshots: %1 counted, %2 read%3")
                  .arg(counted)
                  .arg(rows.size())
                  .arg(readError.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(readError)));
        result.error = kUnreadable;
        return result;
    }
    // Every row's index goes to the progress block on the main thread, in order. The indices travel
    // in small batches: one wake-up of the main thread per row would cost more than the import.
    constexpr std::int64_t batch = 64;
    std::int64_t firstUnreported = 0;
    const auto report = [&](std::int64_t end) {
        if (progressBlock && end > firstUnreported)
            dispatchToMainThread([progressBlock, from = firstUnreported, end] {
                for (std::int64_t index = from; index < end; ++index)
                    progressBlock(index);
            });
        firstUnreported = end;
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QVSnapshot& oldObject = rows[i];
        if (oldObjectIsOkay(oldObject)) {
            QVariantMap dictionary = oldObject.dictionaryRepresentation();
            dictionary.insert(QStringLiteral("date"), *oldObject.date);   // the instant exactly as stored
            context.importObject(dictionary);
        } else {
            ++result.incomplete;
        }
        const auto index = static_cast<std::int64_t>(i);
        if ((index + 1) % batch == 0)
            report(index + 1);
    }
    report(static_cast<std::int64_t>(rows.size()));
    return result;
}
