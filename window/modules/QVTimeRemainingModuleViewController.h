#pragma once

#include "window/modules/QVModuleViewController.h"

#include "battery/KZTimeFormatter.h"
#include "window/gauges/QVChargeBarsView.h"

#include <QColor>
#include <QList>

#include <memory>

class QVBatteryData;

class QLabel;
namespace Ui {
class QVTimeRemainingModuleViewController;
}

// The time remaining on battery, or until full on external power, over five bars that each stand
// for one fifth of the charge.
class QVTimeRemainingModuleViewController : public QVModuleViewController, public QVChargeBarsView::DataSource {
    Q_OBJECT
    Q_CLASSINFO("KZInterface", "QVTimeRemainingModuleViewController")
public:
    explicit QVTimeRemainingModuleViewController(QObject* parent = nullptr);
    ~QVTimeRemainingModuleViewController() override;

    QLabel* titleLabel() const;
    QVChargeBarsView* graph() const;
    const QList<double>& values() const { return m_values; }
    QColor backgroundColor() const { return m_backgroundColor; }
    QColor currentColor() const { return m_currentColor; }

    void update() override;
    // The five bar values for the current charge.
    void calculateValues();
    static QList<double> valuesForCharge(double chargeLevel);
    // "1:23 remaining", "Calculating time until full", "Fully Charged", ... for a reading (the
    // module's title and the touch bar's time label).
    static QString timeText(const QVBatteryData& data, const KZTimeFormatter& formatter);

    // Bar data.
    int numberOfBars() const override { return int(m_values.size()); }
    double valueForBar(int index) const override { return m_values.value(index); }
    QColor backgroundColorForBar(int) const override { return m_backgroundColor; }
    QColor foregroundColorForBar(int) const override { return m_currentColor; }

protected:
    void setupUi(QWidget* view) override;
    void kz_viewDidLoad() override;

private:
    std::unique_ptr<Ui::QVTimeRemainingModuleViewController> ui;
    KZTimeFormatter m_timeFormatter;
    QList<double> m_values;
    QColor m_backgroundColor;
    QColor m_currentColor;
};
