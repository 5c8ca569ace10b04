/*
 * Runs the import window through three views: the pending count, a progress bar fed by the
 * importer's background run, and the result. The row count is fixed at construction. awakeFromNib
 * takes all three views out of the layout, shows the pending one and sizes the bar from that
 * count. The start button either closes the window when nothing was found or hands the shared
 * importer progress and completion callbacks bound to this controller. An event filter on the
 * window sees the close and runs the did-close block.
 */
#include "importui/QVImportWindowController.h"

#include "importui/QVHistoryDataImporter.h"
#include "ui_QVImportWindowController.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <limits>

QVImportWindowController::QVImportWindowController(std::int64_t foundItems)
    : m_foundItems(foundItems)
{
}

QVImportWindowController::~QVImportWindowController() = default;

void QVImportWindowController::setupUi(QWidget* window)
{
    // The generated form is created here, so every view and label accessor at the end of this file
    // dereferences `ui` and is usable only after setupUi has run.
    ui = std::make_unique<Ui::QVImportWindowController>();
    ui->setupUi(window);
}

void QVImportWindowController::awakeFromNib()
{
    KZWindowController::awakeFromNib();
    window()->installEventFilter(this);   // the window's delegate: told when it closes
    // Only one view at a time lies in the window's content.
    for (QWidget* view : {pendingView(), progressView(), doneView()}) {
        // With all three detached, showView can add back exactly one view at a time.
        window()->layout()->removeWidget(view);
        view->hide();
    }
    showView(pendingView());
    connect(startButton(), &QPushButton::clicked, this, &QVImportWindowController::startImport);

    // The bar runs from 0 to the index of the last row (at least 1, so one row is not "busy").
    progressIndicator()->setRange(0, static_cast<int>(std::clamp<std::int64_t>(
                                         m_foundItems - 1, 1, std::numeric_limits<int>::max())));
    // Bar range from the clamp above: 500 rows give 0..499, and a single row gives 0..1 because
    // the clamp lifts 0 to 1. With zero or fewer rows the start button is relabelled Close, and
    // startImport tests the same condition.
    if (m_foundItems <= 0) {
        foundLabel()->setText(QStringLiteral("No Items Found"));
        startButton()->setText(QStringLiteral("Close"));
    } else {
        // Kept for the "of N" part of the progress text. It stays empty when nothing was found,
        // but progress never runs in that case.
        m_foundItemString = QVImportService::formattedNumber(m_foundItems);
        foundLabel()->setText(QStringLiteral("Found %1 snapshots").arg(m_foundItemString));
        doneLabel()->setText(QStringLiteral("Successfully imported %1 items").arg(m_foundItemString));
    }
}

void QVImportWindowController::showView(QWidget* view)
{
    // The early return avoids hiding and re-adding the view that is already on screen.
    if (m_currentView == view)
        return;
    if (m_currentView) {
        window()->layout()->removeWidget(m_currentView);
        m_currentView->hide();
    }
    m_currentView = view;
    window()->layout()->addWidget(view);
    view->show();
}

void QVImportWindowController::startImport()
{
    if (m_foundItems <= 0) {
        close();
        return;
    }
    // The label and bar are reset to 0 before the progress view appears, so it never shows text
    // left from an earlier state.
    updateProgress(0);
    showView(progressView());
    // Passing `this` as the receiver lets the importer drop both callbacks once this controller is
    // gone, so the captured `this` in the lambdas is not used afterwards.
    QVHistoryDataImporter::sharedInstance().importWithProgressBlock(
        this, [this](std::int64_t index) { updateProgress(index); },
        [this](const QVImportResult& result) {
            // A run whose rows never reached the store does not claim success, and one that did
            // tells the rows stored, not the rows found.
            const bool saved = result.saved && result.error.isEmpty();
            doneLabel()->setText(saved ? QStringLiteral("Successfully imported %1 items")
                                             .arg(QVImportService::formattedNumber(result.imported))
                                       : QStringLiteral("Import Failed"));
            showView(doneView());
        });
}

void QVImportWindowController::updateProgress(std::int64_t index)
{
    progressLabel()->setText(QStringLiteral("Importing %1 of %2").arg(QVImportService::formattedNumber(index), m_foundItemString));
    // The bar takes an int, so an index above the int maximum is capped there.
    progressIndicator()->setValue(static_cast<int>(std::min<std::int64_t>(index, std::numeric_limits<int>::max())));
}

void QVImportWindowController::closeWindow()
{
    close();
}

void QVImportWindowController::windowWillClose()
{
    if (m_didCloseBlock) {
        // The block is called through a copy, so the callable stays alive even if it replaces or
        // clears m_didCloseBlock while it runs.
        const std::function<void()> block = m_didCloseBlock;
        block();
    }
}

bool QVImportWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // Only the window's own Close event counts. Every event is still passed to the base filter, so
    // nothing here stops the close.
    if (watched == window() && event->type() == QEvent::Close)
        windowWillClose();
    return KZWindowController::eventFilter(watched, event);
}

QWidget* QVImportWindowController::pendingView() const { return ui->pendingView; }
QWidget* QVImportWindowController::progressView() const { return ui->progressView; }
QWidget* QVImportWindowController::doneView() const { return ui->doneView; }
QLabel* QVImportWindowController::foundLabel() const { return ui->foundLabel; }
QPushButton* QVImportWindowController::startButton() const { return ui->startButton; }
QLabel* QVImportWindowController::progressLabel() const { return ui->progressLabel; }
QProgressBar* QVImportWindowController::progressIndicator() const { return ui->progressIndicator; }
QLabel* QVImportWindowController::doneLabel() const { return ui->doneLabel; }
