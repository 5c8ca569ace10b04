#pragma once

#include <memory>
#include <optional>

class WidgetListViewController;
class WidgetViewController;

// What a widget list asks of its owner: a controller for each row, and, while editing, whether a
// row may move or go and what happened to it. Optional operations report "not implemented" by
// default; the list then refuses the edit.
class WidgetListDelegate {
public:
    virtual ~WidgetListDelegate() = default;

    // A new controller that shows row `row` of the list's contents.
    virtual std::shared_ptr<WidgetViewController> viewControllerForRow(WidgetListViewController& widgetList,
                                                                       int row) = 0;

    virtual void widgetListPerformAddAction(WidgetListViewController& widgetList) { (void)widgetList; }
    virtual std::optional<bool> shouldReorderRow(WidgetListViewController& widgetList, int row)
    {
        (void)widgetList;
        (void)row;
        return std::nullopt;
    }
    // The row has moved on screen; the owner brings the list's contents in line.
    virtual void didReorderRow(WidgetListViewController& widgetList, int row, int toRow)
    {
        (void)widgetList;
        (void)row;
        (void)toRow;
    }
    virtual std::optional<bool> shouldRemoveRow(WidgetListViewController& widgetList, int row)
    {
        (void)widgetList;
        (void)row;
        return std::nullopt;
    }
    // The row has gone from the screen; the owner brings the list's contents in line.
    virtual void didRemoveRow(WidgetListViewController& widgetList, int row)
    {
        (void)widgetList;
        (void)row;
    }
};
