#include "app/QVSingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMetaEnum>
#include <QSocketNotifier>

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

QVSingleInstance::QVSingleInstance(QObject* parent)
    : QObject(parent)
{
}

QVSingleInstance::~QVSingleInstance()
{
    if (m_listener >= 0) {
        ::close(m_listener);
        QFile::remove(socketPath());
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

QString QVSingleInstance::runtimeDirectory()
{
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime;
    const QString fallback = QDir::tempPath() + QStringLiteral("/voltara-%1").arg(::getuid());
    QDir().mkpath(fallback);
    QFile::setPermissions(fallback, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return fallback;
}

QString QVSingleInstance::socketPath()
{
    return runtimeDirectory() + QStringLiteral("/voltara.socket");
}

QString QVSingleInstance::lockPath()
{
    return runtimeDirectory() + QStringLiteral("/voltara.lock");
}

bool QVSingleInstance::becomePrimary()
{
    m_lock = std::make_unique<QLockFile>(lockPath());
    m_lock->setStaleLockTime(0);   // a lock is stale only when its process is gone
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    // The lock is ours, so a socket file left behind is from a Voltara that died.
    QFile::remove(socketPath());
    sockaddr_un address;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;   // still the only Voltara; a later one just cannot reach it
    // Only this user may connect: the socket is created with no rights for others.
    const mode_t previous = ::umask(0077);
    const bool listening = addressOf(socketPath(), address)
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
    for (;;) {
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0)
            return;   // none left (EAGAIN), or a failed connection that the other side sees
        auto* notifier = new QSocketNotifier(client, QSocketNotifier::Read, this);
        notifier->setProperty("line", QByteArray());
        connect(notifier, &QSocketNotifier::activated, this, [this, client, notifier] { readRequest(client, notifier); });
    }
}

void QVSingleInstance::readRequest(int client, QSocketNotifier* notifier)
{
    QByteArray line = notifier->property("line").toByteArray();
    char buffer[kLongestLine];
    ssize_t n;
    while ((n = ::read(client, buffer, sizeof buffer)) > 0 && line.size() <= kLongestLine)
        line.append(buffer, n);
    const bool complete = line.contains('\n');
    if (!complete && n < 0 && errno == EAGAIN && line.size() <= kLongestLine) {
        notifier->setProperty("line", line);   // the rest is still on its way
        return;
    }
    // A whole line, the end of the connection, an error or too much: the exchange is over.
    notifier->setEnabled(false);
    notifier->deleteLater();
    std::optional<Request> request;
    const QMetaEnum requests = QMetaEnum::fromType<Request>();
    for (int i = 0; complete && i < requests.keyCount(); ++i) {
        const auto candidate = static_cast<Request>(requests.value(i));
        if (line == lineFor(candidate))
            request = candidate;
    }
    if (request)
        (void)::send(client, kAcknowledged.constData(), size_t(kAcknowledged.size()), MSG_NOSIGNAL);
    ::close(client);
    if (request)
        emit requested(*request);
}

bool QVSingleInstance::notifyPrimary(int timeoutMs, Request request)
{
    const QDeadlineTimer deadline(timeoutMs);
    sockaddr_un address;
    if (!addressOf(socketPath(), address))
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
