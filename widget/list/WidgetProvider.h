#pragma once

#include <QMargins>

#include <functional>
#include <optional>

class QWidget;

// What a widget tells its host after the host asked it to bring its content up to date.
enum class WidgetUpdateResult { NewData, NoData, Failed };

// The callbacks a widget host makes on the widget's principal view controller. A widget answers
// the ones it implements; the defaults report "not implemented", so the host can fall back to its
// own behaviour.
class WidgetProvider {
public:
    using UpdateCompletion = std::function<void(WidgetUpdateResult)>;

    virtual ~WidgetProvider() = default;

    // The widget's content; the host places it in its window.
    virtual QWidget* view() = 0;

    // Asks the widget to update; returns false when the widget does not take part (the completion
    // is then not called).
    virtual bool widgetPerformUpdateWithCompletionHandler(const UpdateCompletion& completionHandler)
    {
        (void)completionHandler;
        return false;
    }
    // The margins around the widget's content; none when the widget keeps the host's proposal.
    virtual std::optional<QMargins> widgetMarginInsetsForProposedMarginInsets(const QMargins& defaultMarginInsets)
    {
        (void)defaultMarginInsets;
        return std::nullopt;
    }
    // Whether the host's Edit button may put the widget into editing mode; none when not answered.
    virtual std::optional<bool> widgetAllowsEditing() { return std::nullopt; }
    virtual void widgetDidBeginEditing() {}
    virtual void widgetDidEndEditing() {}
};
