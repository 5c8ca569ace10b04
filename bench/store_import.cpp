// The history import: rows imported per second from a first-generation store (read, checked,
// de-duplicated against the history and written), with a progress report per row on the main thread.
#include "history/import/QVImportService.h"
#include "history/store/QVHistoryStore.h"
#include "support/FirstGenerationStore.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

namespace {

void BM_ImportFirstGenerationStore(benchmark::State& state)
{
    // The row count comes from Arg(100'000).
    const int rows = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString oldStore = makeFirstGenerationStore(dir.filePath("old"), rows, 0, false);
    int run = 0;
    std::int64_t imported = 0;
    for (auto _ : state) {
        QVHistoryStore store;
        // Each iteration imports into a new file named by `run`, so no run starts from a history
        // that an earlier run already filled.
        store.openAtPath(dir.filePath(QStringLiteral("history%1.sqlite").arg(run++)));
        QEventLoop loop;
        std::int64_t reports = 0;
        QVImportService::importFile(oldStore, store, [&reports](std::int64_t) { ++reports; },
                                         [&](const QVImportResult& result) {
                                             imported += result.imported;
                                             loop.quit();
                                         });
        // Blocks until the completion callback quits the loop. processEvents then runs any events
        // still queued before the report count is checked against the row count.
        loop.exec();
        QCoreApplication::processEvents();
        if (reports != rows)
            state.SkipWithError("progress was not reported for every row");
    }
    // kIsRate divides the total rows imported across all iterations by the elapsed time, which is
    // wall time because of UseRealTime. The result is rows per second.
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(imported), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportFirstGenerationStore)->Arg(100'000)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
