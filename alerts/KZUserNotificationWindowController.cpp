/*
 * Builds and runs one own notification window. After loading, the window is made transparent,
 * styled and filled from the notification; labels and buttons are resized to fit their texts, and
 * the window grows downwards as needed. Closing hides the window after its fade and runs the
 * caller's completion shortly after the fade starts, without waiting for it to end. The buttons do
 * not act themselves: their posts are turned into delegate calls and removal by the centre's
 * observers. Controllers exist only inside shared pointers, because the fade animations hold or
 * check them through those pointers.
 */
#include "alerts/KZUserNotificationWindowController.h"

#include "alerts/KZNBackgroundView.h"
#include "alerts/KZNotificationIcon.h"
#include "platform/dispatch/MainThread.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/notify/SystemSound.h"

#include "ui_KZUserNotificationWindowController.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace {

// Extra height added to a measured text, and added again to the window's growth in
// adjustInformativeTextFrame.
constexpr int kTextInset = 4;
// Room left and right of a button's title.
constexpr int kButtonTitlePadding = 12;
constexpr int kFadeInMilliseconds = 200;
constexpr int kFadeOutMilliseconds = 300;
// The other windows start moving while this one still fades.
constexpr double kCloseCompletionDelay = 90000007e-9;

} // namespace

KZUserNotificationWindowController::KZUserNotificationWindowController() = default;

KZUserNotificationWindowController::~KZUserNotificationWindowController()
{
    // The window is top-level with no parent, so it is deleted here. The QPointer reads null if
    // the window was already destroyed, and deleting null does nothing.
    delete m_window.data();
}

std::shared_ptr<KZUserNotificationWindowController> KZUserNotificationWindowController::controller()
{
    // Plain new is used instead of make_shared because the constructor is private. The result must
    // stay in a shared_ptr, because showWindow and closeWithCompletionHandler use weak_from_this
    // and shared_from_this.
    return std::shared_ptr<KZUserNotificationWindowController>(new KZUserNotificationWindowController);
}

std::shared_ptr<KZUserNotificationWindowController>
KZUserNotificationWindowController::controllerWithUserNotification(const std::shared_ptr<KZUserNotification>& notification)
{
    auto controller = KZUserNotificationWindowController::controller();
    controller->setNotification(notification);
    return controller;
}

QWidget* KZUserNotificationWindowController::window()
{
    // Loading happens once per window; if the window has been destroyed, the QPointer is null and
    // the next call loads a new one.
    if (!m_window)
        loadWindow();
    return m_window;
}

KZNBackgroundView* KZUserNotificationWindowController::contentView()
{
    // Called only for its side effect, since m_backgroundView is set only by loadWindow.
    window();
    return m_backgroundView;
}

void KZUserNotificationWindowController::loadWindow()
{
    // A tool window that is frameless, stays above others, never takes the focus and bypasses the
    // window manager's placement, so the centre's setGeometry and moves place it directly.
    auto* window = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                            | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
    m_ui = std::make_unique<Ui::KZUserNotificationWindowController>();
    m_ui->setupUi(window);
    m_window = window;
    m_backgroundView = m_ui->backgroundView;
    m_containerView = m_ui->containerView;
    m_imageView = m_ui->imageView;
    m_titleLabel = m_ui->titleLabel;
    m_subtitleLabel = m_ui->subtitleLabel;
    m_informativeTextLabel = m_ui->informativeTextLabel;
    m_otherButton = m_ui->otherButton;
    m_actionButton = m_ui->actionButton;
    // Taken from the interface before any resize; adjustButtonFrames widens from this base.
    m_actionButtonDesignWidth = m_actionButton->width();
    connect(m_actionButton, &QPushButton::clicked, this, &KZUserNotificationWindowController::showAction);
    connect(m_otherButton, &QPushButton::clicked, this, &KZUserNotificationWindowController::otherAction);
    // Runs last, after every widget pointer above is set, because configureWindow and updateUI use
    // them.
    windowDidLoad();
}

void KZUserNotificationWindowController::windowDidLoad()
{
    // Starts fully transparent, so nothing shows before showWindow fades it in.
    m_window->setWindowOpacity(0.0);
    // configureWindow runs before updateUI so that a notification's own picture replaces the
    // default icon.
    configureWindow();
    updateUI();
}

