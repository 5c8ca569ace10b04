/*
 * Guides the user once through importing battery history from the program's first generation.
 * start() stops the snapshot recorder and asks whether to import, selectFolder() gets the old
 * container folder, and importData() locates and counts the old store, then shows the import
 * window. importWithProgressBlock() runs the import into the history store. Every way out goes
 * through finish(), which restarts the recorder, remembers that the question was asked, and lets
 * go of the window. m_alertPresenter and m_folderPicker can replace the alerts and the folder
 * panel, and m_store can replace the shared store.
 */
#include "importui/QVHistoryDataImporter.h"

#include "settings/QVUserDefaults.h"
#include "importui/QVImportFolderPanel.h"
#include "importui/QVImportWindowController.h"
#include "history/recorder/QVSnapshotRecorder.h"
#include "history/store/QVHistoryStore.h"
#include "platform/dispatch/MainThread.h"
#include "platform/log/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>

namespace {

const QString kFirstGenerationIdentifier = QStringLiteral("com.orlent.voltara");

} // namespace

QVHistoryDataImporter& QVHistoryDataImporter::sharedInstance()
{
    static QVHistoryDataImporter* importer = new QVHistoryDataImporter;   // lives until the process ends
    return *importer;
}

QVHistoryDataImporter::QVHistoryDataImporter() = default;

QVHistoryStore& QVHistoryDataImporter::store() const
{
    return m_store ? *m_store : *QVHistoryStore::sharedStore();
}

// True when some installed desktop entry with the first generation's name cannot be read or lacks
// the second-generation marker line; this program's own entry carries that marker and is skipped.
bool QVHistoryDataImporter::voltaraInstalled() const
{
    // This program's own desktop entry has the same name; it says which generation it is.
    for (const QString& path :
         QStandardPaths::locateAll(QStandardPaths::ApplicationsLocation, kFirstGenerationIdentifier + ".desktop")) {
        QFile entry(path);
        if (!entry.open(QIODevice::ReadOnly) || !entry.readAll().contains("\nX-Voltara-Generation=2"))
            return true;
    }
    return false;
}

QString QVHistoryDataImporter::defaultContainerPath()
{
    return QDir::homePath() + "/Library/Containers/" + kFirstGenerationIdentifier;
}

// MARK: - The run

void QVHistoryDataImporter::start()
{
    // A second call during a run does nothing, so the prompt cannot appear twice.
    if (m_isRunning)
        return;
    m_isRunning = true;
    QVSnapshotRecorder::sharedInstance().stop();
    // m_didAsk is still false on this path, so finish() records no answer.
    if (QVUserDefaults::standardUserDefaults().askedToImportHistory() || !voltaraInstalled()) {
        finish();
        return;
    }
    m_didAsk = true;
    const int button = runAlert(QStringLiteral("Import History from Voltara 1?"),
                                QStringLiteral("Would you like to import your battery history data from Voltara 1?\n\n"
                                               "You can also do this later through the Extras tab in the Preferences panel."),
                                {QStringLiteral("Import"), QStringLiteral("Not Now")});
    // Index 0 is the first button, Import; the panel opens on a later turn, after a delay.
    if (button == 0)
        dispatchAfter(0.3, [this] { selectFolder(); });
    else
        finish();
}

void QVHistoryDataImporter::selectFolder()
{
    const std::optional<QString> folder = runFolderPanel();
    if (!folder) {
        finish();
        return;
    }
    m_url = *folder;
    dispatchAfter(0.3, [this] { importData(); });
}

void QVHistoryDataImporter::importData()
{
    // m_url is a folder here; below it becomes the store file, which importWithProgressBlock()
    // imports.
    const QString file = QVImportService::oldStorePathForLocation(m_url);
    if (!QFileInfo(file).isFile()) {
        showAlertWithTitle(QStringLiteral("Import Failed"),
                           QStringLiteral("The import could not continue because I could not locate the Voltara database."));
        finish();
        return;
    }
    m_url = file;
    QString error;
    // An empty result means the old store could not be read; the reason goes to the log and only a
    // general message to the user.
    const std::optional<std::int64_t> found = QVImportService::countItemsInStore(file, &error);
    if (!found) {
        QVLog(QStringLiteral("Could not open the old store: %1").arg(error));
        showAlertWithTitle(QStringLiteral("Import Failed"), QStringLiteral("Could not read the old database data."));
        finish();
        return;
    }
    m_foundItems = *found;

    m_importWindowController = KZWindowController::controller<QVImportWindowController>(m_foundItems);
    // Closing the import window, by any means, ends the run.
    m_importWindowController->setDidCloseBlock([this] { finish(); });
    m_importWindowController->showWindow();
}

