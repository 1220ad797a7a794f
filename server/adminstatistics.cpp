// The results area: Statistik, the Excel export and Neu bewerten.

#include "adminarea.h"

#include "htmlfilter.h"
#include "statistics.h"
#include "xlsxexport.h"

#include <QTemporaryDir>

#include <QDir>
#include <QLocale>

#include <httplib.h>

namespace {

using AdminHtml::escape;
namespace QS = QuizStatistics;

// The route's first capture is the quiz id: 1 to 32 letters, digits, "_" or "-".
const QString kQuiz = QStringLiteral("quiz/([A-Za-z0-9_-]{1,32})");
// Changed marks listed in a preview at most; the count says how many more.
constexpr int kPreviewRows = 500;

QString percent(double share)
{
    // Turns a share from 0 to 1 into a whole German percent, for example 0.666 gives "67 %".
    return QLocale(QLocale::German).toString(share * 100, 'f', 0) + QStringLiteral(" %");
}

QString decimal(double value)
{
    // Three decimals with a decimal comma, for example 0.4567 gives "0,457".
    return QLocale(QLocale::German).toString(value, 'f', 3);
}

QString markText(const std::optional<bool> &mark)
{
    // An absent mark means the question was not scored; otherwise the bool picks right or wrong.
    return !mark ? QStringLiteral("nicht bewertet") : *mark ? QStringLiteral("richtig") : QStringLiteral("falsch");
}

// The stored version of a quiz, read; false after sending the answer.
bool readVersion(AdminArea &area, AdminRequest &r, const QString &id, int version, QS::Version *v)
{
    QByteArray project;
    QString error;
    // Done goes on to parse the project, Failed answers as unavailable, and every other outcome
    // answers 404.
    switch (area.store().projectVersion(id, version, &project, &error)) {
    case Store::Outcome::Done:
        break;
    case Store::Outcome::Failed:
        area.sendUnavailable(r, error);
        return false;
    default:
        area.sendNotFound(r);
        return false;
    }
    // A project that is stored but cannot be read as statistics input also answers as unavailable.
    if (!QS::read(project, v, &error)) {
        area.sendUnavailable(r, error);
        return false;
    }
    return true;
}

// The statistics of one version, summed in the database.
bool versionStatistics(AdminArea &area, const QString &id, int version, const QS::Version &v, QS::Statistics *st, QString *error)
{
    Store::VersionSums sums;
    // The store sums the submissions itself, given the version's choice questions, its typed
    // expected answers and the cap QS::topWrongAnswers; on failure the error is left for the
    // caller to send.
    if (!area.store().versionSums(id, version, QS::choiceQuestions(v), QS::typedExpected(v), QS::topWrongAnswers, &sums, error))
        return false;
    *st = QS::compute(v, sums);
    return true;
}

// Horizontal bars, one per label; the numbers are in the table beside it.
QString bars(const QString &label, const QStringList &names, const QList<int> &counts, int total)
{
    // Each label takes a 22-unit row, so the height grows with the number of options; labels are
    // cut to 22 characters at x = 0.
    const int rowHeight = 22;
    const int height = int(names.size()) * rowHeight + 4;
    QString svg = QStringLiteral("<svg class=\"chart\" role=\"img\" aria-label=\"%1\" viewBox=\"0 0 400 %2\" width=\"400\" height=\"%2\">")
                      .arg(escape(label))
                      .arg(height);
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Bars start at x = 150 and are up to 200 wide, in proportion to the total; for example 10
        // of 40 gives a width of 50, with the number at x = 205. A zero total draws empty bars
        // instead of dividing by zero.
        const double share = total > 0 ? double(counts.value(i)) / total : 0;
        const int y = int(i) * rowHeight + 2;
        svg += QStringLiteral("<text x=\"0\" y=\"%1\" font-size=\"12\">%2</text>"
                              "<rect x=\"150\" y=\"%3\" width=\"%4\" height=\"16\" fill=\"#1d3f72\"></rect>"
                              "<text x=\"%5\" y=\"%1\" font-size=\"12\">%6</text>")
                   .arg(y + 14)
                   .arg(escape(names[i].left(22)))
                   .arg(y)
                   .arg(qRound(share * 200))
                   .arg(155 + qRound(share * 200))
                   .arg(counts.value(i));
    }
    return svg + QStringLiteral("</svg>");
}

