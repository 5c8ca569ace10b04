#include "app/QVSingleInstance.h"
#include "platform/dispatch/Background.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ::testing::HasSubstr;

// A user who is not us: the folders it owns are someone else's.
constexpr uid_t kOtherUser = 65534;

bool waitFor(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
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
    waitFor([&] { return answered.has_value(); }, 10000);
    return answered;
}

// CPU time of this thread, in milliseconds.
double threadCpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The CPU time this thread spends running its event loop for `ms`.
double cpuMsOfIdleLoop(int ms)
{
    const double before = threadCpuMs();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return threadCpuMs() - before;
}

// Sets XDG_RUNTIME_DIR for a scope (unset for a null value) and puts the previous value back.
class RuntimeDirScope {
public:
    explicit RuntimeDirScope(const QString& value)
        : m_previous(qgetenv("XDG_RUNTIME_DIR"))
    {
        if (value.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(value));
    }
    ~RuntimeDirScope() { qputenv("XDG_RUNTIME_DIR", m_previous); }

private:
    QByteArray m_previous;
};

QString fallbackDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/voltara-runtime";
}

bool makeFolder(const QString& path, mode_t mode, uid_t owner = ::geteuid())
{
    const QByteArray p = QFile::encodeName(path);
    return ::mkdir(p.constData(), mode) == 0 && ::chmod(p.constData(), mode) == 0
           && ::chown(p.constData(), owner, uid_t(-1)) == 0;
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
        ASSERT_TRUE(waitFor([&] { return client.state() == QProcess::NotRunning; }, 10000));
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

// $XDG_RUNTIME_DIR holds the lock and socket only when it is this user's private folder. Anything
// else (another user's folder, one open to others, a plain file, a link, nothing) is passed over
// with a reason for a private folder in the user's cache folder, where a primary and a later
// launch find each other; the passed-over place gets nothing written into it.
TEST(QVSingleInstanceTest, OnlyThisUsersPrivateRuntimeFolderIsUsed)
{
    QTemporaryDir places;
    struct Case {
        const char* name;
        std::function<bool(const QString&)> make;
        bool used;
    };
    const QString ownPrivate = places.filePath("own-private");
    ASSERT_TRUE(makeFolder(ownPrivate, 0700));
    const std::vector<Case> cases{
        {"this user's private folder", [](const QString& p) { return makeFolder(p, 0700); }, true},
        {"another user's folder", [](const QString& p) { return makeFolder(p, 0700, kOtherUser); }, false},
        {"a folder open to others", [](const QString& p) { return makeFolder(p, 0777); }, false},
        {"a folder readable by the group", [](const QString& p) { return makeFolder(p, 0750); }, false},
        {"a plain file",
         [](const QString& p) {
             QFile f(p);
             return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
         },
         false},
        {"a link to a private folder", [&](const QString& p) { return QFile::link(ownPrivate, p); }, false},
        {"a missing folder", [](const QString&) { return true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString place = places.filePath(QString::fromLatin1(c.name).replace(' ', '-'));
        if (QByteArray(c.name).startsWith("another user") && ::geteuid() != 0)
            continue;   // only root can give a folder away
        ASSERT_TRUE(c.make(place));
        RuntimeDirScope scope(place);

        QString notice;
        const QString directory = QVSingleInstance::runtimeDirectory(&notice);
        if (c.used) {
            EXPECT_EQ(directory, place);
            EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
        } else {
            EXPECT_EQ(directory, fallbackDirectory());
            EXPECT_TRUE(QVSingleInstance::isPrivateDirectory(directory));
            EXPECT_THAT(notice.toStdString(), HasSubstr(place.toStdString()));
        }

        {
            QVSingleInstance primary;
            ASSERT_TRUE(primary.becomePrimary());
            EXPECT_TRUE(QFile::exists(directory + "/voltara.lock"));
            EXPECT_FALSE(QVSingleInstance().becomePrimary());
            const std::optional<bool> answered = askFromAnotherThread(QVSingleInstance::Request::Reopen);
            ASSERT_TRUE(answered.has_value());
            EXPECT_TRUE(*answered);
        }
        if (!c.used && QFileInfo(place).isDir() && !QFileInfo(place).isSymLink()) {
            EXPECT_TRUE(QDir(place).isEmpty());
        }
        EXPECT_TRUE(QDir(ownPrivate).isEmpty());   // the link's target was not used either
    }
}

// The fallback folder itself is checked the same way: one that another user made, or a link or a
// file in its place, leaves no place for the lock, and the start is refused with the reason rather
// than shared. Our own folder that was left open is closed and used.
TEST(QVSingleInstanceTest, AFallbackFolderThatIsNotOursRefusesTheStart)
{
    RuntimeDirScope scope{QString()};
    const QString fallback = fallbackDirectory();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(fallback).absolutePath()));
    QTemporaryDir elsewhere;
    ASSERT_TRUE(makeFolder(elsewhere.filePath("ours"), 0700));
    struct Case {
        const char* name;
        std::function<bool()> make;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"another user's folder", [&] { return makeFolder(fallback, 0700, kOtherUser); }, "belongs to user 65534"},
        {"a link", [&] { return QFile::link(elsewhere.filePath("ours"), fallback); }, "is a link"},
        {"a plain file",
         [&] {
             QFile f(fallback);
             return f.open(QIODevice::WriteOnly);
         },
         "not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (QByteArray(c.name).startsWith("another user") && ::geteuid() != 0)
            continue;   // only root can give a folder away
        if (!QFileInfo(fallback).isSymLink())
            QDir(fallback).removeRecursively();
        QFile::remove(fallback);
        ASSERT_TRUE(c.make());
        QVSingleInstance instance;
        EXPECT_FALSE(instance.becomePrimary());
        EXPECT_THAT(instance.problem().toStdString(), HasSubstr(fallback.toStdString()));
        EXPECT_THAT(instance.problem().toStdString(), HasSubstr(c.reason));
        EXPECT_FALSE(instance.notifyPrimary(500));
        EXPECT_TRUE(QDir(elsewhere.filePath("ours")).isEmpty());
        if (QFileInfo(fallback).isDir() && !QFileInfo(fallback).isSymLink()) {
            EXPECT_TRUE(QDir(fallback).isEmpty());
        }
    }

    if (!QFileInfo(fallback).isSymLink())
        QDir(fallback).removeRecursively();
    QFile::remove(fallback);
    ASSERT_TRUE(makeFolder(fallback, 0755));
    QVSingleInstance instance;
    EXPECT_TRUE(instance.becomePrimary()) << instance.problem().toStdString();
    EXPECT_TRUE(QVSingleInstance::isPrivateDirectory(fallback));
}

// A client that connects a given number of times, keeps every connection idle, and on "count"
// tells how many of them the other side has closed.
const char* const kFlooder = R"(
import resource, socket, sys, time
path, count = sys.argv[1], int(sys.argv[2])
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
count = min(count, hard - 64)
resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, count + 64), hard))
held = []
deadline = time.monotonic() + 50
while len(held) < count and time.monotonic() < deadline:
    s = socket.socket(socket.AF_UNIX)
    s.setblocking(False)
    try:
        s.connect(path)
        held.append(s)
    except BlockingIOError:   # the backlog is full until the other side accepts
        s.close()
        time.sleep(0.001)
