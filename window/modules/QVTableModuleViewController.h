#pragma once

#include "window/modules/QVModuleViewController.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class QLabel;
class QTableWidgetItem;
class QVTableView;
class RWAlternatingRowView;

// A module that shows titled values as table rows under a header: the label column holds the
// titles, the value column the values, and the rows alternate their shade. Each value cell carries
// its row's title as accessible name, so a screen reader reads "Cycles: 412".
class QVTableModuleViewController : public QVModuleViewController {
    Q_OBJECT
public:
    using Row = QPair<QString, QString>;   // title, value

    explicit QVTableModuleViewController(QObject* parent = nullptr);
    ~QVTableModuleViewController() override;

    const QList<Row>& valuesArray() const { return m_valuesArray; }
    void setValuesArray(const QList<Row>& rows) { m_valuesArray = rows; }

    virtual QWidget* headerView() const = 0;
    virtual QVTableView* tableView() const = 0;

    // Table data source and delegate.
    int numberOfRowsInTableView() const { return int(m_valuesArray.size()); }
    std::unique_ptr<RWAlternatingRowView> rowViewForRow(int row) const;
    // The text of the cell: the title in "label", the value in "value", "---" in any other column.
    QString textForTableColumn(const QString& identifier, int row) const;
    // Puts valuesArray into the table.
    void reloadData();
    // Height of the table plus height of the header.
    int height() const;

protected:
    // Sets the table up for `rows` rows of the module's row height: the label and value columns,
    // no headers, a height that shows every row. The help button shows `helpText`.
    void configureTable(int rows, QWidget* helpButton, const QString& helpText);
    // The column identifiers of the table ("label", "value").
    QString identifierOfColumn(int column) const;

private:
    QList<Row> m_valuesArray;
};
