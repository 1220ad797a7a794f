// The results area: Meine Quizze, Ergebnisse, Abgabe and the CSV export.

#include "adminarea.h"

#include "freetextquestion.h"
#include "htmlfilter.h"
#include "projectfile.h"
#include "questionlist.h"
#include "quiz.h"
#include "resultsexport.h"
#include "settings.h"
#include "singlechoicequestion.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QUrlQuery>

namespace {

using AdminHtml::escape;

constexpr int kPageSize = 50;

// Builds the admin-area path of a quiz, which callers then pass to r.url; for example, id "abc"
// with rest "/abgabe/7" gives "quiz/abc/abgabe/7", and an empty rest gives the Ergebnisse page
// "quiz/abc".
QString quizPath(const QString &id, const QString &rest = QString())
{
    return QStringLiteral("quiz/") + id + rest;
}

// A stored time (ISO 8601, UTC) in the server's zone.
QString storedTime(const QString &iso)
{
    // Stored times are parsed as ISO 8601, and a value that fails to parse is shown as its escaped
    // raw text without a time element, so a damaged row still shows something.
    const QDateTime t = QDateTime::fromString(iso, Qt::ISODate);
    if (!t.isValid())
        return escape(iso);
    // The datetime attribute keeps the stored text unchanged for machines, while the visible text
    // goes through AdminHtml::time on the seconds since the epoch.
    return QStringLiteral("<time datetime=\"%1\">%2</time>").arg(escape(iso), escape(AdminHtml::time(t.toSecsSinceEpoch())));
}

// Rounds to the nearest whole percent in integers, half up, by adding scored before dividing by
// 2·scored; for example right 2 of scored 3 gives (400+3)/6 = 67, and right 1 of scored 8 gives
// (200+8)/16 = 13. A zero scored returns 0 instead of dividing by zero.
int percent(int right, int scored)
{
    return scored ? (right * 200 + scored) / (2 * scored) : 0;
}

QString percentText(const Store::Result &s)
{
    // With nothing scored the cell shows a dash rather than "0 %", so an unscored submission is
    // not mistaken for a failed one.
    return s.scored ? QStringLiteral("%1 %").arg(percent(s.right, s.scored)) : QStringLiteral("–");
}

QString keySourceText(const QString &source)
{
    // Only the exact text "server" counts as the server's key; any other value, including an empty
    // one, is shown as the key from the form.
    return source == QLatin1String("server") ? QStringLiteral("Schlüssel des Servers") : QStringLiteral("Schlüssel aus dem Formular");
}

// Whether the quiz takes answers at now, in the words of the list.
QString stateText(const Store::Published &q, qint64 now)
{
    // The checks run in order of precedence: withdrawal wins over everything, then a start still
    // in the future, then a passed end. A zero openFrom or openUntil means unset, and openUntil is
    // exclusive, so at now == openUntil the quiz already reads as closed.
    if (q.withdrawnAt)
        return QStringLiteral("zurückgezogen");
    if (q.openFrom && now < q.openFrom)
        return QStringLiteral("noch nicht offen (ab %1)").arg(AdminHtml::time(q.openFrom));
    if (q.openUntil && now >= q.openUntil)
        return QStringLiteral("geschlossen (seit %1)").arg(AdminHtml::time(q.openUntil));
    if (q.openUntil)
        return QStringLiteral("offen (bis %1)").arg(AdminHtml::time(q.openUntil));
    return QStringLiteral("offen");
}

// The address field's German name ("Vorname"), or the input's name.
QString fieldName(const QString &input)
{
    // Linear search in the order of Settings::addressFields; the first field whose input matches
    // supplies the label.
    for (const AddressField &f : Settings::addressFields())
        if (input == QLatin1String(f.input))
            return QString::fromUtf8(f.alertName);
    // An input that no configured field knows is shown under its own name.
    return input;
}

// Who sent a submission, as the list shows it: the access code, else the
// name fields, else the e-mail address; empty when none was asked for.
QString participant(const Store::Result &s)
{
    // An access code takes precedence over any name or e-mail that was also stored.
    if (!s.accessCode.isEmpty())
        return s.accessCode;
    // Both parts are trimmed first, so a name of only spaces counts as missing.
    const QString name = s.address.value(QStringLiteral("LName")).toString().trimmed();
    const QString first = s.address.value(QStringLiteral("LVorname")).toString().trimmed();
    if (!name.isEmpty() && !first.isEmpty())
        return name + QStringLiteral(", ") + first;
    // With one part present the other is empty, so plain concatenation yields just that part; for
    // example LName "Muster" with an empty LVorname gives "Muster".
    if (!name.isEmpty() || !first.isEmpty())
        return name + first;
    // The last fallback may itself be empty; resultsList then labels the row with the submission
    // number instead.
    return s.address.value(QStringLiteral("LEMAIL")).toString().trimmed();
}

// A file name from the quiz's title: characters that file systems or
// browsers take amiss become "_".
QString fileName(const QString &title, qint64 now, const QString &extension)
{
    QString name;
    // simplified() trims the title and collapses whitespace runs before each character is checked.
    for (const QChar c : title.simplified())
        name += c.isPrint() && !QStringLiteral("/\\:*?\"<>|").contains(c) ? c : QLatin1Char('_');
    // Leading dots are stripped so the download does not become a hidden or dot-relative file
    // name.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // Cut to 100 characters and trimmed again, because the cut can leave a trailing space.
    name = name.left(100).trimmed();
    // A title that is blank or only dots ends up empty here and falls back to "Ergebnisse".
    if (name.isEmpty())
        name = QStringLiteral("Ergebnisse");
    // The result is the cleaned name, a space, the ISO date of now in the server's zone, a dot and
    // the extension.
    return QStringLiteral("%1 %2.%3").arg(name, QDateTime::fromSecsSinceEpoch(now).date().toString(Qt::ISODate), extension);
}

// The query of the Ergebnisse page: filter, order and page, read from the
// address and written back into its links.
struct ResultsView
{
    // 0 means all versions; otherwise a version number that readView has checked against the
    // quiz's newest version.
    int version = 0;
    QString from; // yyyy-MM-dd as typed
    QString until;
    QString order = QStringLiteral("zeit"); // zeit, name, ergebnis
    // Set by readView from the order's default, then overridden by an explicit direction in the
    // address.
    bool descending = true;
    // One-based page number; readView ensures it is at least 1, and resultsList lowers it when it
    // lies past the last page.
    int page = 1;
    QStringList problems; // what of the address could not be used

