/*
 * Shows and edits the general settings: start at login, hiding at startup, keeping the window open
 * and above others, the taskbar entry, the tray text, its red colour, and the refresh interval,
 * plus a battery care section for the charge limit. Every control writes its setting as soon as a
 * user clicks or picks it, and updateUI reads all the settings back into the controls. Two
 * observers, removed in the destructor, refresh the pane when keep-above or start-at-login change
 * elsewhere. Keep-above only applies while the window is kept open, and setWindowLevel carries it
 * to the window that shows the pane.
 */
#include "app/preferences/TJGeneralPreferencesViewController.h"

#include "alerts/SystemSounds.h"
#include "app/QVChargeLimitController.h"
#include "app/preferences/QVBatteryCareSection.h"
#include "settings/QVUserDefaults.h"
#include "platform/dispatch/MainThread.h"
#include "toolkit/KZAnimationContext.h"

#include "ui_TJGeneralPreferencesViewController.h"

#include <QCheckBox>
#include <QComboBox>

#include <algorithm>
#include <cmath>

namespace {

QVUserDefaults& defaults()
{
    return QVUserDefaults::standardUserDefaults();
}

QString intervalTitle(double seconds)
{
    // The number is cut to a whole: 1 gives "1 second", 2.5 gives "2 seconds".
    const int whole = int(seconds);
    return whole == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(whole);
}

// Floating (above other windows) or normal. A window that changes its flags is hidden by Qt:
// show it again where it was.
void applyWindowLevel(QWidget* window, bool floating)
{
    // Does nothing for a null window or one already at the requested level, so the window is not
    // shown again needlessly.
    if (!window || bool(window->windowFlags() & Qt::WindowStaysOnTopHint) == floating)
        return;
    const bool visible = window->isVisible();
    // Geometry and visibility are read before the flag change, because changing the flags hides
    // the window.
    const QRect geometry = window->geometry();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, floating);
    if (visible) {
        window->setGeometry(geometry);
        window->show();
    }
}

} // namespace

TJGeneralPreferencesViewController::TJGeneralPreferencesViewController() = default;

TJGeneralPreferencesViewController::~TJGeneralPreferencesViewController()
{
    // Removes the observers registered with this as owner in kz_viewDidLoad; their callbacks
    // capture this.
    defaults().removeObserver(this);
}

QList<double> TJGeneralPreferencesViewController::refreshIntervals()
{
    return QVUserDefaults::refreshIntervals();
}

QStringList TJGeneralPreferencesViewController::soundNames()
{
    return kz_allSoundsArray();
}

double TJGeneralPreferencesViewController::nearestRefreshInterval(double seconds)
{
    return QVUserDefaults::nearestRefreshInterval(seconds);
}

void TJGeneralPreferencesViewController::setupUi(QWidget* view)
{
    ui = std::make_unique<Ui::TJGeneralPreferencesViewController>();
    ui->setupUi(view);
}

