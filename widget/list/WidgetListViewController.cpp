/*
 * Keeps the list's contents and a parallel vector of lazily made row controllers. It rebuilds the
 * on-screen rows from both whenever the contents, the row limit, editing or show-more change. Each
 * rebuild asks the delegate for missing controllers and whether each row may be removed or
 * reordered, and adds a remove button and a drag handle accordingly. Edits change contents and
 * controllers together, reload, and then tell the delegate, which must bring its own data in line.
 * Drag positions become insertion indexes by comparing the pointer with each row's vertical
 * centre.
 */
#include "widget/list/WidgetListViewController.h"

#include "widget/list/WidgetListDelegate.h"
#include "widget/list/WidgetListDragHandle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

WidgetListViewController::WidgetListViewController(QObject* parent)
    : WidgetViewController(parent)
{
}

WidgetListViewController::~WidgetListViewController()
{
    // The row views hold the controllers' views; let the controllers go first.
    m_controllers.clear();
}

void WidgetListViewController::setupUi(QWidget* view)
{
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The rows box is the coordinate space of the rows and the drop indicator, so global drag
    // positions are mapped into it.
    m_rowsBox = new QWidget(view);
    m_rowsBox->setObjectName("rows");
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    layout->addWidget(m_rowsBox);

    // A child of the rows box that is kept out of its layout, so it can float over the rows at any
    // height.
    m_dropIndicator = new QFrame(m_rowsBox);
    m_dropIndicator->setObjectName("dropIndicator");
    m_dropIndicator->setFrameShape(QFrame::NoFrame);
    m_dropIndicator->setAutoFillBackground(true);
    m_dropIndicator->setBackgroundRole(QPalette::Highlight);
    m_dropIndicator->hide();

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 4, 0, 0);
    m_addButton = new QPushButton(QStringLiteral("+"), view);
    m_addButton->setObjectName("addButton");
    m_addButton->setAccessibleName(QStringLiteral("Add"));
    m_addButton->setToolTip(QStringLiteral("Add values to the list"));
    m_addButton->setFixedWidth(36);
    // Outside editing a click does nothing, even if the button were visible.
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        if (m_delegate && m_editing)
            m_delegate->widgetListPerformAddAction(*this);
    });
    footer->addWidget(m_addButton);
    footer->addStretch(1);
    m_showMoreButton = new QPushButton(view);
    m_showMoreButton->setObjectName("showMoreButton");
    m_showMoreButton->setFlat(true);
    connect(m_showMoreButton, &QPushButton::clicked, this, [this] { setShowingMore(!m_showingMore); });
    footer->addWidget(m_showMoreButton);
    layout->addLayout(footer);
    updateFooter();
}

void WidgetListViewController::setContents(const QVariantList& contents)
{
    m_contents = contents;
    m_controllers.clear();
    // One empty slot per entry. Controllers are asked from the delegate only when their row is
    // shown.
    m_controllers.resize(static_cast<size_t>(m_contents.size()));
    reloadRows();
}

void WidgetListViewController::setMinimumVisibleRowCount(int count)
{
    // A negative count is clamped to 0, which means no limit.
    m_minimumVisibleRowCount = qMax(0, count);
    reloadRows();
}

void WidgetListViewController::setShowsAddButtonWhenEditing(bool shows)
{
    m_showsAddButtonWhenEditing = shows;
    updateFooter();
}

void WidgetListViewController::setEditing(bool editing)
{
    // An unchanged flag skips the reload, so the existing row views and the keyboard focus stay.
    if (m_editing == editing)
        return;
    m_editing = editing;
    reloadRows();
}

void WidgetListViewController::setShowingMore(bool showingMore)
{
    if (m_showingMore == showingMore)
        return;
    m_showingMore = showingMore;
    reloadRows();
}

int WidgetListViewController::visibleRowCount() const
{
    const int count = static_cast<int>(m_contents.size());
    // Example: with 7 entries and a limit of 3, 3 rows show normally and 7 show while editing or
    // showing more. With a limit of 0, all 7 show.
    if (m_editing || m_showingMore || m_minimumVisibleRowCount == 0)
        return count;
    return qMin(count, m_minimumVisibleRowCount);
}

