/*
 * Keeps a recovery copy of the open quiz in a per-user recovery folder and finds copies left by
 * runs that ended without cleaning up. A change to the quiz starts a single-shot timer, so a burst
 * of edits yields one save one interval after the first change. saveNow writes a JSON side file
 * with the project and the time, then the project itself. The first save claims a file named after
 * the process id and a random part, guarded by a lock file held for the whole run. orphans lists
 * each .pvx file whose lock can be taken, and discard deletes its three files.
 */
#include "autosave.h"

#include "paths.h"
#include "projectfile.h"
#include "quiz.h"
#include "savefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QUuid>

namespace {
constexpr int kDefaultIntervalMs = 2 * 60 * 1000;

int interval()
{
    bool ok = false;
    // PRUVEX_AUTOSAVE_MS overrides the default only when it is a positive integer: "500" gives 500
    // ms, while "0" or "abc" gives 120000.
    const int ms = qEnvironmentVariableIntValue("PRUVEX_AUTOSAVE_MS", &ok);
    return ok && ms > 0 ? ms : kDefaultIntervalMs;
}

// Beside each recovery file: the project it belongs to, and its lock.
QString infoFile(const QString &file)
{
    // Drops the four characters of ".pvx", so "quiz-12-ab.pvx" pairs with "quiz-12-ab.json".
    return file.left(file.size() - 4) + QStringLiteral(".json");
}
QString lockFile(const QString &file)
{
    return file.left(file.size() - 4) + QStringLiteral(".lock");
}
} // namespace

Autosave::Autosave(Quiz &quiz, QObject *parent)
    : QObject(parent)
    , m_quiz(quiz)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(interval());
    connect(&m_timer, &QTimer::timeout, this, [this] {
        QString error;
        if (!saveNow(&error))
            emit failed(error);
    });
    connect(&m_quiz, &Quiz::settingChanged, this, &Autosave::changed);
    connect(&m_quiz, &Quiz::questionsChanged, this, &Autosave::changed);
}

Autosave::~Autosave()
{
    // The file stays for the next start unless clean() removed it; the lock
    // goes with the run.
    m_lock.reset();
}

QString Autosave::folder()
{
    return Paths::userFile(QStringLiteral("recovery"));
}

void Autosave::changed()
{
    // A running timer is not restarted, so further edits do not postpone the save.
    if (!m_timer.isActive())
        m_timer.start();
}

bool Autosave::lock()
{
    // Once the lock is held, the same file is reused for the rest of the run.
    if (m_lock)
        return true;
    QDir().mkpath(folder());
    const QString name = QStringLiteral("quiz-%1-%2.pvx")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    const QString file = folder() + QLatin1Char('/') + name;
    auto lock = std::make_unique<QLockFile>(lockFile(file));
    lock->setStaleLockTime(0);
    // A zero timeout makes tryLock return at once instead of waiting for another holder.
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    m_file = file;
    return true;
}

bool Autosave::saveNow(QString *error)
{
    // Stopping the timer means a manual save is not followed by a redundant timed one.
    m_timer.stop();
    if (!lock()) {
        if (error)
            *error = QStringLiteral("Der Ordner %1 kann nicht beschrieben werden.").arg(QDir::toNativeSeparators(folder()));
        return false;
    }
    QJsonObject info;
    info.insert(QStringLiteral("project"), m_project);
    info.insert(QStringLiteral("savedAt"), QDateTime::currentDateTime().toString(Qt::ISODate));
    // The side file is written first; if that fails, the project is not saved and *error holds the
    // first failure.
    return writeFileSafely(infoFile(m_file), QJsonDocument(info).toJson(), error) && saveProjectFile(m_quiz, m_file, error);
}

void Autosave::clean()
{
    m_timer.stop();
    // The lock and m_file stay, so a later save writes the same file again.
    if (m_file.isEmpty())
        return;
    QFile::remove(m_file);
    QFile::remove(infoFile(m_file));
}

QList<Autosave::Orphan> Autosave::orphans()
{
    QList<Orphan> result;
    const QFileInfoList files = QDir(folder()).entryInfoList({QStringLiteral("*.pvx")}, QDir::Files, QDir::Time);
    for (const QFileInfo &f : files) {
        // A live run holds its lock; a crashed run's lock is stale.
        QLockFile lock(lockFile(f.filePath()));
        lock.setStaleLockTime(0);
        // A lock that cannot be taken belongs to a run that is still alive, and its file is
        // skipped.
        if (!lock.tryLock(0))
            continue;
        // Released at once: the orphan is only listed here, not claimed.
        lock.unlock();
        Orphan o;
        o.file = f.filePath();
        o.savedAt = f.lastModified();
        QFile info(infoFile(o.file));
        if (info.open(QIODevice::ReadOnly)) {
            // At most 64 KiB is read. A missing or unreadable side file leaves the project empty
            // and the file's modification time as savedAt.
            const QJsonObject json = QJsonDocument::fromJson(info.read(64 * 1024)).object();
            o.project = json.value(QStringLiteral("project")).toString();
            const QDateTime at = QDateTime::fromString(json.value(QStringLiteral("savedAt")).toString(), Qt::ISODate);
            if (at.isValid())
                o.savedAt = at;
        }
        result << o;
    }
    return result;
}

void Autosave::discard(const Orphan &orphan)
{
    QFile::remove(orphan.file);
    QFile::remove(infoFile(orphan.file));
    QFile::remove(lockFile(orphan.file));
}
