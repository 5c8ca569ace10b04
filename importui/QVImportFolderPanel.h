#pragma once

#include <QFileDialog>

class QVHistoryDataImporter;

// The importer's folder panel: a folder chooser whose Choose button takes only the folders its
// delegate (the importer) enables.
class QVImportFolderPanel : public QFileDialog {
    Q_OBJECT
public:
    explicit QVImportFolderPanel(const QVHistoryDataImporter& delegate);

    void accept() override;

private:
    void updateChooseButton(const QString& path);

    const QVHistoryDataImporter& m_delegate;
};
