/*
 * Keeps up to kMaximum file paths, newest first, under one key in an INI file in the per-user data
 * folder. list reads the key, drops empty and duplicate entries and cuts to the maximum. Each
 * changing call reads through list, edits the result and writes it back through store, which first
 * makes sure the folder exists and then syncs the file.
 */
#include "recentfiles.h"

#include "paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
const QString kKey = QStringLiteral("RecentFiles/paths");

QSettings userSettings()
{
    return QSettings(Paths::userFile(QStringLiteral("pruvex.ini")), QSettings::IniFormat);
}

// One spelling for one file, so that it is listed once.
QString normalized(const QString &path)
{
    // A relative path is made absolute from the working directory and then cleaned, so "x/../a.pq"
    // and "a.pq" give the same entry.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}
} // namespace

QStringList RecentFiles::list()
{
    QStringList paths = userSettings().value(kKey).toStringList();
    paths.removeAll(QString());
    paths.removeDuplicates();
    if (paths.size() > kMaximum)
        paths.erase(paths.begin() + kMaximum, paths.end());
    return paths;
}

void RecentFiles::add(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString p = normalized(path);
    QStringList paths = list();
    paths.removeAll(p);
    paths.prepend(p);
    store(paths);
}

void RecentFiles::remove(const QString &path)
{
    QStringList paths = list();
    paths.removeAll(path);
    store(paths);
}

void RecentFiles::removeMissing()
{
    QStringList paths = list();
    paths.erase(std::remove_if(paths.begin(), paths.end(), [](const QString &p) { return !QFileInfo::exists(p); }), paths.end());
    store(paths);
}

void RecentFiles::clear()
{
    store({});
}

void RecentFiles::store(const QStringList &paths)
{
    Paths::ensureUserDataPath();
    QSettings settings = userSettings();
    // Cutting here too keeps the file at kMaximum entries even after add prepends to a full list.
    settings.setValue(kKey, QStringList(paths.mid(0, kMaximum)));
    settings.sync();
}