void TJGeneralPreferencesViewController::kz_viewDidLoad()
{
    // Each item keeps its seconds as item data, which refreshIntervalDidChange stores; the title
    // is for display only.
    for (double seconds : refreshIntervals())
        ui->refreshIntervalPopUpButton->addItem(intervalTitle(seconds), seconds);

    // Only what a person does writes a setting: clicked and activated, never toggled.
    connect(ui->startAtLoginCheckBox, &QCheckBox::clicked, this, [this] { startAtLoginDidChange(); });
    connect(ui->hideWindowCheckBox, &QCheckBox::clicked, this, [this] { hideWindowDidChange(); });
    connect(ui->backgroundCheckBox, &QCheckBox::clicked, this, [this] { keepVisibleDidChange(); });
    connect(ui->keepAboveCheckBox, &QCheckBox::clicked, this, [this] { keepAboveDidChange(); });
    connect(ui->dockIconCheckBox, &QCheckBox::clicked, this, [this] { showDockDidChange(); });
    connect(ui->showTimeRemainingCheckBox, &QCheckBox::clicked, this, [this] { showTimeRemainingDidChange(); });
    connect(ui->redIconCheckBox, &QCheckBox::clicked, this, [this] { redIconDidChange(); });
    connect(ui->menubarDropdown, &QComboBox::activated, this, [this] { menuBarDropdownDidChange(); });
    connect(ui->refreshIntervalPopUpButton, &QComboBox::activated, this, [this] { refreshIntervalDidChange(); });

    // Battery care: the charge limit, read when the pane loads.
    m_batteryCare = new QVBatteryCareSection(QVChargeLimitController::sharedController(), view());
    ui->controlsLayout->addWidget(m_batteryCare);
    // Asks the shared charge limit controller to read the current limit now.
    QVChargeLimitController::sharedController().refresh();

    // The observations end with this controller.
    defaults().addObserver(
        QLatin1String(QVUserDefaults::kShouldKeepAbove), [this](const QVariant&) { updateAnchoredSwitches(); }, this);
    defaults().addObserver(QLatin1String(QVUserDefaults::kStartAtLogin), [this](const QVariant&) { updateUI(); }, this);

    updateUI();
    // The view takes the largest of its present size, its size hint and its minimum size hint.
    view()->resize(view()->sizeHint().expandedTo(view()->size()).expandedTo(view()->minimumSizeHint()));
    // Set last, so kz_viewWillAppear does not repeat the updateUI just done here on the first
    // appearance.
    m_isLoaded = true;
}

void TJGeneralPreferencesViewController::kz_viewWillAppear()
{
    if (m_isLoaded)
        updateUI();
}

void TJGeneralPreferencesViewController::kz_viewDidAppear()
{
    // Applied at each appearance, since the pane may be placed in its window only now.
    setWindowLevel();
}

void TJGeneralPreferencesViewController::updateUI()
{
    KZAnimationContext::Scope noAnimation(0);
    QVUserDefaults& settings = defaults();
    ui->startAtLoginCheckBox->setChecked(settings.startAtLogin());
    ui->hideWindowCheckBox->setChecked(settings.hideWindowAtStartup());
    ui->dockIconCheckBox->setChecked(settings.showDockIcon());
    ui->showTimeRemainingCheckBox->setChecked(settings.menuBarShowInfo());
    // 0 is the percentage; any other value shows the time, as the tray does.
    ui->menubarDropdown->setCurrentIndex(settings.menuBarDisplay() == 0 ? 0 : 1);
    ui->redIconCheckBox->setChecked(settings.menuBarColor() == 1);
    // A stored interval that is not offered shows as the nearest offered one; indexOf matches it
    // exactly because it comes from the same list.
    const double interval = nearestRefreshInterval(settings.refreshInterval());
    ui->refreshIntervalPopUpButton->setCurrentIndex(int(refreshIntervals().indexOf(interval)));
    updateAnchoredSwitches();
    updateRedUI();
}

void TJGeneralPreferencesViewController::updateAnchoredSwitches()
{
    QVUserDefaults& settings = defaults();
    const bool background = settings.isBackgroundApp();
    ui->backgroundCheckBox->setChecked(background);
    // Keep-above shows checked only while the window is kept open, and is disabled otherwise, even
    // when the stored value is on.
    ui->keepAboveCheckBox->setChecked(background && settings.shouldKeepAbove());
    ui->keepAboveCheckBox->setEnabled(background);
    setWindowLevel();
}

void TJGeneralPreferencesViewController::updateRedUI()
{
    ui->redIconCheckBox->setText(ui->menubarDropdown->currentIndex() == 1
                                     ? QStringLiteral("Turn text red when remaining time is below 5 mins")
                                     : QStringLiteral("Turn text red when charge is below 10%"));
}

void TJGeneralPreferencesViewController::setWindowLevel()
{
    // Only the window that shows the pane; a pane not yet in a window has no level.
    QWidget* window = view()->window();
    // window() returns the view itself while it has no parent window; then no level is changed.
    if (window != view())
        applyWindowLevel(window, defaults().shouldKeepAbove());
}

