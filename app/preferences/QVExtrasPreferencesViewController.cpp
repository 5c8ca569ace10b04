/*
 * Runs the Extras preferences pane: the history import button, the switch and folder for writing
 * textfile metrics, and a line about the history store with its snapshot count. The metrics
 * controls write to QVUserDefaults. updateMetricsUI redraws them whenever those keys change or the
 * shared exporter writes or removes its file, so the stored settings drive the widgets. Each time
 * the pane is about to appear, the store's state is shown and its snapshots are counted on a
 * background task; the result is emitted through snapshotCountDidChange.
 */
#include "app/preferences/QVExtrasPreferencesViewController.h"

#include "app/QVMetricsExporter.h"
#include "app/preferences/JXSwitchView.h"
#include "settings/QVUserDefaults.h"
#include "toolkit/KZAnimationContext.h"
#include "importui/QVHistoryDataImporter.h"
#include "importui/QVImportWindowController.h"
#include "history/store/QVHistoryStore.h"
#include "platform/dispatch/Background.h"

#include "ui_QVExtrasPreferencesViewController.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>


QVExtrasPreferencesViewController::QVExtrasPreferencesViewController() = default;

QVExtrasPreferencesViewController::~QVExtrasPreferencesViewController() = default;

void QVExtrasPreferencesViewController::setupUi(QWidget* view)
{
    ui = std::make_unique<Ui::QVExtrasPreferencesViewController>();
    ui->setupUi(view);
}

void QVExtrasPreferencesViewController::kz_viewDidLoad()
{
    connect(ui->importButton, &QPushButton::clicked, this, [this] { importData(); });
    connect(ui->metricsSwitch, &JXSwitchView::action, this, [this] { metricsSwitchDidChange(); });
    connect(ui->metricsFolderField, &QLineEdit::editingFinished, this, [this] { metricsFolderDidChange(); });
    connect(ui->metricsFolderButton, &QPushButton::clicked, this, [this] { chooseMetricsFolder(); });
    QVMetricsExporter& exporter = QVMetricsExporter::sharedInstance();
    connect(&exporter, &QVMetricsExporter::didWrite, this, [this] { updateMetricsUI(); });
    connect(&exporter, &QVMetricsExporter::didRemove, this, [this] { updateMetricsUI(); });
    // A change to either key redraws the metrics controls, including changes made outside this
    // pane.
    for (const char* key : {QVUserDefaults::kWritesTextfileMetrics, QVUserDefaults::kTextfileMetricsFolder})
        QVUserDefaults::standardUserDefaults().addObserver(
            QLatin1String(key), [this](const QVariant&) { updateMetricsUI(); }, this);
    updateMetricsUI();
    // The view grows to its size hint but never shrinks below its current size; the window is
    // fitted to this size.
    view()->resize(view()->sizeHint().expandedTo(view()->size()));
}

void QVExtrasPreferencesViewController::kz_viewWillAppear()
{
    // The count is refreshed on each appearance, so switching back to this pane shows the store's
    // current state.
    updateSnapshotCount();
}

QString QVExtrasPreferencesViewController::snapshotCountText(std::int64_t count)
{
    // A negative count means counting is still going on. A count of 1 takes the singular, and any
    // other count is grouped by the locale, e.g. 12345 shows as "12,345" in an English locale.
    if (count < 0)
        return QStringLiteral("Counting snapshots…");
    if (count == 1)
        return QStringLiteral("It holds 1 snapshot.");
    return QStringLiteral("It holds %1 snapshots.").arg(QLocale().toString(qlonglong(count)));
}

void QVExtrasPreferencesViewController::updateSnapshotCount()
{
    // The shared store is held in a local shared pointer, so it stays alive for this call and is
    // captured by the background task.
    const std::shared_ptr<QVHistoryStore> store = QVHistoryStore::sharedStore();
    // What happened to a store that could not be used leads, for as long as Voltara runs.
    const QString rescue = store->rescueReport()
                               ? QStringLiteral("%1: %2\n").arg(store->rescueReport()->title(), store->rescueReport()->message())
                               : QString();
    // A closed store shows its open failure when there is one, with any rescue report in front.
    // The count is then set to -1 and nothing is counted.
    if (!store->isOpen()) {
        ui->storePathLabel->setText(rescue + (store->openFailure().isEmpty()
                                                  ? QStringLiteral("The history store is not open.")
                                                  : QStringLiteral("The history store could not be opened: %1.")
                                                        .arg(store->openFailure())));
        ui->snapshotCountLabel->setText(QString());
        m_snapshotCount = -1;
        return;
    }
    ui->storePathLabel->setText(rescue + QStringLiteral("The history is kept in %1.").arg(QDir::toNativeSeparators(store->path())));
    // The label says the count is under way, and m_snapshotCount stays -1 until the background
    // result arrives.
    ui->snapshotCountLabel->setText(snapshotCountText(-1));
    m_snapshotCount = -1;
    struct Count {
        std::int64_t count = -1;
        QString error;
    };
    // The task holds the store: it stays alive until the count is read.
    runInBackground(
        QStringLiteral("snapshot count"), this,
        [store] {
            // Runs off the main thread; count gets a default-constructed first argument and writes
            // any error text into the struct.
            Count counted;
            counted.count = store->count({}, &counted.error);
            return counted;
        },
        [this](const Count& counted) {
            // m_snapshotCount keeps the result, which is negative when counting failed, and the
            // signal carries the same value.
            m_snapshotCount = counted.count;
            // A count that failed says so rather than counting for ever.
            ui->snapshotCountLabel->setText(counted.count < 0
                                                ? QStringLiteral("The snapshots could not be counted: %1").arg(counted.error)
                                                : snapshotCountText(counted.count));
            emit snapshotCountDidChange(counted.count);
        });
}

