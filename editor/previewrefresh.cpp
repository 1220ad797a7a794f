#include "pagesource.h"

#include "embeddedview.h"
#include "paths.h"
#include "quiz.h"
#include "textcodec.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <memory>

namespace {
// The pause between deleting, writing and loading the file.
constexpr int kPauseMs = 20;

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QSet<const EmbeddedView *> &busyViews()
{
    static QSet<const EmbeddedView *> views;
    return views;
}
// What a preview shows when the page could not be generated.
QString failurePage(const QString &reason)
{
    return QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><p>") + reason.toHtmlEscaped() +
           QStringLiteral("</p></body></html>\r\n");
}
} // namespace

bool refreshPreview(PageSource &source, EmbeddedView &view, const QString &filePath, bool previewWindow)
{
    if (busyViews().contains(&view))
        return false;
    busyViews().insert(&view);
    QPointer<EmbeddedView> guard(&view);
    const auto done = [&view] { busyViews().remove(&view); };

    // Taken now: the source may change while the event loop runs below. The
    // preview window's page is generated below from a copy of the quiz; the
    // tab's page here, where it also fills the HTML tab.
    QString text;
    QByteArray bytes;
    std::shared_ptr<Quiz> copy;
    if (Quiz *quiz = previewWindow ? source.pageQuiz() : nullptr) {
        copy = std::make_shared<Quiz>();
        copy->copySettingsFrom(*quiz);
        QuestionList questions = quiz->questions().cloned();
        copy->questions().swapWith(questions);
    } else if (source.generateHtmlQuietly()) {
        text = source.page().text;
        bytes = source.page().bytes;
    } else if (!source.failureText().isEmpty()) {
        text = failurePage(source.failureText());
        bytes = text.toUtf8();
    } else {
        done();
        return false;
    }

    if (QFileInfo::exists(filePath))
        QFile::remove(filePath);
    pause(kPauseMs);

    // Generating, writing the file and making the page ready for the view
    // take long for a large quiz; they run in a thread of their own while
    // this one goes on with the user's input. They touch only their copies.
    struct Work {
        GeneratedPage page;
        bool generated = false;
        bool hasPage = true;
        bool written = false;
        EmbeddedView::PreparedPage prepared;
    };
    auto work = std::make_shared<Work>();
    PageOptions options;
    options.templatePath = Paths::programFile(QStringLiteral("template.htm"));
    QThread *worker = QThread::create([work, copy, options, text, bytes, filePath] {
        QString pageText = text;
        QByteArray pageBytes = bytes;
        if (copy) {
            QString error;
            PageGenerator::Failure failure = PageGenerator::Failure::None;
            work->generated = generatePage(*copy, &work->page, &error, options, &failure);
            if (work->generated) {
                pageText = work->page.text;
                pageBytes = work->page.bytes;
            } else if (failure != PageGenerator::Failure::Template) {
                // A page too large or out of memory is shown as its message;
                // without a template the preview keeps what it shows.
                pageText = failurePage(error);
                pageBytes = pageText.toUtf8();
            } else {
                work->hasPage = false;
                return;
            }
        }
        QDir().mkpath(QFileInfo(filePath).absolutePath());
        QFile file(filePath);
        work->written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(pageBytes) == pageBytes.size();
        file.close();
        if (work->written)
            work->prepared = EmbeddedView::preparePreviewPage(pageText, filePath);
    });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
    if (!work->hasPage || !guard) {
        done();
        return false;
    }
    // The source owns the view: while the view lives, so does the source.
    if (work->generated)
        source.previewPageGenerated(work->page);
    pause(kPauseMs);

    done();
    if (!guard)
        return false;
    // The view shows the page just written without reading the file back;
    // a file that could not be written is navigated to, and the view shows
    // what it shows for a missing file.
    if (work->written)
        view.showPreparedPage(work->prepared);
    else
        view.navigate(filePath);
    return true;
}

QString previewTabFilePath()
{
    return Paths::userFile(QStringLiteral("temp.htm"));
}

QString previewWindowFilePath()
{
    return Paths::userDataPath() + QStringLiteral("/vorschau/temp.htm");
}