void KZUserNotificationWindowController::configureWindow()
{
    // A borderless, see-through window that floats above other windows without taking the focus.
    m_window->setAttribute(Qt::WA_TranslucentBackground);
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    m_window->setAutoFillBackground(false);
    // The background is white whatever the desktop's colours are, so the texts stay dark.
    QPalette palette = m_window->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text}) {
        palette.setColor(role, QColor(0x22, 0x22, 0x22));
    }
    // Set on the container rather than the window, so the dark text roles apply to the container
    // and to whatever inherits its palette.
    m_containerView->setPalette(palette);
    // The picture defaults to the one every notification carries.
    const QIcon icon = KZNotificationIcon::icon();
    if (!icon.isNull())
        m_imageView->setPixmap(icon.pixmap(m_imageView->size()));
}

QString KZUserNotificationWindowController::truncatedInformativeText(const QString& text)
{
    if (text.size() <= kMaximumInformativeTextLength)
        return text;
    // A 75-character text keeps its first 60 characters, or 59 when the 60th is the first half of
    // a surrogate pair. Whitespace is then trimmed at both ends and "..." appended, so the result
    // can be up to 63 characters. A text of exactly 60 passes unchanged.
    qsizetype length = kMaximumInformativeTextLength;
    // Never split a character that needs two UTF-16 units.
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length).trimmed() + QStringLiteral("...");
}

void KZUserNotificationWindowController::updateUI()
{
    const KZUserNotification empty;
    // With no notification set, a default-built one is read, so every label keeps the interface's
    // text.
    const KZUserNotification& n = m_notification ? *m_notification : empty;

    const QString informativeText = truncatedInformativeText(n.informativeText());

    // An empty title leaves the interface's text in place.
    if (!n.title().isEmpty())
        m_titleLabel->setText(n.title());

    // A missing subtitle is hidden before adjustInformativeTextFrame runs, which reads isHidden to
    // decide how much the window grows.
    if (!n.subtitle().isEmpty())
        m_subtitleLabel->setText(n.subtitle());
    else
        m_subtitleLabel->setHidden(true);

    if (!informativeText.isEmpty()) {
        m_informativeTextLabel->setText(informativeText);
        // Without a subtitle, the informative text moves up into the subtitle's place.
        if (n.subtitle().isEmpty())
            m_informativeTextLabel->move(m_subtitleLabel->pos());
        adjustInformativeTextFrame();
    } else {
        m_informativeTextLabel->setHidden(true);
    }

    if (!n.actionButtonTitle().isEmpty())
        m_actionButton->setText(n.actionButtonTitle());
    if (!n.otherButtonTitle().isEmpty())
        m_otherButton->setText(n.otherButtonTitle());
    // Buttons are sized after the text frame. Widening them can narrow the labels, so
    // adjustButtonFrames measures the text again.
    adjustButtonFrames();

    if (!n.contentImage().isNull())
        m_imageView->setPixmap(QPixmap::fromImage(n.contentImage()));

    // Hidden only after sizing, so the shared width still counts this button's title.
    m_actionButton->setHidden(!n.hasActionButton());
}

int KZUserNotificationWindowController::neededTextHeight(const QLabel* label, int padding)
{
    const QFontMetrics metrics(label->font());
    // The height passed is so large that it never limits the wrapped layout, so only the label's
    // width decides the number of lines.
    const QRect used = metrics.boundingRect(QRect(0, 0, label->width(), INT_MAX / 2),
                                            Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, label->text());
    return used.height() + padding;
}

void KZUserNotificationWindowController::adjustInformativeTextFrame()
{
    if (m_informativeTextLabel->text().isEmpty())
        return;
    const int needed = neededTextHeight(m_informativeTextLabel, kTextInset);
    // A 30-pixel label whose text needs 46 pixels plus the inset of 4 gives needed = 50 and d =
    // 20. If the subtitle is hidden and 16 pixels high, the window grows by 20 + 4 - 16 = 8,
    // because the text moved up into the subtitle's room.
    const int d = needed - m_informativeTextLabel->height();
    if (d <= 0)
        return;
    // The label grows downwards; the window (and the container with it) grows by as much, less
    // the subtitle's room when the text has taken the subtitle's place.
    m_informativeTextLabel->resize(m_informativeTextLabel->width(), needed);
    const int grow = d + kTextInset - (m_subtitleLabel->isHidden() ? m_subtitleLabel->height() : 0);
    m_containerView->resize(m_containerView->width(), m_containerView->height() + grow);
    const QPoint origin = m_window->pos();
    m_window->resize(m_window->width(), m_window->height() + grow);
    // The origin is set back after the resize, so only the bottom edge moves.
    m_window->move(origin);
    m_window->update();
}

