#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class QVUserDefaults;

// Writes the battery's metrics into a node_exporter textfile-collector folder (cli/MetricsTextfile)
// once a minute while "Write metrics for node_exporter" is on in Extras, and takes Voltara's file
// away again when it is turned off or the folder changes, so the collector never serves a reading
// that has stopped being renewed. The text is made on the main thread from the battery manager's
// reading; the file work, which can block on a slow or remote folder, runs off it, one operation at
// a time and in order. Main thread only.
class QVMetricsExporter : public QObject {
    Q_OBJECT
public:
    // The exporter of the application, on the standard settings.
    static QVMetricsExporter& sharedInstance();
    // An exporter on other settings (tests).
    explicit QVMetricsExporter(QVUserDefaults& defaults, QObject* parent = nullptr);
    ~QVMetricsExporter() override;

    // Follows the settings from now on: while on, writes at once and then every interval().
    void start();
    bool isWriting() const { return m_timer.isActive(); }
    // Seconds between writes, 60 unless changed.
    double interval() const { return m_timer.interval() / 1000.0; }
    void setInterval(double seconds) { m_timer.setInterval(static_cast<int>(seconds * 1000)); }

    // The outcome of the last file operation: none when it succeeded, else why it failed.
    const std::optional<QString>& lastError() const { return m_lastError; }
    // When the file was last written, or an invalid time.
    const QDateTime& lastWritten() const { return m_lastWritten; }

signals:
    // After each write: `error` is null when the file was written, else why it was not.
    void didWrite(const QString& error);
    // After the file was taken away (or found gone) on turning off or changing folder.
    void didRemove(const QString& error);

private:
    struct Operation {
        QString folder;
        std::optional<QByteArray> content;   // none: remove the file
    };

    void settingsDidChange();
    void writeNow();
    void enqueue(Operation operation);
    void runNext();

    QVUserDefaults& m_defaults;
    QTimer m_timer;
    bool m_started = false;
    // The folder written to last, whose file goes when the export stops or moves.
    QString m_folder;
    QList<Operation> m_queue;
    bool m_busy = false;
    std::optional<QString> m_lastError;
    QDateTime m_lastWritten;
};
