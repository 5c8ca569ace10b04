/*
 * Writes a module's title/value pairs into the subclass's QVTableView. The two columns are told
 * apart by "label" and "value" tags stored in the header items' user data. configureTable must run
 * before reloadData, since identifierOfColumn reads those tags; without them every cell reads
 * "---". Subclasses supply headerView and tableView, which may be null before their UI exists.
 * reloadData, identifierOfColumn and height accept null, but configureTable uses the table without
 * checking.
 */
#include "window/modules/QVTableModuleViewController.h"

#include "window/gauges/QVTableView.h"
#include "window/gauges/RWAlternatingRowView.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QTableWidgetItem>

QVTableModuleViewController::QVTableModuleViewController(QObject* parent)
    : QVModuleViewController(parent)
{
}

QVTableModuleViewController::~QVTableModuleViewController() = default;

std::unique_ptr<RWAlternatingRowView> QVTableModuleViewController::rowViewForRow(int row) const
{
    // A fresh row view is made for each row only to read its fill colour. That colour becomes the
    // shade of the row's cells.
    auto view = std::make_unique<RWAlternatingRowView>();
    view->setRow(row);
    return view;
}

QString QVTableModuleViewController::identifierOfColumn(int column) const
{
    QVTableView* table = tableView();
    const QTableWidgetItem* header = table ? table->horizontalHeaderItem(column) : nullptr;
    return header ? header->data(Qt::UserRole).toString() : QString();
}

QString QVTableModuleViewController::textForTableColumn(const QString& identifier, int row) const
{
    // An out-of-range row reads "---", like an unknown column.
    if (row < 0 || row >= m_valuesArray.size())
        return QStringLiteral("---");
    if (identifier == QLatin1String("label"))
        return m_valuesArray.at(row).first;
    if (identifier == QLatin1String("value"))
        return m_valuesArray.at(row).second;
    return QStringLiteral("---");
}

void QVTableModuleViewController::reloadData()
{
    QVTableView* table = tableView();
    if (!table)
        return;
    const int rows = numberOfRowsInTableView();
    // setRowCount grows or shrinks the table to match valuesArray, so rows left from a longer list
    // go away.
    table->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        const QColor shade = rowViewForRow(row)->fillColor();
        for (int column = 0; column < table->columnCount(); ++column) {
            const QString identifier = identifierOfColumn(column);
            QTableWidgetItem* item = table->item(row, column);
            // Cells are created once and reused. Their alignment is fixed at creation: right for
            // "value", left for anything else.
            if (!item) {
                item = new QTableWidgetItem;
                item->setFlags(Qt::ItemIsEnabled);
                item->setTextAlignment(Qt::AlignVCenter
                                       | (identifier == QLatin1String("value") ? Qt::AlignRight : Qt::AlignLeft));
                table->setItem(row, column, item);
            }
            const QString text = textForTableColumn(identifier, row);
            // Equal text is not set again, so unchanged cells are left untouched.
            if (item->text() != text)
                item->setText(text);
            item->setBackground(shade);
            if (identifier == QLatin1String("value")) {
                // The value cell carries its row's title as accessible text and its own text as
                // description.
                item->setData(Qt::AccessibleTextRole, m_valuesArray.at(row).first);
                item->setData(Qt::AccessibleDescriptionRole, text);
            }
        }
    }
}

int QVTableModuleViewController::height() const
{
    QVTableView* table = tableView();
    QWidget* header = headerView();
    // A missing table or header counts as zero height.
    return (table ? table->height() : 0) + (header ? header->height() : 0);
}

void QVTableModuleViewController::configureTable(int rows, QWidget* helpButton, const QString& helpText)
{
    // With 22-pixel rows, five rows give a 110-pixel table.
    constexpr int kRowHeight = 22;
    QVTableView* table = tableView();
    table->setColumnCount(2);
    const char* identifiers[] = {"label", "value"};
    for (int column = 0; column < 2; ++column) {
        QTableWidgetItem* header = table->horizontalHeaderItem(column);
        if (!header) {
            header = new QTableWidgetItem;
            table->setHorizontalHeaderItem(column, header);
        }
        header->setData(Qt::UserRole, QString::fromLatin1(identifiers[column]));
    }
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table->setFixedHeight(rows * kRowHeight);
    setHelpText(helpText);
    // A null or non-button help widget gets no click connection, but the help text is still set.
    if (auto* button = qobject_cast<QAbstractButton*>(helpButton))
        connect(button, &QAbstractButton::clicked, this, [this, button] { showHelp(button); });
}