    // Name sorts ascending (A to Z) by default, while time and result sort descending so the
    // newest or best come first.
    static bool defaultDescending(const QString &order) { return order != QLatin1String("name"); }

    // The page's address with these settings, changed by edit.
    QString link(const AdminRequest &r, const QString &quizId, const std::function<void(ResultsView &)> &edit = {}) const
    {
        // The edit works on a copy, so building a link never changes the view the page is drawn
        // from.
        ResultsView v = *this;
        if (edit)
            edit(v);
        QUrlQuery q;
        // Only values that differ from the defaults are written, so the default view links to the
        // bare quiz address.
        if (v.version)
            q.addQueryItem(QStringLiteral("version"), QString::number(v.version));
        if (!v.from.isEmpty())
            q.addQueryItem(QStringLiteral("von"), v.from);
        if (!v.until.isEmpty())
            q.addQueryItem(QStringLiteral("bis"), v.until);
        // Order and direction are written together, and only when they differ from the page
        // default "zeit", descending; "name" ascending is still written because its order is not
        // "zeit".
        if (v.order != QLatin1String("zeit") || !v.descending) {
            q.addQueryItem(QStringLiteral("sortierung"), v.order);
            q.addQueryItem(QStringLiteral("richtung"), v.descending ? QStringLiteral("ab") : QStringLiteral("auf"));
        }
        // Page 1 is left out of the address.
        if (v.page > 1)
            q.addQueryItem(QStringLiteral("seite"), QString::number(v.page));
        // FullyEncoded percent-encodes the values, so the link can go into an href after escape().
        const QString query = q.query(QUrl::FullyEncoded);
        // The "?" is added only when at least one item was written.
        return r.url(quizPath(quizId)) + (query.isEmpty() ? QString() : QLatin1Char('?') + query);
    }
};

// The day's start in the server's zone as a stored time (UTC).
QString dayStart(const QDate &day)
{
    // Midnight is taken in the server's local zone and then converted to UTC, so a day boundary
    // matches the local day the teacher typed, not the UTC day.
    return QDateTime(day, QTime(0, 0)).toUTC().toString(Qt::ISODate);
}

// Parses the Ergebnisse query into a view for the links and fills the store query. Rejected values
// are reported in problems and fall back to their defaults, while an unknown sort order falls back
// to "zeit" without a message. The offset is left to the caller, which knows the row count.
ResultsView readView(const AdminRequest &r, const Store::Published &quiz, Store::ResultsQuery *query)
{
    ResultsView v;
    const QString version = r.queryValue(QStringLiteral("version")).trimmed();
    if (!version.isEmpty()) {
        // A version is kept only if it parses as an integer in 1..quiz.version; anything else adds
        // a problem and leaves 0, showing all versions.
        bool ok = false;
        const int n = version.toInt(&ok);
        if (ok && n >= 1 && n <= quiz.version)
            v.version = n;
        else
            v.problems << QStringLiteral("Die Version „%1“ gibt es nicht; es werden alle Versionen gezeigt.").arg(version);
    }
    // Returns an invalid QDate for a missing or unparsable date, the latter with a problem text. A
    // valid date is written back into the view in normalized ISO form, so links repeat the
    // normalized text.
    auto date = [&](const QString &name, const QString &label, QString *typed) {
        const QString text = r.queryValue(name).trimmed();
        if (text.isEmpty())
            return QDate();
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (!d.isValid()) {
            v.problems << QStringLiteral("Das Datum „%1“ bei „%2“ ist ungültig und wird nicht beachtet.").arg(text, label);
            return QDate();
        }
        *typed = d.toString(Qt::ISODate);
        return d;
    };
    const QDate from = date(QStringLiteral("von"), QStringLiteral("Von"), &v.from);
    const QDate until = date(QStringLiteral("bis"), QStringLiteral("Bis"), &v.until);
    const QString order = r.queryValue(QStringLiteral("sortierung"));
    if (order == QLatin1String("name") || order == QLatin1String("ergebnis"))
        v.order = order;
    // The direction starts from the chosen order's default; only "auf" or "ab" change it, and
    // other values are ignored.
    v.descending = ResultsView::defaultDescending(v.order);
    const QString direction = r.queryValue(QStringLiteral("richtung"));
    if (direction == QLatin1String("auf"))
        v.descending = false;
    else if (direction == QLatin1String("ab"))
        v.descending = true;
    // toInt gives 0 for a missing or non-numeric page, so qMax turns every bad value into page 1.
    v.page = qMax(1, r.queryValue(QStringLiteral("seite")).toInt());

    query->quizId = quiz.id;
    query->version = v.version;
    query->from = from.isValid() ? dayStart(from) : QString();
    // Bis covers the whole typed day: the store receives the start of the following day as the
    // bound.
    query->until = until.isValid() ? dayStart(until.addDays(1)) : QString();
    query->order = v.order == QLatin1String("name")       ? Store::ResultsQuery::Order::Name
                   : v.order == QLatin1String("ergebnis") ? Store::ResultsQuery::Order::Score
                                                          : Store::ResultsQuery::Order::Time;
    query->descending = v.descending;
    // The limit is fixed here, but the offset is set by resultsList from the page once the view is
    // read.
    query->limit = kPageSize;
    return v;
}

// A column heading that sorts by it: the link turns the direction when the
// column is the sorted one.
QString sortHeading(const AdminRequest &r, const QString &quizId, const ResultsView &v, const QString &order, const QString &label,
                    const QString &cls = QString())
{
    // A click on the column already sorted by flips its direction; a click on another column
    // switches to that column's default direction. Both go back to page 1, because the old page
    // number means nothing in a new order.
    const bool sorted = v.order == order;
    const bool nextDescending = sorted ? !v.descending : ResultsView::defaultDescending(order);
    const QString link = v.link(r, quizId, [&](ResultsView &w) {
        w.order = order;
        w.descending = nextDescending;
        w.page = 1;
    });
    // aria-sort and the arrow appear only on the sorted column and show its current direction, not
    // the direction the link would switch to.
    const QString ariaSort = sorted ? QStringLiteral(" aria-sort=\"%1\"").arg(v.descending ? QStringLiteral("descending") : QStringLiteral("ascending"))
                                    : QString();
    const QString arrow = sorted ? (v.descending ? QStringLiteral(" <span aria-hidden=\"true\">▼</span>")
                                                 : QStringLiteral(" <span aria-hidden=\"true\">▲</span>"))
                                 : QString();
    // The optional class attribute is inserted only when cls is given, and the link is escaped for
    // the href attribute.
    return QStringLiteral("<th scope=\"col\"%1%2><a href=\"%3\">%4</a>%5</th>")
        .arg(cls.isEmpty() ? QString() : QStringLiteral(" class=\"%1\"").arg(cls), ariaSort, escape(link), escape(label), arrow);
}

QString filterForm(const AdminRequest &r, const Store::Published &quiz, const ResultsView &v)
{
    // The empty value "alle" makes readView ignore the version, so all versions are shown; the
    // numbered options follow newest first.
    QString versions = QStringLiteral("<option value=\"\">alle</option>");
    for (int n = quiz.version; n >= 1; --n)
        versions += QStringLiteral("<option value=\"%1\"%2>%1</option>").arg(n).arg(v.version == n ? QStringLiteral(" selected") : QString());
    QString hidden;
    // A GET form replaces the whole query, so the current sort travels in hidden fields; they are
    // written under the same condition link() uses, and the page is left out so filtering starts
    // on page 1.
    if (v.order != QLatin1String("zeit") || !v.descending)
        hidden = QStringLiteral("<input type=\"hidden\" name=\"sortierung\" value=\"%1\"><input type=\"hidden\" name=\"richtung\" value=\"%2\">")
                     .arg(escape(v.order), v.descending ? QStringLiteral("ab") : QStringLiteral("auf"));
    // Matches the test in resultsList; the "Filter aufheben" link is offered only when a filter is
    // active.
    const bool filtered = v.version || !v.from.isEmpty() || !v.until.isEmpty();
    return QStringLiteral("<form method=\"get\" action=\"%1\" class=\"filter\" role=\"search\" aria-label=\"Abgaben filtern\">%2"
                          "<span class=\"field\"><label for=\"version\">Version</label> <select id=\"version\" name=\"version\">%3</select></span> "
                          "<span class=\"field\"><label for=\"von\">Von (Datum)</label> <input type=\"date\" id=\"von\" name=\"von\" value=\"%4\"></span> "
                          "<span class=\"field\"><label for=\"bis\">Bis (Datum)</label> <input type=\"date\" id=\"bis\" name=\"bis\" value=\"%5\"></span> "
                          "<button type=\"submit\">Filtern</button>%6</form>")
        .arg(escape(r.url(quizPath(quiz.id))), hidden, versions, escape(v.from), escape(v.until),
             filtered ? QStringLiteral(" <a href=\"%1\">Filter aufheben</a>").arg(escape(v.link(r, quiz.id, [](ResultsView &w) {
                 // Clearing the filter keeps the current sort and returns to page 1.
                 w.version = 0;
                 w.from.clear();
                 w.until.clear();
                 w.page = 1;
             })))
                      : QString());
}

QString pager(const AdminRequest &r, const QString &quizId, const ResultsView &v, int pages)
{
    // Each target keeps filter and sort and changes only the page; the result is already escaped
    // for an href.
    auto to = [&](int page) { return escape(v.link(r, quizId, [page](ResultsView &w) { w.page = page; })); };
    QStringList parts;
    // The first and previous links appear only after page 1, and the next and last links only
    // before the final page, so a single page shows just "Seite 1 von 1".
    if (v.page > 1)
        parts << QStringLiteral("<a href=\"%1\">Erste Seite</a>").arg(to(1))
              << QStringLiteral("<a href=\"%1\" rel=\"prev\">Vorherige Seite</a>").arg(to(v.page - 1));
    parts << QStringLiteral("<span aria-current=\"page\">Seite %1 von %2</span>").arg(v.page).arg(pages);
    if (v.page < pages)
        parts << QStringLiteral("<a href=\"%1\" rel=\"next\">Nächste Seite</a>").arg(to(v.page + 1))
              << QStringLiteral("<a href=\"%1\">Letzte Seite</a>").arg(to(pages));
    return QStringLiteral("<nav class=\"pager\" aria-label=\"Seiten der Abgaben\">%1</nav>").arg(parts.join(QLatin1Char(' ')));
}

// The page's own small styles.
const char *const kStyle = "<style>.actions{display:flex;flex-wrap:wrap;gap:.25rem 1.25rem;padding:0;list-style:none}"
                           ".pager{display:flex;flex-wrap:wrap;gap:.25rem 1rem;margin:.5rem 0}"
                           "form.filter{margin:.5rem 0 1rem}form.filter input,form.filter select{max-width:100%}"
                           "dl.facts{display:grid;grid-template-columns:max-content 1fr;gap:.2rem 1rem}dl.facts dd{margin:0}"
                           "dl.facts dt{font-weight:bold}.answer{border-top:1px solid #ccc;padding:.25rem 0 .5rem}"
                           ".answer dl{margin:.25rem 0}.answer dt{font-weight:bold}.answer dd{margin:0 0 .25rem 1rem}"
                           ".right{color:#0a6b2b}.wrong{color:#a11}.qtext,dd{overflow-wrap:anywhere}td.time{white-space:nowrap}"
                           "tbody th{background:none;font-weight:normal}caption{text-align:left}.field{display:inline-block;margin-right:.75rem}"
                           "@media (max-width:40rem){dl.facts{grid-template-columns:1fr}dl.facts dd{margin-left:1rem}}</style>";

// The right answers of each question of a published version, in the
// order of the quiz; empty when the version cannot be read.
QList<std::optional<QStringList>> rightAnswers(Store &store, const QString &quizId, int version, const QJsonArray &questions)
{
    // One entry per stored question, all nullopt at first; every failure below returns such a
    // list, and submissionPage shows each nullopt as "nicht bekannt".
    QList<std::optional<QStringList>> out(questions.size());
    QByteArray project;
    QString error;
    Quiz quiz;
    // The key comes from the project stored for the submission's own version, not from the newest
    // one.
    if (store.projectVersion(quizId, version, &project, &error) != Store::Outcome::Done || !ProjectFile::fromBytes(quiz, project))
        return out;
    // A different question count means the project cannot be matched position by position, so all
    // answers stay unknown.
    if (quiz.questions().count() != questions.size())
        return out;
    for (int i = 0; i < quiz.questions().count(); ++i) {
        const Question *q = quiz.questions().at(i);
        // A question of another kind than stored: not the same quiz.
        if (q->typeName() != questions.at(i).toObject().value(QStringLiteral("type")).toString())
            return QList<std::optional<QStringList>>(questions.size());
        // Free-text questions give their accepted answers, while every other kind is cast to
        // ChoiceQuestion and gives the texts of the options marked right.
        QStringList right;
        if (q->kind() == QuestionKind::FreeText) {
            right = static_cast<const FreeTextQuestion *>(q)->answers;
        } else {
            for (const AnswerOption &o : static_cast<const ChoiceQuestion *>(q)->options)
                if (o.right)
                    right << o.text;
        }
        // An empty list is still a known answer and shows as "(keine)", unlike nullopt.
        out[i] = right;
    }
    return out;
}

QString answerList(const QStringList &items)
{
    // Blank entries are dropped and the rest are escaped and joined with line breaks; with nothing
    // left, a muted "(keine)" is shown.
    QStringList shown;
    for (const QString &a : items)
        if (!a.trimmed().isEmpty())
            shown << escape(a);
    return shown.isEmpty() ? QStringLiteral("<span class=\"muted\">(keine)</span>") : shown.join(QStringLiteral("<br>"));
}

void quizList(AdminArea &area, AdminRequest &r)
{
    QString error;
    // Admins ask the store with 0 and other users with their own id; the list shows owners only to
    // admins.
    const QList<Store::QuizOverview> quizzes = area.store().quizOverview(r.user.admin ? 0 : r.user.id, &error);
    // Failure is detected by a non-empty error rather than by an empty list, because an empty list
    // is a normal answer that gets its own message.
    if (!error.isEmpty()) {
        area.sendUnavailable(r, error);
        return;
    }
    QString body = QLatin1String(kStyle);
    if (quizzes.isEmpty()) {
        body += r.user.admin ? QStringLiteral("<p>Auf diesem Server ist noch kein Quiz veröffentlicht.</p>")
                             : QStringLiteral("<p>Sie haben noch kein Quiz veröffentlicht. Veröffentlichen Sie ein Quiz im Editor mit "
                                              "„Veröffentlichen“; seine Ergebnisse erscheinen dann hier.</p>");
        area.sendPage(r, 200, QStringLiteral("Meine Quizze"), body);
        return;
    }
    // The German locale gives a decimal comma, so an average of 72.5 shows as "72,5 %".
    const QLocale german(QLocale::German, QLocale::Germany);
    body += QStringLiteral("<p>%1 Wählen Sie ein Quiz, um seine Abgaben zu sehen.</p>")
                .arg(r.user.admin ? QStringLiteral("Alle veröffentlichten Quizze dieses Servers, mit ihren Besitzern.")
                                  : QStringLiteral("Ihre veröffentlichten Quizze."));
    body += QStringLiteral("<div class=\"table\"><table><caption>%1</caption><thead><tr><th scope=\"col\">Titel</th>%2"
                           "<th scope=\"col\" class=\"num\">Version</th><th scope=\"col\">Veröffentlicht</th><th scope=\"col\">Zustand</th>"
                           "<th scope=\"col\" class=\"num\">Abgaben</th><th scope=\"col\" class=\"num\">Durchschnitt</th></tr></thead><tbody>")
                .arg(r.user.admin ? QStringLiteral("Alle Quizze") : QStringLiteral("Meine Quizze"),
                     r.user.admin ? QStringLiteral("<th scope=\"col\">Besitzer</th>") : QString());
    for (const Store::QuizOverview &o : quizzes) {
        const Store::Published &q = o.quiz;
        // A blank title is replaced by "(ohne Titel) " plus the id, so the row's link always has
        // text.
        const QString title = q.title.trimmed().isEmpty() ? QStringLiteral("(ohne Titel) ") + q.id : q.title;
        // The chained arg calls fill %1 to %8 in order; for non-admins the owner cell (%3) is an
        // empty string, so the column disappears together with its heading.
        body += QStringLiteral("<tr><th scope=\"row\"><a href=\"%1\">%2</a></th>%3<td class=\"num\">%4</td><td>%5</td><td>%6</td>"
                               "<td class=\"num\">%7</td><td class=\"num\">%8</td></tr>")
                    .arg(escape(r.url(quizPath(q.id))), escape(title),
                         r.user.admin ? QStringLiteral("<td>%1</td>").arg(escape(q.ownerName)) : QString())
                    .arg(q.version)
                    .arg(escape(AdminHtml::time(q.publishedAt)), escape(stateText(q, r.now)))
                    .arg(o.submissions)
                    .arg(o.averagePercent ? german.toString(*o.averagePercent, 'f', 1) + QStringLiteral(" %") : QStringLiteral("–"));
    }
    body += QStringLiteral("</tbody></table></div>");
    area.sendPage(r, 200, QStringLiteral("Meine Quizze"), body);
}

void resultsList(AdminArea &area, AdminRequest &r)
{
    Store::Published quiz;
    // quizFor returns false when it cannot supply the quiz; this handler then sends nothing more.
    if (!area.quizFor(r, r.captures.value(0), &quiz))
        return;
    Store::ResultsQuery query;
    ResultsView v = readView(r, quiz, &query);
    QList<Store::Result> rows;
    int total = 0;
    QString error;
    // Page n starts at row (n − 1) · 50; page 3, for example, reads from offset 100.
    query.offset = (v.page - 1) * kPageSize;
    if (!area.store().resultsPage(query, &rows, &total, &error)) {
        area.sendUnavailable(r, error);
        return;
    }
    // Ceiling division with a minimum of 1: 101 rows give 3 pages, and 0 rows still give 1 page.
    const int pages = qMax(1, (total + kPageSize - 1) / kPageSize);
    // A page past the end is fetched again at the last page; for example page 5 with 120 rows
    // re-reads page 3 at offset 100.
    if (v.page > pages) {
        // A page past the end (fewer rows since): the last one.
        v.page = pages;
        query.offset = (v.page - 1) * kPageSize;
        if (!area.store().resultsPage(query, &rows, &total, &error)) {
            area.sendUnavailable(r, error);
            return;
        }
    }

    const QString id = quiz.id;
    QString body = QLatin1String(kStyle);
    body += QStringLiteral("<p>Version %1, veröffentlicht am %2; %3.%4</p>")
                .arg(quiz.version)
                .arg(escape(AdminHtml::time(quiz.publishedAt)), escape(stateText(quiz, r.now)),
                     r.user.admin ? QStringLiteral(" Besitzer: %1.").arg(escape(quiz.ownerName)) : QString());
    body += QStringLiteral("<ul class=\"actions noprint\" aria-label=\"Weitere Seiten zu diesem Quiz\">"
                           "<li><a href=\"%1\">Statistik</a></li><li><a href=\"%2\">Als CSV herunterladen</a></li>"
                           "<li><a href=\"%3\">Als Excel-Datei (XLSX) herunterladen</a></li><li><a href=\"%4\">Neu bewerten</a></li>"
                           "<li><a href=\"%5\">Aufbewahrung</a></li><li><a href=\"%6\">Alle Abgaben löschen</a></li></ul>")
                .arg(escape(r.url(quizPath(id, QStringLiteral("/statistik")))), escape(r.url(quizPath(id, QStringLiteral("/export.csv")))),
                     escape(r.url(quizPath(id, QStringLiteral("/export.xlsx")))),
                     escape(r.url(quizPath(id, QStringLiteral("/neu-bewerten")))),
                     escape(r.url(quizPath(id, QStringLiteral("/aufbewahrung")))), escape(r.url(quizPath(id, QStringLiteral("/loeschen")))));
    // Every rejected part of the address is reported before the filter form, while the page still
    // shows the fallback result.
    for (const QString &problem : std::as_const(v.problems))
        body += QStringLiteral("<p class=\"error\" role=\"alert\">%1</p>").arg(escape(problem));
    body += filterForm(r, quiz, v);

    const bool filtered = v.version || !v.from.isEmpty() || !v.until.isEmpty();
    // Without rows the message depends on whether a filter caused the empty result, and no table
    // or pager is drawn.
    if (total == 0) {
        body += filtered ? QStringLiteral("<p>Keine Abgabe passt zu diesem Filter.</p>")
                         : QStringLiteral("<p>Zu diesem Quiz gibt es noch keine Abgabe.</p>");
        area.sendPage(r, 200, QStringLiteral("Ergebnisse: ") + quiz.title, body);
        return;
    }
    const QString orderName = v.order == QLatin1String("name")       ? QStringLiteral("Name oder Zugangscode")
                              : v.order == QLatin1String("ergebnis") ? QStringLiteral("Ergebnis")
                                                                     : QStringLiteral("Zeit");
    // German singular and plural: "1 Abgabe … passt" against "n Abgaben … passen".
    const QString counted = total == 1 ? QStringLiteral("1 Abgabe") : QStringLiteral("%1 Abgaben").arg(total);
    body += filtered ? QStringLiteral("<p>%1 %2 zum Filter.</p>").arg(counted, total == 1 ? QStringLiteral("passt") : QStringLiteral("passen"))
                     : QStringLiteral("<p>%1.</p>").arg(counted);
    // The pager appears above the table every time, and below it only when there is more than one
    // page.
    body += pager(r, id, v, pages);
    body += QStringLiteral("<div class=\"table\"><table><caption>Abgaben, sortiert nach %1 (%2), Seite %3 von %4</caption>"
                           "<thead><tr>%5%6%7<th scope=\"col\" class=\"num\">Prozent</th><th scope=\"col\">Verspätet</th>"
                           "<th scope=\"col\">Bewertet mit</th></tr></thead><tbody>")
                .arg(orderName, v.descending ? QStringLiteral("absteigend") : QStringLiteral("aufsteigend"))
                .arg(v.page)
                .arg(pages)
                .arg(sortHeading(r, id, v, QStringLiteral("zeit"), QStringLiteral("Zeit")),
                     sortHeading(r, id, v, QStringLiteral("name"), QStringLiteral("Name oder Zugangscode")),
                     sortHeading(r, id, v, QStringLiteral("ergebnis"), QStringLiteral("Ergebnis"), QStringLiteral("num")));
    for (const Store::Result &s : std::as_const(rows)) {
        const QString who = participant(s);
        // Each row links to the submission page registered in addQuizPages under /abgabe/<id>.
        const QString link = r.url(quizPath(id, QStringLiteral("/abgabe/%1").arg(s.id)));
        body += QStringLiteral("<tr><td class=\"time\">%1</td><th scope=\"row\"><a href=\"%2\">%3</a></th><td class=\"num\">%4 von %5</td>"
                               "<td class=\"num\">%6</td><td>%7</td><td>%8</td></tr>")
                    .arg(storedTime(s.time), escape(link),
                         who.isEmpty() ? QStringLiteral("Abgabe Nr. %1 (ohne Namen)").arg(s.id) : escape(who))
                    .arg(s.right)
                    .arg(s.scored)
                    .arg(percentText(s), s.late ? QStringLiteral("verspätet") : QString(), keySourceText(s.keySource));
    }
    body += QStringLiteral("</tbody></table></div>");
    if (pages > 1)
        body += pager(r, id, v, pages);
    area.sendPage(r, 200, QStringLiteral("Ergebnisse: ") + quiz.title, body);
}

void submissionPage(AdminArea &area, AdminRequest &r)
{
    Store::Published quiz;
    if (!area.quizFor(r, r.captures.value(0), &quiz))
        return;
    bool ok = false;
    // The route allows at most 18 digits, which always fit into a qint64; if parsing still fails,
    // the outcome counts as Missing.
    const qint64 sid = r.captures.value(1).toLongLong(&ok);
    Store::Row s;
    QString error;
    // A store failure answers as unavailable, and any outcome other than Done (missing, another
    // quiz's submission and the like) answers 404.
    const Store::Outcome found = ok ? area.store().quizSubmission(quiz.id, sid, &s, &error) : Store::Outcome::Missing;
    if (found == Store::Outcome::Failed) {
        area.sendUnavailable(r, error);
        return;
    }
    if (found != Store::Outcome::Done) {
        area.sendNotFound(r);
        return;
    }

    QString body = QLatin1String(kStyle);
    body += QStringLiteral("<p class=\"noprint\"><a href=\"%1\">Zurück zu den Ergebnissen von „%2“</a></p>")
                .arg(escape(r.url(quizPath(quiz.id))), escape(quiz.title));
    QString facts = QStringLiteral("<dt>Quiz</dt><dd>%1</dd><dt>Version</dt><dd>%2</dd><dt>Zeit</dt><dd>%3</dd>")
                        .arg(escape(quiz.title))
                        .arg(s.quizVersion)
                        .arg(storedTime(s.time));
    if (!s.accessCode.isEmpty())
        facts += QStringLiteral("<dt>Zugangscode</dt><dd>%1</dd>").arg(escape(s.accessCode));
    // Address fields are listed in the configured order and only when the submission stored that
    // input; a stored but blank value shows "(leer)".
    for (const AddressField &f : Settings::addressFields()) {
        const QString input = QLatin1String(f.input);
        if (s.address.contains(input))
        {
            const QString value = s.address.value(input).toString();
            facts += QStringLiteral("<dt>%1</dt><dd>%2</dd>")
                         .arg(escape(fieldName(input)), value.trimmed().isEmpty() ? QStringLiteral("<span class=\"muted\">(leer)</span>") : escape(value));
        }
    }
    facts += QStringLiteral("<dt>Ergebnis</dt><dd>%1 von %2 (%3)</dd><dt>Verspätet</dt><dd>%4</dd><dt>Bewertet mit</dt><dd>%5</dd>")
                 .arg(s.right)
                 .arg(s.scored)
                 .arg(percentText(s), s.late ? QStringLiteral("ja, nach Ablauf der Bearbeitungszeit") : QStringLiteral("nein"),
                      keySourceText(s.keySource));
    body += QStringLiteral("<dl class=\"facts\">%1</dl>").arg(facts);

    body += QStringLiteral("<h2>Antworten</h2>");
    // The key is read for the version the submission was made with, so its right answers belong to
    // the questions that were shown.
    const auto right = rightAnswers(area.store(), quiz.id, s.quizVersion, s.questions);
    for (qsizetype i = 0; i < s.questions.size(); ++i) {
        // Each stored question is an object with "text", an "answers" array and "right", which is
        // a bool only when the question was scored.
        const QJsonObject q = s.questions.at(i).toObject();
        QStringList given;
        for (const QJsonValue &a : q.value(QStringLiteral("answers")).toArray())
            given << a.toString();
        const QJsonValue mark = q.value(QStringLiteral("right"));
        // A missing or non-bool "right" means the question was not scored, which differs from a
        // false mark.
        const QString markText = !mark.isBool() ? QStringLiteral("<span class=\"muted\">nicht bewertet</span>")
                                 : mark.toBool() ? QStringLiteral("<span class=\"right\">✓ richtig</span>")
                                                 : QStringLiteral("<span class=\"wrong\">✗ falsch</span>");
        // The question text goes through HtmlFilter::questionText rather than escape(), while the
        // given and right answers are escaped in answerList.
        body += QStringLiteral("<section class=\"answer\" aria-labelledby=\"frage%1\"><h3 id=\"frage%1\">Frage %1</h3>"
                               "<div class=\"qtext\">%2</div><dl><dt>Antwort</dt><dd>%3</dd><dt>Bewertung</dt><dd>%4</dd>"
                               "<dt>Richtige Antwort</dt><dd>%5</dd></dl></section>")
                    .arg(i + 1)
                    .arg(HtmlFilter::questionText(q.value(QStringLiteral("text")).toString()), answerList(given), markText,
                         right.value(i) ? answerList(*right.value(i)) : QStringLiteral("<span class=\"muted\">nicht bekannt</span>"));
    }
    // The heading "Antworten" still stands above this note for an empty submission.
    if (s.questions.isEmpty())
        body += QStringLiteral("<p>Diese Abgabe enthält keine Fragen.</p>");
    body += QStringLiteral("<p class=\"noprint\"><a href=\"%1\">Diese Abgabe löschen</a></p>")
                .arg(escape(r.url(quizPath(quiz.id, QStringLiteral("/abgabe/%1/loeschen").arg(s.id)))));
    area.sendPage(r, 200, QStringLiteral("Abgabe vom ") + AdminHtml::time(QDateTime::fromString(s.time, Qt::ISODate).toSecsSinceEpoch()),
                  body);
}

void exportCsv(AdminArea &area, AdminRequest &r)
{
    Store::Published quiz;
    if (!area.quizFor(r, r.captures.value(0), &quiz))
        return;
    QString error;
    // Loads every submission of the quiz in one call; as in quizList, failure is signalled by a
    // non-empty error.
    const QList<Store::Row> rows = area.store().quizSubmissions(quiz.id, &error);
    if (!error.isEmpty()) {
        area.sendUnavailable(r, error);
        return;
    }
    // The file name follows fileName(), for example title "Mathe" gives "Mathe <date>.csv".
    area.sendDownload(r, "text/csv; charset=utf-8", fileName(quiz.title, r.now, QStringLiteral("csv")), ResultsExport::csv(rows));
}

} // namespace

void addQuizPages(AdminArea &area)
{
    // The first capture is the quiz id, letters, digits, "_" and "-"; the submission route adds a
    // second capture with the submission number.
    const QString quiz = QStringLiteral("quiz/([A-Za-z0-9_-]+)");
    // The lambdas hold area by reference, so area must outlive the registered routes; the empty
    // path is the area's start page, Meine Quizze.
    area.get(QString(), [&area](AdminRequest &r) { quizList(area, r); });
    area.get(quiz, [&area](AdminRequest &r) { resultsList(area, r); });
    area.get(quiz + QStringLiteral("/abgabe/([0-9]{1,18})"), [&area](AdminRequest &r) { submissionPage(area, r); });
    area.get(quiz + QStringLiteral("/export\\.csv"), [&area](AdminRequest &r) { exportCsv(area, r); });
}
