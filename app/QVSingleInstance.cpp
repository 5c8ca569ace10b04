#include "app/QVSingleInstance.h"

#include "platform/log/Log.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMetaEnum>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QByteArray kAcknowledged = "ok\n";
constexpr qsizetype kLongestLine = 64;   // a request is one short line; anything longer is not one

// The socket address of `path`; false when the path does not fit.
bool addressOf(const QString& path, sockaddr_un& address)
{
    const QByteArray encoded = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (encoded.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    return true;
}

// Waits up to the deadline for `events` on `fd`.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, int(deadline.remainingTime()));
        if (rc > 0)
            return (p.revents & events) != 0;
        if (rc == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

struct QVSingleInstance::Connection {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QByteArray line;
    QDeadlineTimer deadline;
};

QVSingleInstance::QVSingleInstance(QObject* parent)
    : QObject(parent)
{
    m_expiry.setSingleShot(true);
    connect(&m_expiry, &QTimer::timeout, this, &QVSingleInstance::dropExpired);
    m_resume.setSingleShot(true);
    connect(&m_resume, &QTimer::timeout, this, [this] {
        if (m_listening)
            m_listening->setEnabled(true);
    });
}

QVSingleInstance::~QVSingleInstance()
{
    while (!m_connections.empty())
        drop(m_connections.front().get());
    if (m_listener >= 0) {
        ::close(m_listener);
        QFile::remove(m_socketPath);
    }
}

QByteArray QVSingleInstance::lineFor(Request request)
{
    switch (request) {
    case Request::Reopen: return "reopen\n";
    case Request::Preferences: return "preferences\n";
    case Request::History: return "history\n";
    case Request::TouchBar: return "touch-bar\n";
    }
    return {};
}

bool QVSingleInstance::isPrivateDirectory(const QString& path, QString* why)
{
    const auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return refuse(QStringLiteral("it cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (S_ISLNK(info.st_mode))
        return refuse(QStringLiteral("it is a link"));
    if (!S_ISDIR(info.st_mode))
        return refuse(QStringLiteral("it is not a folder"));
    if (info.st_uid != ::geteuid())
        return refuse(QStringLiteral("it belongs to user %1").arg(info.st_uid));
    if ((info.st_mode & 07777) != 0700)
        return refuse(QStringLiteral("its mode is %1, not 0700").arg(info.st_mode & 07777, 4, 8, QLatin1Char('0')));
    return true;
}

QString QVSingleInstance::runtimeDirectory(QString* notice)
{
    QString passedOver;
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty()) {
        QString why;
        if (isPrivateDirectory(runtime, &why))
            return runtime;
        passedOver = QStringLiteral("XDG_RUNTIME_DIR %1 is not this user's private folder (%2)").arg(runtime, why);
    }

    // A folder of our own in the user's own cache folder.
    const auto fail = [&](const QString& reason) {
        if (notice)
            *notice = passedOver.isEmpty() ? reason : passedOver + QStringLiteral("; ") + reason;
        return QString();
    };
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return fail(QStringLiteral("there is no cache folder for the lock"));
    QDir().mkpath(cache);
    struct stat cacheInfo;
    if (::stat(QFile::encodeName(cache).constData(), &cacheInfo) != 0 || !S_ISDIR(cacheInfo.st_mode)
        || cacheInfo.st_uid != ::geteuid())
        return fail(QStringLiteral("the cache folder %1 is not this user's own").arg(cache));
    const QString fallback = cache + QStringLiteral("/voltara-runtime");
    const QByteArray encoded = QFile::encodeName(fallback);
    ::mkdir(encoded.constData(), 0700);   // fails harmlessly when it exists; checked below
    struct stat info;
    if (::lstat(encoded.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 07777) != 0700)
        ::chmod(encoded.constData(), 0700);   // our own folder, left open by someone's umask
    QString why;
    if (!isPrivateDirectory(fallback, &why))
        return fail(QStringLiteral("the folder %1 cannot be used for the lock: %2").arg(fallback, why));
    if (notice)
        *notice = passedOver;
    return fallback;
}

QString QVSingleInstance::socketPath()
{
    const QString directory = runtimeDirectory();
    return directory.isEmpty() ? QString() : directory + QStringLiteral("/voltara.socket");
}

QString QVSingleInstance::lockPath()
{
    const QString directory = runtimeDirectory();
    return directory.isEmpty() ? QString() : directory + QStringLiteral("/voltara.lock");
}

bool QVSingleInstance::becomePrimary()
{
    m_problem.clear();
    QString notice;
    const QString directory = runtimeDirectory(&notice);
    if (directory.isEmpty()) {
        m_problem = notice;
        return false;
    }
    if (!notice.isEmpty())
        QVLog(notice + QStringLiteral("; the lock and socket go to ") + directory);
    m_lock = std::make_unique<QLockFile>(directory + QStringLiteral("/voltara.lock"));
    m_lock->setStaleLockTime(0);   // a lock is stale only when its process is gone
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    // The lock is ours, so a socket file left behind is from a Voltara that died.
    m_socketPath = directory + QStringLiteral("/voltara.socket");
    QFile::remove(m_socketPath);
    sockaddr_un address;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;   // still the only Voltara; a later one just cannot reach it
    // Only this user may connect: the socket is created with no rights for others.
    const mode_t previous = ::umask(0077);
    const bool listening = addressOf(m_socketPath, address)
                           && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
                           && ::listen(fd, 8) == 0;
    ::umask(previous);
    if (!listening) {
        ::close(fd);
        return true;
    }
    m_listener = fd;
    m_listening = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_listening, &QSocketNotifier::activated, this, &QVSingleInstance::acceptConnections);
    return true;
}

void QVSingleInstance::acceptConnections()
{
    // At most one round of places per wake-up, so that a stream of callers cannot hold the event
    // loop; the notifier wakes us again for the rest.
    for (int accepted = 0; accepted < m_limit;) {
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors: the oldest caller gives way; with none of ours to give,
                // wait a moment rather than be woken again at once by the same pending caller.
                if (!m_connections.empty()) {
                    drop(m_connections.front().get());
                    continue;
                }
                m_listening->setEnabled(false);
                m_resume.start(100);
            }
            return;   // none left (EAGAIN), or a failed connection that the other side sees
        }
        ++accepted;
        if (int(m_connections.size()) >= m_limit)
            drop(m_connections.front().get());
        auto connection = std::make_unique<Connection>();
        Connection* c = connection.get();
        c->fd = client;
        c->deadline = QDeadlineTimer(m_timeoutMs);
        c->notifier = new QSocketNotifier(client, QSocketNotifier::Read, this);
        connect(c->notifier, &QSocketNotifier::activated, this, [this, c] { readRequest(c); });
        m_connections.push_back(std::move(connection));
        scheduleExpiry();
        // A caller sends its line right after connecting: it is usually here already.
        readRequest(c);
    }
}

