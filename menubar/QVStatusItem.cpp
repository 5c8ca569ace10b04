/*
 * Draws the battery status icon, the tray's square picture and the tooltip from the shared battery
 * manager's reading. The three source images are loaded lazily, on first use. iconImage shows the
 * tinted plug or no-battery image when data is missing, when on external power or when no battery
 * is installed; otherwise it tints the outline and paints a charge bar into it. batteryColors
 * combines the item's active and dark state bits, the colour grade and the go-red flag into the
 * outline and bar colours, and squarePicture reuses them for the tray. updateSquareIcon sends a
 * tray icon only when the picture differs from the last one sent.
 */
#include "menubar/QVStatusItem.h"

#include "battery/QVBatteryManager.h"
#include "menubar/MenuBarColors.h"
#include "menubar/QVColorStateManager.h"
#include "menubar/ThemeColors.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// The inner area of the outline that the charge bar fills, in points, origin bottom left.
constexpr double kBarX = 2;
constexpr double kBarY = 2;
constexpr double kBarWidth = 16;
constexpr double kBarHeight = 8;
} // namespace

QVStatusItem::QVStatusItem(QObject* parent)
    : WQStatusItem(parent, true)   // the tray shows the square icon: the wide picture waits until asked for
{
    updateDarkModeState();
    lengthMayHaveChanged();
}

QColor QVStatusItem::alertRedColor()
{
    return QColor::fromRgbF(1.0f, 0.2863f, 0.4f, 1.0f);
}

void QVStatusItem::loadImagesIfNeeded()
{
    if (m_imagesLoaded)
        return;
    m_imagesLoaded = true;
    // copy() gives each stored image its own pixel data.
    m_baseImage = imageNamed(QStringLiteral("icon-normal")).copy();
    m_chargingImage = imageNamed(QStringLiteral("icon-charging")).copy();
    m_noBatteryImage = imageNamed(QStringLiteral("icon-no-battery-menu")).copy();
}

QImage QVStatusItem::iconImage()
{
    loadImagesIfNeeded();
    QVBatteryManager& manager = QVBatteryManager::sharedManager();
    const auto data = manager.data();
    // Missing data is handled like external power, so a plug or no-battery image is shown rather
    // than an empty bar.
    if (!data || data->isCharging() || data->isConnectedToPowerSource() || !manager.hasBatteryInstalled())
        return currentChargingImage();
    QColor border, fill;
    batteryColors(border, fill);
    return batteryImage(m_baseImage.copy(), data->chargeLevel(), border, fill);
}

void QVStatusItem::batteryColors(QColor& border, QColor& fill) const
{
    border = kz_menuBarDarkColor();
    fill = border;
    // Only an active item is coloured by grade; an inactive item stays one colour. Grade 1 uses
    // orange here, where colorForState gives yellow.
    if (iconState() & WQStatusItemStateActive) {
        switch (QVColorStateManager().colorState()) {
        case 0:
            fill = rw_greenColor();
            break;
        case 1:
            fill = rw_orangeColor();
            break;
        default:
            fill = rw_redColor();
            break;
        }
    }
    // On a dark bar the outline turns white. An active item keeps its grade colour for the bar,
    // while an inactive one goes all white.
    if (iconState() & WQStatusItemStateDark) {
        border = Qt::white;
        if (!(iconState() & WQStatusItemStateActive))
            fill = Qt::white;
    }
    // The alert overrides every earlier choice, drawing the outline and the bar in the same red.
    if (m_goRed)
        border = fill = alertRedColor();
}

QColor QVStatusItem::chargingTint() const
{
    if (iconState() & WQStatusItemStateActive)
        return rw_blueColor();
    if (iconState() & WQStatusItemStateDark)
        return Qt::white;
    return kz_menuBarDarkColor();
}

QImage QVStatusItem::currentChargingImage()
{
    loadImagesIfNeeded();
    const QImage& image = QVBatteryManager::sharedManager().hasBatteryInstalled() ? m_chargingImage : m_noBatteryImage;
    return batteryImage(image, chargingTint());
}

