/*
 * Draws a status-bar view of an icon and an optional badge text, and drives the status bar item
 * from one bit set of states (active, blinking, blink phase, dark). Each setter updates the bits
 * or the badge, then asks for a redraw through setNeedsDisplay(), which gathers the changes of one
 * event-loop turn into a single display(). display() hands the item a callback that renders the
 * view only when asked. The length follows the icon and badge widths and is worked out either at
 * once or, for on-demand views, only when bounds(), renderImage() or the item asks for it. Clicks
 * go first to the delegate and then to the context menu.
 */
#include "menubar/WQStatusItem.h"

#include "battery/KZTimer.h"
#include "menubar/MenuBarColors.h"
#include "platform/notifications/NotificationCenter.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The smallest length the item ever gets, and its length with no badge.
constexpr double kDefaultLength = 24;
constexpr double kBadgeHeight = 17;
// Each tick of the blink timer flips the BlinkOn bit, so one on-and-off cycle takes two intervals.
constexpr double kBlinkInterval = 0.8;

// Never below 1, and 1 before the application object exists.
double screenPixelRatio()
{
    return qApp ? std::max(1.0, qApp->devicePixelRatio()) : 1.0;
}

} // namespace

WQStatusItem::WQStatusItem(QObject* parent)
    : WQStatusItem(parent, false)
{
}

WQStatusItem::WQStatusItem(QObject* parent, bool lengthOnDemand)
    : QObject(parent)
    , m_lengthOnDemand(lengthOnDemand)
{
    // A placeholder until the first length calculation sets the width.
    m_bounds = QRectF(0, 0, kDefaultLength, StatusBarItem::thickness());
    m_statusItem = new StatusBarItem(this);
    m_statusItem->setLength(StatusBarItem::kVariableLength);
    connect(m_statusItem, &StatusBarItem::clicked, this, &WQStatusItem::mouseDown);
    connect(m_statusItem, &StatusBarItem::rightClicked, this, &WQStatusItem::rightMouseDown);

    m_badgeColor = kz_menuBarDarkColor();
    m_badgeColorDark = QColor::fromRgbF(1, 1, 1, 1);
    m_iconColor = 0;
    m_iconState = 0;
    m_iconVisible = true;
    // The system font at 12 points; its digits are of equal width in the desktop's usual fonts.
    m_badgeFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    m_badgeFont.setPixelSize(12);
    m_badgeFont.setWeight(QFont::Normal);

    // The dark flag is set before the length is worked out, because it chooses the icon image
    // whose width the length depends on.
    updateDarkModeState();
    lengthMayHaveChanged();
}

WQStatusItem::~WQStatusItem()
{
    // The timer's tick callback captures this object, so the timer is stopped before the object
    // goes.
    if (m_blinkTimer)
        m_blinkTimer->invalidate();   // also when someone else still holds the timer
}

void WQStatusItem::setIconColor(qint64 iconColor)
{
    m_iconColor = iconColor;
    setNeedsDisplay();
}

void WQStatusItem::setIconState(qint64 iconState)
{
    m_iconState = iconState;
    setNeedsDisplay();
}

void WQStatusItem::setActive(bool active)
{
    m_active = active;
    // Keeps m_active and the Active bit in step; toggleActive() flips only the bit. Example: state
    // 12 (Blinking and Dark) with setActive(true) becomes 13.
    setIconState(active ? (m_iconState | WQStatusItemStateActive) : (m_iconState & ~qint64(WQStatusItemStateActive)));
}

void WQStatusItem::setBadge(const QString& badge)
{
    m_badge = badge;
    lengthMayHaveChanged();
    setNeedsDisplay();
}

QRectF WQStatusItem::bounds() const
{
    // Const from outside, but a pending on-demand length is resolved here first so callers never
    // see a stale width.
    if (m_lengthPending)
        const_cast<WQStatusItem*>(this)->recalculateLength();
    return m_bounds;
}

void WQStatusItem::lengthMayHaveChanged()
{
    if (!m_lengthOnDemand) {
        recalculateLength();
        return;
    }
    // The later callback checks the flag again, because bounds() or renderImage() may already have
    // done the work.
    m_lengthPending = true;
    // The status item is this object's child: the block cannot outlive it.
    m_statusItem->setLengthLater([this] {
        if (m_lengthPending)
            recalculateLength();
    });
}

void WQStatusItem::toggleActive()
{
    setIconState(m_iconState ^ WQStatusItemStateActive);
}

void WQStatusItem::startBlinking()
{
    setIconState(m_iconState | WQStatusItemStateBlinking);
    // Creates the timer only when none exists, so repeated calls do not stack timers.
    configureBlinkTimer();
}

