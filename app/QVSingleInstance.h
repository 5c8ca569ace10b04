#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

// One tray application per user session. The first Voltara holds a lock file and listens on a
// Unix socket in $XDG_RUNTIME_DIR; a later one finds the lock taken, sends the running one its
// request (one line) and exits once it is acknowledged. Plain sockets and socket notifiers keep
// the network library out of the resident tray application.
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

    // Takes the lock and starts listening. False when another Voltara already runs.
    bool becomePrimary();
    // Sends `request` to the running Voltara. True when it answered within `timeoutMs`.
    bool notifyPrimary(int timeoutMs = 3000, Request request = Request::Reopen);

    // The line that carries a request ("reopen", "preferences", "history", "touch-bar").
    static QByteArray lineFor(Request request);

    // The folder of the lock and the socket ($XDG_RUNTIME_DIR, else a private folder in /tmp).
    static QString runtimeDirectory();
    static QString socketPath();
    static QString lockPath();

signals:
    // Another Voltara was started with `request`.
    void requested(QVSingleInstance::Request request);

private:
    void acceptConnections();
    void readRequest(int client, QSocketNotifier* notifier);

    std::unique_ptr<QLockFile> m_lock;
    int m_listener = -1;
    QSocketNotifier* m_listening = nullptr;
};
