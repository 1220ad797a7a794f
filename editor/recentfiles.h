#pragma once

#include <QString>
#include <QStringList>

// The projects the user opened or saved last, newest first, kept per user in
// "pruvex.ini" in the per-user data folder.
class RecentFiles
{
public:
    static constexpr int kMaximum = 8;

    static QStringList list();
    // Puts path at the top; an older entry of the same file goes.
    static void add(const QString &path);
    static void remove(const QString &path);
    // Drops the entries whose file no longer exists.
    static void removeMissing();
    static void clear();

private:
    static void store(const QStringList &paths);
};
