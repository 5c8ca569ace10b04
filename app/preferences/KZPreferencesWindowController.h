#pragma once

#include "toolkit/KZWindowController.h"

#include <QPointer>
#include <QStringList>

#include <memory>

namespace Ui {
class KZPreferencesWindowController;
}
class KZAboutViewController;
class KZViewController;
class QAction;
class QActionGroup;
class QToolBar;
class QVExtrasPreferencesViewController;
class QVNotificationsPreferencesViewController;
class TJGeneralPreferencesViewController;

// The preferences window: a toolbar with one item per pane (General, Notifications, Extras,
// About) above the pane shown. Panes are made on their first selection; a change of pane fits the
// window to the new pane (keeping its top edge and horizontal centre) and fades the pane in.
class KZPreferencesWindowController : public KZWindowController {
    Q_OBJECT
public:
    KZPreferencesWindowController();
    ~KZPreferencesWindowController() override;

    // The toolbar item identifiers.
    static constexpr const char* kGeneral = "General";
    static constexpr const char* kNotifications = "Notifications";
    static constexpr const char* kExtras = "Extras";
    static constexpr const char* kAbout = "About";
    // Length of the fade of a new pane, seconds.
    static constexpr float kFadeDuration = 0.1f;

    void openGeneral();
    void openNotifications();
    void openExtras(bool animated = true);
    void openAbout(bool animated = true);

    // Makes `view` the pane shown. The very first pane is never animated.
    void setCurrentView(QWidget* view, bool animated = true);
    // The pane changed its size: fit the window to it again and fade it in.
    void currentViewFrameDidChange();

    // Toolbar delegate: the item made by code ("Notifications"), or null for the designed ones.
    QAction* itemForItemIdentifier(const QString& identifier, bool willBeInsertedIntoToolbar);
    QStringList toolbarSelectableItemIdentifiers() const;
    // The identifier of the selected toolbar item.
    QString selectedItemIdentifier() const;
    // The toolbar's item of that identifier, or null while it is not in the toolbar.
    QAction* toolbarItem(const QString& identifier) const;

    QToolBar* toolbar() const;
    QWidget* currentView() const { return m_currentView; }
    QWidget* generalView() const;
    TJGeneralPreferencesViewController* generalViewController() const { return m_generalViewController.get(); }
    QVNotificationsPreferencesViewController* notificationsViewController() const
    {
        return m_notificationsViewController.get();
    }
    QVExtrasPreferencesViewController* extrasViewController() const { return m_extrasViewController.get(); }
    KZAboutViewController* aboutViewController() const { return m_aboutViewController.get(); }
    QAction* notificationsItem() const { return m_notificationsItem; }
    bool isLoaded() const { return m_isLoaded; }

    // The window's size for a pane of the given size (the toolbar above it).
    QSize windowSizeForContentSize(const QSize& paneSize) const;

signals:
    // The window is about to close (its owner drops the controller).
    void windowWillClose();

protected:
    QWidget* makeWindow() override;
    void setupUi(QWidget* window) override;
    void kz_viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void insertNotificationsItemIfNeeded();
    void selectItem(const QString& identifier);
    void showPane(KZViewController& pane, bool animated);
    void fitWindowToCurrentView(bool animated);
    void fadeIn(QWidget* view);
    template <class Pane>
    Pane& paneMadeIfNeeded(std::shared_ptr<Pane>& pane);

    std::unique_ptr<Ui::KZPreferencesWindowController> ui;
    QActionGroup* m_itemGroup = nullptr;
    QPointer<QAction> m_notificationsItem;
    QPointer<QWidget> m_currentView;
    std::shared_ptr<TJGeneralPreferencesViewController> m_generalViewController;
    std::shared_ptr<QVNotificationsPreferencesViewController> m_notificationsViewController;
    std::shared_ptr<QVExtrasPreferencesViewController> m_extrasViewController;
    std::shared_ptr<KZAboutViewController> m_aboutViewController;
    bool m_isLoaded = false;
    bool m_fitting = false;
    QSize m_fittedSize;
};