void WQStatusItem::stopBlinking()
{
    if (m_blinkTimer) {
        m_blinkTimer->invalidate();
        m_blinkTimer.reset();
    }
    // Clears BlinkOn too, so the icon does not stay in its lit phase: state 20 becomes 0.
    setIconState(m_iconState & ~qint64(WQStatusItemStateBlinking | WQStatusItemStateBlinkOn));
}

void WQStatusItem::configureBlinkTimer()
{
    if (m_blinkTimer)
        return;
    m_blinkTimer = KZTimer::timerWithInterval(kBlinkInterval, true, [this](KZTimer&) {
        // While active, the active image already shows, and after stopBlinking() the bit is gone,
        // so both ticks leave the state alone.
        if (m_iconState & WQStatusItemStateActive)
            return;
        if (!(m_iconState & WQStatusItemStateBlinking))
            return;
        setIconState(m_iconState ^ WQStatusItemStateBlinkOn);
    });
}

bool WQStatusItem::isDarkMode() const
{
    // The bar is dark when its background is darker than its text.
    const QPalette palette = QGuiApplication::palette();
    // Example: a window lightness of 0.2 under text of 0.9 counts as dark.
    return palette.color(QPalette::Window).lightnessF() < palette.color(QPalette::WindowText).lightnessF();
}

void WQStatusItem::updateDarkModeState()
{
    const bool dark = isDarkMode();
    const bool flagged = (m_iconState & WQStatusItemStateDark) != 0;
    // Returning early matters because drawRect() calls this on every draw; setting an unchanged
    // state would schedule another display each time.
    if (dark == flagged)
        return;
    setIconState(dark ? (m_iconState | WQStatusItemStateDark) : (m_iconState & ~qint64(WQStatusItemStateDark)));
}

QString WQStatusItem::colorKeyForCurrentState() const
{
    // Active, or the lit phase of a blink, takes precedence over the colour; a non-zero colour
    // gives a null key.
    if ((m_iconState & WQStatusItemStateActive)
        || ((m_iconState & WQStatusItemStateBlinking) && (m_iconState & WQStatusItemStateBlinkOn)))
        return QStringLiteral("active");
    if (m_iconColor == 0)
        return QStringLiteral("normal");
    return QString();
}

QString WQStatusItem::iconImageName() const
{
    // Without a colour key the name matches no image.
    QString name = QStringLiteral("icon-%1").arg(colorKeyForCurrentState().isNull() ? QStringLiteral("(null)")
                                                                                  : colorKeyForCurrentState());
    // Only the normal, non-active look has a dark variant; the bits are read as they stand, so
    // Dark, Blinking and BlinkOn with colour 0 give "icon-active-dark".
    if ((m_iconState & WQStatusItemStateDark) && m_iconColor == 0 && !(m_iconState & WQStatusItemStateActive))
        name += QStringLiteral("-dark");
    return name;
}

QImage WQStatusItem::iconImage()
{
    // A hidden icon gives a null image, so the length and the layout fall back to the badge alone.
    if (!m_iconVisible)
        return QImage();
    const QString name = iconImageName();
    auto it = m_iconCache.constFind(name);
    if (it != m_iconCache.constEnd())
        return *it;
    QImage image = imageNamed(name);
    // Failed lookups are not cached, so a missing image is looked up again on each call.
    if (image.isNull())
        return QImage();
    m_iconCache.insert(name, image);
    return image;
}

QRectF WQStatusItem::imageDrawingRect() const
{
    if (m_currentImage.isNull())
        return QRectF();
    const QSizeF size = imageSize(m_currentImage);
    // Centred in the bounds: a 16-point image in 24 points starts at x = 4; with a badge it is
    // pinned 5 points from the left instead.
    double x = std::round(m_bounds.x() + m_bounds.width() * 0.5 - size.width() * 0.5);
    const double y = std::round(m_bounds.y() + m_bounds.height() * 0.5 - size.height() * 0.5);
    if (!m_badge.isEmpty())
        x = 5;
    return QRectF(QPointF(x, y), size);
}

QRectF WQStatusItem::badgeDrawingRect() const
{
    if (m_badge.isEmpty())
        return QRectF();
    const double textWidth = QFontMetricsF(m_badgeFont).horizontalAdvance(m_badge);
    // Ten points after the icon: a 5-point margin plus a 5-point gap.
    const double x = (m_currentImage.isNull() ? 0.0 : imageSize(m_currentImage).width()) + 5 + 5;
    // Centres the 17-point badge height vertically; in a bar 22 high, y = ceil(2.5) = 3.
    const double y = std::ceil(m_bounds.height() * 0.5 - 8.5);
    // Rounded outward to whole points.
    const double left = std::floor(x);
    const double bottom = std::floor(y);
    const double right = std::ceil(x + textWidth);
    const double top = std::ceil(y + kBadgeHeight);
    // Example: a 16-point icon and text 20.3 wide give left 26, right ceil(46.3) = 47, and y from
    // 3 to 20.
    return QRectF(left, bottom, right - left, top - bottom);
}

