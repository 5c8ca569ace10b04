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

#include <memory>
#include <string>

namespace {

const QString kOldStoreRelativePath = QStringLiteral("Data/Library/Application Support/Voltara/Voltara.sqlite");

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
    return oldObject.isComplete();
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
                      .arg(saved.ok ? QString() : QStringLiteral("; the save failed: ") + result->error));
        });
}

QVImportResult QVImportService::importRows(const QString& file, const ProgressBlock& progressBlock,
                                           QVPrivateContext& context)
{
    QVImportResult result;
    const std::unique_ptr<QVReadOnlyStore> oldStore = QVReadOnlyStore::openStore(file, &result.error);
    if (!oldStore)
        return result;
    const std::vector<QVSnapshot> rows = oldStore->fetchAll(&result.error);
    if (!result.error.isEmpty())
        return result;
    result.found = static_cast<std::int64_t>(rows.size());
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
