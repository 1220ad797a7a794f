/*
 * Builds the non-modal preview window: a strip with one button that switches the auto-preview
 * timer, above an embedded view. Each one-second tick calls watchQuiz, whose quiz signals set
 * m_outOfDate. It then refreshes through refreshPreview only when the page is marked out of date
 * or no quiz is watched. open starts the timer and marks the page, so the first tick refreshes;
 * closing stops the timer. showState keeps the button's text and accessible name in step with
 * whether the timer runs.
 */
#include "previewwindow.h"
#include "placement.h"

#include "embeddedview.h"
#include "pagesource.h"
#include "quiz.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString captionOn = QStringLiteral("Auto-Vorschau - AKTIV");
const QString captionOff = QStringLiteral("Auto-Vorschau - NICHT AKTIV");
} // namespace

PreviewWindow::PreviewWindow(PageSource &source, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_source(source)
{
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(QStringLiteral("Vorschau"));
    resize(689, 287);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("Panel1"));
    m_panel->setFixedHeight(25);
    auto *panelLayout = new QHBoxLayout(m_panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    m_activeButton = new QPushButton(captionOn, m_panel);
    m_activeButton->setObjectName(QStringLiteral("sbActive"));
    m_activeButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_activeButton->setAccessibleDescription(QStringLiteral("Schaltet die automatische Aktualisierung der Vorschau ein oder aus"));
    panelLayout->addWidget(m_activeButton);
    layout->addWidget(m_panel);

    auto *browserArea = new QVBoxLayout;
    browserArea->setContentsMargins(8, 6, 8, 8);
    m_view = new EmbeddedView(EmbeddedView::Role::Preview, this);
    m_view->setObjectName(QStringLiteral("Webbrowser"));
    m_view->setAccessibleName(QStringLiteral("Vorschau der Quizseite"));
    browserArea->addWidget(m_view);
    layout->addLayout(browserArea, 1);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);

    connect(m_timer, &QTimer::timeout, this, &PreviewWindow::tick);
    connect(m_activeButton, &QPushButton::clicked, this, &PreviewWindow::toggleAutoPreview);
    // The caption says "on" from the start, although the timer only runs
    // once the window is opened.
    m_activeButton->setAccessibleName(captionOn);
}

void PreviewWindow::open()
{
    // Centres only when hidden; a window already on screen stays where the user put it.
    if (!isVisible())
        centreOnParent();
    show();
    raise();
    activateWindow();
    m_timer->start();
    m_outOfDate = true;
    showState();
}

void PreviewWindow::tick()
{
    watchQuiz();
    // Skips only when a quiz is watched and nothing changed. With no quiz there is no signal to
    // rely on, so every tick regenerates.
    if (!m_outOfDate && m_watched)
        return;
    // Changes made while this refresh runs mark the page again.
    m_outOfDate = false;
    // refreshPreview runs event loops in which this window may be destroyed; the guard keeps the
    // flag write off a dead object.
    QPointer<PreviewWindow> self(this);
    // A refresh that was dropped or gave no page leaves the page marked, so the next tick tries
    // again.
    if (!refreshPreview(m_source, *m_view, previewWindowFilePath(), true) && self)
        m_outOfDate = true;
}

void PreviewWindow::watchQuiz()
{
    Quiz *quiz = m_source.pageQuiz();
    if (quiz == m_watched)
        return;
    // The old quiz's signals must stop marking this window once another quiz is followed.
    if (m_watched)
        disconnect(m_watched, nullptr, this, nullptr);
    m_watched = quiz;
    // A different quiz, or none, means the page shown may belong to the old one.
    m_outOfDate = true;
    if (!quiz)
        return;
    // Each of the four signals only marks the page; the refresh itself waits for the next tick.
    const auto changed = [this] { m_outOfDate = true; };
    connect(quiz, &Quiz::settingChanged, this, changed);
    connect(quiz, &Quiz::colorChanged, this, changed);
    connect(quiz, &Quiz::questionsChanged, this, changed);
    connect(quiz, &Quiz::formMailersChanged, this, changed);
}

void PreviewWindow::toggleAutoPreview()
{
    if (m_timer->isActive())
        m_timer->stop();
    else
        m_timer->start();
    showState();
}

void PreviewWindow::closeEvent(QCloseEvent *event)
{
    m_timer->stop();
    event->accept();
}

void PreviewWindow::showState()
{
    m_activeButton->setText(m_timer->isActive() ? captionOn : captionOff);
    m_activeButton->setAccessibleName(m_activeButton->text());
}

void PreviewWindow::centreOnParent()
{
    Placement::centreOnOwner(this);
}
