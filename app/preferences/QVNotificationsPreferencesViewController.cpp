/*
 * Shows and edits the battery alert switches, the three level sliders and the alert sound, and
 * offers a way to the desktop's notification settings. Each switch or slider change goes through
 * scheduleWrite, which adds a (section, entry) value to m_pending and restarts one KZTimer; when
 * it fires, writePendingPreferences hands a copy of the pending entries to the main thread, where
 * they are laid over the stored dictionary and written with one setNotifications call. updateUI
 * and updateNotificationsUI read the stored values back into the controls with signals blocked, so
 * showing a value never schedules a write. The destructor stores anything still pending directly.
 */
#include "app/preferences/QVNotificationsPreferencesViewController.h"

#include "alerts/SystemSounds.h"
#include "app/preferences/JXSwitchView.h"
#include "settings/QVUserDefaults.h"
#include "battery/BatteryRounding.h"
#include "battery/KZTimer.h"
#include "platform/dispatch/MainThread.h"
#include "platform/notify/DesktopNotificationService.h"
#include "platform/notify/NotificationSettings.h"
#include "platform/notify/SystemSound.h"
#include "toolkit/KZAnimationContext.h"

#include "ui_QVNotificationsPreferencesViewController.h"

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardItemModel>

#include <algorithm>
#include <cmath>

namespace {

// Section names in the dictionary returned by notifications(); the entry keys below are looked up
// inside a section, and kLevelEnabled and kLevelAmount are used in both sections.
const QString kBattery = QStringLiteral("Battery");
const QString kCharging = QStringLiteral("Charging");
const QString kLowBatteryEnabled = QStringLiteral("low-battery-enabled");
const QString kLevelEnabled = QStringLiteral("level-enabled");
const QString kLevelAmount = QStringLiteral("level-amount");
const QString kReminderEnabled = QStringLiteral("reminder-enabled");
const QString kReminderAmount = QStringLiteral("reminder-amount");
const QString kFullyChargedEnabled = QStringLiteral("fully-charged-enabled");

QVUserDefaults& defaults()
{
    return QVUserDefaults::standardUserDefaults();
}

// A stored entry as a number; text and missing entries read as 0, as the alert rules read them.
double entryValue(const QVariantMap& section, const QString& key)
{
    const QVariant value = section.value(key);
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0;
}

// A slider shows the stored level, kept to its range.
void showLevel(QSlider* slider, double level)
{
    // Clamping before rounding keeps out-of-range stored values on the slider's ends: on a 5..100
    // slider, 150 shows as 100 and 19.6 shows as 20.
    slider->setValue(int(std::lround(std::clamp(level, double(slider->minimum()), double(slider->maximum())))));
}

// The pending entries laid over the stored dictionary.
QVariantMap mergedNotifications(const QMap<QPair<QString, QString>, qint64>& pending)
{
    // The stored dictionary is the base, so sections and entries that are not pending are kept. An
    // absent section converts to an empty map and is created. Pending (Battery, level-amount) = 20
    // over a stored Battery {level-enabled: 1, level-amount: 10} gives {level-enabled: 1,
    // level-amount: 20}.
    QVariantMap notifications = defaults().notifications();
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        QVariantMap section = notifications.value(it.key().first).toMap();
        section.insert(it.key().second, it.value());
        notifications.insert(it.key().first, section);
    }
    return notifications;
}

} // namespace

QVNotificationsPreferencesViewController::QVNotificationsPreferencesViewController() = default;

QVNotificationsPreferencesViewController::~QVNotificationsPreferencesViewController()
{
    // A change made just before the window closed is still stored.
    if (!m_pending.isEmpty()) {
        // The scheduled write is cancelled first and the entries are stored right here, not
        // through writePendingPreferences, whose write would only run later on the main thread.
        invalidateTimer();
        defaults().setNotifications(mergedNotifications(m_pending));
    }
    invalidateTimer();
    // Stops a preview that is still playing when the pane goes.
    if (m_demoSound)
        m_demoSound->stop();
}

void QVNotificationsPreferencesViewController::setupUi(QWidget* view)
{
    // The outlets behind the accessors exist only after this call.
    ui = std::make_unique<Ui::QVNotificationsPreferencesViewController>();
    ui->setupUi(view);
}

