/*
 * Enables the folder chooser's Open button only for paths the importer's panel check accepts,
 * re-checking whenever the current item or the entered directory changes. Accepting the dialog
 * goes through the same check.
 */
#include "importui/QVImportFolderPanel.h"

#include "importui/QVHistoryDataImporter.h"

#include <QDialogButtonBox>
#include <QPushButton>

QVImportFolderPanel::QVImportFolderPanel(const QVHistoryDataImporter& delegate) : m_delegate(delegate)
{
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { updateChooseButton(path); });
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString& path) { updateChooseButton(path); });
}

void QVImportFolderPanel::accept()
{
    const QStringList files = selectedFiles();
    // An empty or multiple selection is ignored like a refused folder, so the dialog stays open
    // instead of returning an unchecked path.
    if (files.size() == 1 && m_delegate.panel(this, files.first()))
        QFileDialog::accept();
}

void QVImportFolderPanel::updateChooseButton(const QString& path)
{
    if (auto* box = findChild<QDialogButtonBox*>())
        if (QPushButton* choose = box->button(QDialogButtonBox::Open))
            choose->setEnabled(m_delegate.panel(this, path));
}
