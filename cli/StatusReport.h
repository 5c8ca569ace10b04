#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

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

private:
    std::shared_ptr<QVBatteryData> m_data;
    QList<Row> m_rows;
};
