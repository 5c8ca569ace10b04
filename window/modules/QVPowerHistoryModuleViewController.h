#pragma once

#include "window/modules/QVModuleViewController.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class KZWindowController;
class QPushButton;
namespace Ui {
class QVPowerHistoryModuleViewController;
}

// A tile with the button that opens the history charts. While the chart window is open the main
// window does not hide itself when it loses focus.
class QVPowerHistoryModuleViewController : public QVModuleViewController {
    Q_OBJECT
    Q_CLASSINFO("KZInterface", "QVPowerHistoryModuleViewController")
public:
    explicit QVPowerHistoryModuleViewController(QObject* parent = nullptr);
    ~QVPowerHistoryModuleViewController() override;

    QPushButton* viewButton() const;
    // The chart window while it is open.
    KZWindowController* chartWindowController() const { return m_chartWindowController.get(); }

    void showMore();
    void windowWillClose();
    void mainWindowDidShow();
    void updateLevel();

protected:
    void setupUi(QWidget* view) override;
    void kz_viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Makes the chart window's controller.
    virtual std::shared_ptr<KZWindowController> makeChartWindowController();

private:
    std::unique_ptr<Ui::QVPowerHistoryModuleViewController> ui;
    std::shared_ptr<KZWindowController> m_chartWindowController;
    QPointer<QWidget> m_chartWindow;
};