void QVHistoryDataImporter::importWithProgressBlock(const QObject* receiver, ProgressBlock progressBlock,
                                                    CompletionBlock completionBlock)
{
    // Made here, on the main thread; its copies only travel with the blocks, which run on the main thread.
    const QPointer<const QObject> owner(receiver);
    if (progressBlock) {
        // Only a given progress block is wrapped, so a missing one stays empty; the wrapper drops
        // updates once the receiver is destroyed.
        progressBlock = [owner, progress = std::move(progressBlock)](std::int64_t index) {
            if (owner)
                progress(index);
        };
    }
    QVImportService::importFile(m_url, store(), std::move(progressBlock),
                                [owner, completion = std::move(completionBlock)](const QVImportResult& result) {
                                    // The result is dropped when the receiver is gone or no
                                    // completion was given.
                                    if (owner && completion)
                                        completion(result);
                                });
}

bool QVHistoryDataImporter::panel(QFileDialog*, const QString& shouldEnableURL) const
{
    // Enables a path when its text ends with the first generation's identifier, with or without a
    // trailing slash.
    return shouldEnableURL.endsWith(kFirstGenerationIdentifier)
        || shouldEnableURL.endsWith(kFirstGenerationIdentifier + QLatin1Char('/'));
}

void QVHistoryDataImporter::showAlertWithTitle(const QString& title, const QString& message)
{
    runAlert(title, message, {});
}

void QVHistoryDataImporter::finish()
{
    m_isRunning = false;
    // Recorded only when the question was shown, so a run that skipped the prompt leaves the
    // setting as it was.
    if (m_didAsk)
        QVUserDefaults::standardUserDefaults().setAskedToImportHistory(true);
    QVSnapshotRecorder::sharedInstance().start();
    m_foundItems = 0;
    if (m_importWindowController) {
        // Cleared first, so hiding or closing the window cannot call finish() again.
        m_importWindowController->setDidCloseBlock({});
        if (m_importWindowController->isWindowLoaded())
            m_importWindowController->window()->hide();
        // Let go of the controller on a later turn: finish may run inside its window's close.
        dispatchToMainThread([controller = std::move(m_importWindowController)] {});
        m_importWindowController.reset();
    }
}

// MARK: - Alerts and the panel

int QVHistoryDataImporter::runAlert(const QString& title, const QString& message, const QStringList& buttons)
{
    // A presenter in m_alertPresenter takes the place of the message box.
    if (m_alertPresenter)
        return m_alertPresenter(title, message, buttons);
    QMessageBox alert;
    alert.setText(title);
    alert.setInformativeText(message);
    QList<QAbstractButton*> added;
    for (const QString& button : buttons)
        added << alert.addButton(button, added.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    if (added.isEmpty())
        alert.setStandardButtons(QMessageBox::Ok);
    alert.exec();
    // Without buttons the alert shows OK and returns 0; otherwise it returns the index of the
    // clicked button, or -1 when the clicked button is none of them.
    return added.isEmpty() ? 0 : static_cast<int>(added.indexOf(alert.clickedButton()));
}

std::optional<QString> QVHistoryDataImporter::runFolderPanel()
{
    if (m_folderPicker)
        return m_folderPicker(*this);
    QVImportFolderPanel panel(*this);
    panel.setOption(QFileDialog::DontUseNativeDialog);   // the delegate must see every choice
    panel.setWindowTitle(QStringLiteral("Click the Choose button"));
    panel.setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly);
    panel.setOption(QFileDialog::ReadOnly);   // no new folders
    // The panel opens in the first generation's container under the home folder.
    panel.setDirectory(defaultContainerPath());
    // The hint goes into a new row below everything and spans every column; when the layout is not
    // a grid, the hint is left out.
    if (auto* grid = qobject_cast<QGridLayout*>(panel.layout())) {
        auto* message = new QLabel(QStringLiteral("Click the Choose button to select the Voltara data."), &panel);
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    }
    // Cancelling, or choosing nothing, gives no folder, and selectFolder() then ends the run.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    return panel.selectedFiles().first();
}
