#pragma once

#include "toolkit/KZViewController.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace Ui {
class QVExtrasPreferencesViewController;
}
class JXSwitchView;
class QLabel;
class QLineEdit;
class QPushButton;

// The extras pane: the import of first-generation history, where the history store is, how many
// snapshots it holds (counted off the main thread), and the switch and folder of the metrics for
// node_exporter (written by QVMetricsExporter).
class QVExtrasPreferencesViewController : public KZViewController {
    Q_OBJECT
    Q_CLASSINFO("KZInterface", "QVExtrasPreferencesViewController")
public:
    QVExtrasPreferencesViewController();
    ~QVExtrasPreferencesViewController() override;

    void kz_viewDidLoad() override;
    void kz_viewWillAppear() override;

    // The import command: the importer's folder panel, also when the first generation's program is
    // no longer installed. An import window already open comes to the front instead.
    void importData();
    // Counts the snapshots of the store in the background and shows the number when done.
    void updateSnapshotCount();
    // The number shown last, or -1 while counting or without a store.
    std::int64_t snapshotCount() const { return m_snapshotCount; }
    static QString snapshotCountText(std::int64_t count);

    // The metrics' switch, folder field and Choose… button write the settings; the line under them
    // tells how the last write went.
    void metricsSwitchDidChange();
    void metricsFolderDidChange();
    void chooseMetricsFolder();
    void updateMetricsUI();
    static QString metricsStatusText(bool on, const std::optional<QString>& error, const QDateTime& written);

    QPushButton* importButton() const;
    JXSwitchView* metricsSwitch() const;
    QLineEdit* metricsFolderField() const;
    QPushButton* metricsFolderButton() const;
    QLabel* metricsStatusLabel() const;
    QLabel* storePathLabel() const;
    QLabel* snapshotCountLabel() const;

signals:
    void snapshotCountDidChange(qint64 count);

protected:
    void setupUi(QWidget* view) override;

private:
    std::unique_ptr<Ui::QVExtrasPreferencesViewController> ui;
    std::int64_t m_snapshotCount = -1;
};
