#pragma once

#include "toolkit/KZViewController.h"

#include <QList>
#include <QStringList>

#include <memory>

namespace Ui {
class TJGeneralPreferencesViewController;
}
class QCheckBox;
class QComboBox;
class QVBatteryCareSection;

// The general pane: start at login, hide at startup, the window's behaviour (keep open, keep
// above, taskbar entry), what the tray text shows, the refresh interval, and battery care (the
// charge limit). Every control writes
// its setting at once; what it shows comes from the settings, so a bad stored value shows as the
// nearest value the program really uses.
class TJGeneralPreferencesViewController : public KZViewController {
    Q_OBJECT
    Q_CLASSINFO("KZInterface", "TJGeneralPreferencesViewController")
public:
    TJGeneralPreferencesViewController();
    ~TJGeneralPreferencesViewController() override;

    // The refresh intervals offered, seconds.
    static QList<double> refreshIntervals();
    // The alert sounds (the system sound list).
    static QStringList soundNames();
    // The offered interval nearest to `seconds` (values below 1 count as 1).
    static double nearestRefreshInterval(double seconds);
    // How long the taskbar check box rests after a change, seconds.
    static constexpr double kDockIconRest = 0.8;

    void kz_viewDidLoad() override;
    void kz_viewWillAppear() override;
    void kz_viewDidAppear() override;

    // Actions.
    void startAtLoginDidChange();
    void hideWindowDidChange();
    void keepVisibleDidChange();
    void keepAboveDidChange();
    void showDockDidChange();
    void showTimeRemainingDidChange();
    void menuBarDropdownDidChange();
    void redIconDidChange();
    void refreshIntervalDidChange();

    void updateUI();
    void updateAnchoredSwitches();
    void updateRedUI();
    // The preferences window floats above others while "shouldKeepAbove" is on.
    void setWindowLevel();

    bool kz_isLoaded() const { return m_isLoaded; }

    QCheckBox* startAtLoginCheckBox() const;
    QCheckBox* hideWindowCheckBox() const;
    QCheckBox* backgroundCheckBox() const;
    QCheckBox* keepAboveCheckBox() const;
    QCheckBox* dockIconCheckBox() const;
    QCheckBox* showTimeRemainingCheckBox() const;
    QCheckBox* redIconCheckBox() const;
    QComboBox* menubarDropdown() const;
    QComboBox* refreshIntervalPopUpButton() const;
    QVBatteryCareSection* batteryCareSection() const { return m_batteryCare; }

protected:
    void setupUi(QWidget* view) override;

private:
    std::unique_ptr<Ui::TJGeneralPreferencesViewController> ui;
    bool m_isLoaded = false;
    QVBatteryCareSection* m_batteryCare = nullptr;
};

