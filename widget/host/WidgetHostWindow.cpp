/*
 * Builds the desktop widget's frameless host window around a WidgetProvider's view. It forwards
 * Edit clicks and the first show to the provider's editing and update callbacks. Its screen
 * position lives in its own INI file: a move restarts a short timer, while release, close and
 * destruction write the position at once. On X11 it sets window-manager state before the window is
 * mapped, so it is sticky, below other windows and out of taskbars and pagers.
 */
#include "widget/host/WidgetHostWindow.h"

#include "widget/list/WidgetProvider.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#if QT_CONFIG(xcb) && defined(VOLTARA_HAVE_XCB)
#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    // only_if_exists is 0, so a missing atom is created. A failed request gives XCB_ATOM_NONE, and
    // the reply is released with free as xcb requires.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace
#endif

namespace {

const QString kPositionKey = QStringLiteral("position");

} // namespace

WidgetHostWindow::WidgetHostWindow(WidgetProvider* provider, const QString& placeFile, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint)
    , m_provider(provider)
    , m_place(std::make_unique<QSettings>(placeFile, QSettings::IniFormat))
{
    setWindowTitle(QStringLiteral("Voltara Widget"));
    setAccessibleName(windowTitle());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The window takes the fixed size of its content's size hint, so it grows and shrinks as the
    // provider's view adds or removes rows.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* panel = new QFrame(this);
    panel->setObjectName("widgetHostPanel");
    panel->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(panel);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(12, 8, 12, 10);
    layout->setSpacing(6);

    auto* header = new QHBoxLayout;
    m_titleLabel = new QLabel(QStringLiteral("Voltara"), panel);
    QFont titleFont = m_titleLabel->font();
    titleFont.setBold(true);
    m_titleLabel->setFont(titleFont);
    header->addWidget(m_titleLabel);
    header->addStretch(1);
    auto* close = new QToolButton(panel);
    close->setObjectName("closeButton");
    close->setText(QString(QChar(0x00D7)));
    close->setAutoRaise(true);
    close->setAccessibleName(QStringLiteral("Close"));
    close->setToolTip(QStringLiteral("Close the widget"));
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    header->addWidget(close);
    layout->addLayout(header);

    m_content = new QWidget(panel);
    m_content->setObjectName("widgetContent");
    m_content->setMinimumWidth(260);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(defaultMarginInsets());
    // The provider's view is reparented into the content area. Without a provider the content area
    // stays empty.
    if (QWidget* view = m_provider ? m_provider->view() : nullptr)
        m_contentLayout->addWidget(view);
    layout->addWidget(m_content);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    m_editButton = new QPushButton(QStringLiteral("Edit"), panel);
    m_editButton->setObjectName("editButton");
    m_editButton->setFlat(true);
    m_editButton->setAccessibleName(QStringLiteral("Edit"));
    connect(m_editButton, &QPushButton::clicked, this, &WidgetHostWindow::toggleEditing);
    footer->addWidget(m_editButton);
    layout->addLayout(footer);

    auto* quit = new QShortcut(QKeySequence::Quit, this);
    connect(quit, &QShortcut::activated, this, &QWidget::close);

    // Each move restarts this 500 ms single-shot timer, so a whole drag writes the file once, 500
    // ms after the last move.
    m_saveTimer = new QTimer(this);
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(500);
    connect(m_saveTimer, &QTimer::timeout, this, &WidgetHostWindow::savePlace);

    // The hints come before restorePlace and before any show, so the window manager sees them as
    // the initial state when the window is mapped.
    applyDesktopHints();
    restorePlace();
}

WidgetHostWindow::~WidgetHostWindow()
{
    // A move still waiting on the timer is written now, because the timer dies with the window.
    if (m_saveTimer->isActive())
        savePlace();
    // The widget goes first, with everything it made, while the window still stands.
    m_provider.reset();
}

QString WidgetHostWindow::standardPlaceFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Voltara/VoltaraWidgetHost.conf");
}

QMargins WidgetHostWindow::defaultMarginInsets()
{
    return {8, 4, 8, 4};
}

void WidgetHostWindow::toggleEditing()
{
    if (!m_provider)
        return;
    if (!m_editing) {
        // An empty answer counts as allowed. Only entering editing is refused; leaving it always
        // goes through, so the button can never get stuck on Done.
        if (!m_provider->widgetAllowsEditing().value_or(true))
            return;
        m_editing = true;
        m_provider->widgetDidBeginEditing();
    } else {
        m_editing = false;
        m_provider->widgetDidEndEditing();
    }
    m_editButton->setText(m_editing ? QStringLiteral("Done") : QStringLiteral("Edit"));
    m_editButton->setAccessibleName(m_editButton->text());
}

