#pragma once

#include "menubar/TraySquarePicture.h"
#include "menubar/WQStatusItem.h"

#include <optional>

// The battery in the status bar: the outline with a charge bar on battery, the plug on external
// power, the no-battery icon without a battery, tinted for the bar's look and the item's state.
// The tray gets the same state as a picture made for its square slot, and the whole text of the
// reading as the tooltip.
class QVStatusItem : public WQStatusItem {
    Q_OBJECT
public:
    explicit QVStatusItem(QObject* parent = nullptr);

    // Draw the icon in the alert red. A plain store: the next drawing pass shows it.
    bool goRed() const { return m_goRed; }
    void setGoRed(bool goRed) { m_goRed = goRed; }
    const QImage& baseImage() const { return loadedImages().m_baseImage; }
    const QImage& chargingImage() const { return loadedImages().m_chargingImage; }
    const QImage& noBatteryImage() const { return loadedImages().m_noBatteryImage; }

    // The icon for the current reading and state; it does not use iconVisible, iconColor or the
    // icon cache of the base view.
    QImage iconImage() override;
    QImage currentChargingImage();
    // A copy of `image` whose opaque pixels take `color`.
    QImage batteryImage(const QImage& image, const QColor& withTintColor) const;
    // A copy tinted with `borderColor` with the charge bar (16 x 8 points at (2, 2)) drawn in.
    QImage batteryImage(const QImage& image, double withPercentFilled, const QColor& borderColor,
                        const QColor& fillColor) const;

    // The alert red of the text and the icon.
    static QColor alertRedColor();

    // The picture for the tray's square slot, from the same reading, state and badge as iconImage().
    TraySquarePicture squarePicture() const;
    // "42% — 3:25 remaining", "80% — 1:10 until full", "No Battery Installed".
    QString toolTipText() const override;

protected:
    void updateSquareIcon() override;

private:
    void loadImagesIfNeeded();
    // This item with its icon images loaded (they are loaded on first use).
    const QVStatusItem& loadedImages() const
    {
        const_cast<QVStatusItem*>(this)->loadImagesIfNeeded();
        return *this;
    }
    // The outline and bar colours of the battery on battery power.
    void batteryColors(QColor& border, QColor& fill) const;
    // The colour of the plug and no-battery icons.
    QColor chargingTint() const;

    std::optional<TraySquarePicture> m_shownSquarePicture;

    bool m_goRed = false;
    bool m_imagesLoaded = false;
    QImage m_baseImage;
    QImage m_chargingImage;
    QImage m_noBatteryImage;
};