void WQStatusItem::recalculateLength()
{
    m_lengthPending = false;
    m_currentImage = iconImage();
    const QRectF badgeRect = badgeDrawingRect();
    // Ten points of margin after the badge: a right edge of 47 gives a length of 57.
    double length = badgeRect.isNull() ? kDefaultLength : badgeRect.right() + 10;
    length = std::round(std::max(kDefaultLength, length));
    const double previous = m_statusItem->length();
    m_statusItem->setLength(length);
    m_bounds.setWidth(length);
    if (previous != length)
        NotificationCenter::defaultCenter().post(QStringLiteral("WQStatusItemLengthDidChange"), m_statusItem);
    setNeedsDisplay();
}

void WQStatusItem::showMenu()
{
    if (!m_delegate)
        return;
    // An unset answer counts as no, so the menu shows only on an explicit true.
    const std::optional<bool> allowed = m_delegate->menuShouldShow();
    if (allowed && *allowed)
        m_statusItem->popUpStatusItemMenu(m_contextMenu);
}

void WQStatusItem::mouseDown(Qt::KeyboardModifiers modifiers)
{
    // Exactly Control (a key of the keypad does not count) makes it a right click.
    if ((modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        rightMouseDown();
        return;
    }
    // A delegate that answers true has consumed the click, and no menu opens.
    if (m_delegate && m_delegate->menuIconWasClicked())
        return;
    showMenu();
}

void WQStatusItem::rightMouseDown()
{
    showMenu();
}

QRectF WQStatusItem::flipped(const QRectF& rect) const
{
    // Turns a bottom-origin rectangle into top-left coordinates: in bounds 22 high, y 3 with
    // height 17 becomes y 2.
    return QRectF(rect.x(), m_bounds.height() - rect.y() - rect.height(), rect.width(), rect.height());
}

void WQStatusItem::drawRect(QPainter& painter)
{
    updateDarkModeState();
    // Refreshed at draw time so the image matches the palette and state of this moment.
    m_currentImage = iconImage();

    if (!m_badge.isEmpty()) {
        painter.save();
        const QColor color = isDarkMode() ? m_badgeColorDark : m_badgeColor;
        // An invalid colour leaves both the painter's pen and its font as they were.
        if (color.isValid()) {
            painter.setPen(color);
            painter.setFont(m_badgeFont);
        }
        painter.drawText(flipped(badgeDrawingRect()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_badge);
        painter.restore();
    }

    painter.save();
    if (!m_currentImage.isNull()) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(1.0);
        painter.drawImage(flipped(imageDrawingRect()), m_currentImage);
    }
    painter.restore();
}

void WQStatusItem::setNeedsDisplay()
{
    // Many changes within one turn of the event loop lead to a single display().
    if (m_needsDisplay)
        return;
    m_needsDisplay = true;
    // The flag is checked again because display() may already have run and cleared it.
    QTimer::singleShot(0, this, [this] {
        if (m_needsDisplay)
            display();
    });
}

QImage WQStatusItem::renderImage()
{
    // A pending length is resolved first so the image has the final width.
    if (m_lengthPending)
        recalculateLength();
    const double ratio = screenPixelRatio();
    // Pixel size is bounds times ratio: 57 × 22 at ratio 2 gives 114 × 44.
    QImage image((m_bounds.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawRect(painter);
    painter.end();
    return image;
}

void WQStatusItem::display()
{
    // Cleared first, so a change made during display() schedules a fresh one.
    m_needsDisplay = false;
    updateSquareIcon();
    // With the square icon in the tray the wide picture is drawn only when it is asked for: an idle
    // tray application then loads neither the badge's font nor the SVG renderer's work.
    m_statusItem->setImageLater([this] { return renderImage(); });   // held by this object's child
    m_statusItem->setToolTip(toolTipText());
}

QImage WQStatusItem::imageNamed(const QString& name)
{
    const QString path = QStringLiteral(":/icons/%1.svg").arg(name);
    if (!QFile::exists(path))
        return QImage();
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return QImage();
    const double ratio = screenPixelRatio();
    const QSize size = renderer.defaultSize();
    // Rendered at the SVG's default size times the screen ratio, with that ratio recorded so
    // imageSize() reports the size in points.
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

QSizeF WQStatusItem::imageSize(const QImage& image)
{
    if (image.isNull())
        return QSizeF();
    // Example: 32 × 32 pixels at ratio 2 are 16 × 16 points.
    return QSizeF(image.size()) / image.devicePixelRatio();
}