int KZUserNotificationWindowController::fittedButtonWidth(const QPushButton* button)
{
    // A title 50 pixels wide gives 50 + 2 * 12 = 74.
    return QFontMetrics(button->font()).horizontalAdvance(button->text()) + 2 * kButtonTitlePadding;
}

void KZUserNotificationWindowController::adjustButtonFrames()
{
    const int w0 = m_actionButtonDesignWidth;
    const int fitted = std::max(fittedButtonWidth(m_actionButton), fittedButtonWidth(m_otherButton));
    // Both buttons get one width: the wider fitted title, capped at 104 and never below the design
    // width. With a design width of 80 and fitted widths of 74 and 120, w = max(80, min(104, 120))
    // = 104 and shift = 24.
    const int w = std::max(w0, std::min(kMaximumButtonWidth, fitted));
    const int shift = w - w0;
    for (QPushButton* button : {m_actionButton, m_otherButton}) {
        const int right = button->x() + button->width();
        // Each button keeps its right edge and grows to the left.
        button->setGeometry(right - w, button->y(), w, button->height());
    }
    if (shift == 0)
        return;
    // The texts narrow with their container.
    m_containerView->resize(m_containerView->width() - shift, m_containerView->height());
    for (QLabel* label : {m_titleLabel, m_subtitleLabel, m_informativeTextLabel})
        label->resize(label->width() - shift, label->height());
    // A narrower text may need more lines than it was measured for.
    if (!m_informativeTextLabel->isHidden() && !m_informativeTextLabel->text().isEmpty()) {
        const int extra = neededTextHeight(m_informativeTextLabel, kTextInset) - m_informativeTextLabel->height();
        // Only growth is applied; a text that needs fewer lines keeps its height.
        if (extra > 0) {
            m_informativeTextLabel->resize(m_informativeTextLabel->width(), m_informativeTextLabel->height() + extra);
            m_containerView->resize(m_containerView->width(), m_containerView->height() + extra);
            const QPoint origin = m_window->pos();
            m_window->resize(m_window->width(), m_window->height() + extra);
            m_window->move(origin);
        }
    }
}

void KZUserNotificationWindowController::showWindow()
{
    QWidget* win = window();
    if (!win)
        return;
    win->show();
    // The animation is a child of the window and deletes itself once stopped, so it goes with the
    // window.
    auto* fade = new QPropertyAnimation(win, "windowOpacity", win);
    fade->setDuration(kFadeInMilliseconds);
    fade->setEndValue(1.0);
    // Held weakly, so a controller released during the fade plays nothing. The window is the
    // connection's context, so destroying the window cancels the connection.
    std::weak_ptr<KZUserNotificationWindowController> weak = weak_from_this();
    connect(fade, &QAbstractAnimation::finished, win, [weak] {
        if (auto self = weak.lock())
            self->playSound();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void KZUserNotificationWindowController::close()
{
    closeWithCompletionHandler(nullptr, nullptr);
}

void KZUserNotificationWindowController::closeWithCompletionHandler(const QObject* receiver,
                                                                   std::function<void()> completionHandler)
{
    QWidget* win = m_window;
    if (win) {
        // Not a child of the window: the controller (and with it the window) may go when the
        // animation lets go of it.
        auto* fade = new QPropertyAnimation(win, "windowOpacity");
        fade->setDuration(kFadeOutMilliseconds);
        fade->setEndValue(0.0);
        // The controller stays alive until its window has faded out. Hiding, not closing, so the
        // last notification window never counts as the application's last window.
        std::shared_ptr<KZUserNotificationWindowController> self = shared_from_this();
        // The fade itself is the connection's context. When the fade is deleted after stopping,
        // the lambda and its copy of self go with it, which may destroy the controller and its
        // window.
        connect(fade, &QAbstractAnimation::finished, fade, [self] {
            if (self->m_window)
                self->m_window->hide();
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // The completion is scheduled whether or not a window exists, and it does not wait for the
    // fade to end.
    if (completionHandler)
        dispatchAfter(kCloseCompletionDelay, receiver, std::move(completionHandler));
}

void KZUserNotificationWindowController::showAction()
{
    // The centre's observer matches the posted window against its controllers, so the name must
    // equal the centre's kDidActivate.
    NotificationCenter::defaultCenter().post(QStringLiteral("KZUserNotificationDidActivate"), window());
}

void KZUserNotificationWindowController::otherAction()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("KZUserNotificationCloseWindow"), window());
}

void KZUserNotificationWindowController::playSound()
{
    // With no notification or an empty sound name, nothing plays.
    if (!m_notification || m_notification->soundName().isEmpty())
        return;
    SystemSound::playSoundNamed(m_notification->soundName());
}
