#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class Quiz;
class QLockFile;

// Keeps a copy of the open quiz that survives a crash. The first change after
// the last save, load or autosave starts a timer (two minutes, or what
// PRUVEX_AUTOSAVE_MS says); when it runs out the whole quiz is written to a
// recovery file of this run in the per-user folder "recovery", never to the
// user's project. Each run holds a lock beside its file, so that another
// running instance leaves it alone; a run that crashed leaves file and stale
// lock behind, and the next start offers them back.
class Autosave : public QObject
{
    Q_OBJECT

public:
    // A recovery file left by a run that ended without removing it.
    struct Orphan {
        QString file;    // the recovery project file
        QString project; // the project it belonged to; empty for an untitled quiz
        QDateTime savedAt;
    };

    explicit Autosave(Quiz &quiz, QObject *parent = nullptr);
    ~Autosave() override;

    static QString folder();
    // The recovery files of runs that are no longer running, newest first.
    static QList<Orphan> orphans();
    // Removes an orphan's files.
    static void discard(const Orphan &orphan);

    // The project the quiz belongs to, for the offer after a crash.
    void setProject(const QString &path) { m_project = path; }
    // The quiz equals a file again (loaded, saved, new): nothing to keep.
    void clean();
    // Writes the recovery file now; false with the reason on failure.
    bool saveNow(QString *error = nullptr);
    bool isPending() const { return m_timer.isActive(); }
    QString recoveryFile() const { return m_file; }

signals:
    void failed(const QString &error);

private:
    void changed();
    bool lock();

    Quiz &m_quiz;
    QTimer m_timer;
    QString m_file;
    QString m_project;
    std::unique_ptr<QLockFile> m_lock;
};