bool QVNotificationsPreferencesViewController::notificationServiceExists() const
{
    return DesktopNotificationService::defaultUserNotificationCenter().isAvailable();
}

bool QVNotificationsPreferencesViewController::notificationSettingsExist() const
{
    return NotificationSettings::exists();
}

void QVNotificationsPreferencesViewController::kz_viewDidLoad()
{
    // Each switch's action signal is tied to its own handler through this table. The sliders below
    // use valueChanged, which fires at every step of a drag; each step restarts the delayed write.
    const std::pair<JXSwitchView*, void (QVNotificationsPreferencesViewController::*)()> switches[] = {
        {ui->lowBatteryButton, &QVNotificationsPreferencesViewController::lowBatteryDidChange},
        {ui->onBatteryLevelButton, &QVNotificationsPreferencesViewController::onBatteryLevelButtonDidChange},
        {ui->onBatteryReminderButton, &QVNotificationsPreferencesViewController::onBatteryReminderButtonDidChange},
        {ui->chargingLevelButton, &QVNotificationsPreferencesViewController::chargingLevelButtonDidChange},
        {ui->fullChargeButton, &QVNotificationsPreferencesViewController::fullChargeButtonDidChange},
    };
    for (const auto& [button, action] : switches)
        connect(button, &JXSwitchView::action, this, action);
    const std::pair<QSlider*, void (QVNotificationsPreferencesViewController::*)()> sliders[] = {
        {ui->onBatteryLevelSlider, &QVNotificationsPreferencesViewController::onBatteryLevelSliderDidChange},
        {ui->onBatteryReminderSlider, &QVNotificationsPreferencesViewController::onBatteryReminderSliderDidChange},
        {ui->chargingLevelSlider, &QVNotificationsPreferencesViewController::chargingLevelSliderDidChange},
    };
    for (const auto& [slider, action] : sliders)
        connect(slider, &QSlider::valueChanged, this, action);
    // activated fires only on a user's choice, not when updateUI sets the current index.
    connect(ui->soundPopUpButton, &QComboBox::activated, this, [this] { didChangeSound(); });
    connect(ui->openNotificationSettingsButton, &QPushButton::clicked, this, [this] { openNotificationPreferences(); });

    // Grows the view to its size hint but never shrinks it below its present size.
    view()->resize(view()->sizeHint().expandedTo(view()->size()));
    updateUI();
}

void QVNotificationsPreferencesViewController::updateUI()
{
    // Without a notification service or a settings page, the container is deleted and the view
    // shortened by its hint height plus the layout spacing, for example 40 + 6 = 46 pixels. After
    // deletion the pointer is null, so later calls skip this block.
    if (ui->systemPrefContainerView && (!notificationServiceExists() || !notificationSettingsExist())) {
        const int spacing = view()->layout() ? std::max(0, view()->layout()->spacing()) : 0;
        const int removed = ui->systemPrefContainerView->sizeHint().height() + spacing;
        delete ui->systemPrefContainerView;
        ui->systemPrefContainerView = nullptr;
        view()->resize(view()->width(), view()->height() - removed);
    }

    // The sounds, the stored one marked; a name that is no sound selects the default unmarked.
    QComboBox* popUp = ui->soundPopUpButton;
    // Blocks the combo box's signals while it is cleared and refilled.
    const QSignalBlocker block(popUp);
    popUp->clear();
    const QString stored = defaults().soundName();
    int selected = -1;
    for (const QString& name : kz_allSoundsArray()) {
        popUp->addItem(name);
        const int index = popUp->count() - 1;
        // Only the first item with the stored name gets the check mark, even if the list holds
        // that name twice.
        if (name == stored && selected < 0) {
            popUp->setItemData(index, Qt::Checked, Qt::CheckStateRole);
            selected = index;
        }
    }
    // When the stored name is not in the list, the default is selected without a mark; if the
    // default is missing too, findText gives -1 and index 0 is selected.
    if (selected < 0)
        selected = popUp->findText(defaults().defaultSoundName());
    popUp->setCurrentIndex(std::max(0, selected));

    updateNotificationsUI();
    updateNotificationButtonTitles();
}

