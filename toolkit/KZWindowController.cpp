/*
 * Builds a controller's window lazily and owns it. The first call to window() runs makeWindow,
 * names the widget after the class, gives it the light palette, hands it to setupUi and then calls
 * awakeFromNib, which runs kz_viewDidLoad only the first time. The m_loading flag stops a call to
 * window() from inside makeWindow from starting a second build; such a call returns null instead.
 * The destructor drops the navigation controller before it deletes the window.
 */
#include "toolkit/KZWindowController.h"

#include "toolkit/KZNavigationController.h"

#include <QLoggingCategory>
#include <QPalette>

// Which window controller showed its window, for QT_LOGGING_RULES="voltara.windows.debug=true".
Q_LOGGING_CATEGORY(lcWindows, "voltara.windows", QtWarningMsg)

namespace {

// The standard light appearance, whatever the desktop's colour scheme.
QPalette lightPalette()
{
    QPalette palette(QColor(0xEC, 0xEC, 0xEC), QColor(0xEC, 0xEC, 0xEC));
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xF5, 0xF5, 0xF5));
    palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 0x7F));
    palette.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0, 0x68, 0xDA));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0, 0, 0, 0x40));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0, 0, 0, 0x40));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0, 0, 0, 0x40));
    return palette;
}

} // namespace

KZWindowController::KZWindowController(QObject* parent)
    : QObject(parent)
{
}

KZWindowController::~KZWindowController()
{
    // The panes go before the window that shows them.
    m_navigationController.reset();
    delete m_window.data();
}

QWidget* KZWindowController::window()
{
    loadWindowIfNeeded();
    return m_window;
}

void KZWindowController::loadWindowIfNeeded()
{
    // Returns early when the window exists or is being built, so one build runs makeWindow at most
    // once.
    if (m_window || m_loading)
        return;
    m_loading = true;
    QWidget* window = makeWindow();
    // A subclass whose makeWindow returns null still gets a plain widget.
    if (!window)
        window = new QWidget;
    window->setObjectName(QString::fromUtf8(metaObject()->className()));
    // The light appearance comes first, so the colours the form or the subclass give stay.
    window->setPalette(lightPalette());
    // The window is stored before setupUi, so code in setupUi that calls window() gets this widget
    // and not null.
    m_window = window;
    setupUi(window);
    m_loading = false;
    // Runs after m_loading is cleared; awakeFromNib itself calls kz_viewDidLoad only once per
    // controller.
    awakeFromNib();
}

void KZWindowController::setWindow(QWidget* window)
{
    // Setting the current window again returns here, so the window is not deleted out from under
    // its own controller.
    if (m_window == window)
        return;
    // A replaced window is deleted; the controller owns whatever window it holds.
    delete m_window.data();
    m_window = window;
}

void KZWindowController::showWindow()
{
    // Loads the window if needed, then shows, raises and activates it; the debug log records
    // whether it ended up visible.
    QWidget* w = window();
    w->show();
    w->raise();
    w->activateWindow();
    qCDebug(lcWindows, "%s shows its window (visible: %d)", metaObject()->className(), w->isVisible());
}

void KZWindowController::close()
{
    // Closing never loads a window that was never built.
    if (m_window)
        m_window->close();
}

void KZWindowController::awakeFromNib()
{
    if (m_viewIsLoaded)
        return;
    m_viewIsLoaded = true;
    kz_viewDidLoad();
}

void KZWindowController::setNavigationController(std::unique_ptr<KZNavigationController> navigationController)
{
    m_navigationController = std::move(navigationController);
    // The new navigation controller is told which window controller holds it; passing null only
    // drops the current one.
    if (m_navigationController)
        m_navigationController->setWindowController(this);
}

QWidget* KZWindowController::makeWindow()
{
    return new QWidget;
}