void QVExtrasPreferencesViewController::importData()
{
    QVHistoryDataImporter& importer = QVHistoryDataImporter::sharedInstance();
    // An import that is already running is brought to the front instead of starting a second one.
    if (QVImportWindowController* running = importer.importWindowController()) {
        running->showWindow();
        return;
    }
    // The first generation's data outlives its program: the folder panel is offered whether or not
    // the program is still installed (that only decides the launch offer).
    importer.selectFolder();
}

void QVExtrasPreferencesViewController::metricsSwitchDidChange()
{
    // Only the setting is written; the observer on that key then redraws the controls through
    // updateMetricsUI.
    QVUserDefaults::standardUserDefaults().setWritesTextfileMetrics(ui->metricsSwitch->isOn());
}

void QVExtrasPreferencesViewController::metricsFolderDidChange()
{
    QVUserDefaults& defaults = QVUserDefaults::standardUserDefaults();
    // The typed path is trimmed and normalised: " /tmp//m/ " becomes "/tmp/m".
    const QString folder = QDir::cleanPath(ui->metricsFolderField->text().trimmed());
    // An empty or unchanged folder is not saved. The field is redrawn from the stored value
    // instead, which undoes the edit once the field has lost focus.
    if (!folder.isEmpty() && folder != defaults.textfileMetricsFolder())
        defaults.setTextfileMetricsFolder(folder);
    else
        updateMetricsUI();
}

void QVExtrasPreferencesViewController::chooseMetricsFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(
        view(), QStringLiteral("Choose the Folder of node_exporter's Textfile Collector"),
        QVUserDefaults::standardUserDefaults().textfileMetricsFolder());
    // A cancelled dialog returns an empty string and changes nothing.
    if (folder.isEmpty())
        return;
    // A chosen folder goes through the same check and save as a typed one.
    ui->metricsFolderField->setText(QDir::toNativeSeparators(folder));
    metricsFolderDidChange();
}

QString QVExtrasPreferencesViewController::metricsStatusText(bool on, const std::optional<QString>& error,
                                                             const QDateTime& written)
{
    // When off, the status is empty; an error takes precedence over the time of the last write,
    // and a valid time is shown in the locale's short time format.
    if (!on)
        return QString();
    if (error)
        return QStringLiteral("The metrics could not be written: %1.").arg(*error);
    if (!written.isValid())
        return QStringLiteral("The metrics are written once a minute.");
    return QStringLiteral("The metrics are written once a minute, last at %1.")
        .arg(QLocale().toString(written.time(), QLocale::ShortFormat));
}

void QVExtrasPreferencesViewController::updateMetricsUI()
{
    const QVUserDefaults& defaults = QVUserDefaults::standardUserDefaults();
    const QVMetricsExporter& exporter = QVMetricsExporter::sharedInstance();
    const bool on = defaults.writesTextfileMetrics();
    {
        // The switch is set with no animation, so a redraw after a change made elsewhere does not
        // animate it.
        KZAnimationContext::Scope noAnimation(0);
        ui->metricsSwitch->setOn(on, true, false);
    }
    // The field is not overwritten while the user is typing in it.
    if (!ui->metricsFolderField->hasFocus())
        ui->metricsFolderField->setText(QDir::toNativeSeparators(defaults.textfileMetricsFolder()));
    ui->metricsStatusLabel->setText(metricsStatusText(on, exporter.lastError(), exporter.lastWritten()));
}

// These accessors return the designed widgets and are usable only after setupUi has made ui.
QPushButton* QVExtrasPreferencesViewController::importButton() const { return ui->importButton; }
JXSwitchView* QVExtrasPreferencesViewController::metricsSwitch() const { return ui->metricsSwitch; }
QLineEdit* QVExtrasPreferencesViewController::metricsFolderField() const { return ui->metricsFolderField; }
QPushButton* QVExtrasPreferencesViewController::metricsFolderButton() const { return ui->metricsFolderButton; }
QLabel* QVExtrasPreferencesViewController::metricsStatusLabel() const { return ui->metricsStatusLabel; }
QLabel* QVExtrasPreferencesViewController::storePathLabel() const { return ui->storePathLabel; }
QLabel* QVExtrasPreferencesViewController::snapshotCountLabel() const { return ui->snapshotCountLabel; }
