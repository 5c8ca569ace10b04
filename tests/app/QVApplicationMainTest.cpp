#include "app/QVSingleInstance.h"
#include "history/store/QVHistoryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>


namespace {

QProcessEnvironment trayEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VOLTARA_POWER_SUPPLY_ROOT", QString(VOLTARA_FIXTURES) + "/power_supply/shell-battery-42");
    return env;
}

bool waitFor(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// The built program: the first one stays, a second one hands over and exits at once, and the
// first one ends in order on SIGTERM, its store written and closed.
TEST(QVApplicationMainTest, SecondStartHandsOverAndTheFirstEndsCleanly)
{
    QTemporaryDir dir;
    const QString store = dir.filePath("Voltara.sqlite");
    QProcessEnvironment environment = trayEnvironment();
    environment.insert("VOLTARA_STORE", store);
    QProcess first;
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(VOLTARA_BINARY, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(waitFor([] { return QFileInfo::exists(QVSingleInstance::socketPath()); }, 20000));

    QProcess second;
    second.setProcessEnvironment(trayEnvironment());
    QElapsedTimer clock;
    clock.start();
    second.start(VOLTARA_BINARY, {});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    // The snapshot of the launch is in the store, and only the store file is left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Voltara.sqlite"});
    QVHistoryStore written;
    ASSERT_TRUE(written.openReadOnlyAtPath(store));
    EXPECT_GE(written.count(), 1);

    // The lock went with it: the next start is the first again.
    QVSingleInstance instance;
    EXPECT_TRUE(instance.becomePrimary());
}

// Ending with the preferences open: their window closes on the way out and lets its controller go
// on a later turn that never comes. The process must still end, and in order.
TEST(QVApplicationMainTest, EndsOnSigtermWithThePreferencesOpen)
{
    QTemporaryDir dir;
    QProcessEnvironment environment = trayEnvironment();
    environment.insert("VOLTARA_STORE", dir.filePath("Voltara.sqlite"));
    QProcess app;
    environment.insert("QT_LOGGING_RULES", "voltara.windows.debug=true");
    app.setProcessEnvironment(environment);
    app.start(VOLTARA_BINARY, {"--preferences"});
    ASSERT_TRUE(app.waitForStarted(10000));
    QByteArray log;
    const bool shown = waitFor(
        [&] {
            app.waitForReadyRead(50);
            log += app.readAllStandardError();
            return log.contains("KZPreferencesWindowController shows its window (visible: 1)");
        },
        20000);
    ASSERT_TRUE(shown) << log.toStdString();
    app.terminate();
    const bool ended = app.waitForFinished(20000);
    if (!ended)
        app.kill();
    ASSERT_TRUE(ended);
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

} // namespace
