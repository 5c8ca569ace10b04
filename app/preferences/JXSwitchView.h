#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QParallelAnimationGroup;

// An on/off switch drawn from three images: a sliding background ("switchview-background"), a
// fixed frame on top ("switchview-container") and a sliding handle ("switchview-handle"). A click
// (or Space, or the accessibility press action) toggles it with a short slide. It reports a change
// through `stateDidChangeBlock` and the `action` signal once the slide has ended, and can remember
// its state in the settings under "Switch_<identifier>".
//
// Interface files place it as a promoted QWidget; its identifier is its object name unless set.
class JXSwitchView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool on READ isOn WRITE setOn)
    Q_PROPERTY(bool persistValue READ persistValue WRITE setPersistValue)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)
public:
    using StateDidChangeBlock = std::function<void(JXSwitchView& switchView, bool on)>;

    explicit JXSwitchView(QWidget* parent = nullptr);
    ~JXSwitchView() override;

    bool isOn() const { return m_on; }
    // Not silent, animated.
    void setOn(bool on);
    // Animated.
    void setOn(bool on, bool silent);
    // A silent change moves the parts and reports nothing (no block, no action, no persistence).
    // Without animation, or when the current animation context lasts exactly 0 s, the parts jump.
    void setOn(bool on, bool silent, bool animated);

    const StateDidChangeBlock& stateDidChangeBlock() const { return m_stateDidChangeBlock; }
    void setStateDidChangeBlock(StateDidChangeBlock block) { m_stateDidChangeBlock = std::move(block); }

    // Remember the state in the settings. Turning it on loads the stored state first.
    bool persistValue() const { return m_persistValue; }
    void setPersistValue(bool persistValue);
    QString identifier() const;
    void setIdentifier(const QString& identifier) { m_identifier = identifier; }
    // "Switch_<identifier>".
    QString defaultsKey() const;
    void saveStateToDefaults();
    // Applies a stored state, when there is one, silently and without animation.
    void loadFromDefaults();

    // The accessible title: "Switch View: On" or "Switch View: Off".
    QString accessibilityTitle() const;
    // The accessibility press action: toggles as a click does.
    void accessibilityPerformPress();

    QWidget* backgroundImageView() const { return m_backgroundImageView; }
    QWidget* handleImageView() const { return m_handleImageView; }
    QWidget* containerView() const { return m_containerView; }
    QRect backgroundOffFrame() const { return m_backgroundOffFrame; }
    QRect backgroundOnFrame() const { return m_backgroundOnFrame; }
    QRect handleOffFrame() const { return m_handleOffFrame; }
    QRect handleOnFrame() const { return m_handleOnFrame; }
    // The opacity the control is drawn with: 0.5 while disabled, 1.0 otherwise.
    double drawnOpacity() const;
    // Whether a slide is running.
    bool isAnimating() const;

    QSize sizeHint() const override;

    // Corner radius of the clip of the sliding background.
    static constexpr double kCornerRadius = 10;
    // Length of the slide, seconds.
    static constexpr float kSlideDuration = 0.1f;

signals:
    // The target-and-action report: sent after every non-silent change, once the slide has ended.
    void action(bool on);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutParts();
    void applyFrames(bool animated, bool silent);
    void didChange(bool silent);
    void updateAccessibility();

    QWidget* m_containerView = nullptr;
    QWidget* m_backgroundImageView = nullptr;
    QWidget* m_frameImageView = nullptr;
    QWidget* m_handleImageView = nullptr;
    QGraphicsOpacityEffect* m_opacity = nullptr;
    QPointer<QParallelAnimationGroup> m_animation;
    QRect m_backgroundOffFrame;
    QRect m_backgroundOnFrame;
    QRect m_handleOffFrame;
    QRect m_handleOnFrame;
    StateDidChangeBlock m_stateDidChangeBlock;
    QString m_identifier;
    bool m_on = true;
    bool m_persistValue = false;
};
