#pragma once

#include <QList>
#include <QPoint>
#include <QTableWidget>

// The list of questions on the tab "Fragen". Several rows may be selected.
// Return opens the selected question, Delete deletes, Tab leaves the list;
// selected rows dragged with the mouse ask to be moved where they are
// dropped. The list itself changes nothing: the window acts on its signals.
class QuestionListView : public QTableWidget
{
    Q_OBJECT

public:
    explicit QuestionListView(QWidget *parent = nullptr);

    // The selected rows, ascending.
    QList<int> selectedRowList() const;
    // Selects exactly these rows; the first becomes the current one.
    void selectRowList(const QList<int> &rows);
    // The row a drag that ends at pos in the viewport drops before
    // (rowCount() for after the last row).
    int dropRowAt(const QPoint &pos) const;

signals:
    void openRequested();
    void deleteRequested();
    // The selected rows are to be moved before row target.
    void moveRequested(const QList<int> &rows, int target);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void endDrag();

    int m_pressRow = -1;   // the row under a left press that may start a drag
    QPoint m_pressPos;
    bool m_keepSelection = false; // the press hit a row of a multiple selection
    bool m_dragging = false;
    int m_dropRow = -1;
};
