/*
 * Writes the battery's metrics to a textfile folder while the setting is on, and removes the file
 * when the export stops or moves to another folder. Observers on the two settings call
 * settingsDidChange, which starts or stops a one-minute timer and queues a removal for a folder
 * that is no longer written. Writes and removals go through a queue that runs one operation at a
 * time in the background. Each result returns on the main thread, where errors are logged and
 * didWrite or didRemove is emitted.
 */
#include "app/QVMetricsExporter.h"

#include "battery/QVBatteryManager.h"
#include "cli/MetricsTextfile.h"
#include "cli/OpenMetricsReport.h"
#include "platform/dispatch/Background.h"
#include "platform/log/Log.h"
#include "settings/QVUserDefaults.h"

QVMetricsExporter& QVMetricsExporter::sharedInstance()
{
    static QVMetricsExporter* exporter = new QVMetricsExporter(QVUserDefaults::standardUserDefaults());
    return *exporter;
}

QVMetricsExporter::QVMetricsExporter(QVUserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults)
{
    m_timer.setInterval(60 * 1000);
    connect(&m_timer, &QTimer::timeout, this, [this] { writeNow(); });
}

QVMetricsExporter::~QVMetricsExporter()
{
    m_defaults.removeObserver(this);
}

void QVMetricsExporter::start()
{
    if (m_started)
        return;
    m_started = true;
    // Both the switch and the folder are watched, and either change goes through
    // settingsDidChange.
    for (const char* key : {QVUserDefaults::kWritesTextfileMetrics, QVUserDefaults::kTextfileMetricsFolder})
        m_defaults.addObserver(QLatin1String(key), [this](const QVariant&) { settingsDidChange(); }, this);
    settingsDidChange();
}

void QVMetricsExporter::settingsDidChange()
{
    const bool on = m_defaults.writesTextfileMetrics();
    const QString folder = m_defaults.textfileMetricsFolder();
    // Voltara's file leaves the folder it no longer renews.
    if (!m_folder.isEmpty() && (!on || folder != m_folder)) {
        enqueue({m_folder, std::nullopt});
        m_folder.clear();
    }
    if (!on) {
        m_timer.stop();
        return;
    }
    // A new folder restarts the timer and writes at once instead of waiting a minute; a
    // notification that changed nothing does nothing here.
    if (!m_timer.isActive() || folder != m_folder) {
        m_timer.start();
        writeNow();
    }
}

void QVMetricsExporter::writeNow()
{
    // Set at write time, so it names the folder whose file a later stop or move removes.
    m_folder = m_defaults.textfileMetricsFolder();
    const std::shared_ptr<QVBatteryData> data = QVBatteryManager::sharedManager().data();
    const QString text = OpenMetricsReport::ofReading(data.get()).text(OpenMetricsReport::Format::Textfile);
    enqueue({m_folder, text.toUtf8()});
}

void QVMetricsExporter::enqueue(Operation operation)
{
    // A write still waiting is outdated by a newer one.
    if (operation.content)
        m_queue.removeIf([](const Operation& queued) { return queued.content.has_value(); });
    m_queue.append(std::move(operation));
    runNext();
}

void QVMetricsExporter::runNext()
{
    if (m_busy || m_queue.isEmpty())
        return;
    // m_busy allows at most one running operation; its completion clears the flag and starts the
    // next one.
    m_busy = true;
    Operation operation = m_queue.takeFirst();
    const bool isWrite = operation.content.has_value();
    runInBackground(
        QStringLiteral("metrics textfile"), this,
        [operation = std::move(operation)] {
            return operation.content ? MetricsTextfile::write(operation.folder, *operation.content)
                                     : MetricsTextfile::remove(operation.folder);
        },
        [this, isWrite](const std::optional<QString>& error) {
            m_busy = false;
            // A failure is logged when it starts or changes, not once a minute.
            if (error && error != m_lastError)
                QVLog(QStringLiteral("Metrics for node_exporter: %1").arg(*error));
            m_lastError = error;
            if (isWrite) {
                if (!error)
                    m_lastWritten = QDateTime::currentDateTime();
                emit didWrite(error.value_or(QString()));
            } else {
                emit didRemove(error.value_or(QString()));
            }
            runNext();
        });
}