print('held', len(held), flush=True)
for command in sys.stdin:
    closed = 0
    for s in held:
        s.setblocking(False)
        try:
            closed += s.recv(1) == b''
        except BlockingIOError:
            pass
        except ConnectionResetError:
            closed += 1
    print('closed', closed, flush=True)
)";

// A flood of 2,000 idle connections: the primary never holds more than its limit, stays idle
// while they hang on, answers a real request at once, and closes every idle connection after the
// timeout.
TEST(QVSingleInstanceTest, AFloodOfIdleConnectionsIsBoundedAndTimesOut)
{
    QVSingleInstance primary;
    primary.setConnectionLimit(16);
    primary.setConnectionTimeout(400);
    ASSERT_TRUE(primary.becomePrimary());
    int heard = 0;
    QObject::connect(&primary, &QVSingleInstance::requested, [&] { ++heard; });

    QProcess flooder;
    flooder.start("python3", {"-c", kFlooder, QVSingleInstance::socketPath(), "2000"});
    int most = 0;
    QByteArray line;
    ASSERT_TRUE(waitFor(
        [&] {
            most = std::max(most, primary.connectionCount());
            if (flooder.canReadLine())
                line = flooder.readLine().trimmed();
            return !line.isEmpty() || flooder.state() == QProcess::NotRunning;
        },
        60000));
    ASSERT_TRUE(line.startsWith("held ")) << flooder.readAllStandardError().toStdString();
    const int held = line.mid(5).toInt();
    EXPECT_GE(held, 900);
    EXPECT_LE(most, 16);

    // Held open by the flooder, the connections cost the primary nothing while it waits.
    EXPECT_LT(cpuMsOfIdleLoop(1000), 200);

    const std::optional<bool> answered = askFromAnotherThread(QVSingleInstance::Request::Reopen);
    ASSERT_TRUE(answered.has_value());
    EXPECT_TRUE(*answered);
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, 1);

    // After the timeout every idle connection has been closed.
    EXPECT_TRUE(waitFor([&] { return primary.connectionCount() == 0; }, 5000));
    flooder.write("count\n");
    line.clear();
    ASSERT_TRUE(waitFor(
        [&] {
            if (flooder.canReadLine())
                line = flooder.readLine().trimmed();
            return !line.isEmpty();
        },
        20000));
    EXPECT_EQ(line, "closed " + QByteArray::number(held));
    flooder.closeWriteChannel();
    EXPECT_TRUE(flooder.waitForFinished(10000));
}

