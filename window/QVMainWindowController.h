#pragma once

#include "window/ZSDockableWindowController.h"
#include "window/touchbar/TouchBar.h"

#include <QPointer>
#include <QToolButton>

#include <memory>

class KZViewController;
class QVModuleListViewController;

// The main window: the dockable window that shows the module list.
class QVMainWindowController : public ZSDockableWindowController {
    Q_OBJECT
public:
    // `touchBar` (not owned) is handed to the module list when the window loads.
    explicit QVMainWindowController(TouchBar* touchBar = nullptr, QObject* parent = nullptr);
    ~QVMainWindowController() override;

    TouchBar* touchBar() const { return m_touchBar; }
    QWidget* currentView() const { return m_currentView; }
    KZViewController* currentViewController() const { return m_currentViewController.get(); }
    QVModuleListViewController* moduleListViewController() const { return m_moduleListViewController.get(); }
    // The button that docks and detaches the window (made with the content).
    QToolButton* dockButton() const { return m_dockButton; }

    void setCurrentViewController(std::shared_ptr<KZViewController> controller);
    // Makes the window's content (the module list's modules and the dock button) the first time
    // the window shows; until then the window is empty and only the status item and the refresh run.
    void loadContentIfNeeded();
    void setCurrentView(QWidget* view, bool animated = true);

    void windowWillShow() override;
    void windowDidHide() override;
    void actuallyShowWindow(bool animated) override;

protected:
    void kz_viewDidLoad() override;

private:
    void updateDockButton();

    QPointer<TouchBar> m_touchBar;
    QPointer<QWidget> m_currentView;
    std::shared_ptr<KZViewController> m_currentViewController;
    std::shared_ptr<QVModuleListViewController> m_moduleListViewController;
    QPointer<QToolButton> m_dockButton;
};
