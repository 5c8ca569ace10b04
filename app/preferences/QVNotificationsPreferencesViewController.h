#pragma once

#include "toolkit/KZViewController.h"

#include <QMap>
#include <QPair>
#include <QString>

#include <memory>

namespace Ui {
class QVNotificationsPreferencesViewController;
}
class JXSwitchView;
class KZTimer;
class QComboBox;
class QLabel;
class QSlider;
class SystemSound;

// The notifications pane: the alert sound, the four alerts with their levels, and the way to the
// desktop's own notification settings.
//
// The alert settings are written 0.2 s after the last change, so dragging a slider writes once.
// All controls share that one pending write, and it carries every entry changed since the last
// write: a switch turned and a slider moved right after it are both stored, in one assignment of
// the "notifications" dictionary (the alert rules hear one change).
class QVNotificationsPreferencesViewController : public KZViewController {
    Q_OBJECT
    Q_CLASSINFO("KZInterface", "QVNotificationsPreferencesViewController")
public:
    QVNotificationsPreferencesViewController();
    ~QVNotificationsPreferencesViewController() override;

    // Delay of the write after the last change, seconds.
    static constexpr float kPreferenceDelay = 0.2f;

    void kz_viewDidLoad() override;

    // Actions.
    void didChangeSound();
    void openNotificationPreferences();
    void lowBatteryDidChange();
    void onBatteryLevelButtonDidChange();
    void onBatteryLevelSliderDidChange();
    void onBatteryReminderButtonDidChange();
    void onBatteryReminderSliderDidChange();
    void chargingLevelButtonDidChange();
    void chargingLevelSliderDidChange();
    void fullChargeButtonDidChange();

    void updateUI();
    void updateNotificationsUI();
    void updateNotificationButtonTitles();
    // The preset level nearest to the slider's value.
    static double nearestBatteryValueForSlider(const QSlider* slider);
    // Takes the entry into the pending write.
    void setNotificationPreference(const QString& key, qint64 value, const QString& section);
    // Cancels the scheduled write; the entries taken so far stay pending.
    void invalidateTimer();
    // Writes the pending entries now (also when the pane goes with a write still scheduled).
    void writePendingPreferences();
    bool hasPendingPreferences() const { return !m_pending.isEmpty(); }

    // Whether the desktop has a notification service, and a settings page for it; without either,
    // the way to the settings is left out. Replaceable for tests.
    virtual bool notificationServiceExists() const;
    virtual bool notificationSettingsExist() const;

    QComboBox* soundPopUpButton() const;
    JXSwitchView* lowBatteryButton() const;
    JXSwitchView* onBatteryLevelButton() const;
    QSlider* onBatteryLevelSlider() const;
    JXSwitchView* onBatteryReminderButton() const;
    QSlider* onBatteryReminderSlider() const;
    JXSwitchView* chargingLevelButton() const;
    QSlider* chargingLevelSlider() const;
    JXSwitchView* fullChargeButton() const;
    // The titles of the two level switches.
    QLabel* onBatteryLevelTitle() const;
    QLabel* chargingLevelTitle() const;
    // Null once removed.
    QWidget* systemPrefContainerView() const;
    const std::shared_ptr<KZTimer>& preferenceDelayTimer() const { return m_preferenceDelayTimer; }
    // The sound being previewed.
    const std::shared_ptr<SystemSound>& demoSound() const { return m_demoSound; }

protected:
    void setupUi(QWidget* view) override;

private:
    void scheduleWrite(const QString& key, qint64 value, const QString& section);
    void switchDidChange(JXSwitchView* button, const QString& key, const QString& section);
    void sliderDidChange(QSlider* slider, const QString& key, const QString& section);

    std::unique_ptr<Ui::QVNotificationsPreferencesViewController> ui;
    std::shared_ptr<KZTimer> m_preferenceDelayTimer;
    std::shared_ptr<SystemSound> m_demoSound;
    // (section, entry) -> value, changed since the last write.
    QMap<QPair<QString, QString>, qint64> m_pending;
};