// With no descriptor left to accept a caller, the primary waits instead of being woken again and
// again by the same pending caller; the caller is answered once descriptors are free again.
TEST(QVSingleInstanceTest, RunningOutOfDescriptorsDoesNotSpin)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' runtimes open descriptors of their own to check memory (without one, a sound
    // object reads as having no type): starving the process of descriptors only tests them.
    GTEST_SKIP() << "not run under a sanitizer: its runtime needs descriptors of its own";
#endif
    QVSingleInstance primary;
    ASSERT_TRUE(primary.becomePrimary());
    int heard = 0;
    QObject::connect(&primary, &QVSingleInstance::requested, [&] { ++heard; });

    QProcess client;
    client.start("python3", {"-c",
                             "import socket,sys\n"
                             "s=socket.socket(socket.AF_UNIX); s.settimeout(20); s.connect(sys.argv[1]);"
                             " s.sendall(b'reopen\\n'); print('sent', flush=True)\n"
                             "sys.stdout.write(s.recv(16).decode())",
                             QVSingleInstance::socketPath()});
    ASSERT_TRUE(client.waitForStarted(10000));

    // Take every descriptor this process may still open.
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &previous), 0);
    int highest = 0;
    for (const QString& entry : QDir("/proc/self/fd").entryList(QDir::Files | QDir::System))
        highest = std::max(highest, entry.toInt());
    rlimit starved = previous;
    starved.rlim_cur = rlim_t(highest + 1);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &starved), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        fillers.push_back(fd);
    const auto release = [&] {
        for (int fd : fillers)
            ::close(fd);
        fillers.clear();
        ::setrlimit(RLIMIT_NOFILE, &previous);
    };

    const bool sent = waitFor([&] { return client.canReadLine(); }, 20000);
    const double cpu = cpuMsOfIdleLoop(1000);
    const int heardWhileStarved = heard;
    release();
    ASSERT_TRUE(sent) << client.readAllStandardError().toStdString();
    EXPECT_LT(cpu, 200);
    EXPECT_EQ(heardWhileStarved, 0);

    ASSERT_TRUE(waitFor([&] { return client.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(client.readAllStandardOutput(), QByteArray("sent\nok\n"));
    EXPECT_EQ(heard, 1);
}

} // namespace
