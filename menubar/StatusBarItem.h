#pragma once

#include <QImage>

#include <functional>

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class QMenu;
class QSystemTrayIcon;

// One item in the desktop's status bar: a system tray icon (StatusNotifierItem where the desktop
// has a watcher, XEmbed otherwise). It keeps the item's wide picture (the item's length by the bar's
// thickness, for hosts with room) and shows the square icon it is given in the tray, or the wide
// picture until it has one. It turns the tray's activations into clicks and pops menus up under
// the item.
class StatusBarItem : public QObject {
    Q_OBJECT
public:
    // The length the item sizes itself to its contents with.
    static constexpr double kVariableLength = -1;

    explicit StatusBarItem(QObject* parent = nullptr);
    ~StatusBarItem() override;

    // Height of the status bar, in points.
    static double thickness();

    double length() const;
    void setLength(double length);
    // The owner works the length out only when it is asked for: `compute` sets it then.
    void setLengthLater(std::function<void()> compute);

    // The item's wide picture. The tray shows it only while it has no square icon; an unchanged
    // image is not sent again.
    void setImage(const QImage& image);
    // Once the tray shows the square icon nothing on screen shows the wide picture: its owner may
    // then hand over how to draw it instead, and the picture is drawn when it is asked for.
    void setImageLater(std::function<QImage()> draw);
    const QImage& image() const;
    // The picture for the tray's square slot, in the sizes hosts ask for; from now on the tray
    // shows it instead of the wide picture.
    void setSquareIcon(const QIcon& icon);
    bool hasSquareIcon() const { return m_hasSquareIcon; }
    void setToolTip(const QString& toolTip);

    // Shows the menu under the item (at the pointer when the tray does not report a place).
    void popUpStatusItemMenu(QMenu* menu);
    // Where the item is on the screen; empty when the tray does not say.
    QRect geometry() const;
    // Whether the desktop has a tray to show the item in.
    static bool isAvailable();

    QSystemTrayIcon* trayIcon() const { return m_tray; }

signals:
    // A left click, with the keyboard modifiers held at the time.
    void clicked(Qt::KeyboardModifiers modifiers);
    // A right click (or the tray's context request).
    void rightClicked();

private:
    void showIcon(const QIcon& icon);

    QSystemTrayIcon* m_tray = nullptr;
    mutable QImage m_image;
    mutable std::function<QImage()> m_drawImage;   // set while the picture waits to be drawn
    mutable std::function<void()> m_computeLength;   // set while the length waits to be worked out
    bool m_hasSquareIcon = false;
    double m_length = kVariableLength;
};
