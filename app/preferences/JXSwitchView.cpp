/*
 * Builds the on/off switch from three SVG images in child views and slides two of them between
 * precomputed on and off frames. Images are rendered once per name and device pixel ratio and kept
 * for the life of the process. layoutParts derives the four frames from the images' designed sizes
 * and the widget size. setOn records the state and refreshes the accessible name, then applyFrames
 * either places the parts at once or runs a parallel geometry animation, and didChange reports
 * only after that. A process-wide accessibility factory exposes the switch as a checkable button
 * whose press takes the same toggle path as a click.
 */
#include "app/preferences/JXSwitchView.h"

#include "settings/QVUserDefaults.h"
#include "toolkit/KZAnimationContext.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QSvgRenderer>

namespace {

QString imagePath(const QString& name)
{
    return QStringLiteral(":/icons/%1.svg").arg(name);
}

// The designed size of an image, in points.
QSize imageSize(const QString& name)
{
    // Each name's SVG is parsed once here; later calls for the same name return the stored size.
    static QHash<QString, QSize> sizes;
    auto it = sizes.find(name);
    if (it == sizes.end())
        it = sizes.insert(name, QSvgRenderer(imagePath(name)).defaultSize());
    return *it;
}

// The image drawn at the device pixel ratio, made once per ratio.
QPixmap imagePixmap(const QString& name, qreal ratio)
{
    static QHash<QString, QPixmap> cache;
    // The key joins name and ratio, for example "switchview-handle@2", so each screen density gets
    // its own pixmap.
    const QString key = name + QLatin1Char('@') + QString::number(ratio);
    auto it = cache.find(key);
    if (it == cache.end()) {
        const QSize size = imageSize(name);
        // Pixel size is the designed size times the ratio: a 20×20 image at ratio 1.5 becomes a
        // 30×30 pixmap.
        QPixmap pixmap(size * ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        QSvgRenderer(imagePath(name)).render(&painter);
        painter.end();
        // Set after painting, so the SVG fills every pixel but the pixmap is drawn at its designed
        // 20×20 logical size.
        pixmap.setDevicePixelRatio(ratio);
        it = cache.insert(key, pixmap);
    }
    return *it;
}

// One image of the switch. The background is drawn through the rounded clip of its container.
class SwitchImageView : public QWidget {
public:
    SwitchImageView(const QString& name, bool clipsToContainer, QWidget* parent)
        : QWidget(parent)
        , m_name(name)
        , m_clipsToContainer(clipsToContainer)
    {
        // Clicks pass through to the JXSwitchView underneath, which does all the toggling.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(name);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPixmap pixmap = imagePixmap(m_name, devicePixelRatioF());
        // Only the background clips; frame and handle are drawn whole at their own origin.
        if (!m_clipsToContainer) {
            painter.drawPixmap(QPointF(0, 0), pixmap);
            return;
        }
        // The container's rounded rectangle in this view's coordinates, filled with the image.
        const QRectF clip(QPointF(-x(), -y()), parentWidget()->size());
        // The brush draws the pixmap at its device pixel ratio, from this view's origin.
        const QBrush brush(pixmap);
        painter.setPen(Qt::NoPen);
        painter.setBrush(brush);
        // With the background at x = -47 inside its container, the clip starts at x = 47 here, so
        // only the part inside the container's rounded shape shows.
        painter.drawRoundedRect(clip, JXSwitchView::kCornerRadius, JXSwitchView::kCornerRadius);
    }

private:
    QString m_name;
    bool m_clipsToContainer;
};

// The switch as assistive technology sees it: a button named "Switch View: On/Off" that can be
// pressed and reports its state as checked.
class JXSwitchViewAccessible : public QAccessibleWidget {
public:
    explicit JXSwitchViewAccessible(JXSwitchView* view)
        : QAccessibleWidget(view, QAccessible::Button)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = switchView()->isOn();
        return state;
    }

    QStringList actionNames() const override
    {
        // The press action comes first, ahead of the base widget's actions.
        return QStringList {pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override
    {
        // Both press and toggle take the same path as a click, so a disabled switch ignores them.
        if (actionName == pressAction() || actionName == toggleAction())
            switchView()->accessibilityPerformPress();
        else
            QAccessibleWidget::doAction(actionName);
    }

private:
    JXSwitchView* switchView() const { return static_cast<JXSwitchView*>(widget()); }
};

QAccessibleInterface* switchAccessibleFactory(const QString& className, QObject* object)
{
    // The widget-type check comes before the static_cast; any other class gets null so other
    // factories can answer.
    if (className == QLatin1String("JXSwitchView") && object && object->isWidgetType())
        return new JXSwitchViewAccessible(static_cast<JXSwitchView*>(object));
    return nullptr;
}

} // namespace

JXSwitchView::JXSwitchView(QWidget* parent)
    : QWidget(parent)
{
    // The static initializer runs the lambda once per process, so the factory is installed only
    // once however many switches exist.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(switchAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The parts are created after this resize, so layoutParts is called explicitly below once they
    // exist.
    resize(sizeHint());

    m_containerView = new QWidget(this);
    m_containerView->setObjectName(QStringLiteral("containerView"));
    m_containerView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_backgroundImageView = new SwitchImageView(QStringLiteral("switchview-background"), true, m_containerView);
    m_frameImageView = new SwitchImageView(QStringLiteral("switchview-container"), false, this);
    m_handleImageView = new SwitchImageView(QStringLiteral("switchview-handle"), false, this);
    // Keeps the handle above both the container and the frame.
    m_handleImageView->raise();
    m_opacity = new QGraphicsOpacityEffect(this);
    m_opacity->setOpacity(1.0);
    setGraphicsEffect(m_opacity);

    layoutParts();
    // The initial state is applied silently and without a slide, so construction never saves to
    // the settings or emits action.
    setOn(true, true, false);
    updateAccessibility();
    setAccessibleDescription(QStringLiteral("Switch View"));
}

JXSwitchView::~JXSwitchView() = default;

QSize JXSwitchView::sizeHint() const
{
    // The frame image with room below it for the handle's shadow.
    const QSize container = imageSize(QStringLiteral("switchview-container"));
    // The 4 extra points match the 4 that layoutParts leaves below the container.
    return {container.width(), container.height() + 4};
}

// Widget coordinates run downwards; the parts keep their designed distances from the bottom edge.
void JXSwitchView::layoutParts()
{
    const int w = width();
    const int h = height();
    const QSize background = imageSize(QStringLiteral("switchview-background"));
    const QSize container = imageSize(QStringLiteral("switchview-container"));
    const QSize handle = imageSize(QStringLiteral("switchview-handle"));

    // The background's bottom lines up with the container's bottom; these frames are in the
    // container's coordinates.
    m_backgroundOnFrame = QRect(QPoint(0, container.height() - background.height()), background);
    // Shifted left to x = 3 - width, for example -47 at width 50, so the off background sits
    // almost entirely left of the clip.
    m_backgroundOffFrame = QRect(QPoint(3 - w, m_backgroundOnFrame.y()), background);
    m_containerView->setGeometry(QRect(QPoint(0, h - 4 - container.height()), container));
    m_frameImageView->setGeometry(m_containerView->geometry());
    // Equal to h - handle.height + 1, so the handle's bottom lies one point below the widget's
    // bottom edge.
    const int handleY = h - (-1 + handle.height());
    // On and off positions each let the handle overhang its edge by 3 points.
    m_handleOnFrame = QRect(QPoint(w - handle.width() + 3, handleY), handle);
    m_handleOffFrame = QRect(QPoint(-3, handleY), handle);
    // During a slide the animation owns the geometry; moving the parts here would make them jump
    // partway.
    if (!isAnimating()) {
        m_backgroundImageView->setGeometry(m_on ? m_backgroundOnFrame : m_backgroundOffFrame);
        m_handleImageView->setGeometry(m_on ? m_handleOnFrame : m_handleOffFrame);
    }
}

void JXSwitchView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

bool JXSwitchView::isAnimating() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void JXSwitchView::setOn(bool on)
{
    setOn(on, false, true);
}

void JXSwitchView::setOn(bool on, bool silent)
{
    setOn(on, silent, true);
}

void JXSwitchView::setOn(bool on, bool silent, bool animated)
{
    m_on = on;
    // The accessible name follows the new state at once, although the report waits for the slide.
    updateAccessibility();
    if (KZAnimationContext::currentDuration() == 0)
        animated = false;
    applyFrames(animated, silent);
}

void JXSwitchView::applyFrames(bool animated, bool silent)
{
    const QRect background = m_on ? m_backgroundOnFrame : m_backgroundOffFrame;
    const QRect handle = m_on ? m_handleOnFrame : m_handleOffFrame;
    if (m_animation) {
        // A slide still running gives way; its report is not lost, since every change reports.
        m_animation->disconnect(this);
        m_animation->stop();
        // deleteLater rather than delete, since this may run from within the group's own signal
        // handling.
        m_animation->deleteLater();
    }
    if (!animated) {
        m_backgroundImageView->setGeometry(background);
        m_handleImageView->setGeometry(handle);
        didChange(silent);
        return;
    }
    auto* group = new QParallelAnimationGroup(this);
    // kSlideDuration of 0.1 s rounds to 100 ms.
    const int ms = int(double(kSlideDuration) * 1000 + 0.5);
    for (auto [view, target] : {std::pair {m_backgroundImageView, background}, std::pair {m_handleImageView, handle}}) {
        auto* slide = new QPropertyAnimation(view, "geometry", group);
        slide->setDuration(ms);
        slide->setStartValue(view->geometry());
        slide->setEndValue(target);
        group->addAnimation(slide);
    }
    m_animation = group;
    // The group deletes itself once done, and only a group that was not superseded reaches
    // didChange.
    connect(group, &QAbstractAnimation::finished, this, [this, group, silent] {
        group->deleteLater();
        didChange(silent);
    });
    group->start();
}

void JXSwitchView::didChange(bool silent)
{
    if (silent)
        return;
    if (m_persistValue)
        saveStateToDefaults();
    // Copied first so the action signal carries the value the block saw, even if the block changes
    // the switch.
    const bool on = m_on;
    if (m_stateDidChangeBlock)
        m_stateDidChangeBlock(*this, on);
    emit action(on);
}

// Events

void JXSwitchView::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps it from reaching the parent and lets this widget receive the
    // matching release.
    event->accept();
}

void JXSwitchView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // A release outside the widget cancels, so dragging off after pressing does not toggle.
    if (isEnabled() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        setOn(!m_on);
}

void JXSwitchView::keyPressEvent(QKeyEvent* event)
{
    // Any other key, Tab for one, goes to the base class for focus handling.
    if (isEnabled() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        setOn(!m_on);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void JXSwitchView::changeEvent(QEvent* event)
{
    // A disabled switch dims to half opacity through the graphics effect on the whole control.
    if (event->type() == QEvent::EnabledChange)
        m_opacity->setOpacity(isEnabled() ? 1.0 : 0.5);
    QWidget::changeEvent(event);
}

double JXSwitchView::drawnOpacity() const
{
    return m_opacity->opacity();
}

// Persistence

QString JXSwitchView::identifier() const
{
    return m_identifier.isEmpty() ? objectName() : m_identifier;
}

QString JXSwitchView::defaultsKey() const
{
    return QStringLiteral("Switch_%1").arg(identifier());
}

void JXSwitchView::setPersistValue(bool persistValue)
{
    // Setting the same value again returns here, so the stored state is not reloaded; turning
    // persistence off leaves the stored value in place.
    if (persistValue == m_persistValue)
        return;
    m_persistValue = persistValue;
    if (persistValue)
        loadFromDefaults();
}

void JXSwitchView::saveStateToDefaults()
{
    // setObject writes the file at once.
    QVUserDefaults::standardUserDefaults().setObject(m_on, defaultsKey());
}

void JXSwitchView::loadFromDefaults()
{
    QVUserDefaults& defaults = QVUserDefaults::standardUserDefaults();
    const QString key = defaultsKey();
    // With no stored value the current state stays as it is.
    if (!defaults.objectForKey(key).isValid())
        return;
    // Applied silently, so loading never writes back to the settings or emits action.
    setOn(defaults.boolForKey(key), true, false);
}

// Accessibility

QString JXSwitchView::accessibilityTitle() const
{
    return QStringLiteral("Switch View: %1").arg(m_on ? QStringLiteral("On") : QStringLiteral("Off"));
}

void JXSwitchView::updateAccessibility()
{
    setAccessibleName(accessibilityTitle());
    // The change event carries only the checked flag, telling assistive technology that the
    // checked state changed.
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void JXSwitchView::accessibilityPerformPress()
{
    // The name is refreshed even when disabled; when enabled, setOn refreshes it again after the
    // toggle.
    updateAccessibility();
    if (isEnabled())
        setOn(!m_on);
}
