// The main window: opening it (click to the first complete paint), one refresh of all five modules,
// the memory of opening and closing it 100 times, and the work done while it stays open.
#include "settings/QVUserDefaults.h"
#include "battery/QVBatteryManager.h"
#include "platform/notifications/NotificationCenter.h"
#include "window/QVMainWindowController.h"
#include "window/QVModuleListViewController.h"

#include "support/RunBenchmarks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

namespace {

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::shared_ptr<QVMainWindowController> mainWindow()
{
    // Made once and kept to the end of the process (it must not outlive the application object).
    static auto* controller = [] {
        qputenv("VOLTARA_POWER_SUPPLY_ROOT", QByteArray(VOLTARA_FIXTURES "/power_supply/charge_discharging"));
        return new std::shared_ptr<QVMainWindowController>(KZWindowController::controller<QVMainWindowController>());
    }();
    return *controller;
}

// Show without a fade, then paint the whole window once.
void openAndPaint(QVMainWindowController& controller)
{
    controller.actuallyShowWindow(false);
    controller.window()->repaint();
}

void BM_OpenWindow(benchmark::State& state)
{
    auto controller = mainWindow();
    for (auto _ : state) {
        openAndPaint(*controller);
        state.PauseTiming();
        controller->actuallyHideWindow(false);
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond);

void BM_RefreshAllModules(benchmark::State& state)
{
    auto controller = mainWindow();
    openAndPaint(*controller);
    for (auto _ : state)
        controller->moduleListViewController()->updateModules();
    controller->actuallyHideWindow(false);
}
BENCHMARK(BM_RefreshAllModules)->Unit(benchmark::kMicrosecond);

// One open and close as a person makes it: the window is shown, painted and left to do what it does
// when shown (its events run), then hidden.
void openAndClose(QVMainWindowController& controller)
{
    openAndPaint(controller);
    QApplication::processEvents();
    controller.actuallyHideWindow(false);
    QApplication::processEvents();
}

// Resident memory after the first close, and its growth over 100 more opens and closes.
void BM_OpenClose100Memory(benchmark::State& state)
{
    auto controller = mainWindow();
    for (auto _ : state) {
        openAndClose(*controller);
        const long first = residentKiB();
        long after10 = 0;
        for (int i = 0; i < 100; ++i) {
            openAndClose(*controller);
            if (i == 9)
                after10 = residentKiB();
        }
        state.counters["rss_growth_first10_KiB"] = double(after10 - first);
        const long after100 = residentKiB();
        for (int i = 0; i < 100; ++i)
            openAndClose(*controller);
        state.counters["rss_after_first_close_KiB"] = double(first);
        state.counters["rss_growth_KiB"] = double(after100 - first);
        // The next hundred: growth that goes on is a leak, growth that stops is caches filling up.
        state.counters["rss_growth_next100_KiB"] = double(residentKiB() - after100);
    }
}
BENCHMARK(BM_OpenClose100Memory)->Iterations(1)->Unit(benchmark::kMillisecond);

// 20 s with the window open and a refresh interval of 1 s: the readings made and the CPU used.
void BM_OpenWindowFor20s(benchmark::State& state)
{
    QVUserDefaults::standardUserDefaults().setRefreshInterval(1);
    auto controller = mainWindow();
    for (auto _ : state) {
        int readings = 0;
        QObject observation;
        NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("QVValuesDidChangeNotification"), nullptr, [&readings](const Notification&) { ++readings; },
            &observation);
        openAndPaint(*controller);
        const double cpuBefore = cpuSeconds();
        QEventLoop loop;
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        state.counters["readings_in_20s"] = readings;
        state.counters["cpu_ms_in_20s"] = (cpuSeconds() - cpuBefore) * 1000;
        controller->actuallyHideWindow(false);
    }
}
BENCHMARK(BM_OpenWindowFor20s)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform and a private home, so the user's settings stay untouched.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