void QVNotificationsPreferencesViewController::updateNotificationsUI()
{
    KZAnimationContext::Scope noAnimation(0);
    const QVariantMap notifications = defaults().notifications();
    const QVariantMap battery = notifications.value(kBattery).toMap();
    const QVariantMap charging = notifications.value(kCharging).toMap();
    // Any nonzero stored value counts as on, and a missing entry as off.
    ui->lowBatteryButton->setOn(entryValue(battery, kLowBatteryEnabled) != 0, true, false);
    ui->onBatteryLevelButton->setOn(entryValue(battery, kLevelEnabled) != 0, true, false);
    ui->onBatteryReminderButton->setOn(entryValue(battery, kReminderEnabled) != 0, true, false);
    ui->chargingLevelButton->setOn(entryValue(charging, kLevelEnabled) != 0, true, false);
    ui->fullChargeButton->setOn(entryValue(charging, kFullyChargedEnabled) != 0, true, false);
    {
        // Without these blockers, showing the stored levels would call the slider handlers and
        // schedule a write of the values just read.
        const QSignalBlocker a(ui->onBatteryLevelSlider), b(ui->onBatteryReminderSlider), c(ui->chargingLevelSlider);
        showLevel(ui->onBatteryLevelSlider, entryValue(battery, kLevelAmount));
        showLevel(ui->onBatteryReminderSlider, entryValue(battery, kReminderAmount));
        showLevel(ui->chargingLevelSlider, entryValue(charging, kLevelAmount));
    }
}

double QVNotificationsPreferencesViewController::nearestBatteryValueForSlider(const QSlider* slider)
{
    return kz_nearestBatteryValue(slider->value());
}

void QVNotificationsPreferencesViewController::updateNotificationButtonTitles()
{
    // The titles show the preset value that would be stored, cut to a whole number, rather than
    // the raw slider position.
    ui->onBatteryLevelTitle->setText(QStringLiteral("When battery level drops below %1%")
                                         .arg(qint64(nearestBatteryValueForSlider(ui->onBatteryLevelSlider))));
    ui->chargingLevelTitle->setText(QStringLiteral("When charge level reaches %1%")
                                        .arg(qint64(nearestBatteryValueForSlider(ui->chargingLevelSlider))));
    ui->onBatteryReminderSlider->setAccessibleDescription(
        QStringLiteral("%1%").arg(qint64(nearestBatteryValueForSlider(ui->onBatteryReminderSlider))));
}

// The pending write

void QVNotificationsPreferencesViewController::invalidateTimer()
{
    // Dropping the pointer leaves m_pending untouched, so the entries are still written by the
    // next write.
    if (m_preferenceDelayTimer) {
        m_preferenceDelayTimer->invalidate();
        m_preferenceDelayTimer.reset();
    }
}

void QVNotificationsPreferencesViewController::setNotificationPreference(const QString& key, qint64 value,
                                                                         const QString& section)
{
    // An insert with the same (section, entry) replaces the older value, so a drag leaves only its
    // last position pending.
    m_pending.insert({section, key}, value);
}

void QVNotificationsPreferencesViewController::scheduleWrite(const QString& key, qint64 value, const QString& section)
{
    // Every change cancels the running timer, so the write comes kPreferenceDelay after the last
    // change: changes at 0.0 s and 0.1 s give one write at about 0.3 s that carries both.
    invalidateTimer();
    setNotificationPreference(key, value, section);
    // The callback captures this; the destructor cancels the timer before the controller goes.
    m_preferenceDelayTimer = KZTimer::timerWithInterval(double(kPreferenceDelay), false,
                                                         [this](KZTimer&) { writePendingPreferences(); });
    m_preferenceDelayTimer->run();
}

void QVNotificationsPreferencesViewController::writePendingPreferences()
{
    invalidateTimer();
    if (m_pending.isEmpty())
        return;
    // The copy is cleared from m_pending at once, so changes made after this point start a new set
    // and a new timer.
    const auto pending = m_pending;
    m_pending.clear();
    // Laid over the dictionary as it is when the write happens; one assignment, one change.
    dispatchToMainThread([pending] { defaults().setNotifications(mergedNotifications(pending)); });
}

void QVNotificationsPreferencesViewController::switchDidChange(JXSwitchView* button, const QString& key,
                                                               const QString& section)
{
    // A switch is stored as 1 or 0.
    scheduleWrite(key, button->isOn() ? 1 : 0, section);
}

