#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QVBatteryData;

// What `voltara status` shows of a reading: the state in words, then the value rows with the
// window's titles and texts, where every value that is not known is one marker ("—" in the table,
// null in JSON). Without a battery the rows are there with the marker.
class StatusReport {
public:
    struct Row {
        QString title;
        QString key;
        std::optional<QString> value;   // none: not known
    };

    // `data` may be null: no battery installed.
    explicit StatusReport(std::shared_ptr<QVBatteryData> data);

    const QList<Row>& rows() const { return m_rows; }
    // "Title: value" lines, each ending in a newline.
    QString text() const;
    // The JSON object of `status --json`.
    QJsonObject json() const;

    // The battery as one command sees it now: a reading of its own, whose times are those at the
    // present draw (one reading has no recent draw to average; the manager's says "calculating" for
    // the first minute of a run). Null without a battery.
    static std::shared_ptr<QVBatteryData> currentReading();

    // What the metrics export takes from the same reading, so both say the same: the state under
    // its JSON name, every name the state can take, and the time estimates in seconds (none when
    // not known).
    static QString stateName(const QVBatteryData& data);
    static QStringList stateNames();
    static std::optional<double> secondsRemaining(const QVBatteryData& data);
    static std::optional<double> secondsUntilFull(const QVBatteryData& data);

private:
    std::shared_ptr<QVBatteryData> m_data;
    QList<Row> m_rows;
};