// Vertical bars per score 0 .. n.
QString histogram(const QList<int> &counts)
{
    // Starting at 1 keeps the scale from dividing by zero when every count is 0.
    int most = 1;
    for (int c : counts)
        most = qMax(most, c);
    // The 360 units are shared among the scores with at least 8 each; for example 5 scores get 72
    // units each, and 100 scores get 8, which widens the chart to 810.
    const int barWidth = qMax(8, 360 / int(qMax<qsizetype>(1, counts.size())));
    const int width = barWidth * int(counts.size()) + 10;
    QStringList parts;
    for (qsizetype i = 0; i < counts.size(); ++i)
        parts << QStringLiteral("%1 Punkte: %2").arg(i).arg(counts[i]);
    QString svg = QStringLiteral("<svg class=\"chart\" role=\"img\" aria-label=\"Verteilung der Punkte: %1\" viewBox=\"0 0 %2 140\" "
                                 "width=\"%2\" height=\"140\">")
                      .arg(escape(parts.join(QLatin1String(", "))))
                      .arg(width);
    for (qsizetype i = 0; i < counts.size(); ++i) {
        // The tallest bar is 100 units high and the others are scaled to it; y = 115 − h stands
        // each bar on a baseline at 115, with the score label centred below it at 135.
        const int h = qRound(100.0 * counts[i] / most);
        const int x = int(i) * barWidth + 5;
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"#1d3f72\"></rect>"
                              "<text x=\"%5\" y=\"135\" font-size=\"11\" text-anchor=\"middle\">%6</text>")
                   .arg(x + 1)
                   .arg(115 - h)
                   .arg(barWidth - 2)
                   .arg(h)
                   .arg(x + barWidth / 2)
                   .arg(i);
    }
    return svg + QStringLiteral("</svg>");
}

QString versionOptions(const QList<QPair<int, int>> &versions, int selected)
{
    QString options;
    // Each pair holds a version number and its number of submissions, and the option whose version
    // equals selected is preselected.
    for (const auto &[version, count] : versions)
        options += QStringLiteral("<option value=\"%1\"%2>Version %1 (%3 Abgaben)</option>")
                       .arg(version)
                       .arg(version == selected ? QStringLiteral(" selected") : QString())
                       .arg(count);
    return options;
}

// The quiz of the route, if the teacher may see it, and its versions with
// submissions; false when an answer was sent instead.
bool quizAndVersions(AdminArea &area, AdminRequest &r, Store::Published *quiz, QList<QPair<int, int>> *versions)
{
    if (!area.quizFor(r, r.captures.value(0), quiz))
        return false;
    QString error;
    // The store fills versions with each version that has submissions and its count.
    if (area.store().submissionVersions(quiz->id, versions, &error))
        return true;
    area.sendUnavailable(r, error);
    return false;
}

