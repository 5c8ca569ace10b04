#pragma once

#include "menubar/WQStatusItem.h"
#include "menubar/WQStatusItemDelegate.h"
#include "toolkit/KZWindowController.h"

#include <QPoint>
#include <QPropertyAnimation>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>


// The controller of a window that drops from the status item: docked directly under the item and
// centred on it (above it when the tray is in the lower half of the screen), or detached where the
// user last left it. It is the status item's delegate: a click shows or hides the window. The
// window hides when it loses focus (unless the user keeps it as a background window or something
// asked to keep it open), can stay above other windows, fades in and out, and remembers its
// detached place across runs.
class ZSDockableWindowController : public KZWindowController, public WQStatusItemDelegate {
    Q_OBJECT
public:
    // Length of every fade, in seconds.
    static constexpr double kAnimationDuration = 0.2;
    // A detached window's place is written this long after its last move: once per move, not for
    // every step of a drag (the window manager does not say when a drag ends).
    static constexpr int kMoveSettleMs = 500;

    explicit ZSDockableWindowController(QObject* parent = nullptr);
    ~ZSDockableWindowController() override;

    bool docked() const { return m_docked; }
    bool canHide() const { return m_canHide; }
    bool kz_isLoaded() const { return m_kzIsLoaded; }
    // The preferences window while it is open (set by the application delegate).
    const std::shared_ptr<KZWindowController>& preferencesWindowController() const
    {
        return m_preferencesWindowController;
    }
    void setPreferencesWindowController(std::shared_ptr<KZWindowController> controller)
    {
        m_preferencesWindowController = std::move(controller);
    }
    WQStatusItem* statusItem() const { return m_statusItem; }
    // Becomes the new item's delegate (and stops being the previous one's).
    void setStatusItem(WQStatusItem* statusItem);

    void toggleDocked();
    void dockWindowAnimated(bool animated);
    void undockWindowAnimated(bool animated);
    // The frame under (or over) the status item's place for the window's present size.
    QRect dockedWindowFrame() const;
    // The docked frame of a window of `size` for a status item at `statusWindowFrame` (an empty
    // rectangle at the pointer when the tray does not tell), kept inside `availableGeometry`, the
    // usable area of the screen that holds the item.
    static QRect dockedWindowFrame(const QRect& statusWindowFrame, const QSize& size, const QRect& availableGeometry);
    // The "undockedFrame" setting, and its encoding.
    QString undockedFrameString() const;
    static QString stringFromFrame(const QRect& frame);
    static std::optional<QRect> frameFromString(const QString& string);
    void repositionDockedWindow();
    void setWindowLevel();

    virtual void actuallyShowWindow(bool animated);
    virtual void actuallyHideWindow(bool animated);
    // Hooks around showing and hiding; nothing here.
    virtual void windowWillShow() {}
    virtual void windowDidHide() {}
    void enableAutoHide();
    void disableAutoHide();

    // Status item delegate.
    bool menuIconWasClicked() override;
    std::optional<bool> menuShouldShow() override;

    // Window events. A move of the visible detached window is written once it settles.
    void windowDidMove();
    void windowDidBecomeKey();
    void windowDidResignKey();
    void windowDidDeminiaturize();

    // The clock of status item clicks, in seconds (a steady clock; tests replace it).
    static std::function<double()>& clickClock();
    // Forgets the time of the last click (the next click animates).
    static void resetLastClickTime();

protected:
    QWidget* makeWindow() override;
    void kz_viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool preferencesWindowIsVisible() const;
    bool windowIsKeyAndVisible() const;
    // Fades the window to `opacity` (at once when not animated) and then runs `completion`; a fade
    // ends with this controller, so the completion may use it freely.
    void fadeWindow(double opacity, bool animated, std::function<void()> completion);

private:
    void setMovable(bool movable);
    // Writes the detached window's place now if a move is waiting to be written.
    void saveSettledMove();
    // Half a second after a show that found the toolkit's focus still on the window: watches the
    // focus window itself when the toolkit sent the window no activation.
    void watchFocusHeldWithoutActivation();

    bool m_docked = false;
    // The detached window has a place: restored, centred once, or where it was when detached.
    bool m_placed = false;
    bool m_canHide = false;
    bool m_kzIsLoaded = false;
    bool m_orderingOut = false;
    std::shared_ptr<KZWindowController> m_preferencesWindowController;
    QPointer<WQStatusItem> m_statusItem;
    QPointer<QPropertyAnimation> m_fade;
    // Where the pointer was at the last click, for trays that do not tell where the item is.
    std::optional<QPoint> m_pointerAtClick;
    // When the window last hid because it lost the focus (clock seconds).
    std::optional<double> m_hiddenOnResignAt;
    // Set while the window holds the toolkit's focus without having been activated.
    QMetaObject::Connection m_focusWatch;
    // Runs kMoveSettleMs after the last move of the detached window.
    QTimer m_moveSettled;
};
