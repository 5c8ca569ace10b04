#include "app/preferences/QVExtrasPreferencesViewController.h"

#include "importui/QVHistoryDataImporter.h"
#include "importui/QVImportWindowController.h"
#include "history/store/QVHistoryStore.h"
#include "platform/dispatch/Background.h"

#include "ui_QVExtrasPreferencesViewController.h"

#include <QDir>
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
    view()->resize(view()->sizeHint().expandedTo(view()->size()));
}

void QVExtrasPreferencesViewController::kz_viewWillAppear()
{
    updateSnapshotCount();
}

QString QVExtrasPreferencesViewController::snapshotCountText(std::int64_t count)
{
    if (count < 0)
        return QStringLiteral("Counting snapshots…");
    if (count == 1)
        return QStringLiteral("It holds 1 snapshot.");
    return QStringLiteral("It holds %1 snapshots.").arg(QLocale().toString(qlonglong(count)));
}

void QVExtrasPreferencesViewController::updateSnapshotCount()
{
    const std::shared_ptr<QVHistoryStore> store = QVHistoryStore::sharedStore();
    // What happened to a store that could not be used leads, for as long as Voltara runs.
    const QString rescue = store->rescueReport()
                               ? QStringLiteral("%1: %2\n").arg(store->rescueReport()->title(), store->rescueReport()->message())
                               : QString();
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
            Count counted;
            counted.count = store->count({}, &counted.error);
            return counted;
        },
        [this](const Count& counted) {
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
    if (QVImportWindowController* running = importer.importWindowController()) {
        running->showWindow();
        return;
    }
    // The first generation's data outlives its program: the folder panel is offered whether or not
    // the program is still installed (that only decides the launch offer).
    importer.selectFolder();
}

QPushButton* QVExtrasPreferencesViewController::importButton() const { return ui->importButton; }
QLabel* QVExtrasPreferencesViewController::storePathLabel() const { return ui->storePathLabel; }
QLabel* QVExtrasPreferencesViewController::snapshotCountLabel() const { return ui->snapshotCountLabel; }
