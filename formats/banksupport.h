#pragma once

// What the readers and writers of the formats share; not for other users.

#include "freetextquestion.h"
#include "multiplechoicequestion.h"
#include "questionbank.h"
#include "singlechoicequestion.h"

#include <QString>

namespace QuestionBank::Support {

// A free-text question with the field size and length that the question
// dialog proposes, and one field per expected answer.
std::unique_ptr<FreeTextQuestion> freeText(const QStringList &answers);

// "Frage 7: " (with the line when it is known: "Frage 7 (Zeile 23): ").
QString about(int number, int line = 0);
// A short form of a text for a note: tags removed, at most 40 characters,
// in German quotation marks.
QString quoted(const QString &text);
// A grade as "50 %" with the decimals it has.
QString percent(double grade);
// Characters that XML cannot carry (control characters but tab and line
// breaks) removed.
QString xmlSafe(const QString &text);
// Line breaks as LF only: every exchange file is read with its breaks
// turned back into CR LF.
QString lfOnly(const QString &text);

} // namespace QuestionBank::Support