void statisticsPage(AdminArea &area, AdminRequest &r)
{
    Store::Published quiz;
    QList<QPair<int, int>> versions;
    if (!quizAndVersions(area, r, &quiz, &versions))
        return;
    QString error;
    const QString title = QStringLiteral("Statistik: %1").arg(quiz.title);
    QString body = QStringLiteral("<p class=\"noprint\"><a href=\"%1\">Zurück zu den Ergebnissen von „%2“</a></p>")
                       .arg(escape(r.url(QStringLiteral("quiz/") + quiz.id)), escape(quiz.title));
    if (versions.isEmpty()) {
        area.sendPage(r, 200, title, body + QStringLiteral("<p>Zu diesem Quiz gibt es noch keine Abgaben.</p>"));
        return;
    }
    // Without a version in the address, the last entry of the store's list is shown.
    int version = versions.last().first;
    if (r.query.contains(QStringLiteral("version"))) {
        bool ok = false;
        // An explicit version must lie in 1..quiz.version, otherwise the page answers 404; a valid
        // version without submissions is allowed and reaches the "keine Abgaben" message below.
        version = r.queryValue(QStringLiteral("version")).toInt(&ok);
        if (!ok || version < 1 || version > quiz.version) {
            area.sendNotFound(r);
            return;
        }
    }
    QS::Version v;
    if (!readVersion(area, r, quiz.id, version, &v))
        return;
    QS::Statistics st;
    if (!versionStatistics(area, quiz.id, version, v, &st, &error)) {
        area.sendUnavailable(r, error);
        return;
    }

    body += QStringLiteral("<form method=\"get\" action=\"%1\"><label for=\"version\">Version</label>"
                           "<select id=\"version\" name=\"version\">%2</select> <button type=\"submit\">Anzeigen</button></form>")
                .arg(escape(r.url(QStringLiteral("quiz/%1/statistik").arg(quiz.id))), versionOptions(versions, version));
    body += QStringLiteral("<p>Version %1: %2 Abgaben. <a href=\"%3\">Alle Abgaben als Excel-Datei herunterladen</a></p>")
                .arg(version)
                .arg(st.submissions)
                .arg(escape(r.url(QStringLiteral("quiz/%1/export.xlsx").arg(quiz.id))));
    if (st.submissions == 0) {
        area.sendPage(r, 200, title, body + QStringLiteral("<p>Diese Version hat keine Abgaben.</p>"));
        return;
    }

    // The score distribution.
    body += QStringLiteral("<h2>Verteilung der Punkte</h2>") + histogram(st.histogram);
    body += QStringLiteral("<div class=\"table\"><table><caption>Abgaben je Punktzahl</caption><thead><tr><th scope=\"col\" "
                           "class=\"num\">Punkte</th><th scope=\"col\" class=\"num\">Abgaben</th><th scope=\"col\" class=\"num\">Anteil</th>"
                           "</tr></thead><tbody>");
    // Each share is taken over all submissions of the version, so the column adds up to 100 %.
    for (qsizetype i = 0; i < st.histogram.size(); ++i)
        body += QStringLiteral("<tr><th scope=\"row\" class=\"num\">%1</th><td class=\"num\">%2</td><td class=\"num\">%3</td></tr>")
                    .arg(i)
                    .arg(st.histogram[i])
                    .arg(percent(double(st.histogram[i]) / st.submissions));
    body += QStringLiteral("</tbody></table></div>");

    // The questions.
    body += QStringLiteral("<h2>Fragen</h2><p class=\"muted\">Lösungsquote: der Anteil richtiger Antworten unter den bewerteten. "
                           "Trennschärfe: die Korrelation der Bewertung der Frage mit den übrigen Punkten (von −1 bis 1); "
                           "nahe 0 oder negativ trennt die Frage starke und schwache Teilnehmende nicht.</p>");
    for (qsizetype k = 0; k < v.questions.size(); ++k) {
        const QS::Question &q = v.questions[k];
        // Questions of the version and their statistics share the index k.
        const QS::QuestionStatistics &s = st.questions[k];
        body += QStringLiteral("<section><h3>Frage %1</h3><div class=\"question\">%2</div><ul>").arg(k + 1).arg(HtmlFilter::questionText(q.text));
        // The Lösungsquote line appears only when the question is scored and facility has a value.
        if (!q.scored())
            body += QStringLiteral("<li>Diese Frage wird nicht bewertet.</li>");
        else if (s.facility)
            body += QStringLiteral("<li>Lösungsquote: %1 (%2 von %3)</li>").arg(percent(*s.facility)).arg(s.right).arg(s.scored);
        if (q.scored()) {
            QString index;
            // Below QS::discriminationMinimum submissions only the threshold is shown; above it, a
            // missing value is explained as all marks being equal.
            if (st.submissions < QS::discriminationMinimum)
                index = QStringLiteral("ab %1 Abgaben").arg(QS::discriminationMinimum);
            else if (s.discrimination)
                index = decimal(*s.discrimination);
            else
                index = QStringLiteral("nicht bestimmbar (alle gleich bewertet)");
            body += QStringLiteral("<li>Trennschärfe: %1</li>").arg(index);
        }
        body += QStringLiteral("</ul>");
        if (q.kind != QS::Kind::FreeText) {
            QStringList names;
            for (const QString &o : q.options)
                names << QS::plainText(o);
            body += QStringLiteral("<div class=\"figure\">") +
                    bars(QStringLiteral("Frage %1, gewählte Antworten: ").arg(k + 1) +
                             [&] {
                                 QStringList parts;
                                 for (qsizetype j = 0; j < names.size(); ++j)
                                     parts << QStringLiteral("%1 %2-mal").arg(names[j]).arg(s.chosen.value(j));
                                 return parts.join(QLatin1String(", "));
                             }(),
                         names, s.chosen, st.submissions);
            body += QStringLiteral("<div class=\"table\"><table><caption>Frage %1: wie oft jede Antwort gewählt wurde</caption><thead><tr>"
                                   "<th scope=\"col\">Antwort</th><th scope=\"col\">Richtig</th><th scope=\"col\" class=\"num\">Gewählt</th>"
                                   "<th scope=\"col\" class=\"num\">Anteil</th></tr></thead><tbody>")
                        .arg(k + 1);
            for (qsizetype j = 0; j < names.size(); ++j)
                body += QStringLiteral("<tr><th scope=\"row\">%1</th><td>%2</td><td class=\"num\">%3</td><td class=\"num\">%4</td></tr>")
                            .arg(escape(names[j]), q.right.contains(int(j)) ? QStringLiteral("ja") : QStringLiteral("nein"))
                            .arg(s.chosen.value(j))
                            .arg(percent(double(s.chosen.value(j)) / st.submissions));
            body += QStringLiteral("</tbody></table></div></div>");
        } else if (q.scored()) {
            if (s.wrong.isEmpty()) {
                body += QStringLiteral("<p>Keine falschen Antworten.</p>");
            } else {
                body += QStringLiteral("<div class=\"table\"><table><caption>Frage %1: die häufigsten falschen Antworten</caption><thead><tr>"
                                       "<th scope=\"col\">Antwort</th><th scope=\"col\" class=\"num\">Anzahl</th></tr></thead><tbody>")
                            .arg(k + 1);
                for (const Store::AnswerCount &a : s.wrong)
                    body += QStringLiteral("<tr><th scope=\"row\">%1</th><td class=\"num\">%2</td></tr>")
                                .arg(a.answer.trimmed().isEmpty() ? QStringLiteral("<span class=\"muted\">(leer)</span>") : escape(a.answer.simplified()))
                                .arg(a.count);
                body += QStringLiteral("</tbody></table></div>");
            }
        }
        body += QStringLiteral("</section>");
    }
    area.sendPage(r, 200, title, body);
}