void QVSingleInstance::readRequest(Connection* connection)
{
    QByteArray& line = connection->line;
    char buffer[kLongestLine];
    ssize_t n;
    while ((n = ::read(connection->fd, buffer, sizeof buffer)) > 0 && line.size() <= kLongestLine)
        line.append(buffer, n);
    const bool complete = line.contains('\n');
    if (!complete && n < 0 && errno == EAGAIN && line.size() <= kLongestLine)
        return;   // the rest is still on its way
    // A whole line, the end of the connection, an error or too much: the exchange is over.
    std::optional<Request> request;
    const QMetaEnum requests = QMetaEnum::fromType<Request>();
    for (int i = 0; complete && i < requests.keyCount(); ++i) {
        const auto candidate = static_cast<Request>(requests.value(i));
        if (line == lineFor(candidate))
            request = candidate;
    }
    if (request)
        (void)::send(connection->fd, kAcknowledged.constData(), size_t(kAcknowledged.size()), MSG_NOSIGNAL);
    drop(connection);
    if (request)
        emit requested(*request);
}

void QVSingleInstance::drop(Connection* connection)
{
    const auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                 [connection](const auto& c) { return c.get() == connection; });
    if (it == m_connections.end())
        return;
    // The notifier may be the one whose signal is running: it goes on a later turn.
    connection->notifier->setEnabled(false);
    connection->notifier->deleteLater();
    ::close(connection->fd);
    m_connections.erase(it);
    scheduleExpiry();
}

void QVSingleInstance::dropExpired()
{
    while (!m_connections.empty() && m_connections.front()->deadline.hasExpired())
        drop(m_connections.front().get());
    scheduleExpiry();
}

void QVSingleInstance::scheduleExpiry()
{
    if (m_connections.empty()) {
        m_expiry.stop();
        return;
    }
    // Every connection has the same time, so the oldest is the first to run out.
    m_expiry.start(int(std::max<qint64>(0, m_connections.front()->deadline.remainingTime())));
}

bool QVSingleInstance::notifyPrimary(int timeoutMs, Request request)
{
    const QDeadlineTimer deadline(timeoutMs);
    sockaddr_un address;
    const QString path = socketPath();
    if (path.isEmpty() || !addressOf(path, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A full backlog answers EAGAIN at once: try again until the deadline.
    bool connected = false;
    while (!(connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
           && (errno == EAGAIN || errno == EINTR) && !deadline.hasExpired())
        ::usleep(10000);
    bool answered = false;
    if (connected) {
        const QByteArray line = lineFor(request);
        if (::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL) == line.size()) {
            QByteArray reply;
            char buffer[16];
            while (!reply.contains('\n') && reply.size() < kLongestLine && waitFor(fd, POLLIN, deadline)) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                reply.append(buffer, n);
            }
            answered = reply == kAcknowledged;
        }
    }
    ::close(fd);
    return answered;
}
