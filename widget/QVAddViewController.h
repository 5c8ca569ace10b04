#pragma once

#include "widget/list/WidgetListDelegate.h"
#include "widget/list/WidgetViewController.h"

#include <QVariantList>

#include <functional>
#include <memory>

class WidgetListViewController;

// The add screen: the value rows not shown yet, each with a check box, under a commit button.
// Committing appends the checked keys to "Modules", posts "ModulesDidChange" and dismisses the
// screen.
class QVAddViewController : public WidgetViewController, public WidgetListDelegate {
    Q_OBJECT
public:
    explicit QVAddViewController(QObject* parent = nullptr);
    ~QVAddViewController() override;

    WidgetListViewController* listViewController() const { return m_listViewController.get(); }
    // "CommitButton" followed by the rows that can be added.
    const QVariantList& availableModulesArray() const { return m_availableModulesArray; }
    bool hasModules() const { return m_hasModules; }

    // What dismissing the screen does; set by whoever presents it.
    void setDismissHandler(std::function<void()> handler) { m_dismissHandler = std::move(handler); }

    Q_INVOKABLE void didClickCommitButton();

    std::shared_ptr<WidgetViewController> viewControllerForRow(WidgetListViewController& widgetList,
                                                               int row) override;
    std::optional<bool> shouldReorderRow(WidgetListViewController&, int) override { return false; }
    std::optional<bool> shouldRemoveRow(WidgetListViewController&, int) override { return false; }

protected:
    void setupUi(QWidget* view) override;
    void viewDidLoad() override;

private:
    std::unique_ptr<WidgetListViewController> m_listViewController;
    QVariantList m_availableModulesArray;
    bool m_hasModules = false;
    std::function<void()> m_dismissHandler;
};