void exportXlsx(AdminArea &area, AdminRequest &r)
{
    Store::Published quiz;
    QList<QPair<int, int>> versions;
    if (!quizAndVersions(area, r, &quiz, &versions))
        return;
    QString error;
    QList<XlsxExport::VersionPart> parts;
    // Each version with submissions becomes one part of the workbook; any version whose key or
    // statistics cannot be read ends the request with the answer already sent.
    for (const auto &[version, count] : versions) {
        Q_UNUSED(count)
        XlsxExport::VersionPart part;
        part.version = version;
        if (!readVersion(area, r, quiz.id, version, &part.key))
            return;
        if (!versionStatistics(area, quiz.id, version, part.key, &part.statistics, &error)) {
            area.sendUnavailable(r, error);
            return;
        }
        parts.append(part);
    }
    // The workbook's folder goes once the file is sent.
    auto folder = std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pruvex-xlsx-XXXXXX"));
    // The folder could not be created, so there is nowhere to write the workbook.
    if (!folder->isValid()) {
        area.sendUnavailable(r, QStringLiteral("Kein Platz für die temporäre Datei in %1.").arg(QDir::tempPath()));
        return;
    }
    if (!XlsxExport::writeWorkbook(area.store(), quiz.id, parts, folder->path(), &error)) {
        area.sendUnavailable(r, error);
        return;
    }
    // The file sent is export.xlsx inside the folder, and the folder pointer goes along so it
    // lives until the download is done.
    area.sendFileDownload(r, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", XlsxExport::fileName(quiz.title, r.now),
                          folder->filePath(QStringLiteral("export.xlsx")), folder);
}