void WidgetHostWindow::refreshWidget()
{
    if (!m_provider)
        return;
    // A provider that gives no margins gets the default ones, 8, 4, 8, 4.
    const std::optional<QMargins> margins = m_provider->widgetMarginInsetsForProposedMarginInsets(defaultMarginInsets());
    m_contentLayout->setContentsMargins(margins.value_or(defaultMarginInsets()));
    // This counts requests, not completions; the completion handler ignores its result.
    ++m_updateRequests;
    m_provider->widgetPerformUpdateWithCompletionHandler([](WidgetUpdateResult) {});
}

void WidgetHostWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Repeated show events without a hide between them refresh only once; hideEvent clears the
    // flag, so the next show refreshes again.
    if (m_shown)
        return;
    m_shown = true;
    refreshWidget();
}

void WidgetHostWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_shown = false;
}

void WidgetHostWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Moves made while the window is hidden, such as the one in restorePlace, schedule no save.
    if (isVisible())
        m_saveTimer->start();
}

void WidgetHostWindow::closeEvent(QCloseEvent* event)
{
    savePlace();
    QWidget::closeEvent(event);
}

void WidgetHostWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // The window manager moves the window where it can; otherwise the window follows the mouse.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    m_dragging = true;
    // This keeps the grabbed point under the cursor. For example, a press at (500,300) with the
    // frame at (400,250) gives an offset of (100,50), and a cursor at (600,320) then moves the
    // window to (500,270).
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void WidgetHostWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void WidgetHostWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging && event->button() == Qt::LeftButton) {
        m_dragging = false;
        // Saves at once. savePlace also stops the timer that the drag's move events started.
        savePlace();
    }
}

void WidgetHostWindow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(m_editing ? QStringLiteral("Done") : QStringLiteral("Edit"), this, &WidgetHostWindow::toggleEditing);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Close"), this, &QWidget::close);
    menu.exec(event->globalPos());
}

void WidgetHostWindow::restorePlace()
{
    // This sets the real size first, so the screen test below checks the window's actual
    // rectangle.
    adjustSize();
    const QPoint stored = m_place->value(kPositionKey).toPoint();
    if (m_place->contains(kPositionKey)) {
        for (const QScreen* screen : QGuiApplication::screens()) {
            // Any overlap between the window rectangle and a screen's available area keeps the
            // stored place, even if most of the window is off screen.
            if (screen->availableGeometry().intersects(QRect(stored, size()))) {
                move(stored);
                return;
            }
        }
    }
    // First start, or the place is off every screen now: the top right corner of the main screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // For example, an available area starting at (0,0) and 1920 pixels wide has right() 1919,
        // so a window 300 pixels wide goes to x 1595, y 24.
        move(area.right() - width() - 24, area.top() + 24);
    }
}

void WidgetHostWindow::savePlace()
{
    m_saveTimer->stop();
    m_place->setValue(kPositionKey, pos());
    m_place->sync();
}

void WidgetHostWindow::applyDesktopHints()
{
#if QT_CONFIG(xcb) && defined(VOLTARA_HAVE_XCB)
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Without an X11 connection, as under another platform plug-in, no hints are set.
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    // winId() creates the native window if it does not exist yet, so the properties can be set
    // before show.
    const auto window = static_cast<xcb_window_t>(winId());
    // Set before the window is mapped, so the window manager takes them as the initial state; Qt
    // keeps these when it adds its own (below other windows) at mapping.
    const std::vector<xcb_atom_t> states {internAtom(connection, "_NET_WM_STATE_STICKY"),
                                          internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                          internAtom(connection, "_NET_WM_STATE_SKIP_PAGER"),
                                          internAtom(connection, "_NET_WM_STATE_BELOW")};
    // REPLACE overwrites any state list the window already has with these four atoms.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, internAtom(connection, "_NET_WM_STATE"),
                        XCB_ATOM_ATOM, 32, static_cast<uint32_t>(states.size()), states.data());
    // In the EWMH convention, this value in _NET_WM_DESKTOP puts the window on all desktops.
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, internAtom(connection, "_NET_WM_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    // Sends the queued requests now rather than at the next flush by Qt.
    xcb_flush(connection);
#endif
}