// Actions

void TJGeneralPreferencesViewController::startAtLoginDidChange()
{
    defaults().setStartAtLogin(ui->startAtLoginCheckBox->isChecked());
}

void TJGeneralPreferencesViewController::hideWindowDidChange()
{
    defaults().setHideWindowAtStartup(ui->hideWindowCheckBox->isChecked());
}

void TJGeneralPreferencesViewController::keepVisibleDidChange()
{
    const bool background = ui->backgroundCheckBox->isChecked();
    defaults().setIsBackgroundApp(background);
    // Turning keep-open off also turns keep-above off; when the stored keep-above changes, its
    // observer calls updateAnchoredSwitches, which sets the level, otherwise it is set here
    // directly.
    if (!background) {
        ui->keepAboveCheckBox->setChecked(false);
        ui->keepAboveCheckBox->setEnabled(false);
        if (defaults().shouldKeepAbove())
            defaults().setShouldKeepAbove(false);   // its observer returns the window level
        else
            setWindowLevel();
    } else {
        updateAnchoredSwitches();
    }
}

void TJGeneralPreferencesViewController::keepAboveDidChange()
{
    defaults().setShouldKeepAbove(ui->keepAboveCheckBox->isChecked());
    // The level is set here too, in case storing an unchanged value does not reach the observer.
    setWindowLevel();
}

void TJGeneralPreferencesViewController::showDockDidChange()
{
    defaults().setShowDockIcon(ui->dockIconCheckBox->isChecked());
    // The taskbar entry takes a moment to come or go: the box rests meanwhile.
    ui->dockIconCheckBox->setEnabled(false);
    QCheckBox* box = ui->dockIconCheckBox;
    // The box is enabled again kDockIconRest (0.8 s) later.
    dispatchAfter(kDockIconRest, box, [box] { box->setEnabled(true); });
}

void TJGeneralPreferencesViewController::showTimeRemainingDidChange()
{
    defaults().setMenuBarShowInfo(ui->showTimeRemainingCheckBox->isChecked());
}

void TJGeneralPreferencesViewController::menuBarDropdownDidChange()
{
    // The item index is stored as the display kind, then the red-text label is switched to match
    // it.
    defaults().setMenuBarDisplay(ui->menubarDropdown->currentIndex());
    updateRedUI();
}

void TJGeneralPreferencesViewController::redIconDidChange()
{
    // 1 stands for red text, 0 for the normal colour, as updateUI reads it back.
    defaults().setMenuBarColor(ui->redIconCheckBox->isChecked() ? 1 : 0);
}

void TJGeneralPreferencesViewController::refreshIntervalDidChange()
{
    // Stores the seconds kept as the chosen item's data.
    defaults().setRefreshInterval(ui->refreshIntervalPopUpButton->currentData().toDouble());
}

// Outlets

QCheckBox* TJGeneralPreferencesViewController::startAtLoginCheckBox() const { return ui->startAtLoginCheckBox; }
QCheckBox* TJGeneralPreferencesViewController::hideWindowCheckBox() const { return ui->hideWindowCheckBox; }
QCheckBox* TJGeneralPreferencesViewController::backgroundCheckBox() const { return ui->backgroundCheckBox; }
QCheckBox* TJGeneralPreferencesViewController::keepAboveCheckBox() const { return ui->keepAboveCheckBox; }
QCheckBox* TJGeneralPreferencesViewController::dockIconCheckBox() const { return ui->dockIconCheckBox; }
QCheckBox* TJGeneralPreferencesViewController::showTimeRemainingCheckBox() const { return ui->showTimeRemainingCheckBox; }
QCheckBox* TJGeneralPreferencesViewController::redIconCheckBox() const { return ui->redIconCheckBox; }
QComboBox* TJGeneralPreferencesViewController::menubarDropdown() const { return ui->menubarDropdown; }
QComboBox* TJGeneralPreferencesViewController::refreshIntervalPopUpButton() const { return ui->refreshIntervalPopUpButton; }