// What regrading from one version to the newest would do.
struct Plan
{
    // The version whose submissions would be regraded, taken from the "von" field.
    int from = 0;
    QS::Version key; // the newest version's
    QString refusal; // why it cannot be done
};

// The version to regrade from, as the request names it ("von"), checked
// against the newest; false after sending an answer.
bool plan(AdminArea &area, AdminRequest &r, const Store::Published &quiz, const QString &from, Plan *p)
{
    // Checks run in order: the version number first (404 when outside 1..quiz.version), then the
    // newest key, then the old version. A refusal still returns true, so callers show its text
    // instead of an error.
    bool ok = false;
    p->from = from.toInt(&ok);
    if (!ok || p->from < 1 || p->from > quiz.version) {
        area.sendNotFound(r);
        return false;
    }
    if (!readVersion(area, r, quiz.id, quiz.version, &p->key))
        return false;
    // Regrading the newest version with its own key would change nothing, so it is refused.
    if (p->from == quiz.version) {
        p->refusal = QStringLiteral("Version %1 ist schon die neueste; ihre Abgaben sind mit deren Schlüssel bewertet.").arg(p->from);
        return true;
    }
    QS::Version old;
    if (!readVersion(area, r, quiz.id, p->from, &old))
        return false;
    // A non-empty text from QS::differences means the questions differ in more than their right
    // answers; it is quoted inside the refusal.
    const QString why = QS::differences(old, p->key);
    if (!why.isEmpty())
        p->refusal = QStringLiteral("Die Abgaben der Version %1 lassen sich nicht mit dem Schlüssel der Version %2 bewerten, denn die Fragen "
                                    "sind nicht dieselben: %3 Neu bewerten geht nur, wenn sich allein die richtigen Antworten geändert haben.")
                         .arg(p->from)
                         .arg(quiz.version)
                         .arg(why);
    return true;
}

