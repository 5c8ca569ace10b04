// The power_supply reader's fuzz test at length: a million random trees (VOLTARA_FUZZ_COUNT to
// change it), each read as a refresh reads it; every output within its range, no hang, no file of
// the tree changed.
#include "support/FuzzRun.h"
#include "support/PowerSupplyFuzzer.h"

#include <QTemporaryDir>

namespace {

void BM_FuzzPowerSupplyTrees(benchmark::State& state)
{
    QTemporaryDir work;
    PowerSupplyFuzzer fuzzer(work.path());
    runFuzzCases(state, "trees", fuzzSetting("VOLTARA_FUZZ_COUNT", 1'000'000), [&](std::uint64_t seed) {
        const QString root = fuzzer.writeTree(seed);
        const QByteArray before = PowerSupplyFuzzer::fingerprint(root);
        qputenv("VOLTARA_POWER_SUPPLY_ROOT", root.toUtf8());
        QString fault = PowerSupplyFuzzer::checkReading();
        if (PowerSupplyFuzzer::fingerprint(root) != before)
            fault += QStringLiteral(" the tree changed");
        return fault;
    });
}
BENCHMARK(BM_FuzzPowerSupplyTrees)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
