// The results area: Datenschutz: retention, deletion, information and the audit log.

#include "adminarea.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QUrl>

namespace {

using AdminHtml::escape;

// The route prefix shared by the quiz pages: the id (1 to 32 letters, digits, "_" or "-") is the
// first capture, so handlers read it as r.captures.value(0). Each pattern below appends its own
// suffix, such as "/aufbewahrung".
const QString kQuiz = QStringLiteral("quiz/([A-Za-z0-9_-]{1,32})");
// Rows per page of the audit log. Page n starts at offset (n - 1) * 50, so page 3 shows entries
// 101 to 150.
constexpr int kAuditPageSize = 50;

// Picks the singular only for exactly one. plural(1, "Abgabe", "Abgaben") gives "1 Abgabe", while
// 0 and 2 give "0 Abgaben" and "2 Abgaben"; the words are read as UTF-8.
QString plural(int n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

// Turns a stored ISO time into seconds since the epoch, with the date and time fields read as UTC.
// Text that does not parse, an empty string included, gives 0.
qint64 seconds(const QString &isoTime)
{
    QDateTime t = QDateTime::fromString(isoTime, Qt::ISODate);
    // Setting the spec to UTC makes the fields count as UTC rather than as the server's local
    // time.
    t.setTimeSpec(Qt::UTC);
    return t.isValid() ? t.toSecsSinceEpoch() : 0;
}

// A quiz's own period counts only when positive. 0, which the retention POST stores for an empty
// field, falls back to the server's default, e.g. 365 days.
int retentionOf(const AdminArea &area, const Store::Published &q)
{
    return q.retentionDays > 0 ? q.retentionDays : area.services().defaultRetentionDays;
}

// The audit log names the quiz by id and title, never a participant.
QString quizDetail(const Store::Published &q)
{
    // The detail, or the start of it, of every audit line about one quiz here. For example, id
    // "abc" with title "Brüche" gives Quiz abc „Brüche“.
    return QStringLiteral("Quiz %1 „%2“").arg(q.id, q.title);
}

// What names a participant in a row: the name fields, else the code.
QString personOf(const Store::Result &s)
{
    // The two name fields are joined with a space and simplified, so a missing part leaves no
    // stray space. Only "Anna" gives "Anna"; neither gives an empty name, and the access code is
    // used instead.
    const QString name = (s.address.value(QStringLiteral("LVorname")).toString() + QLatin1Char(' ') +
                          s.address.value(QStringLiteral("LName")).toString())
                             .simplified();
    return name.isEmpty() ? s.accessCode : name;
}

QString scoreOf(const Store::Result &s)
{
    // With right 7 and scored 10 this gives "7 von 10 richtig". A scored count of 0 shows "nicht
    // bewertet" instead of "0 von 0 richtig".
    return s.scored ? QStringLiteral("%1 von %2 richtig").arg(s.right).arg(s.scored) : QStringLiteral("nicht bewertet");
}

QString messageOf(const AdminRequest &r)
{
    // The status line after a redirect, read from the query that redirect set. "geloescht" is
    // checked before "gespeichert", and 0 is accepted, so "0 Abgaben wurden gelöscht." can appear;
    // a negative or non-numeric value shows nothing from it.
    bool ok = false;
    const int deleted = r.queryValue(QStringLiteral("geloescht")).toInt(&ok);
    if (ok && deleted >= 0)
        return QStringLiteral("<p class=\"message\" role=\"status\">%1 gelöscht.</p>").arg(plural(deleted, "Abgabe wurde", "Abgaben wurden"));
    if (r.queryValue(QStringLiteral("gespeichert")) == QLatin1String("1"))
        return QStringLiteral("<p class=\"message\" role=\"status\">Die Aufbewahrungsfrist ist gespeichert.</p>");
    return QString();
}

// The titles of the quizzes the teacher may see, by id.
QMap<QString, QString> quizTitles(AdminArea &area, const AdminRequest &r, QString *error)
{
    QMap<QString, QString> titles;
    // An admin asks with 0 instead of their user id, as in searchHits. A store failure sets error,
    // which every caller checks before using the map.
    for (const Store::Published &q : area.store().publishedQuizzes(r.user.admin ? 0 : r.user.id, error))
        titles.insert(q.id, q.title);
    return titles;
}

// The submissions that name the searched participant, among those the
// teacher may see: their own quizzes', an admin's all (classic forms too).
QList<Store::Result> searchHits(AdminArea &area, const AdminRequest &r, QString *error)
{
    // The search text comes from the query on the GET pages and from the posted field on the
    // deletion POST; a non-empty query value wins. It is passed on as received, untrimmed.
    return area.store().participantSubmissions(r.queryValue(QStringLiteral("suche")).isEmpty() ? r.field(QStringLiteral("suche"))
                                                                                                : r.queryValue(QStringLiteral("suche")),
                                               r.user.admin ? 0 : r.user.id, error);
}

QString quizLabel(const QMap<QString, QString> &titles, const Store::Result &s)
{
    // Submissions of classic forms carry no quiz id and are named by their form id. A quiz id
    // absent from titles shows as the bare id.
    if (s.quizId.isEmpty())
        return QStringLiteral("Formular %1 (ohne veröffentlichtes Quiz)").arg(s.formId);
    return QStringLiteral("„%1“").arg(titles.value(s.quizId, s.quizId));
}

// Builds the retention page body. problem and typed are set only after a rejected POST, to show
// the error and echo the entered value. Returns an empty string when the oldest submission cannot
// be read; otherwise the body always holds the form, so callers take empty as a database failure.
QString aufbewahrungPage(AdminArea &area, AdminRequest &r, const Store::Published &q, const QString &problem, const QString &typed)
{
    QString error;
    QString oldest;
    // The store's error text is dropped here; the GET route reports its own message.
    if (!area.store().oldestSubmission(q.id, &oldest, &error))
        return QString();
    const int days = retentionOf(area, q);
    QString body = messageOf(r);
    if (!problem.isEmpty())
        body += QStringLiteral("<p class=\"error\" role=\"alert\">%1</p>").arg(escape(problem));
    body += QStringLiteral("<p>Quiz: <strong>%1</strong></p>").arg(escape(q.title));
    body += QStringLiteral("<p>Abgaben dieses Quiz werden <strong>%1 Tage</strong> nach ihrem Eingang automatisch gelöscht (%2). "
                           "Der Server prüft das stündlich.</p>")
                .arg(days)
                .arg(q.retentionDays > 0 ? QStringLiteral("eigene Frist dieses Quiz") : QStringLiteral("Vorgabe des Servers"));
    // An empty oldest time means the quiz has no stored submissions.
    if (oldest.isEmpty()) {
        body += QStringLiteral("<p>Es sind keine Abgaben gespeichert.</p>");
    } else {
        const qint64 created = seconds(oldest);
        // The oldest submission is due days after it arrived: created 1,000,000 with 30 days gives
        // 1,000,000 + 2,592,000 = 3,592,000. A due time at or before now is shown as the next
        // check instead of a date.
        const qint64 due = created + qint64(days) * 86400;
        body += QStringLiteral("<p>Die älteste Abgabe ist vom %1; sie wird %2 gelöscht.</p>")
                    .arg(AdminHtml::time(created),
                         due <= r.now ? QStringLiteral("bei der nächsten Prüfung") : QStringLiteral("am ") + AdminHtml::time(due));
    }
    // The number field shows the quiz's own period, or stays empty when the default applies. After
    // a problem it echoes what was typed, so the teacher can correct it.
    body += QStringLiteral("<h2>Frist ändern</h2><form method=\"post\" action=\"%1\">%2"
                           "<p><label for=\"tage\">Aufbewahrungsfrist in Tagen (1 bis 3650; leer lassen für die Vorgabe des "
                           "Servers von %3 Tagen)</label><br><input id=\"tage\" name=\"tage\" type=\"number\" min=\"1\" max=\"3650\" "
                           "inputmode=\"numeric\" value=\"%4\"></p><p><button type=\"submit\">Frist speichern</button></p></form>")
                .arg(escape(r.url(QStringLiteral("quiz/%1/aufbewahrung").arg(q.id))), AdminHtml::csrfField(r))
                .arg(area.services().defaultRetentionDays)
                .arg(escape(problem.isEmpty() ? (q.retentionDays > 0 ? QString::number(q.retentionDays) : QString()) : typed));
    body += QStringLiteral("<h2>Abgaben löschen</h2><p><a href=\"%1\">Alle Abgaben dieses Quiz löschen …</a></p>"
                           "<p><a href=\"%2\">Zu den Ergebnissen dieses Quiz</a></p>")
                .arg(escape(r.url(QStringLiteral("quiz/%1/loeschen").arg(q.id))), escape(r.url(QStringLiteral("quiz/") + q.id)));
    return body;
}

void addRetentionPages(AdminArea &area)
{
    // The page is built only when quizFor grants the quiz; otherwise quizFor has already answered
    // 404.
    area.get(kQuiz + QStringLiteral("/aufbewahrung"), [&area](AdminRequest &r) {
        Store::Published q;
        if (!area.quizFor(r, r.captures.value(0), &q))
            return;
        const QString body = aufbewahrungPage(area, r, q, QString(), QString());
        if (body.isEmpty())
            area.sendUnavailable(r, QStringLiteral("Die älteste Abgabe lässt sich nicht lesen."));
        else
            area.sendPage(r, 200, QStringLiteral("Aufbewahrung"), body);
    });
    area.post(kQuiz + QStringLiteral("/aufbewahrung"), [&area](AdminRequest &r) {
        Store::Published q;
        if (!area.quizFor(r, r.captures.value(0), &q))
            return;
        // An empty field stores 0, which retentionOf reads as the server default. Any other text
        // must be a whole number from 1 to 3650: "30" is stored, while "0", "4000" or "30 Tage"
        // get the page again with status 400.
        const QString typed = r.field(QStringLiteral("tage")).trimmed();
        int days = 0;
        if (!typed.isEmpty()) {
            bool ok = false;
            days = typed.toInt(&ok);
            if (!ok || days < 1 || days > 3650) {
                const QString body = aufbewahrungPage(area, r, q, QStringLiteral("Die Frist muss eine ganze Zahl von 1 bis 3650 Tagen sein."), typed);
                area.sendPage(r, 400, QStringLiteral("Aufbewahrung"), body);
                return;
            }
        }
        QString error;
        // Any outcome other than Done is answered as unavailable, with the store's error.
        if (area.store().setRetention(q.id, days, &error) != Store::Outcome::Done) {
            area.sendUnavailable(r, error);
            return;
        }
        // The audit detail names the new period, e.g. ": 30 Tage", or the default with its current
        // number of days.
        area.audit(r, QStringLiteral("Frist geändert"),
                   quizDetail(q) + (days ? QStringLiteral(": %1 Tage").arg(days)
                                         : QStringLiteral(": Vorgabe des Servers (%1 Tage)").arg(area.services().defaultRetentionDays)),
                   0);
        // Redirecting after the POST lets the page be reloaded without posting again;
        // gespeichert=1 makes messageOf show the confirmation.
        area.redirect(r, QStringLiteral("quiz/%1/aufbewahrung?gespeichert=1").arg(q.id));
    });
}

void addDeletionPages(AdminArea &area)
{
    // All submissions of one quiz.
    area.get(kQuiz + QStringLiteral("/loeschen"), [&area](AdminRequest &r) {
        Store::Published q;
        if (!area.quizFor(r, r.captures.value(0), &q))
            return;
        QList<qint64> ids;
        QString error;
        // Only the number of ids is shown here; the POST reads them again.
        if (!area.store().quizSubmissionIds(q.id, &ids, &error)) {
            area.sendUnavailable(r, error);
            return;
        }
        const QString back = r.url(QStringLiteral("quiz/%1/aufbewahrung").arg(q.id));
        // With nothing to delete, no confirmation form is offered.
        if (ids.isEmpty()) {
            area.sendPage(r, 200, QStringLiteral("Abgaben löschen"),
                          QStringLiteral("<p>Zum Quiz „%1“ sind keine Abgaben gespeichert.</p><p><a href=\"%2\">Zurück zur Aufbewahrung</a></p>")
                              .arg(escape(q.title), escape(back)));
            return;
        }
        area.sendPage(r, 200, QStringLiteral("Abgaben löschen"),
                      AdminHtml::confirmation(r, QStringLiteral("Alle %1 des Quiz „%2“ löschen?").arg(plural(int(ids.size()), "Abgabe", "Abgaben"), q.title),
                                              QStringLiteral("<p>Gelöscht werden die Abgaben mit allen Antworten und Angaben zur Person. "
                                                             "Benutzte Zugangscodes bleiben gesperrt. Das lässt sich nicht rückgängig "
                                                             "machen.</p>"),
                                              QStringLiteral("quiz/%1/loeschen").arg(q.id), QStringLiteral("Alle Abgaben löschen"), {}, back));
    });
    area.post(kQuiz + QStringLiteral("/loeschen"), [&area](AdminRequest &r) {
        Store::Published q;
        if (!area.quizFor(r, r.captures.value(0), &q))
            return;
        QList<qint64> ids;
        QString error;
        int deleted = 0;
        // The ids are read again at the time of the POST, so the deletion covers the submissions
        // stored then, not necessarily the count the confirmation showed. error holds the message
        // of whichever call failed.
        if (!area.store().quizSubmissionIds(q.id, &ids, &error) || !area.store().deleteSubmissions(ids, &deleted, &error)) {
            area.sendUnavailable(r, error);
            return;
        }
        area.audit(r, QStringLiteral("Abgaben gelöscht"), quizDetail(q) + QStringLiteral(": alle Abgaben"), deleted);
        // The number actually deleted goes back to the retention page as geloescht, where
        // messageOf shows it.
        area.redirect(r, QStringLiteral("quiz/%1/aufbewahrung?geloescht=%2").arg(q.id).arg(deleted));
    });

    // One submission; it must belong to the quiz of the path.
    const QString one = kQuiz + QStringLiteral("/abgabe/([0-9]{1,18})/loeschen");
    // Shared by the GET and POST of one submission's deletion. The quiz must pass quizFor, and the
    // second capture (at most 18 digits, so it fits in qint64) names the submission, which must
    // belong to that quiz. A submission of another quiz, or any outcome but Done or Failed, is
    // answered 404 like a missing one; Failed is answered 503. False means an answer has been
    // sent.
    auto submissionFor = [&area](AdminRequest &r, Store::Published *q, Store::Result *s) {
        if (!area.quizFor(r, r.captures.value(0), q))
            return false;
        QString error;
        switch (area.store().submissionSummary(r.captures.value(1).toLongLong(), s, &error)) {
        case Store::Outcome::Done:
            if (s->quizId == q->id)
                return true;
            break;
        case Store::Outcome::Failed:
            area.sendUnavailable(r, error);
            return false;
        default:
            break;
        }
        area.sendNotFound(r);
        return false;
    };
    // Each route gets its own copy of the lambda, which holds only a reference to area.
    area.get(one, [&area, submissionFor](AdminRequest &r) {
        Store::Published q;
        Store::Result s;
        if (!submissionFor(r, &q, &s))
            return;
        // The person is named by personOf. "ohne Namen" appears only when both the name fields and
        // the access code are empty.
        const QString details = QStringLiteral("<p>Abgabe vom %1 (%2), %3. Gelöscht werden alle Antworten und Angaben zur Person; "
                                               "ein benutzter Zugangscode bleibt gesperrt. Das lässt sich nicht rückgängig machen.</p>")
                                    .arg(AdminHtml::time(seconds(s.time)), escape(personOf(s).isEmpty() ? QStringLiteral("ohne Namen") : personOf(s)),
                                         escape(scoreOf(s)));
        area.sendPage(r, 200, QStringLiteral("Abgabe löschen"),
                      AdminHtml::confirmation(r, QStringLiteral("Diese Abgabe zum Quiz „%1“ löschen?").arg(q.title), details,
                                              QStringLiteral("quiz/%1/abgabe/%2/loeschen").arg(q.id).arg(s.id), QStringLiteral("Abgabe löschen"),
                                              {}, r.url(QStringLiteral("quiz/%1/abgabe/%2").arg(q.id).arg(s.id))));
    });
    area.post(one, [&area, submissionFor](AdminRequest &r) {
        Store::Published q;
        Store::Result s;
        if (!submissionFor(r, &q, &s))
            return;
        QString error;
        int deleted = 0;
        // Deletes by the one id already checked against the quiz; the redirect reuses the
        // retention page's deletion message.
        if (!area.store().deleteSubmissions({s.id}, &deleted, &error)) {
            area.sendUnavailable(r, error);
            return;
        }
        area.audit(r, QStringLiteral("Abgabe gelöscht"), quizDetail(q) + QStringLiteral(": Abgabe Nr. %1").arg(s.id), deleted);
        area.redirect(r, QStringLiteral("quiz/%1/aufbewahrung?geloescht=%2").arg(q.id).arg(deleted));
    });
}

void addParticipantPages(AdminArea &area)
{
    // The search for one participant, with what was found.
    area.get(QStringLiteral("datenschutz"), [&area](AdminRequest &r) {
        // The search is trimmed for the check and the form, so a search of only spaces lists
        // nothing.
        const QString search = r.queryValue(QStringLiteral("suche")).trimmed();
        QString body = messageOf(r);
        body += QStringLiteral("<p>Hier finden Sie alle Abgaben, die eine Person nennen, %1 – um ihr auf Anfrage Auskunft zu "
                               "geben oder ihre Daten zu löschen. Gesucht wird nach dem ganzen Namen („Vorname Name“ oder "
                               "„Name, Vorname“), dem Vor- oder Nachnamen, der E-Mail-Adresse oder dem Zugangscode; Groß- und "
                               "Kleinschreibung zählen nicht.</p>")
                    .arg(r.user.admin ? QStringLiteral("in allen Quizzen und Formularen dieses Servers")
                                      : QStringLiteral("in Ihren Quizzen"));
        body += QStringLiteral("<form method=\"get\" action=\"%1\" role=\"search\"><p><label for=\"suche\">Name, E-Mail-Adresse oder "
                               "Zugangscode</label><br><input id=\"suche\" name=\"suche\" type=\"search\" value=\"%2\" required> "
                               "<button type=\"submit\">Suchen</button></p></form>")
                    .arg(escape(r.url(QStringLiteral("datenschutz"))), escape(search));
        if (!search.isEmpty()) {
            QString error;
            const QList<Store::Result> hits = searchHits(area, r, &error);
            // Titles are read only when the search succeeded. Either failure leaves error set and
            // answers 503 instead of a partial page.
            const QMap<QString, QString> titles = error.isEmpty() ? quizTitles(area, r, &error) : QMap<QString, QString>();
            if (!error.isEmpty()) {
                area.sendUnavailable(r, error);
                return;
            }
            body += QStringLiteral("<h2>Gefunden: %1</h2>").arg(plural(int(hits.size()), "Abgabe", "Abgaben"));
            if (!hits.isEmpty()) {
                body += QStringLiteral("<div class=\"table\"><table><caption>Abgaben, die „%1“ nennen</caption><thead><tr>"
                                       "<th scope=\"col\">Zeit</th><th scope=\"col\">Quiz</th><th scope=\"col\">Name</th>"
                                       "<th scope=\"col\">E-Mail</th><th scope=\"col\">Zugangscode</th><th scope=\"col\">Ergebnis</th>"
                                       "</tr></thead><tbody>")
                            .arg(escape(search));
                for (const Store::Result &s : hits) {
                    QString when = escape(AdminHtml::time(seconds(s.time)));
                    if (!s.quizId.isEmpty())
                        when = QStringLiteral("<a href=\"%1\">%2</a>").arg(escape(r.url(QStringLiteral("quiz/%1/abgabe/%2").arg(s.quizId).arg(s.id))), when);
                    // Unlike personOf, there is no fallback to the access code, which has its own
                    // column.
                    const QString name = (s.address.value(QStringLiteral("LVorname")).toString() + QLatin1Char(' ') +
                                          s.address.value(QStringLiteral("LName")).toString())
                                             .simplified();
                    body += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td></tr>")
                                .arg(when, escape(quizLabel(titles, s)), escape(name), escape(s.address.value(QStringLiteral("LEMAIL")).toString()),
                                     escape(s.accessCode), escape(scoreOf(s)));
                }
                body += QStringLiteral("</tbody></table></div>");
                // The search goes into both links percent-encoded, so the information and deletion
                // pages run the same search again.
                const QString query = QStringLiteral("?suche=") + QString::fromLatin1(QUrl::toPercentEncoding(search));
                body += QStringLiteral("<p><a href=\"%1\">Auskunft: diese Daten als JSON-Datei herunterladen</a></p>"
                                       "<p><a href=\"%2\">Diese %3 löschen …</a></p>")
                            .arg(escape(r.url(QStringLiteral("datenschutz/auskunft") + query)),
                                 escape(r.url(QStringLiteral("datenschutz/loeschen") + query)),
                                 plural(int(hits.size()), "Abgabe", "Abgaben"));
            }
        }
        body += QStringLiteral("<h2>Weiteres</h2><p><a href=\"%1\">Protokoll der Löschungen und Auskünfte</a></p>"
                               "<p>Die Aufbewahrungsfrist eines Quiz stellen Sie auf der Seite „Aufbewahrung“ des Quiz ein "
                               "(Vorgabe des Servers: %2 Tage).</p>")
                    .arg(escape(r.url(QStringLiteral("protokoll"))))
                    .arg(area.services().defaultRetentionDays);
        area.sendPage(r, 200, QStringLiteral("Datenschutz"), body);
    });

    // Auskunft: everything stored about the participant, as JSON.
    area.get(QStringLiteral("datenschutz/auskunft"), [&area](AdminRequest &r) {
        // Without a search there is nothing to report, so the teacher is sent back to the search
        // page.
        if (r.queryValue(QStringLiteral("suche")).trimmed().isEmpty()) {
            area.redirect(r, QStringLiteral("datenschutz"));
            return;
        }
        QString error;
        const QList<Store::Result> hits = searchHits(area, r, &error);
        const QMap<QString, QString> titles = error.isEmpty() ? quizTitles(area, r, &error) : QMap<QString, QString>();
        if (!error.isEmpty()) {
            area.sendUnavailable(r, error);
            return;
        }
        QJsonArray list;
        // Each hit becomes one object with its stored data. The quiz object appears only for
        // published quizzes, with an empty title when the id is not among the teacher's titles.
        for (const Store::Result &s : hits) {
            QJsonObject o;
            o.insert(QStringLiteral("time"), s.time);
            if (!s.quizId.isEmpty())
                o.insert(QStringLiteral("quiz"), QJsonObject{{QStringLiteral("id"), s.quizId},
                                                             {QStringLiteral("title"), titles.value(s.quizId)},
                                                             {QStringLiteral("version"), s.quizVersion}});
            o.insert(QStringLiteral("form"), s.formId);
            o.insert(QStringLiteral("subject"), s.subject);
            o.insert(QStringLiteral("address"), s.address);
            o.insert(QStringLiteral("questions"), s.questions);
            o.insert(QStringLiteral("right"), s.right);
            o.insert(QStringLiteral("scored"), s.scored);
            o.insert(QStringLiteral("accessCode"), s.accessCode);
            o.insert(QStringLiteral("late"), s.late);
            list.append(o);
        }
        // created is an ISO time in UTC, while the file name below uses the date in the server's
        // local zone.
        const QJsonObject doc{{QStringLiteral("created"), QDateTime::fromSecsSinceEpoch(r.now, Qt::UTC).toString(Qt::ISODate)},
                              {QStringLiteral("submissions"), list}};
        // The file is sent only after its audit line is written; if the log fails, nothing is
        // handed out. The detail names no participant, only the count.
        if (!area.audit(r, QStringLiteral("Auskunft"), QStringLiteral("Datenauskunft als JSON-Datei"), int(hits.size()))) {
            area.sendUnavailable(r, QStringLiteral("Das Protokoll lässt sich nicht schreiben."));
            return;
        }
        area.sendDownload(r, "application/json; charset=utf-8",
                          QStringLiteral("Auskunft %1.json").arg(QDateTime::fromSecsSinceEpoch(r.now).toString(QStringLiteral("yyyy-MM-dd"))),
                          QJsonDocument(doc).toJson(QJsonDocument::Indented));
    });

    // Deleting what names the participant: the confirmation lists it, and
    // only what it listed goes.
    area.get(QStringLiteral("datenschutz/loeschen"), [&area](AdminRequest &r) {
        const QString search = r.queryValue(QStringLiteral("suche")).trimmed();
        QString error;
        // An empty search yields no hits without asking the store, and titles are read only when
        // the search did not fail.
        const QList<Store::Result> hits = search.isEmpty() ? QList<Store::Result>() : searchHits(area, r, &error);
        const QMap<QString, QString> titles = error.isEmpty() ? quizTitles(area, r, &error) : QMap<QString, QString>();
        if (!error.isEmpty()) {
            area.sendUnavailable(r, error);
            return;
        }
        const QString back = r.url(QStringLiteral("datenschutz") +
                                   (search.isEmpty() ? QString() : QStringLiteral("?suche=") + QString::fromLatin1(QUrl::toPercentEncoding(search))));
        if (hits.isEmpty()) {
            area.sendPage(r, 200, QStringLiteral("Daten löschen"),
                          QStringLiteral("<p>Keine Abgabe nennt „%1“.</p><p><a href=\"%2\">Zurück zur Suche</a></p>").arg(escape(search), escape(back)));
            return;
        }
        QString details = QStringLiteral("<p>Gelöscht werden diese Abgaben mit allen Antworten und Angaben zur Person; benutzte "
                                         "Zugangscodes bleiben gesperrt. Das lässt sich nicht rückgängig machen.</p><ul>");
        // The ids of exactly the listed submissions go into a hidden field, comma-joined, e.g.
        // "5,9,12".
        QStringList ids;
        for (const Store::Result &s : hits) {
            details += QStringLiteral("<li>%1 – %2 – %3</li>")
                           .arg(escape(AdminHtml::time(seconds(s.time))), escape(quizLabel(titles, s)), escape(scoreOf(s)));
            ids << QString::number(s.id);
        }
        details += QStringLiteral("</ul>");
        area.sendPage(r, 200, QStringLiteral("Daten löschen"),
                      AdminHtml::confirmation(r, QStringLiteral("%1 löschen, die „%2“ nennen?").arg(plural(int(hits.size()), "Abgabe", "Abgaben"), search),
                                              details, QStringLiteral("datenschutz/loeschen"), QStringLiteral("Löschen"),
                                              {{QStringLiteral("suche"), search}, {QStringLiteral("ids"), ids.join(QLatin1Char(','))}}, back));
    });
    // Runs the posted search again and deletes only hits whose id was also confirmed. With ids
    // "5,9" and a search that now finds 5, 9 and 12, only 5 and 9 go; a confirmed id the search no
    // longer finds stays.
    area.post(QStringLiteral("datenschutz/loeschen"), [&area](AdminRequest &r) {
        QSet<qint64> confirmed;
        // Empty parts are skipped; each part is trimmed and read as a number.
        for (const QString &id : r.field(QStringLiteral("ids")).split(QLatin1Char(','), Qt::SkipEmptyParts))
            confirmed.insert(id.trimmed().toLongLong());
        QString error;
        const QList<Store::Result> hits =
            r.field(QStringLiteral("suche")).trimmed().isEmpty() ? QList<Store::Result>() : searchHits(area, r, &error);
        const QMap<QString, QString> titles = error.isEmpty() ? quizTitles(area, r, &error) : QMap<QString, QString>();
        if (!error.isEmpty()) {
            area.sendUnavailable(r, error);
            return;
        }
        // Per quiz (or classic form), for the audit log.
        QMap<QString, QList<qint64>> byQuiz;
        QMap<QString, QString> labels;
        for (const Store::Result &s : hits) {
            if (!confirmed.contains(s.id))
                continue;
            // Classic forms get the "form:" prefix so a form id can never share a key with a quiz
            // id.
            const QString key = s.quizId.isEmpty() ? QStringLiteral("form:") + s.formId : s.quizId;
            byQuiz[key].append(s.id);
            labels.insert(key, s.quizId.isEmpty() ? QStringLiteral("Formular %1 ohne veröffentlichtes Quiz").arg(s.formId)
                                                  : QStringLiteral("Quiz %1 „%2“").arg(s.quizId, titles.value(s.quizId)));
        }
        int total = 0;
        // One delete and one audit line per quiz or form, in key order. If one group fails, the
        // groups before it stay deleted and logged, and the answer is 503.
        for (auto it = byQuiz.cbegin(); it != byQuiz.cend(); ++it) {
            int deleted = 0;
            if (!area.store().deleteSubmissions(it.value(), &deleted, &error)) {
                area.sendUnavailable(r, error);
                return;
            }
            total += deleted;
            area.audit(r, QStringLiteral("Personendaten gelöscht"), labels.value(it.key()), deleted);
        }
        // total sums what the store reported deleted across all groups; messageOf shows it on the
        // search page.
        area.redirect(r, QStringLiteral("datenschutz?geloescht=%1").arg(total));
    });
}

void addAuditPage(AdminArea &area)
{
    // The audit log: a teacher's own lines, an admin's all.
    area.get(QStringLiteral("protokoll"), [&area](AdminRequest &r) {
        // A missing or non-numeric "seite", or one below 1, gives page 1.
        const int page = qMax(1, r.queryValue(QStringLiteral("seite")).toInt());
        QString error;
        int total = 0;
        const QList<Store::AuditEntry> entries =
            area.store().auditPage(r.user.admin ? QString() : r.user.name, (page - 1) * kAuditPageSize, kAuditPageSize, &total, &error);
        if (!error.isEmpty()) {
            area.sendUnavailable(r, error);
            return;
        }
        QString body = QStringLiteral("<p>Das Protokoll nennt, wer wann was gelöscht, geändert oder herausgegeben hat und wie viele "
                                      "Abgaben es betraf – nie deren Inhalt. %1</p>")
                           .arg(r.user.admin ? QStringLiteral("Sie sehen die Einträge aller Konten und die des Servers („(system)“).")
                                             : QStringLiteral("Sie sehen Ihre eigenen Einträge."));
        if (entries.isEmpty()) {
            body += QStringLiteral("<p>Keine Einträge.</p>");
        } else {
            // For example, page 3 of 120 entries has offset 100 and 20 rows, giving "Einträge 101
            // bis 120 von 120".
            body += QStringLiteral("<div class=\"table\"><table><caption>Einträge %1 bis %2 von %3, die neuesten zuerst</caption><thead><tr>"
                                   "<th scope=\"col\">Zeit</th><th scope=\"col\">Benutzer</th><th scope=\"col\">Aktion</th>"
                                   "<th scope=\"col\">Einzelheiten</th><th scope=\"col\" class=\"num\">Anzahl</th></tr></thead><tbody>")
                        .arg((page - 1) * kAuditPageSize + 1)
                        .arg((page - 1) * kAuditPageSize + int(entries.size()))
                        .arg(total);
            for (const Store::AuditEntry &e : entries)
                body += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td class=\"num\">%5</td></tr>")
                            .arg(escape(AdminHtml::time(e.at)), escape(e.userName), escape(e.action), escape(e.detail))
                            .arg(e.count);
            body += QStringLiteral("</tbody></table></div>");
        }
        QStringList pager;
        // Page 1 holds the newest entries, so the link to newer ones appears only from page 2 on.
        if (page > 1)
            pager << QStringLiteral("<a href=\"%1\">Neuere Einträge</a>").arg(escape(r.url(QStringLiteral("protokoll?seite=%1").arg(page - 1))));
        // Older entries exist while this page ends before total. With 120 entries, page 2 ends at
        // 100 and offers page 3; page 3 ends at 150 and offers none.
        if (page * kAuditPageSize < total)
            pager << QStringLiteral("<a href=\"%1\">Ältere Einträge</a>").arg(escape(r.url(QStringLiteral("protokoll?seite=%1").arg(page + 1))));
        if (!pager.isEmpty())
            body += QStringLiteral("<nav aria-label=\"Seiten des Protokolls\" class=\"noprint\"><p>%1</p></nav>").arg(pager.join(QStringLiteral(" · ")));
        area.sendPage(r, 200, QStringLiteral("Protokoll"), body);
    });
}

} // namespace

// Registers the Datenschutz routes on area: retention, deletion of a quiz's or one submission's
// data, the participant search with information and deletion, and the audit log. Every handler
// keeps a reference to area.
void addPrivacyPages(AdminArea &area)
{
    addRetentionPages(area);
    addDeletionPages(area);
    addParticipantPages(area);
    addAuditPage(area);
}
