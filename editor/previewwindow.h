#pragma once

#include <QPointer>
#include <QWidget>

class EmbeddedView;
class PageSource;
class QPushButton;
class QTimer;
class Quiz;

// The non-modal preview window: while its auto-preview is on, it looks once a
// second whether the quiz has changed since the page it shows and, if so,
// shows the page anew at the reader's place. It lives for the whole run and
// is hidden, not destroyed, when closed.
class PreviewWindow : public QWidget
{
    Q_OBJECT

public:
    PreviewWindow(PageSource &source, QWidget *parent);

    // Shows the window and switches the auto-preview on; the first page
    // follows with the first tick, which always refreshes.
    void open();
    // Refreshes when the quiz changed since the last refresh (or when the
    // source cannot tell).
    void tick();
    void toggleAutoPreview();

    QPushButton *activeButton() const { return m_activeButton; }
    EmbeddedView *view() const { return m_view; }
    QTimer *timer() const { return m_timer; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showState();
    void centreOnParent();
    // Follows the source's quiz, whose changes mark the page as out of date.
    void watchQuiz();

    PageSource &m_source;
    QWidget *m_panel = nullptr;
    QPushButton *m_activeButton = nullptr;
    EmbeddedView *m_view = nullptr;
    QTimer *m_timer = nullptr;
    QPointer<Quiz> m_watched;
    bool m_outOfDate = true;
};
