// The year page of the power history as a whole command (`voltara history power --range year`, a
// process of its own reading the store where it is) next to the floor: the sqlite3 program scanning
// the same rows' date and state columns (joined with their battery states, as the store keeps them).
// Both print to /dev/null; the store holds a laptop's minutes from the start of this year's page
// until now and is closed (no log, as when the tray application is not running).
#include "history/calendar/QVDateRange.h"
#include "history/store/QVHistoryStore.h"
#include "support/LaptopYear.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

struct YearStore {
    QTemporaryDir dir;
    QString path;
    int rows = 0;
};

const YearStore& yearStore()
{
    static YearStore* made = [] {
        auto* y = new YearStore;
        y->path = y->dir.filePath("Voltara.sqlite");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QDateTime first = QVDateRange::dateRangeForYearWithOffset(0, now).startDate();
        y->rows = static_cast<int>(std::min<qint64>(525'600, first.secsTo(now) / 60));
        QVHistoryStore store;
        store.openAtPath(y->path);
        store.saveInBackground(
            [&](QVPrivateContext& context) {
                forEachLaptopMinute(double(first.toSecsSinceEpoch()), y->rows,
                                    [&](const QVSnapshot& s) { context.insertSnapshot(s); });
            },
            nullptr);
        store.waitUntilWritten();
        return y;
    }();
    return *made;
}

double childCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void runCommand(benchmark::State& state, const QString& program, const QStringList& arguments)
{
    const double cpuBefore = childCpuSeconds();
    for (auto _ : state) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            state.SkipWithError(qPrintable(QStringLiteral("%1 failed").arg(program)));
            return;
        }
    }
    state.counters["rows"] = yearStore().rows;
    state.counters["cpu s/run"] = (childCpuSeconds() - cpuBefore) / double(state.iterations());
}

void BM_HistoryYearCommand(benchmark::State& state)
{
    const QString voltara = QDir(QCoreApplication::applicationDirPath()).filePath("../voltara");
    runCommand(state, voltara, {"history", "power", "--range", "year", "--store", yearStore().path});
    if (QFileInfo::exists(yearStore().path + "-wal"))
        state.SkipWithError("the command left the store's log behind");
}
BENCHMARK(BM_HistoryYearCommand)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_BareScanCommand(benchmark::State& state)
{
    const QString sqlite3 = QStandardPaths::findExecutable("sqlite3");
    if (sqlite3.isEmpty()) {
        state.SkipWithError("no sqlite3 program");
        return;
    }
    runCommand(state, sqlite3,
               {yearStore().path,
                "SELECT dateKey, isConnectedToPowerSource, isCharging, chargeLevel, isFullyCharged"
                " FROM QVSnapshot JOIN QVBatteryState ON QVBatteryState.id = QVSnapshot.stateId"});
}
BENCHMARK(BM_BareScanCommand)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace
