#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <memory>

class QSocketNotifier;

// One tray application per user. The first Voltara holds a lock file and listens on a Unix socket
// in a folder that only this user can reach; a later one finds the lock taken, sends the running
// one its request (one line) and exits once it is acknowledged. Plain sockets and socket notifiers
// keep the network library out of the resident tray application.
//
// The folder is $XDG_RUNTIME_DIR when that is the user's own private folder (a real folder, not a
// link, owned by the user, mode 0700). Sessions without one (su, ssh, minimal sessions) use
// "voltara-runtime" in the user's own cache folder, made private. A folder that another user could
// have made or entered is never used: its lock could be removed and its socket answered by
// someone else.
//
// The running Voltara serves a bounded number of connections at once; a connection that does not
// deliver its line in time is closed, and when there are more callers than places the oldest
// gives way. Running out of descriptors pauses accepting for a moment instead of retrying at once.
class QVSingleInstance : public QObject {
    Q_OBJECT
public:
    // What a later launch asks of the running Voltara.
    enum class Request {
        Reopen,        // a plain second launch
        Preferences,   // voltara --preferences
        History,       // voltara --history
        TouchBar,      // voltara --touch-bar
    };
    Q_ENUM(Request)

    explicit QVSingleInstance(QObject* parent = nullptr);
    ~QVSingleInstance() override;

    // Takes the lock and starts listening. False when another Voltara already runs, or when no
    // private folder can be had for the lock (then problem() says why).
    bool becomePrimary();
    // Why becomePrimary() failed although no other Voltara runs; empty otherwise.
    QString problem() const { return m_problem; }
    // Sends `request` to the running Voltara. True when it answered within `timeoutMs`.
    bool notifyPrimary(int timeoutMs = 3000, Request request = Request::Reopen);

    // The line that carries a request ("reopen", "preferences", "history", "touch-bar").
    static QByteArray lineFor(Request request);

    // The folder of the lock and the socket (see above); empty when no private folder can be had.
    // `notice` receives why $XDG_RUNTIME_DIR was passed over, or why no folder could be had.
    static QString runtimeDirectory(QString* notice = nullptr);
    // Whether `path` is a folder that only this user reaches: a real folder (not a link), owned by
    // the effective user, mode 0700. `why` receives the reason when it is not.
    static bool isPrivateDirectory(const QString& path, QString* why = nullptr);
    static QString socketPath();
    static QString lockPath();

    // Connections served at once (at least 1) and how long one may take to deliver its line.
    static constexpr int kConnectionLimit = 16;
    static constexpr int kConnectionTimeoutMs = 5000;
    void setConnectionLimit(int limit) { m_limit = std::max(1, limit); }
    void setConnectionTimeout(int ms) { m_timeoutMs = ms; }
    // Connections open now.
    int connectionCount() const { return int(m_connections.size()); }

signals:
    // Another Voltara was started with `request`.
    void requested(QVSingleInstance::Request request);

private:
    struct Connection;
    void acceptConnections();
    void readRequest(Connection* connection);
    void drop(Connection* connection);
    void dropExpired();
    void scheduleExpiry();

    std::unique_ptr<QLockFile> m_lock;
    QString m_socketPath;
    QString m_problem;
    int m_listener = -1;
    QSocketNotifier* m_listening = nullptr;
    std::deque<std::unique_ptr<Connection>> m_connections;   // oldest first
    QTimer m_expiry;   // fires when the oldest connection's time is up
    QTimer m_resume;   // accepts again after running out of descriptors
    int m_limit = kConnectionLimit;
    int m_timeoutMs = kConnectionTimeoutMs;
};