WidgetViewController* WidgetListViewController::viewControllerAtRow(int row, bool makeIfNecessary)
{
    if (row < 0 || row >= static_cast<int>(m_controllers.size()))
        return nullptr;
    auto& slot = m_controllers[static_cast<size_t>(row)];
    // Without a delegate the slot stays empty, and the row is drawn with a stretch instead of
    // content.
    if (!slot && makeIfNecessary && m_delegate)
        slot = m_delegate->viewControllerForRow(*this, row);
    return slot.get();
}

int WidgetListViewController::rowForViewController(const WidgetViewController* controller) const
{
    for (size_t i = 0; i < m_controllers.size(); ++i) {
        // Null never matches, even though slots that were never filled hold null.
        if (controller && m_controllers[i].get() == controller)
            return static_cast<int>(i);
    }
    return -1;
}

bool WidgetListViewController::mayRemove(int row)
{
    // The delegate's "not implemented" (nullopt) counts as a refusal.
    return m_delegate && m_delegate->shouldRemoveRow(*this, row).value_or(false);
}

bool WidgetListViewController::mayReorder(int row)
{
    return m_delegate && m_delegate->shouldReorderRow(*this, row).value_or(false);
}

bool WidgetListViewController::removeRow(int row)
{
    // Contents and controllers keep the same length through setContents, removeRow and moveRow, so
    // one bounds check covers both.
    if (row < 0 || row >= m_contents.size() || !mayRemove(row))
        return false;
    m_contents.removeAt(row);
    m_controllers.erase(m_controllers.begin() + row);
    reloadRows();
    // The delegate hears only after the rows are rebuilt, and by then the list has already dropped
    // that row's controller.
    m_delegate->didRemoveRow(*this, row);
    return true;
}

bool WidgetListViewController::moveRow(int row, int toRow)
{
    const int count = static_cast<int>(m_contents.size());
    // toRow is the final index, as QList::move takes it. A move to the same place is refused.
    if (row < 0 || row >= count || toRow < 0 || toRow >= count || row == toRow || !mayReorder(row))
        return false;
    m_contents.move(row, toRow);
    // The controller travels with its entry, so its view and state follow the row. Moving 0 to 2
    // in [A,B,C] gives [B,C,A] in both lists.
    auto moved = std::move(m_controllers[static_cast<size_t>(row)]);
    m_controllers.erase(m_controllers.begin() + row);
    m_controllers.insert(m_controllers.begin() + toRow, std::move(moved));
    reloadRows();
    m_delegate->didReorderRow(*this, row, toRow);
    return true;
}

QString WidgetListViewController::titleForRow(int row) const
{
    // value() gives an invalid QVariant past the end, so an out-of-range row gets an empty title.
    const QVariant& entry = m_contents.value(row);
    if (entry.typeId() == QMetaType::QVariantMap)
        return entry.toMap().value(QStringLiteral("title")).toString();
    return entry.toString();
}

void WidgetListViewController::reloadRows()
{
    if (!m_rowsLayout)
        return;
    // The old row views go later: a button of theirs may be the one that started this reload.
    for (const QPointer<QWidget>& rowView : std::as_const(m_rowViews)) {
        if (!rowView)
            continue;
        // The old view is taken out of the layout and hidden at once, so the new rows lay out
        // without it.
        m_rowsLayout->removeWidget(rowView);
        rowView->hide();
        rowView->deleteLater();
    }
    m_rowViews.clear();

    const int visible = visibleRowCount();
    for (int row = 0; row < visible; ++row) {
        QWidget* rowView = makeRowView(row, viewControllerAtRow(row, true));
        m_rowsLayout->addWidget(rowView);
        rowView->show();
        m_rowViews.append(rowView);
    }
    m_dropIndicator->hide();
    // Raised above the new rows, which were added after it.
    m_dropIndicator->raise();
    updateFooter();
}