void QVNotificationsPreferencesViewController::sliderDidChange(QSlider* slider, const QString& key,
                                                               const QString& section)
{
    // The titles follow every slider step, though the write waits for the delay.
    updateNotificationButtonTitles();
    scheduleWrite(key, qint64(nearestBatteryValueForSlider(slider)), section);
}

void QVNotificationsPreferencesViewController::lowBatteryDidChange()
{
    switchDidChange(ui->lowBatteryButton, kLowBatteryEnabled, kBattery);
}

void QVNotificationsPreferencesViewController::onBatteryLevelButtonDidChange()
{
    switchDidChange(ui->onBatteryLevelButton, kLevelEnabled, kBattery);
}

void QVNotificationsPreferencesViewController::onBatteryLevelSliderDidChange()
{
    sliderDidChange(ui->onBatteryLevelSlider, kLevelAmount, kBattery);
}

void QVNotificationsPreferencesViewController::onBatteryReminderButtonDidChange()
{
    switchDidChange(ui->onBatteryReminderButton, kReminderEnabled, kBattery);
}

void QVNotificationsPreferencesViewController::onBatteryReminderSliderDidChange()
{
    sliderDidChange(ui->onBatteryReminderSlider, kReminderAmount, kBattery);
}

void QVNotificationsPreferencesViewController::chargingLevelButtonDidChange()
{
    switchDidChange(ui->chargingLevelButton, kLevelEnabled, kCharging);
}

void QVNotificationsPreferencesViewController::chargingLevelSliderDidChange()
{
    sliderDidChange(ui->chargingLevelSlider, kLevelAmount, kCharging);
}

void QVNotificationsPreferencesViewController::fullChargeButtonDidChange()
{
    switchDidChange(ui->fullChargeButton, kFullyChargedEnabled, kCharging);
}

// Sound and desktop settings

void QVNotificationsPreferencesViewController::didChangeSound()
{
    // The previous preview is stopped before it is replaced.
    if (m_demoSound)
        m_demoSound->stop();
    QComboBox* popUp = ui->soundPopUpButton;
    const QString name = popUp->currentText();
    m_demoSound = SystemSound::soundNamed(name);
    // A name with no sound returns here: nothing is played or stored, and the check marks stay
    // where they were.
    if (!m_demoSound)
        return;
    m_demoSound->play();
    defaults().setSoundName(name);
    // Moves the check mark to the chosen item and clears it from every other item.
    for (int i = 0; i < popUp->count(); ++i)
        popUp->setItemData(i, i == popUp->currentIndex() ? QVariant(Qt::Checked) : QVariant(), Qt::CheckStateRole);
}

void QVNotificationsPreferencesViewController::openNotificationPreferences()
{
    NotificationSettings::open();
}

// Outlets

QComboBox* QVNotificationsPreferencesViewController::soundPopUpButton() const { return ui->soundPopUpButton; }
JXSwitchView* QVNotificationsPreferencesViewController::lowBatteryButton() const { return ui->lowBatteryButton; }
JXSwitchView* QVNotificationsPreferencesViewController::onBatteryLevelButton() const { return ui->onBatteryLevelButton; }
QSlider* QVNotificationsPreferencesViewController::onBatteryLevelSlider() const { return ui->onBatteryLevelSlider; }
JXSwitchView* QVNotificationsPreferencesViewController::onBatteryReminderButton() const { return ui->onBatteryReminderButton; }
QSlider* QVNotificationsPreferencesViewController::onBatteryReminderSlider() const { return ui->onBatteryReminderSlider; }
JXSwitchView* QVNotificationsPreferencesViewController::chargingLevelButton() const { return ui->chargingLevelButton; }
QSlider* QVNotificationsPreferencesViewController::chargingLevelSlider() const { return ui->chargingLevelSlider; }
JXSwitchView* QVNotificationsPreferencesViewController::fullChargeButton() const { return ui->fullChargeButton; }
QLabel* QVNotificationsPreferencesViewController::onBatteryLevelTitle() const { return ui->onBatteryLevelTitle; }
QLabel* QVNotificationsPreferencesViewController::chargingLevelTitle() const { return ui->chargingLevelTitle; }
// Null once updateUI has removed the container.
QWidget* QVNotificationsPreferencesViewController::systemPrefContainerView() const { return ui->systemPrefContainerView; }
