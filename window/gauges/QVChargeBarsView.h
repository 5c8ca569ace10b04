#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

// A row of bars, each filled from the bottom by its value against a fixed maximum (a value above
// the maximum fills the bar), on a background colour, with rounded corners and a margin between
// the bars. The data come from a source asked on every reload.
class QVChargeBarsView : public QWidget {
    Q_OBJECT
public:
    struct DataSource {
        virtual ~DataSource() = default;
        virtual int numberOfBars() const = 0;
        virtual double valueForBar(int index) const = 0;
        virtual QColor backgroundColorForBar(int index) const = 0;
        virtual QColor foregroundColorForBar(int index) const = 0;
    };

    explicit QVChargeBarsView(QWidget* parent = nullptr);

    void setDataSource(const DataSource* dataSource) { m_dataSource = dataSource; }
    double barMargin() const { return m_barMargin; }
    void setBarMargin(double margin) { m_barMargin = margin; }
    double customMaxValue() const { return m_customMaxValue; }
    void setCustomMaxValue(double maxValue) { m_customMaxValue = maxValue; }
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius) { m_cornerRadius = radius; }

    void reloadData();
    // The fill of each bar as a fraction 0-1 of its height, after the last reload.
    const QList<double>& fractions() const { return m_fractions; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const DataSource* m_dataSource = nullptr;
    double m_barMargin = 5;
    double m_customMaxValue = 1.0;
    double m_cornerRadius = 5;
    QList<double> m_fractions;
    QList<QColor> m_backgrounds;
    QList<QColor> m_foregrounds;
};