QWidget* WidgetListViewController::makeRowView(int row, WidgetViewController* controller)
{
    auto* rowView = new QWidget(m_rowsBox);
    rowView->setObjectName("widgetListRow");
    auto* layout = new QHBoxLayout(rowView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QString title = titleForRow(row);

    if (m_editing && mayRemove(row)) {
        auto* remove = new QToolButton(rowView);
        remove->setObjectName("removeButton");
        remove->setText(QString(QChar(0x2212)));
        remove->setAccessibleName(QStringLiteral("Remove %1").arg(title));
        remove->setToolTip(remove->accessibleName());
        // The row is looked up at click time. A row view from an earlier build gives -1, which
        // removeRow refuses.
        connect(remove, &QToolButton::clicked, this, [this, rowView] { removeRow(m_rowViews.indexOf(rowView)); });
        layout->addWidget(remove);
    }
    if (controller && controller->view()) {
        QWidget* content = controller->view();
        // The content view is moved into the new wrapper before the old wrapper's deferred
        // deletion, so it is not destroyed with it.
        content->setParent(rowView);
        content->show();
        layout->addWidget(content, 1);
    } else {
        layout->addStretch(1);
    }
    if (m_editing && mayReorder(row)) {
        auto* handle = new WidgetListDragHandle(rowView);
        handle->setObjectName("dragHandle");
        handle->setAccessibleName(QStringLiteral("Move %1").arg(title));
        handle->setToolTip(QStringLiteral("Drag to move %1; or Up and Down keys").arg(title));
        connect(handle, &WidgetListDragHandle::dragMoved, this,
                [this](const QPoint& pos) { showDropIndicator(insertionIndexAt(pos)); });
        connect(handle, &WidgetListDragHandle::dragFinished, this,
                [this, handle](const QPoint& pos) { finishDrag(handle, pos); });
        connect(handle, &WidgetListDragHandle::dragCancelled, m_dropIndicator.data(), &QWidget::hide);
        connect(handle, &WidgetListDragHandle::stepRequested, this, [this, rowView](int delta) {
            const int from = m_rowViews.indexOf(rowView);
            // Up on the first row asks for -1 and Down on the last asks for the count; moveRow
            // refuses both. A successful move rebuilds the rows, so this handle is gone and focus
            // must go to the new row's handle.
            if (moveRow(from, from + delta)) {
                // Keep the keyboard on the row that moved.
                if (QWidget* moved = m_rowViews.value(from + delta))
                    if (auto* again = moved->findChild<WidgetListDragHandle*>())
                        again->setFocus();
            }
        });
        layout->addWidget(handle);
    }
    return rowView;
}

int WidgetListViewController::insertionIndexAt(const QPoint& globalPos) const
{
    const int y = m_rowsBox->mapFromGlobal(globalPos).y();
    int index = 0;
    for (const QPointer<QWidget>& rowView : m_rowViews) {
        // Counts the rows whose middle lies at or above the pointer. With rows 40 high starting at
        // 0, y = 50 passes only the first centre (20) and gives 1: the gap between rows 0 and 1.
        if (rowView && y >= rowView->geometry().center().y())
            ++index;
    }
    return index;
}

void WidgetListViewController::showDropIndicator(int insertionIndex)
{
    if (m_rowViews.isEmpty())
        return;
    int y = 0;
    // Past the last row, the line sits on the last row's bottom. Otherwise it sits on the top of
    // the row it would go before, lifted one pixel so the 2-pixel line straddles the edge.
    if (insertionIndex >= m_rowViews.size())
        y = m_rowViews.last()->geometry().bottom();
    else
        y = m_rowViews.value(insertionIndex)->geometry().top();
    m_dropIndicator->setGeometry(0, qMax(0, y - 1), m_rowsBox->width(), 2);
    m_dropIndicator->show();
    m_dropIndicator->raise();
}

void WidgetListViewController::finishDrag(WidgetListDragHandle* handle, const QPoint& globalPos)
{
    m_dropIndicator->hide();
    const int from = m_rowViews.indexOf(handle->parentWidget());
    const int insertion = insertionIndexAt(globalPos);
    // Insertion indexes count gaps, so a downward move needs one less. Dragging row 0 of four to
    // gap 3 lands it at index 2, just before the old row 3. Dropping on the row's own gap gives
    // row == toRow, which moveRow refuses.
    moveRow(from, insertion > from ? insertion - 1 : insertion);
}

void WidgetListViewController::updateFooter()
{
    if (!m_addButton)
        return;
    m_addButton->setVisible(m_editing && m_showsAddButtonWhenEditing);
    // Show More appears only outside editing, when a limit is set and the entries exceed it.
    const bool more = !m_editing && m_minimumVisibleRowCount > 0 && m_contents.size() > m_minimumVisibleRowCount;
    m_showMoreButton->setVisible(more);
    m_showMoreButton->setText(m_showingMore ? QStringLiteral("Show Less") : QStringLiteral("Show More"));
    m_showMoreButton->setAccessibleName(m_showMoreButton->text());
}
