/*
 * A two-column table whose rows are selected whole and never edited in place, turning keys and
 * mouse gestures into signals instead of changing its own rows. Return or Enter and Delete without
 * modifiers emit openRequested and deleteRequested, and a double-click selects its row and emits
 * openRequested. A plain left press on a row records the row and position. Once the pointer has
 * moved far enough, move events mark a drag, scroll near the edges and track the drop row, which
 * paintEvent draws as a line. On release moveRequested is emitted, and endDrag clears this shared
 * press and drag state at every press and release.
 */
#include "questionlistview.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

QuestionListView::QuestionListView(QWidget *parent)
    : QTableWidget(0, 2, parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the next control instead of from cell to cell.
    setTabKeyNavigation(false);
}

QList<int> QuestionListView::selectedRowList() const
{
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows << index.row();
    // selectedRows() comes in selection order, so it is sorted to give callers the rows in list
    // order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void QuestionListView::selectRowList(const QList<int> &rows)
{
    QItemSelection selection;
    // Rows outside the table are skipped; if none is left, the selection is cleared rather than
    // left as it was.
    for (int r : rows)
        if (r >= 0 && r < rowCount())
            selection.select(model()->index(r, 0), model()->index(r, columnCount() - 1));
    if (selection.isEmpty()) {
        clearSelection();
        return;
    }
    // NoUpdate moves the current index without touching the selection, which ClearAndSelect then
    // replaces; for rows {5, 2} the current row becomes 5, the first valid row in the given order.
    selectionModel()->setCurrentIndex(selection.first().topLeft(), QItemSelectionModel::NoUpdate);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    scrollTo(selection.first().topLeft());
}

int QuestionListView::dropRowAt(const QPoint &pos) const
{
    if (rowCount() == 0)
        return 0;
    const int row = rowAt(pos.y());
    // rowAt gives -1 outside every row: above the first row drops before row 0, and the empty
    // space below the last row drops at rowCount().
    if (row < 0)
        return pos.y() < rowViewportPosition(0) ? 0 : rowCount();
    // The upper half of a row drops before it and the lower half after it: a row 3 at y 60 with
    // height 20 gives 3 for y 69 and 4 for y 70.
    return pos.y() >= rowViewportPosition(row) + rowHeight(row) / 2 ? row + 1 : row;
}

void QuestionListView::keyPressEvent(QKeyEvent *event)
{
    // The keypad modifier is ignored, so the keypad's Enter counts as a plain key.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        emit openRequested();
        event->accept();
        return;
    }
    if (plain && event->key() == Qt::Key_Delete) {
        emit deleteRequested();
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void QuestionListView::mousePressEvent(QMouseEvent *event)
{
    endDrag();
    const QPoint pos = event->position().toPoint();
    const int row = rowAt(pos.y());
    // Right-button, modified (Ctrl or Shift selection) and off-row presses go to the base class
    // and leave m_pressRow at -1, so move and release defer too.
    if (event->button() != Qt::LeftButton || event->modifiers() != Qt::NoModifier || row < 0) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    m_pressRow = row;
    m_pressPos = pos;
    // A press on a row of a multiple selection keeps the selection, so that
    // all of it can be dragged; a click without a drag selects the row alone.
    const QList<int> selected = selectedRowList();
    m_keepSelection = selected.size() > 1 && selected.contains(row);
    // Skipping the base handler keeps the multiple selection from collapsing to this row; focus is
    // taken here because the base does not see the press.
    if (m_keepSelection) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    // Otherwise the base selects the row as usual, and the recorded press row still lets that
    // single row be dragged.
    QTableWidget::mousePressEvent(event);
}

void QuestionListView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressRow < 0 || !(event->buttons() & Qt::LeftButton)) {
        QTableWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    // Moves shorter than the start-drag distance (Manhattan) are swallowed; once dragging, every
    // move counts, even back near the start.
    if (!m_dragging && (pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragging = true;
    // Near the top or bottom edge the list scrolls along.
    const int edge = rowHeight(0) > 0 ? rowHeight(0) : 16;
    if (pos.y() < edge)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    else if (pos.y() > viewport()->height() - edge)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    m_dropRow = dropRowAt(pos);
    viewport()->update();
    event->accept();
}

void QuestionListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressRow < 0 || event->button() != Qt::LeftButton) {
        QTableWidget::mouseReleaseEvent(event);
        return;
    }
    // The gesture's state is copied first because endDrag clears it.
    const int pressRow = m_pressRow;
    const bool dragged = m_dragging;
    const bool keep = m_keepSelection;
    const int target = dropRowAt(event->position().toPoint());
    endDrag();
    if (dragged) {
        // The base release handler is skipped, so the view's own state is reset here.
        setState(NoState);
        event->accept();
        const QList<int> rows = selectedRowList();
        // The current selection is emitted, with a target counted in the row numbering from before
        // any move.
        if (!rows.isEmpty())
            emit moveRequested(rows, target);
        return;
    }
    // A press on a multiple selection that never became a drag now does what the press skipped:
    // select that row alone.
    if (keep) {
        selectRowList({pressRow});
        event->accept();
        return;
    }
    QTableWidget::mouseReleaseEvent(event);
}

void QuestionListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint().y());
    if (event->button() == Qt::LeftButton && row >= 0) {
        selectRowList({row});
        emit openRequested();
        event->accept();
        return;
    }
    QTableWidget::mouseDoubleClickEvent(event);
}

void QuestionListView::endDrag()
{
    if (m_dragging)
        viewport()->update();
    m_pressRow = -1;
    m_dragging = false;
    m_keepSelection = false;
    m_dropRow = -1;
}

void QuestionListView::paintEvent(QPaintEvent *event)
{
    QTableWidget::paintEvent(event);
    if (!m_dragging || m_dropRow < 0)
        return;
    // A line where the dragged questions would land.
    int y = 0;
    if (rowCount() > 0)
        y = m_dropRow < rowCount() ? rowViewportPosition(m_dropRow) : rowViewportPosition(rowCount() - 1) + rowHeight(rowCount() - 1) - 1;
    QPainter p(viewport());
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.drawLine(0, y, viewport()->width(), y);
}
