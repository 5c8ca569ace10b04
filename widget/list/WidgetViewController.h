#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <utility>

// The base of the widget's row and screen controllers: a controller that owns one view, made on
// first use (by setupUi from the interface named after the class), with a hook that runs once the
// view exists. A view that has been placed inside another widget belongs to that widget.
class WidgetViewController : public QObject {
    Q_OBJECT
public:
    explicit WidgetViewController(QObject* parent = nullptr);
    ~WidgetViewController() override;

    // A new controller of class T with its view loaded.
    template <class T, class... Args>
    static std::shared_ptr<T> controller(Args&&... args)
    {
        auto made = std::make_shared<T>(std::forward<Args>(args)...);
        made->loadViewIfNeeded();
        return made;
    }

    QWidget* view();
    bool isViewLoaded() const { return !m_view.isNull(); }
    void loadViewIfNeeded();

protected:
    // Fills the freshly made view; empty here.
    virtual void setupUi(QWidget* view) { Q_UNUSED(view); }
    // Runs once, right after the view was made.
    virtual void viewDidLoad() {}

private:
    QPointer<QWidget> m_view;
    bool m_loading = false;
};
