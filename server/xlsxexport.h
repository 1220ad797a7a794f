#pragma once

#include "statistics.h"
#include "store.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A quiz's submissions and statistics as an Excel workbook (XLSX).
namespace XlsxExport {

// The statistics of one version, for the sheet "Statistik".
struct VersionPart
{
    int version = 0;
    QuizStatistics::Version key;
    QuizStatistics::Statistics statistics;
};

// The workbook: sheet "Abgaben", one row per submission with the columns of
// the CSV export, as typed cells (the time a date, counts numbers); sheet
// "Statistik", per version and question the facility, the discrimination
// index and how often each option was chosen. The submissions are read one
// at a time and written through temporary files in folder, so memory
// stays small however many there are. The workbook is folder's file
// "export.xlsx"; false with *error when it fails.
bool writeWorkbook(Store &store, const QString &quizId, const QList<VersionPart> &versions, const QString &folder, QString *error);

// "<title> <yyyy-MM-dd>.xlsx", with the characters a file name may not
// hold replaced.
QString fileName(const QString &title, qint64 now);

} // namespace XlsxExport