void regradePage(AdminArea &area, AdminRequest &r)
{
    Store::Published quiz;
    QList<QPair<int, int>> versions;
    if (!quizAndVersions(area, r, &quiz, &versions))
        return;
    QString error;
    const QString title = QStringLiteral("Neu bewerten: %1").arg(quiz.title);
    const QString self = r.url(QStringLiteral("quiz/%1/neu-bewerten").arg(quiz.id));
    QString body = QStringLiteral("<p class=\"noprint\"><a href=\"%1\">Zurück zu den Ergebnissen von „%2“</a></p>")
                       .arg(escape(r.url(QStringLiteral("quiz/") + quiz.id)), escape(quiz.title));
    // These parameters come from the redirect after regrade; "erledigt" is the count of regraded
    // submissions and "geaendert" those whose marks changed, and a value that fails toInt reads as
    // 0.
    if (r.query.contains(QStringLiteral("erledigt"))) {
        const int done = r.queryValue(QStringLiteral("erledigt")).toInt();
        const int changed = r.queryValue(QStringLiteral("geaendert")).toInt();
        body += QStringLiteral("<p class=\"message\" role=\"status\">%1</p>")
                    .arg(done == 0 ? QStringLiteral("Es gab keine Abgaben der Version %1 mehr; nichts wurde geändert.")
                                         .arg(r.queryValue(QStringLiteral("von")).toInt())
                                   : QStringLiteral("%1 Abgaben der Version %2 wurden mit dem Schlüssel der Version %3 neu bewertet und "
                                                    "zählen jetzt zu Version %3. Bei %4 von ihnen hat sich die Bewertung geändert.")
                                         .arg(done)
                                         .arg(r.queryValue(QStringLiteral("von")).toInt())
                                         .arg(quiz.version)
                                         .arg(changed));
        body += QStringLiteral("<p><a href=\"%1\">Ergebnisse der Version %2 ansehen</a> · <a href=\"%3\">Statistik der Version %2 "
                               "ansehen</a></p>")
                    .arg(escape(r.url(QStringLiteral("quiz/%1?version=%2").arg(quiz.id).arg(quiz.version))))
                    .arg(quiz.version)
                    .arg(escape(r.url(QStringLiteral("quiz/%1/statistik?version=%2").arg(quiz.id).arg(quiz.version))));
    }
    body += QStringLiteral("<p>Wurde ein Schlüssel korrigiert und das Quiz als neue Version veröffentlicht, lassen sich die Abgaben "
                           "einer älteren Version mit dem Schlüssel der neuesten Version (%1) neu bewerten. Die Fragen und ihre Antworten "
                           "müssen dieselben sein; nur die richtigen Antworten dürfen sich geändert haben.</p>")
                .arg(quiz.version);
    QList<QPair<int, int>> older;
    // Only versions below the newest that have submissions can be regraded.
    for (const auto &v : std::as_const(versions))
        if (v.first < quiz.version)
            older.append(v);
    if (older.isEmpty()) {
        area.sendPage(r, 200, title, body + QStringLiteral("<p>Es gibt keine Abgaben älterer Versionen.</p>"));
        return;
    }
    const QString fromText = r.queryValue(QStringLiteral("von"));
    // Without "von", the last older version is preselected; a non-numeric value gives 0, which
    // preselects nothing.
    const int selected = fromText.isEmpty() ? older.last().first : fromText.toInt();
    body += QStringLiteral("<form method=\"get\" action=\"%1\"><label for=\"von\">Abgaben der Version</label>"
                           "<select id=\"von\" name=\"von\">%2</select> <button type=\"submit\">Vorschau zeigen</button></form>")
                .arg(escape(self), versionOptions(older, selected));
    // Without a chosen version only the selection form is shown; the preview starts once "von" is
    // sent.
    if (fromText.isEmpty()) {
        area.sendPage(r, 200, title, body);
        return;
    }
    Plan p;
    if (!plan(area, r, quiz, fromText, &p))
        return;
    if (!p.refusal.isEmpty()) {
        area.sendPage(r, 200, title, body + QStringLiteral("<p class=\"error\" role=\"alert\">%1</p>").arg(escape(p.refusal)));
        return;
    }

    // The preview: every mark that changes.
    int total = 0;
    int changedSubmissions = 0;
    int listed = 0;
    int unlisted = 0;
    QString rows;
    const bool read = area.store().eachSubmission(
        quiz.id, p.from,
        [&](const Store::Row &row) {
            ++total;
            // rescore works on a copy, so row keeps the old points for the "before" column while
            // after carries the new ones.
            Store::Result after = row;
            const QList<QS::Change> changes = QS::rescore(p.key, after);
            if (changes.isEmpty())
                return true;
            ++changedSubmissions;
            for (const QS::Change &c : changes) {
                // After 500 listed marks, further changes are only counted and reported in one
                // line below the table.
                if (listed >= kPreviewRows) {
                    ++unlisted;
                    continue;
                }
                ++listed;
                rows += QStringLiteral("<tr><td><a href=\"%1\">Abgabe %2</a></td><td class=\"num\">%3</td><td>%4 → %5</td>"
                                       "<td class=\"num\">%6 → %7 von %8</td></tr>")
                            .arg(escape(r.url(QStringLiteral("quiz/%1/abgabe/%2").arg(quiz.id).arg(row.id))))
                            .arg(row.id)
                            .arg(c.question + 1)
                            .arg(markText(c.before), markText(c.after))
                            .arg(row.right)
                            .arg(after.right)
                            .arg(after.scored);
            }
            return true;
        },
        &error);
    if (!read) {
        area.sendUnavailable(r, error);
        return;
    }
    body += QStringLiteral("<h2>Vorschau</h2>");
    if (total == 0) {
        area.sendPage(r, 200, title, body + QStringLiteral("<p>Version %1 hat keine Abgaben.</p>").arg(p.from));
        return;
    }
    body += QStringLiteral("<p>Von %1 Abgaben der Version %2 ändert sich bei %3 die Bewertung.</p>").arg(total).arg(p.from).arg(changedSubmissions);
    if (!rows.isEmpty()) {
        body += QStringLiteral("<div class=\"table\"><table><caption>Bewertungen, die sich ändern</caption><thead><tr><th scope=\"col\">Abgabe</th>"
                               "<th scope=\"col\" class=\"num\">Frage</th><th scope=\"col\">Bewertung</th><th scope=\"col\" class=\"num\">Punkte</th>"
                               "</tr></thead><tbody>") +
                rows + QStringLiteral("</tbody></table></div>");
        if (unlisted > 0)
            body += QStringLiteral("<p>… und %1 weitere geänderte Bewertungen.</p>").arg(unlisted);
    }
    // The confirmation posts only the version and the CSRF field; regrade checks the version
    // again, since the preview may be outdated by then.
    body += QStringLiteral("<form method=\"post\" action=\"%1\">%2<input type=\"hidden\" name=\"von\" value=\"%3\">"
                           "<p>Alle %4 Abgaben der Version %3 werden mit dem Schlüssel der Version %5 bewertet und zählen danach zu "
                           "Version %5.</p><p><button type=\"submit\">Jetzt neu bewerten</button></p></form>")
                .arg(escape(self), AdminHtml::csrfField(r))
                .arg(p.from)
                .arg(total)
                .arg(quiz.version);
    area.sendPage(r, 200, title, body);
}