TraySquarePicture QVStatusItem::squarePicture() const
{
    TraySquarePicture picture;
    // The edge is the panel's own colour as the item sees it: light around dark shapes, and dark
    // around white ones.
    picture.edgeColor = (iconState() & WQStatusItemStateDark) ? kz_menuBarDarkColor() : QColor(Qt::white);
    QVBatteryManager& manager = QVBatteryManager::sharedManager();
    const auto data = manager.data();
    if (!manager.hasBatteryInstalled()) {
        picture.kind = TraySquarePicture::Kind::NoBattery;
        picture.outlineColor = picture.fillColor = chargingTint();
        return picture;
    }
    // A negative charge reading is clamped to 0, and missing data shows an empty level with the
    // badge text.
    picture.level = data ? std::max(0.0, data->chargeLevel()) : 0;
    picture.text = TraySquarePicture::numberText(badge());
    if (!data || data->isCharging() || data->isConnectedToPowerSource()) {
        picture.kind = TraySquarePicture::Kind::ExternalPower;
        picture.outlineColor = picture.fillColor = chargingTint();
        return picture;
    }
    batteryColors(picture.outlineColor, picture.fillColor);
    return picture;
}

void QVStatusItem::updateSquareIcon()
{
    const TraySquarePicture picture = squarePicture();
    // The comparison with the last sent picture keeps an unchanged icon from being rebuilt and
    // sent to the tray again.
    if (m_shownSquarePicture && *m_shownSquarePicture == picture)
        return;
    m_shownSquarePicture = picture;
    statusItem()->setSquareIcon(picture.icon());
}

QString QVStatusItem::toolTipText() const
{
    QVBatteryManager& manager = QVBatteryManager::sharedManager();
    const auto data = manager.data();
    if (!manager.hasBatteryInstalled() || !data)
        return QStringLiteral("No Battery Installed");
    auto hoursAndMinutes = [](double seconds) {
        // Fractions of a minute are dropped. Example: 12300 seconds is 205 whole minutes, shown as
        // "3:25".
        const qint64 minutes = static_cast<qint64>(seconds / 60);
        return QString::asprintf("%lld:%02lld", minutes / 60, minutes % 60);
    };
    QString state;
    // The charge-limit hold is checked first, so its text wins over both the charging and the
    // external power texts.
    if (data->isHeldAtChargeLimit()) {
        state = data->heldAtChargeLimitText();
    } else if (data->isConnectedToPowerSource() || data->isCharging()) {
        const double toFull = data->timeTilChargedEstimate();
        // Fully charged wins within this branch. Connected but not charging reads "On External
        // Power". A usable charging estimate reads "h:mm until" followed by the target text, or
        // "full" when there is none.
        if (data->isFullyCharged())
            state = QStringLiteral("Fully Charged");
        else if (!data->isCharging())
            state = QStringLiteral("On External Power");
        else if (toFull > 0 && toFull != 65535)
            state = hoursAndMinutes(toFull) + QStringLiteral(" until ") + data->chargeTargetText().value_or(QStringLiteral("full"));
        else
            state = QStringLiteral("Charging");
    } else {
        const double estimate = data->timeRemainingEstimate();
        // A negative estimate reads "Calculating...".
        state = estimate < 0 ? QStringLiteral("Calculating...") : hoursAndMinutes(estimate) + QStringLiteral(" remaining");
    }
    // Example: charge 0.42 with 12300 seconds left gives "42% — 3:25 remaining". A negative charge
    // shows 0%.
    return QString::asprintf("%0.0f%%", std::max(0.0, data->chargeLevel() * 100)) + QStringLiteral(" \u2014 ")
        + state;
}

QImage QVStatusItem::batteryImage(const QImage& image, const QColor& withTintColor) const
{
    QImage copy = image.copy();
    if (copy.isNull())
        return copy;
    QPainter painter(&copy);
    if (!painter.isActive())
        return copy;
    // SourceAtop keeps the image's alpha and replaces its colour, so opaque pixels take the tint
    // and transparent ones stay clear.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    // The fill covers the larger of the item bounds and the image size, so no part of the image is
    // left untinted.
    painter.fillRect(QRectF(QPointF(0, 0), bounds().size().expandedTo(imageSize(copy))), withTintColor);
    return copy;
}

QImage QVStatusItem::batteryImage(const QImage& image, double withPercentFilled, const QColor& borderColor,
                                  const QColor& fillColor) const
{
    QImage result = batteryImage(image, borderColor);
    if (withPercentFilled > 0 && !result.isNull()) {
        // A reading above full still fills only the inner area.
        const double width = std::min(kBarWidth, std::ceil(withPercentFilled * kBarWidth));
        const double height = imageSize(result).height();
        QPainter painter(&result);
        // Source mode writes the fill colour with its own alpha, replacing the tinted pixels
        // inside the bar area instead of blending over them.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // The bar is placed from the image's bottom edge: for an image of height H its top is at H
        // - 2 - 8 = H - 10.
        painter.fillRect(QRectF(kBarX, height - kBarY - kBarHeight, width, kBarHeight), fillColor);
    }
    return result;
}
