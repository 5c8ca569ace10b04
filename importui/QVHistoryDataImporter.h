#pragma once

#include "history/import/QVImportService.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFileDialog;
class QVHistoryStore;
class QVImportWindowController;

// The import as a person meets it: the one-time offer at launch, the folder panel, the checks and
// their alerts, and the import window; the copying itself is the import service's.
class QVHistoryDataImporter : public QObject {
    Q_OBJECT
public:
    using ProgressBlock = QVImportService::ProgressBlock;
    using CompletionBlock = QVImportService::CompletionBlock;
    // A modal alert: returns the index of the button pressed (buttons empty = one default button).
    using AlertPresenter = std::function<int(const QString& title, const QString& message, const QStringList& buttons)>;
    // The folder panel: the folder chosen, or none when cancelled.
    using FolderPicker = std::function<std::optional<QString>(QVHistoryDataImporter& delegate)>;

    static QVHistoryDataImporter& sharedInstance();

    // The launch offer (once, when the first generation is installed and the user was not asked yet).
    void start();
    // The folder panel; then importData after 0.3 s, or finish when cancelled.
    void selectFolder();
    // Checks the picked folder, counts the old store's rows and opens the import window.
    void importData();
    // The import, in the background: progress for every old row (by index) and the completion on
    // the main thread. Both blocks belong to `receiver`: once it is gone they are dropped.
    void importWithProgressBlock(const QObject* receiver, ProgressBlock progressBlock, CompletionBlock completionBlock);
    // Folder panel delegate: only folders named after the first generation's identifier.
    bool panel(QFileDialog* panel, const QString& shouldEnableURL) const;
    void showAlertWithTitle(const QString& title, const QString& message);
    // Ends a run: clears isRunning, remembers the offer, restarts the recorder, drops the window.
    void finish();

    // The folder the panel starts in: ~/Library/Containers/com.orlent.voltara.
    static QString defaultContainerPath();

    QString url() const { return m_url; }
    void setUrl(const QString& url) { m_url = url; }
    // The number of rows the picked store holds (counted by importData).
    std::int64_t foundItems() const { return m_foundItems; }
    bool isRunning() const { return m_isRunning; }
    bool didAsk() const { return m_didAsk; }
    // The first generation is installed: a desktop entry "com.orlent.voltara.desktop" exists.
    bool voltaraInstalled() const;
    QVImportWindowController* importWindowController() const { return m_importWindowController.get(); }

    // Replaceable for tests and the command line.
    void setAlertPresenter(AlertPresenter presenter) { m_alertPresenter = std::move(presenter); }
    void setFolderPicker(FolderPicker picker) { m_folderPicker = std::move(picker); }
    // The store the rows go to: QVHistoryStore::sharedStore() unless replaced.
    QVHistoryStore& store() const;
    void setStore(QVHistoryStore* store) { m_store = store; }

private:
    QVHistoryDataImporter();
    int runAlert(const QString& title, const QString& message, const QStringList& buttons);
    std::optional<QString> runFolderPanel();

    QString m_url;
    std::shared_ptr<QVImportWindowController> m_importWindowController;
    std::int64_t m_foundItems = 0;
    bool m_isRunning = false;
    bool m_didAsk = false;
    AlertPresenter m_alertPresenter;
    FolderPicker m_folderPicker;
    QVHistoryStore* m_store = nullptr;
};
