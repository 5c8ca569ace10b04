#include "app/QVSingleInstance.h"
#include "history/store/QVHistoryStore.h"
#include "platform/dispatch/Background.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <optional>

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

// Sends `request` to the primary of this process from another thread (its answer needs this
// thread's event loop): whether it answered, or nothing when the asking did not end within 10 s.
std::optional<bool> askFromAnotherThread(QVSingleInstance::Request request)
{
    QObject receiver;   // an answer later than that is dropped with it
    std::optional<bool> answered;
    runInBackground(
        QStringLiteral("asker"), &receiver, [request] { return QVSingleInstance().notifyPrimary(5000, request); },
        [&](bool ok) { answered = ok; });
    waitFor(
        [&] {
            QCoreApplication::processEvents();
            return answered.has_value();
        },
        10000);
    return answered;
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

// Every request of a later launch reaches the running Voltara as itself, and is acknowledged.
TEST(QVSingleInstanceTest, EachRequestReachesThePrimary)
{
    using Request = QVSingleInstance::Request;
    QVSingleInstance primary;
    ASSERT_TRUE(primary.becomePrimary());
    EXPECT_FALSE(QVSingleInstance().becomePrimary());
    QList<Request> heard;
    QObject::connect(&primary, &QVSingleInstance::requested, [&](Request r) { heard << r; });

    for (const Request request : {Request::Reopen, Request::Preferences, Request::History, Request::TouchBar}) {
        SCOPED_TRACE(QVSingleInstance::lineFor(request).trimmed().toStdString());
        heard.clear();
        const std::optional<bool> answered = askFromAnotherThread(request);
        ASSERT_TRUE(answered.has_value());
        QCoreApplication::processEvents();
        EXPECT_TRUE(*answered);
        EXPECT_EQ(heard, QList<Request>{request});
    }
}

// A line that is no request (or far too long) gets no answer and changes nothing; the primary
// goes on answering the next one.
TEST(QVSingleInstanceTest, UnknownLinesAreRefused)
{
    QVSingleInstance primary;
    ASSERT_TRUE(primary.becomePrimary());
    int heard = 0;
    QObject::connect(&primary, &QVSingleInstance::requested, [&] { ++heard; });
    for (const QByteArray& line : {QByteArray("quit\n"), QByteArray(5000, 'x') + '\n', QByteArray("reopen")}) {
        QProcess client;
        client.start("python3", {"-c",
                                 "import socket,sys\n"
                                 "s=socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.sendall(sys.argv[2].encode());"
                                 " s.shutdown(socket.SHUT_WR); sys.stdout.write('sent;')\n"
                                 "try: sys.stdout.write(s.recv(16).decode())\n"
                                 "except ConnectionResetError: pass",
                                 QVSingleInstance::socketPath(), QString::fromLatin1(line)});
        ASSERT_TRUE(waitFor(
            [&] {
                QCoreApplication::processEvents();
                return client.state() == QProcess::NotRunning;
            },
            10000));
        // The client connected and sent its line, and the connection ended (closed or reset) without
        // an answer.
        EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
        EXPECT_EQ(client.readAllStandardOutput(), QByteArray("sent;"));
    }
    EXPECT_EQ(heard, 0);
    const std::optional<bool> answered = askFromAnotherThread(QVSingleInstance::Request::Reopen);
    ASSERT_TRUE(answered.has_value());
    EXPECT_TRUE(*answered);
}

} // namespace