void regrade(AdminArea &area, AdminRequest &r)
{
    Store::Published quiz;
    if (!area.quizFor(r, r.captures.value(0), &quiz))
        return;
    Plan p;
    // The plan is rebuilt from the posted field, so the same checks as in the preview apply to the
    // actual change.
    if (!plan(area, r, quiz, r.field(QStringLiteral("von")), &p))
        return;
    if (!p.refusal.isEmpty()) {
        // A refused regrading answers 409 with the reason and a link back to the preview page.
        area.sendPage(r, 409, QStringLiteral("Neu bewerten: %1").arg(quiz.title),
                      QStringLiteral("<p class=\"error\" role=\"alert\">%1</p><p><a href=\"%2\">Zurück</a></p>")
                          .arg(escape(p.refusal), escape(r.url(QStringLiteral("quiz/%1/neu-bewerten").arg(quiz.id)))));
        return;
    }
    int count = 0;
    int changed = 0;
    QString error;
    // The store hands each submission of p.from to the callback to be rescored in place with the
    // newest key and moved to quiz.version; count receives the number of submissions it handled.
    const bool done = area.store().regrade(
        quiz.id, p.from, quiz.version,
        [&](Store::Result &row) {
            if (!QS::rescore(p.key, row).isEmpty())
                ++changed;
        },
        &count, &error);
    if (!done) {
        area.sendUnavailable(r, error);
        return;
    }
    // An audit entry is written only when at least one submission was regraded.
    if (count > 0)
        area.audit(r, QStringLiteral("neu bewertet"),
                   QStringLiteral("Quiz %1 „%2“: Version %3 mit dem Schlüssel der Version %4, %5 Abgaben geändert")
                       .arg(quiz.id, quiz.title)
                       .arg(p.from)
                       .arg(quiz.version)
                       .arg(changed),
                   count);
    // The results travel in the redirect's query, and regradePage shows them as the "erledigt"
    // message; reloading that page does not post again.
    area.redirect(r, QStringLiteral("quiz/%1/neu-bewerten?von=%2&erledigt=%3&geaendert=%4").arg(quiz.id).arg(p.from).arg(count).arg(changed));
}

} // namespace

void addStatisticsPages(AdminArea &area)
{
    area.get(kQuiz + QStringLiteral("/statistik"), [&area](AdminRequest &r) { statisticsPage(area, r); });
    area.get(kQuiz + QStringLiteral("/export\\.xlsx"), [&area](AdminRequest &r) { exportXlsx(area, r); });
    area.get(kQuiz + QStringLiteral("/neu-bewerten"), [&area](AdminRequest &r) { regradePage(area, r); });
    // GET shows the preview and POST carries out the regrading, on the same path.
    area.post(kQuiz + QStringLiteral("/neu-bewerten"), [&area](AdminRequest &r) { regrade(area, r); });
}
