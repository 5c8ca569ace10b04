/*
 * Wraps one system tray icon. It forwards tray activations as click signals, keeps a wide picture
 * and a length that can both be produced lazily, and shows either that picture or a square icon in
 * the tray. After setSquareIcon the wide picture is no longer sent to the tray, which is what lets
 * setImageLater put off drawing until image() is read. The tray is made visible by the first icon
 * it receives.
 */
#include "menubar/StatusBarItem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>

namespace {
// The usual height of a panel's tray area, used when the tray does not report one.
constexpr double kDefaultThickness = 22;
}

StatusBarItem::StatusBarItem(QObject* parent)
    : QObject(parent)
    , m_tray(new QSystemTrayIcon(this))
{
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Single and double clicks both become `clicked`, carrying the modifiers queried at that
        // moment. Every other reason, such as a middle click, is ignored.
        switch (reason) {
        case QSystemTrayIcon::Trigger:
        case QSystemTrayIcon::DoubleClick:
            emit clicked(QGuiApplication::queryKeyboardModifiers());
            break;
        case QSystemTrayIcon::Context:
            emit rightClicked();
            break;
        default:
            break;
        }
    });
}

StatusBarItem::~StatusBarItem() = default;

double StatusBarItem::thickness()
{
    // Returns the fixed default; nothing here asks the tray for its height.
    return kDefaultThickness;
}

double StatusBarItem::length() const
{
    if (m_computeLength) {
        // The callable is moved out and cleared before it runs, so a compute that reads length()
        // or calls setLength neither runs itself again nor is wiped while running.
        const auto compute = std::move(m_computeLength);
        m_computeLength = nullptr;
        compute();
    }
    return m_length;
}

void StatusBarItem::setLength(double length)
{
    m_computeLength = nullptr;
    m_length = length;
}

void StatusBarItem::setLengthLater(std::function<void()> compute)
{
    m_computeLength = std::move(compute);
}

void StatusBarItem::setImageLater(std::function<QImage()> draw)
{
    // Without a square icon the tray shows the wide picture, so it has to be drawn now.
    if (!m_hasSquareIcon) {
        setImage(draw());
        return;
    }
    m_drawImage = std::move(draw);
}

const QImage& StatusBarItem::image() const
{
    if (m_drawImage) {
        // The picture is drawn once, on the first read, and cached. A later setImage discards a
        // draw that is still pending.
        m_image = m_drawImage();
        m_drawImage = nullptr;
    }
    return m_image;
}

void StatusBarItem::setImage(const QImage& image)
{
    m_drawImage = nullptr;
    // An unchanged non-null image is not resent. When the stored image is null, any new image is
    // stored.
    if (image == m_image && !m_image.isNull())
        return;
    m_image = image;
    if (!m_hasSquareIcon)
        showIcon(QIcon(QPixmap::fromImage(image)));
}

void StatusBarItem::setSquareIcon(const QIcon& icon)
{
    m_hasSquareIcon = true;
    showIcon(icon);
}

void StatusBarItem::showIcon(const QIcon& icon)
{
    m_tray->setIcon(icon);
    // The item goes into the tray once it has a picture; a tray host that starts later still gets it.
    if (!m_tray->isVisible())
        m_tray->show();
}

void StatusBarItem::setToolTip(const QString& toolTip)
{
    // Only a changed text is pushed to the tray.
    if (m_tray->toolTip() != toolTip)
        m_tray->setToolTip(toolTip);
}

bool StatusBarItem::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QRect StatusBarItem::geometry() const
{
    return m_tray->geometry();
}

void StatusBarItem::popUpStatusItemMenu(QMenu* menu)
{
    if (!menu)
        return;
    const QRect place = geometry();
    QPoint at = QCursor::pos();
    // An invalid rect means the tray gave no place, so the menu opens at the pointer.
    if (place.isValid()) {
        // Under the item, or above it when the bar is at the bottom of the screen.
        at = place.bottomLeft() + QPoint(0, 1);
        if (const QScreen* screen = QGuiApplication::screenAt(place.center())) {
            const QSize wanted = menu->sizeHint();
            // Example: an item from y 1058 to 1079 has its menu start at y 1080. A 300-high menu
            // would reach 1380, past a usable bottom of 1079, so the menu opens at y 758, above
            // the item.
            if (at.y() + wanted.height() > screen->availableGeometry().bottom())
                at = place.topLeft() - QPoint(0, wanted.height());
        }
    }
    menu->popup(at);
}
