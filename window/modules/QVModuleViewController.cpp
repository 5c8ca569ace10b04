/*
 * Owns a module's help popup. setHelpText builds a parentless popup frame holding a word-wrapped
 * label on its first call, and only changes the label's text on later calls. showHelp toggles the
 * popup beside a button. Because the frame has no parent, the destructor deletes it itself.
 * m_popover is a QPointer, so it reads null if the frame was destroyed elsewhere.
 */
#include "window/modules/QVModuleViewController.h"

#include <QLabel>
#include <QVBoxLayout>

QVModuleViewController::QVModuleViewController(QObject* parent)
    : KZViewController(parent)
{
}

QVModuleViewController::~QVModuleViewController()
{
    delete m_popover.data();
}

void QVModuleViewController::setHelpText(const QString& text)
{
    if (!m_popover) {
        m_popover = new QFrame(nullptr, Qt::Popup);
        m_popover->setObjectName(QStringLiteral("popover"));
        m_popover->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(m_popover);
        auto* label = new QLabel(m_popover);
        label->setObjectName(QStringLiteral("helpLabel"));
        label->setWordWrap(true);
        label->setFixedWidth(240);
        layout->addWidget(label);
    }
    // The label is found again by its object name, so later calls reach the label made on the
    // first call.
    auto* label = m_popover->findChild<QLabel*>(QStringLiteral("helpLabel"));
    label->setText(text);
    label->setAccessibleName(tr("Help"));
}

void QVModuleViewController::showHelp(QWidget* sender)
{
    // With no help text set there is no popup, and nothing happens.
    if (!m_popover || !sender)
        return;
    if (m_popover->isVisible()) {
        m_popover->close();
        return;
    }
    // Beside the sender's right edge, vertically centred on it.
    m_popover->setPalette(sender->window()->palette());
    m_popover->adjustSize();
    // For a 20×20 button the anchor point is (20, 10) mapped to screen coordinates. A popup 100
    // pixels tall is then moved 4 pixels right and 50 up, which centres it on that point.
    const QPoint edge = sender->mapToGlobal(QPoint(sender->width(), sender->height() / 2));
    m_popover->move(edge + QPoint(4, -m_popover->height() / 2));
    m_popover->show();
}
