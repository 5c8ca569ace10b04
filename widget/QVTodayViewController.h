#pragma once

#include "widget/list/WidgetListDelegate.h"
#include "widget/list/WidgetProvider.h"
#include "widget/list/WidgetViewController.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class KZTimer;
class QStackedWidget;
class QVAddViewController;
class QVBatteryData;
class WidgetListViewController;

// The widget's principal view controller: the user's chosen battery values as a list of rows,
// refreshed every 30 seconds and whenever a new reading arrives, with editing (remove, reorder,
// add screen) persisted as "Modules" in the widget's own user defaults.
class QVTodayViewController : public WidgetViewController, public WidgetProvider, public WidgetListDelegate {
    Q_OBJECT
public:
    // A new controller as made from its interface: the defaults are registered, the view not loaded.
    static std::unique_ptr<QVTodayViewController> controller();

    QVTodayViewController();
    ~QVTodayViewController() override;

    WidgetListViewController* listViewController() const { return m_listViewController.get(); }
    QVAddViewController* addViewController() const { return m_addViewController.get(); }
    const QList<QVariantMap>& modulesArray() const { return m_modulesArray; }
    const QList<QVariantMap>& activeModulesArray() const { return m_activeModulesArray; }
    const std::shared_ptr<KZTimer>& updateTimer() const { return m_updateTimer; }
    bool hasBatteryInstalled() const { return m_hasBatteryInstalled; }

    static void registerDefaults();
    static QStringList defaultModules();
    void configure();
    void configureNoBattery();
    QMap<QString, QVariantMap> moduleDictionary() const;
    void updateActiveModulesArray();
    void flushActiveModulesToDefaults();
    // Shows `reading` (the new one a change notification carries) or, without one, the manager's.
    void batteryValuesDidChange(const QVBatteryData* reading = nullptr);
    void activeModulesDidChange();

    // Host callbacks.
    QWidget* view() override { return WidgetViewController::view(); }
    bool widgetPerformUpdateWithCompletionHandler(const UpdateCompletion& completionHandler) override;
    std::optional<QMargins> widgetMarginInsetsForProposedMarginInsets(const QMargins& defaultMarginInsets) override;
    std::optional<bool> widgetAllowsEditing() override { return m_hasBatteryInstalled; }
    void widgetDidBeginEditing() override;
    void widgetDidEndEditing() override;

    // List callbacks.
    std::shared_ptr<WidgetViewController> viewControllerForRow(WidgetListViewController& widgetList,
                                                               int row) override;
    void widgetListPerformAddAction(WidgetListViewController& widgetList) override;
    std::optional<bool> shouldReorderRow(WidgetListViewController& widgetList, int row) override;
    void didReorderRow(WidgetListViewController& widgetList, int row, int toRow) override;
    std::optional<bool> shouldRemoveRow(WidgetListViewController& widgetList, int row) override;
    void didRemoveRow(WidgetListViewController& widgetList, int row) override;

protected:
    void setupUi(QWidget* view) override;
    void viewDidLoad() override;

private:
    QVariantList activeContents() const;
    void dismissAddViewController();

    std::unique_ptr<WidgetListViewController> m_listViewController;
    std::unique_ptr<QVAddViewController> m_addViewController;
    QList<QVariantMap> m_modulesArray;
    QList<QVariantMap> m_activeModulesArray;
    std::shared_ptr<KZTimer> m_updateTimer;
    bool m_hasBatteryInstalled = false;
    QPointer<QStackedWidget> m_screens;
};
