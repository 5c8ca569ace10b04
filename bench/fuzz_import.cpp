// The importer's fuzz test at length: a hundred thousand byte-flipped stores and stores of strange
// values (VOLTARA_FUZZ_COUNT to change it), each imported as the import window and `voltara import`
// do; failures reported as failures, counts that add up, only sound rows stored, the old store
// never changed, no hang.
#include "support/FuzzRun.h"
#include "support/StoreFuzzer.h"

#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

void BM_FuzzImportStores(benchmark::State& state)
{
    QTemporaryDir work;
    StoreFuzzer fuzzer(work.path() + "/old");
    std::unique_ptr<QVHistoryStore> target;
    int targets = 0;
    runFuzzCases(state, "stores", fuzzSetting("VOLTARA_FUZZ_COUNT", 100'000), [&](std::uint64_t seed) {
        QString fault;
        // A new history now and then, after checking every row of the last one.
        if (!target || seed % 500 == 0) {
            if (target)
                fault = StoreFuzzer::checkStoredRows(*target);
            if (target) {
                const QString old = target->path();
                target.reset();
                for (const char* suffix : {"", "-wal", "-shm"})
                    QFile::remove(old + suffix);
            }
            target = std::make_unique<QVHistoryStore>();
            const QString path = work.filePath(QStringLiteral("history-%1.sqlite").arg(targets++));
            QFile::remove(path);
            target->openAtPath(path);
        }
        if (fault.isEmpty())
            fault = StoreFuzzer::checkImport(fuzzer.writeStore(seed), *target);
        return fault;
    });
    static std::string lastFault;
    if (target)
        lastFault = StoreFuzzer::checkStoredRows(*target).toStdString();
    if (!lastFault.empty())
        state.SkipWithError(lastFault.c_str());
}
BENCHMARK(BM_FuzzImportStores)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
