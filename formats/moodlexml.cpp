/*
 * Reads and writes Moodle XML question banks. Reading converts the bytes from a code page when
 * they are not valid UTF-8; parseXml then streams each child of the root to QuestionReader::take.
 * take builds a question for each supported type, turns embedded files into data: addresses and
 * notes what cannot be kept. A parse error or a wrong root discards everything gathered. Cloze
 * questions go through nextGap and gapAnswers into a free-text question with one field per gap.
 * Writing emits a quiz element through Writer and writes a free-text question with several fields
 * as cloze text, which the reader turns back into fields.
 */
#include "moodlexml.h"

#include "banksupport.h"
#include "markup.h"
#include "textinput.h"
#include "textcodec.h"
#include "xmlelement.h"

#include <QHash>
#include <algorithm>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>
#include <QXmlStreamWriter>

using namespace QuestionBank;
using namespace QuestionBank::Support;

namespace MoodleXml {

namespace {

// The German names of the question types that are skipped.
QString typeDisplayName(const QString &type)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("matching"), QStringLiteral("Zuordnung")},
        {QStringLiteral("randomsamatch"), QStringLiteral("Zufällige Kurzantwort-Zuordnung")},
        {QStringLiteral("ordering"), QStringLiteral("Anordnung")},
        {QStringLiteral("ddwtos"), QStringLiteral("Drag and Drop in Text")},
        {QStringLiteral("ddimageortext"), QStringLiteral("Drag and Drop auf Bild")},
        {QStringLiteral("ddmarker"), QStringLiteral("Drag and Drop Markierungen")},
        {QStringLiteral("gapselect"), QStringLiteral("Lückentext-Auswahl")},
        {QStringLiteral("calculated"), QStringLiteral("Berechnet")},
        {QStringLiteral("calculatedsimple"), QStringLiteral("Einfach berechnet")},
        {QStringLiteral("calculatedmulti"), QStringLiteral("Berechnete Multiple Choice")},
        {QStringLiteral("description"), QStringLiteral("Beschreibung")},
        {QStringLiteral("random"), QStringLiteral("Zufallsfrage")},
        {QStringLiteral("multianswer"), QStringLiteral("Lückentext")},
    };
    const auto it = names.constFind(type);
    // An unknown type is shown by its own type string, and an empty type as having none.
    return it != names.cend() ? *it : (type.isEmpty() ? QStringLiteral("ohne Typ") : type);
}

QString childText(const XmlElement *parent, const QString &name)
{
    // A null parent or a missing child gives an empty string, so chains of child lookups need no
    // checks.
    const XmlElement *e = parent ? parent->child(name) : nullptr;
    QString t;
    if (e)
        e->readText(&t);
    return t;
}

// The file type of an embedded file, from its name.
QString mimeType(const QString &fileName)
{
    // The extension is the part after the last dot, in lower case. A name without a dot yields the
    // whole name, which maps to the generic type.
    const QString ext = fileName.section(QLatin1Char('.'), -1).toLower();
    if (ext == QLatin1String("png")) return QStringLiteral("image/png");
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("gif")) return QStringLiteral("image/gif");
    if (ext == QLatin1String("svg")) return QStringLiteral("image/svg+xml");
    if (ext == QLatin1String("webp")) return QStringLiteral("image/webp");
    if (ext == QLatin1String("bmp")) return QStringLiteral("image/bmp");
    return QStringLiteral("application/octet-stream");
}

// Receives one root child at a time during parsing. m_q points at the current question only while
// take runs, and the private helpers read from it.
class QuestionReader
{
public:
    QuestionReader(ImportResult &result)
        : m_result(result)
    {
    }

    void take(XmlElement &q)
    {
        // Other children of the root are ignored without a note.
        if (q.name != QLatin1String("question"))
            return;
        const QString type = q.attribute(u"type");
        if (type == QLatin1String("category")) {
            // Categories are not counted, so question numbers in notes pass over them.
            const QString path = childText(q.child(QStringLiteral("category")), QStringLiteral("text"));
            m_result.notes << QStringLiteral("Die Kategorie %1 wird nicht übernommen.").arg(quoted(path));
            return;
        }
        ++m_number;
        m_q = &q;
        // Reset for each question, so each one can get its own feedback note.
        m_feedbackNoted = false;
        std::unique_ptr<Question> made;
        // A numerical question is read like a short answer, and an essay becomes a free-text
        // question with one empty field. Any other type is skipped with a note and yields no
        // question.
        if (type == QLatin1String("multichoice"))
            made = multichoice();
        else if (type == QLatin1String("truefalse"))
            made = trueFalse();
        else if (type == QLatin1String("shortanswer") || type == QLatin1String("numerical"))
            made = shortAnswer(type == QLatin1String("numerical"));
        else if (type == QLatin1String("essay"))
            made = freeText({QString()});
        else if (type == QLatin1String("multianswer"))
            made = cloze();
        else
            skip(type);
        if (made) {
            made->name = TextInput::toCrLf(childText(q.child(QStringLiteral("name")), QStringLiteral("text")));
            // A cloze question has its text already, with the gaps taken out.
            if (type != QLatin1String("multianswer"))
                made->caption = richText(q.child(QStringLiteral("questiontext")));
            made->hint = richText(q.child(QStringLiteral("generalfeedback")));
            m_result.questions.push_back(std::move(made));
        }
        // Cleared so that no helper reads this element after take returns.
        m_q = nullptr;
    }

private:
    void note(const QString &text) { m_result.notes << about(m_number) + text; }

    void skip(const QString &type, const QString &why = QString())
    {
        // Gives the question number and the type's display name, and the reason after a colon when
        // one is given.
        m_result.notes << QStringLiteral("Frage %1 (%2) wurde übersprungen%3.")
                              .arg(m_number)
                              .arg(typeDisplayName(type), why.isEmpty() ? QString() : QStringLiteral(": ") + why);
    }

    // The text of an element holding "text" and embedded files, turned into
    // HTML after the element's format; files become data: addresses.
    QString richText(const XmlElement *holder, const QString &fallbackFormat = QStringLiteral("html"))
    {
        if (!holder)
            return {};
        // The element's own format attribute wins; the fallback applies only when that attribute
        // is missing. Any unknown format, html included, is taken as HTML unchanged.
        QString format = holder->attribute(u"format");
        if (format.isEmpty())
            format = fallbackFormat;
        const QString raw = childText(holder, QStringLiteral("text"));
        QString html;
        if (format == QLatin1String("plain_text"))
            html = Markup::plainToHtml(raw);
        else if (format == QLatin1String("markdown"))
            html = Markup::markdownToHtml(raw);
        else if (format == QLatin1String("moodle_auto_format"))
            html = Markup::autoToHtml(raw);
        else
            html = raw;
        // Files are embedded after the conversion, so references produced by Markdown links and
        // pictures are replaced too.
        if (html.contains(QLatin1String("@@PLUGINFILE@@")))
            html = embedFiles(*holder, html);
        return TextInput::toCrLf(html);
    }

    // Replaces every @@PLUGINFILE@@ reference by a data: address of the
    // embedded file it names, in one pass over the text. A picture whose
    // file is missing is taken out, other references to it are emptied, so
    // that nothing refers to a file that is not there.
    QString embedFiles(const XmlElement &holder, const QString &html)
    {
        QHash<QString, const XmlElement *> files;
        // Files are keyed by path plus name, with "/" for an empty path, so a file with no path
        // named a.png is found as "/a.png". A file that is not base64 gets no key, and references
        // to it count as missing.
        for (const XmlElement &f : holder.children) {
            if (f.name != QLatin1String("file") || f.attribute(u"encoding") != QLatin1String("base64"))
                continue;
            QString path = f.attribute(u"path");
            if (path.isEmpty())
                path = QStringLiteral("/");
            files.insert(path + f.attribute(u"name"), &f);
        }
        static const QString kMark = QStringLiteral("@@PLUGINFILE@@");
        constexpr qsizetype kMaxTextChars = 64 * 1024 * 1024;
        QHash<QString, QString> addresses;
        QString out;
        out.reserve(html.size());
        bool missing = false;
        qsizetype pos = 0;
        for (qsizetype at = html.indexOf(kMark); at >= 0; at = html.indexOf(kMark, pos)) {
            out += QStringView(html).sliced(pos, at - pos);
            qsizetype end = at + kMark.size();
            // A reference ends at a quote, a tag bracket, whitespace, "?" or "#". In
            // "@@PLUGINFILE@@/a.png?x" the name is "/a.png", and "?x" stays in the text.
            while (end < html.size() && !QStringLiteral("\"'<> \t\r\n?#").contains(html[end]))
                ++end;
            // Moodle writes the name as it is or percent-encoded.
            const QString ref = QUrl::fromPercentEncoding(html.mid(at + kMark.size(), end - at - kMark.size()).toUtf8());
            pos = end;
            if (const XmlElement *f = files.value(ref)) {
                // Each file is encoded once per text; later references to it reuse the address.
                auto it = addresses.find(ref);
                if (it == addresses.end()) {
                    QString data;
                    f->readText(&data);
                    static const QRegularExpression blanks(QStringLiteral("\\s+"));
                    // Whitespace inside the base64 text is removed so that the address is one
                    // unbroken token.
                    data.remove(blanks);
                    it = addresses.insert(ref, QStringLiteral("data:") + mimeType(ref) + QStringLiteral(";base64,") + data);
                }
                // A text that names one picture again and again would grow
                // without bound; beyond the limit the picture counts as missing.
                if (out.size() + it->size() <= kMaxTextChars) {
                    out += *it;
                    continue;
                }
            }
            // A reference that is outside an <img> tag and has no usable file is dropped, and
            // nothing is written in its place.
            missing = true;
            // Inside an <img> tag (its start within the last few hundred
            // characters): the whole tag goes.
            const qsizetype from = std::max<qsizetype>(0, out.size() - 512);
            const qsizetype back = QStringView(out).sliced(from).lastIndexOf(QLatin1Char('<'));
            const qsizetype open = back < 0 ? -1 : from + back;
            if (open >= 0 && out.indexOf(QLatin1Char('>'), open) < 0 && QStringView(out).sliced(open).startsWith(u"<img", Qt::CaseInsensitive)) {
                const qsizetype close = html.indexOf(QLatin1Char('>'), end);
                out.truncate(open);
                pos = close < 0 ? html.size() : close + 1;
            }
        }
        // Appends the text after the last reference, or the whole text when none was handled.
        out += QStringView(html).sliced(pos);
        if (missing)
            note(QStringLiteral("Ein Bild oder eine Datei, auf die der Text verweist, fehlt in der Datei und wurde entfernt."));
        return out;
    }

    // Said once per question: the quiz has no place for feedback on answers.
    void feedbackNote(const XmlElement &answer)
    {
        // Nothing is said when the answer's feedback is blank.
        if (m_feedbackNoted || childText(answer.child(QStringLiteral("feedback")), QStringLiteral("text")).trimmed().isEmpty())
            return;
        m_feedbackNoted = true;
        note(QStringLiteral("Rückmeldungen zu einzelnen Antworten werden nicht übernommen."));
    }

    // One answer of the current question. element is kept so that a numerical answer's tolerance
    // can be read; it points into the element passed to take.
    struct Answer {
        double fraction = 0;
        QString text;
        const XmlElement *element = nullptr;
    };

    // Rich answers go through richText with HTML as fallback. Plain ones keep their text as
    // written, with CR LF breaks, for short answers and true-false. Every answer is checked for
    // feedback along the way.
    std::vector<Answer> answers(bool rich)
    {
        std::vector<Answer> list;
        for (const XmlElement &a : m_q->children) {
            if (a.name != QLatin1String("answer"))
                continue;
            Answer answer;
            answer.fraction = a.attribute(u"fraction").toDouble();
            answer.element = &a;
            feedbackNote(a);
            if (rich)
                answer.text = richText(&a, QStringLiteral("html"));
            else
                answer.text = TextInput::toCrLf(childText(&a, QStringLiteral("text")));
            list.push_back(std::move(answer));
        }
        return list;
    }

    // A grade of at least 99.99 counts as full, the same threshold the GIFT reader uses.
    static bool full(double fraction) { return fraction >= 99.99; }

    std::unique_ptr<Question> multichoice()
    {
        // A missing <single> element, or any value other than "false" or "0", means single choice.
        const QString single = childText(m_q, QStringLiteral("single")).trimmed().toLower();
        const bool isSingle = single != QLatin1String("false") && single != QLatin1String("0");
        const std::vector<Answer> list = answers(true);
        std::unique_ptr<ChoiceQuestion> q;
        if (isSingle)
            q = std::make_unique<SingleChoiceQuestion>();
        else
            q = std::make_unique<MultipleChoiceQuestion>();
        int rights = 0;
        for (const Answer &a : list) {
            // Single choice needs a full grade to be right; multiple choice counts any positive
            // grade. A 50 percent answer in a single choice is marked wrong, with a note.
            const bool right = isSingle ? full(a.fraction) : a.fraction > 0;
            rights += right;
            if (isSingle && a.fraction > 0 && !right)
                note(QStringLiteral("Die Antwort %1 hat %2 der Punkte und gilt als falsch.").arg(quoted(a.text), percent(a.fraction)));
            q->options.push_back({a.text, right});
        }
        if (rights == 0)
            note(QStringLiteral("Keine Antwort ist ganz richtig."));
        return q;
    }

    std::unique_ptr<Question> trueFalse()
    {
        // Only an answer whose text is "true", ignoring case and surrounding blanks, decides the
        // result. Without such an answer, "Falsch" is the right option.
        bool trueRight = false;
        for (const Answer &a : answers(false))
            if (a.text.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                trueRight = full(a.fraction);
        auto q = std::make_unique<SingleChoiceQuestion>();
        q->options.push_back({QStringLiteral("Wahr"), trueRight});
        q->options.push_back({QStringLiteral("Falsch"), !trueRight});
        return q;
    }

    std::unique_ptr<Question> shortAnswer(bool numerical)
    {
        const std::vector<Answer> list = answers(false);
        const Answer *first = nullptr;
        for (const Answer &a : list)
            if (full(a.fraction) && !first)
                first = &a;
        // A question with no fully graded answer is skipped. The skip note names its type as
        // Numerisch or Kurzantwort.
        if (!first) {
            skip(numerical ? QStringLiteral("Numerisch") : QStringLiteral("Kurzantwort"), QStringLiteral("keine Antwort ist ganz richtig"));
            return nullptr;
        }
        QStringList others;
        for (const Answer &a : list) {
            if (&a == first || a.fraction <= 0)
                continue;
            others << (full(a.fraction) ? quoted(a.text) : quoted(a.text) + QStringLiteral(" (") + percent(a.fraction) + QLatin1Char(')'));
        }
        if (!others.isEmpty())
            note(QStringLiteral("Weitere akzeptierte Antworten werden nicht übernommen: %1.").arg(others.join(QStringLiteral(", "))));
        if (numerical) {
            // The tolerance belongs to the first full answer; a blank or zero tolerance gives no
            // note.
            const QString tolerance = childText(first->element, QStringLiteral("tolerance")).trimmed();
            if (!tolerance.isEmpty() && tolerance.toDouble() != 0)
                note(QStringLiteral("Die Toleranz ±%1 wird nicht übernommen; erwartet wird genau %2.").arg(tolerance, first->text.trimmed()));
        }
        // A numerical answer is trimmed; a short answer keeps its blanks.
        return freeText({numerical ? first->text.trimmed() : first->text});
    }

    std::unique_ptr<Question> cloze();

    ImportResult &m_result;
    XmlElement *m_q = nullptr;
    int m_number = 0;
    bool m_feedbackNoted = false;
};

// One gap of a cloze text: {weight:TYPE:answers}.
struct Gap {
    // start is the "{" and end is one past the matching "}", so text.mid(start, end - start) is
    // the whole gap.
    qsizetype start = 0, end = 0; // the braces, end after "}"
    QString type;
    QString body;
};

// The next gap at or after from. Scans forward only: when no unescaped "}"
// follows, no later gap can close either, and the search ends, so a text
// of many unclosed gaps is read once.
bool nextGap(const QString &text, qsizetype from, Gap *gap)
{
    // A gap is "{", optional digits, ":", a type of capitals or "_", ":", and then a body up to
    // the first unescaped "}". "{1:SA:=Paris}" gives type SA and body "=Paris". A "{" that does
    // not start this pattern is passed over, and the search goes on at the next "{".
    const qsizetype n = text.size();
    for (qsizetype open = text.indexOf(QLatin1Char('{'), from); open >= 0; open = text.indexOf(QLatin1Char('{'), open + 1)) {
        qsizetype i = open + 1;
        // Only ASCII digits are accepted, even though isDigit also accepts other Unicode digits.
        while (i < n && text[i].isDigit() && text[i].unicode() < 128)
            ++i;
        if (i >= n || text[i] != QLatin1Char(':'))
            continue;
        const qsizetype typeStart = ++i;
        while (i < n && ((text[i] >= QLatin1Char('A') && text[i] <= QLatin1Char('Z')) || text[i] == QLatin1Char('_')))
            ++i;
        if (i == typeStart || i >= n || text[i] != QLatin1Char(':'))
            continue;
        const qsizetype bodyStart = ++i;
        while (i < n && text[i] != QLatin1Char('}'))
            i += text[i] == QLatin1Char('\\') ? 2 : 1;
        if (i >= n)
            return false;
        gap->start = open;
        gap->end = i + 1;
        gap->type = text.mid(typeStart, bodyStart - 1 - typeStart);
        gap->body = text.mid(bodyStart, i - bodyStart);
        return true;
    }
    return false;
}

// The answers of a gap, split at unescaped "~", with their grade:
// "=a" or "%100%a" is fully right, "%50%a" half; feedback after "#" dropped.
struct GapAnswer {
    // Percent of the points; 0 when there is neither "=" nor a complete %n% prefix.
    double fraction = 0;
    QString text;
};

std::vector<GapAnswer> gapAnswers(const QString &body)
{
    std::vector<GapAnswer> list;
    QString current;
    auto finish = [&] {
        GapAnswer a;
        QString t = current;
        current.clear();
        // Feedback after an unescaped "#".
        QString text;
        // Escapes are resolved here, and the first unescaped "#" ends the answer: "a\#b#fb" yields
        // "a#b".
        for (qsizetype i = 0; i < t.size(); ++i) {
            if (t[i] == QLatin1Char('\\') && i + 1 < t.size()) {
                text += t[++i];
                continue;
            }
            if (t[i] == QLatin1Char('#'))
                break;
            text += t[i];
        }
        t = text;
        if (t.startsWith(QLatin1Char('='))) {
            a.fraction = 100;
            t.remove(0, 1);
        } else if (t.startsWith(QLatin1Char('%'))) {
            // A "%" with no closing "%" leaves the grade at 0 and the text unchanged.
            const qsizetype e = t.indexOf(QLatin1Char('%'), 1);
            if (e > 0) {
                a.fraction = t.mid(1, e - 1).toDouble();
                t.remove(0, e + 1);
            }
        }
        // References are turned back to characters, matching the HTML escape that clozeEscaped
        // applies, so "&amp;" in a gap becomes "&".
        a.text = Markup::unescapeBasic(t.trimmed());
        list.push_back(std::move(a));
    };
    // The split at "~" still sees the escapes, so "\~" stays inside one answer.
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] == QLatin1Char('\\') && i + 1 < body.size()) {
            // Kept escaped for the feedback split; resolved in finish.
            current += body[i];
            current += body[++i];
        } else if (body[i] == QLatin1Char('~')) {
            finish();
        } else {
            current += body[i];
        }
    }
    // Finishes the last answer. An empty body gives one empty answer graded 0.
    finish();
    return list;
}

std::unique_ptr<Question> QuestionReader::cloze()
{
    // Only gap types that take a typed answer can become fields. Any other type, such as
    // MULTICHOICE, makes the whole question skipped.
    static const QSet<QString> textGaps = {QStringLiteral("SHORTANSWER"), QStringLiteral("SA"), QStringLiteral("MW"),
                                           QStringLiteral("SHORTANSWER_C"), QStringLiteral("SAC"), QStringLiteral("MWC"),
                                           QStringLiteral("NUMERICAL"), QStringLiteral("NM")};
    // The text has already been converted by its format, so gaps are searched in the HTML.
    const QString text = richText(m_q->child(QStringLiteral("questiontext")));
    // Cloze gaps are written in the question text; no format turns them into
    // anything else.
    QString caption;
    QStringList expected;
    qsizetype pos = 0;
    qsizetype lastTextEnd = 0; // caption length before the trailing run of gaps
    bool trailingRun = false;
    Gap m;
    if (!nextGap(text, 0, &m)) {
        skip(QStringLiteral("multianswer"), QStringLiteral("der Text enthält keine Lücke"));
        return nullptr;
    }
    for (bool found = true; found; found = nextGap(text, pos, &m)) {
        const QString type = m.type;
        if (!textGaps.contains(type)) {
            skip(QStringLiteral("multianswer"), QStringLiteral("die Lücke %1 ist vom Typ %2").arg(expected.size() + 1).arg(type));
            return nullptr;
        }
        // "&#123;" is the writer's form for a literal brace. It is turned back only in text
        // outside gaps, after the gaps have been found, so a written brace is never read as a gap.
        const QString between = text.mid(pos, m.start - pos).replace(QLatin1String("&#123;"), QLatin1String("{"));
        // lastTextEnd ends up as the caption length just before the last gap that follows real
        // text. Later gaps separated only by blanks leave it unchanged, so in "Text {a} {b}" it
        // marks the end of "Text ".
        if (!between.trimmed().isEmpty() || !trailingRun) {
            caption += between;
            lastTextEnd = caption.size();
            trailingRun = true;
        } else {
            caption += between;
        }
        const std::vector<GapAnswer> answers = gapAnswers(m.body);
        const GapAnswer *first = nullptr;
        for (const GapAnswer &a : answers)
            if (a.fraction >= 99.99 && !first)
                first = &a;
        // A single gap without a full answer drops the whole question.
        if (!first) {
            skip(QStringLiteral("multianswer"), QStringLiteral("die Lücke %1 hat keine ganz richtige Antwort").arg(expected.size() + 1));
            return nullptr;
        }
        QStringList others;
        for (const GapAnswer &a : answers)
            if (&a != first && a.fraction > 0)
                others << quoted(a.text);
        if (!others.isEmpty())
            note(QStringLiteral("Lücke %1: weitere akzeptierte Antworten werden nicht übernommen: %2.")
                     .arg(expected.size() + 1)
                     .arg(others.join(QStringLiteral(", "))));
        // A numerical gap keeps only the value before ":". A non-zero tolerance is noted.
        if (type == QLatin1String("NUMERICAL") || type == QLatin1String("NM")) {
            const QString t = first->text;
            const qsizetype colon = t.indexOf(QLatin1Char(':'));
            if (colon >= 0 && t.mid(colon + 1).toDouble() != 0)
                note(QStringLiteral("Lücke %1: die Toleranz ±%2 wird nicht übernommen.").arg(expected.size() + 1).arg(t.mid(colon + 1)));
            expected << (colon >= 0 ? t.left(colon).trimmed() : t);
        } else {
            expected << first->text;
        }
        // The gap is replaced by its field number, "[1]", "[2]", and so on: the same markers
        // withGaps looks for on export.
        caption += QStringLiteral("[%1]").arg(expected.size());
        pos = m.end;
    }
    const QString rest = text.mid(pos).replace(QLatin1String("&#123;"), QLatin1String("{"));
    // "Capital: {1:SA:=Paris} {1:SA:=Rome}" gives the caption "Capital:" with two fields. With "
    // and more" after the gaps, the caption is "Capital: [1] [2] and more".
    if (rest.trimmed().isEmpty()) {
        // Gaps that end the text are the fields below it: the page shows
        // the fields after the question, so they get no number in the text.
        caption.truncate(lastTextEnd);
        while (caption.endsWith(QLatin1Char(' ')))
            caption.chop(1);
    } else {
        caption += rest;
    }
    // The caption set by freeText is replaced by the text with numbered gaps.
    auto q = freeText(expected);
    q->caption = caption;
    return q;
}

} // namespace

QuestionBank::ImportResult read(const QByteArray &input)
{
    ImportResult result;
    QByteArray data = input;
    // A file without a declared encoding (or one that claims UTF-8) whose
    // bytes are no UTF-8 was saved by an editor in Windows-1252.
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(data, u'<');
    if ((!marked || *marked == QStringConverter::Utf8) && !data.startsWith("\xef\xbb\xbf") && data.size() <= XmlLimits::kMaxFileBytes) {
        const QByteArray head = data.left(200);
        // Only a declaration within the first 200 bytes is inspected. A declared encoding other
        // than UTF-8 is left to the parser.
        const qsizetype declEnd = head.startsWith("<?xml") ? head.indexOf("?>") : -1;
        const QByteArray decl = declEnd > 0 ? head.left(declEnd).toLower() : QByteArray();
        if (!decl.contains("encoding") || decl.contains("utf-8")) {
            QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
            const QString decoded = utf8(data);
            // The whole file is decoded once just to test it. On error, TextCodec::fromCodePage
            // converts the bytes and they are re-encoded as UTF-8 before parsing.
            if (utf8.hasError()) {
                data = TextCodec::fromCodePage(data).toUtf8();
                result.notes << QStringLiteral("Die Datei ist kein gültiges UTF-8 und wurde als Windows-1252 gelesen.");
            }
        }
    }
    QuestionReader reader(result);
    XmlChildStream stream;
    // Each child of the root is passed to the reader as the parser produces it.
    stream.take = [&reader](XmlElement &child) { reader.take(child); };
    XmlElement root;
    QString reason;
    qint64 line = 0;
    QString syntax;
    if (!parseXml(data, &root, &reason, stream, &line, &syntax)) {
        // Any failure replaces the result, dropping the questions and notes gathered so far. The
        // error is the reason if there is one, else the line with the syntax message, else a
        // generic message for the first line.
        result = ImportResult();
        if (!reason.isEmpty())
            result.error = QStringLiteral("Die Moodle-XML-Datei wird nicht gelesen: ") + reason;
        else if (line > 0)
            result.error = QStringLiteral("Zeile %1: Die Datei ist kein gültiges XML (%2).").arg(line).arg(syntax);
        else
            result.error = QStringLiteral("Zeile 1: Die Datei ist kein gültiges XML (ungültige Zeichen oder Kodierung).");
        return result;
    }
    // The root's name is checked only after parsing, so questions read under another root are
    // gathered first and then discarded here.
    if (root.name != QLatin1String("quiz")) {
        result = ImportResult();
        result.error = QStringLiteral("Zeile 1: Die Datei ist kein Moodle XML: Das Wurzelelement heißt %1, erwartet wird „quiz“.")
                           .arg(quoted(root.name));
    }
    return result;
}

namespace {

// Five decimals with trailing zeros and the point removed, as in the GIFT writer: 100/3 gives
// "33.33333" and -100/2 gives "-50".
QString number(double v)
{
    QString s = QString::number(v, 'f', 5);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// Escapes a cloze answer: the reserved characters of the gap syntax with a
// backslash, and the question text's HTML around it.
QString clozeEscaped(const QString &answer)
{
    QString out;
    // HTML escaping comes first, then a backslash before "}", "#", "~", "/" and "\": "a}b" becomes
    // "a\}b" and "x&y" becomes "x&amp;y". gapAnswers and unescapeBasic turn both back.
    for (const QChar c : Markup::escape(answer)) {
        if (QStringLiteral("}#~/\\").contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Wraps a QXmlStreamWriter that writes into the given byte array with two-space indentation. write
// uses m_xml directly for the document and the root element.
class Writer
{
public:
    explicit Writer(QByteArray *out)
        : m_xml(out)
    {
        m_xml.setAutoFormatting(true);
        m_xml.setAutoFormattingIndent(2);
    }

    // The text is reduced to LF breaks and stripped of characters XML cannot carry before it is
    // written as the text child.
    void textElement(const QString &name, const QString &text, const QString &format = QString())
    {
        m_xml.writeStartElement(name);
        if (!format.isEmpty())
            m_xml.writeAttribute(QStringLiteral("format"), format);
        m_xml.writeTextElement(QStringLiteral("text"), xmlSafe(lfOnly(text)));
        m_xml.writeEndElement();
    }

    void answer(const QString &fraction, const QString &text, const QString &format = QStringLiteral("html"))
    {
        m_xml.writeStartElement(QStringLiteral("answer"));
        m_xml.writeAttribute(QStringLiteral("fraction"), fraction);
        m_xml.writeAttribute(QStringLiteral("format"), format);
        m_xml.writeTextElement(QStringLiteral("text"), xmlSafe(lfOnly(text)));
        // Every answer gets an empty feedback element in HTML format.
        textElement(QStringLiteral("feedback"), QString(), QStringLiteral("html"));
        m_xml.writeEndElement();
    }

    void question(const Question &q, int n, QStringList *notes)
    {
        m_xml.writeComment(QStringLiteral(" question: %1 ").arg(n));
        QString type;
        const auto *free = q.kind() == QuestionKind::FreeText ? static_cast<const FreeTextQuestion *>(&q) : nullptr;
        QStringList expected;
        if (free)
            for (const QString &a : free->answers)
                if (!a.isEmpty())
                    expected << a;
        // A free-text question becomes multianswer only when it has several fields and at least
        // one expected answer. One field, or several all empty, become shortanswer or essay. Two
        // fields with one answer still become a cloze with one gap.
        if (free && free->answers.size() > 1 && expected.size() > 0)
            type = QStringLiteral("multianswer");
        else if (free)
            type = expected.isEmpty() ? QStringLiteral("essay") : QStringLiteral("shortanswer");
        else
            type = QStringLiteral("multichoice");
        m_xml.writeStartElement(QStringLiteral("question"));
        m_xml.writeAttribute(QStringLiteral("type"), type);
        textElement(QStringLiteral("name"), q.name);
        QString caption = q.caption;
        if (type == QLatin1String("multianswer"))
            caption = withGaps(caption, free->answers);
        textElement(QStringLiteral("questiontext"), caption, QStringLiteral("html"));
        textElement(QStringLiteral("generalfeedback"), q.hint, QStringLiteral("html"));
        m_xml.writeTextElement(QStringLiteral("defaultgrade"), QStringLiteral("1"));
        m_xml.writeTextElement(QStringLiteral("penalty"), type == QLatin1String("essay") ? QStringLiteral("0") : QStringLiteral("0.3333333"));
        m_xml.writeTextElement(QStringLiteral("hidden"), QStringLiteral("0"));
        if (type == QLatin1String("multichoice")) {
            const auto &c = static_cast<const ChoiceQuestion &>(q);
            const bool single = q.kind() == QuestionKind::SingleChoice;
            m_xml.writeTextElement(QStringLiteral("single"), single ? QStringLiteral("true") : QStringLiteral("false"));
            m_xml.writeTextElement(QStringLiteral("shuffleanswers"), QStringLiteral("false"));
            m_xml.writeTextElement(QStringLiteral("answernumbering"), QStringLiteral("none"));
            int rights = 0;
            for (const AnswerOption &o : c.options)
                rights += o.right;
            const int wrongs = int(c.options.size()) - rights;
            for (const AnswerOption &o : c.options) {
                QString fraction;
                if (single)
                    fraction = o.right ? QStringLiteral("100") : QStringLiteral("0");
                else
                    fraction = o.right ? number(100.0 / rights) : number(-100.0 / wrongs);
                answer(fraction, o.text);
            }
            if (rights == 0)
                *notes << about(n) + QStringLiteral("Keine Antwort ist als richtig markiert.");
        } else if (type == QLatin1String("shortanswer")) {
            m_xml.writeTextElement(QStringLiteral("usecase"), QStringLiteral("0"));
            // A shortanswer here always has exactly one field, and its answer is not empty, so
            // first() exists.
            answer(QStringLiteral("100"), expected.first(), QStringLiteral("moodle_auto_format"));
        } else if (type == QLatin1String("essay")) {
            m_xml.writeTextElement(QStringLiteral("responseformat"), QStringLiteral("plain"));
            m_xml.writeTextElement(QStringLiteral("responserequired"), QStringLiteral("1"));
            m_xml.writeTextElement(QStringLiteral("responsefieldlines"), QStringLiteral("3"));
            m_xml.writeTextElement(QStringLiteral("attachments"), QStringLiteral("0"));
        }
        if (free && expected.size() != free->answers.size() && !expected.isEmpty())
            *notes << about(n) + QStringLiteral("Felder ohne erwartete Antwort werden nicht exportiert.");
        m_xml.writeEndElement();
    }

    // The question text with one SHORTANSWER gap per field: in place of the
    // numbers [1], [2], ... when the text has each of them, else after it.
    static QString withGaps(const QString &text, const QStringList &answers)
    {
        // Braces of the text itself would read as gaps: written as character
        // references, which the reader turns back.
        QString caption = text;
        // "&#123;" is what cloze() turns back into "{".
        caption.replace(QLatin1Char('{'), QLatin1String("&#123;"));
        QStringList gaps;
        for (const QString &a : answers)
            if (!a.isEmpty())
                gaps << QStringLiteral("{1:SHORTANSWER:=") + clozeEscaped(a) + QLatin1Char('}');
        bool numbered = true;
        for (int i = 0; i < gaps.size() && numbered; ++i)
            numbered = caption.count(QStringLiteral("[%1]").arg(i + 1)) == 1;
        if (!numbered)
            return caption + QLatin1Char(' ') + gaps.join(QLatin1Char(' '));
        // One pass, so that a gap's own text is never taken for a number.
        static const QRegularExpression marker(QStringLiteral("\\[(\\d+)\\]"));
        QString out;
        qsizetype pos = 0;
        QRegularExpressionMatchIterator it = marker.globalMatch(caption);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const int i = m.captured(1).toInt();
            // A number outside 1..n, such as "[0]", or "[9]" with two gaps, stays in the text as
            // written.
            if (i < 1 || i > gaps.size())
                continue;
            out += QStringView(caption).sliced(pos, m.capturedStart() - pos);
            out += gaps[i - 1];
            pos = m.capturedEnd();
        }
        return out + caption.mid(pos);
    }

    QXmlStreamWriter m_xml;
};

} // namespace

QuestionBank::ExportResult write(const std::vector<const Question *> &questions)
{
    ExportResult result;
    Writer w(&result.data);
    // Each question adds its own notes to result.notes; the writer fills result.data directly.
    w.m_xml.writeStartDocument();
    w.m_xml.writeStartElement(QStringLiteral("quiz"));
    int n = 0;
    for (const Question *q : questions)
        w.question(*q, ++n, &result.notes);
    w.m_xml.writeEndElement();
    w.m_xml.writeEndDocument();
    return result;
}

} // namespace MoodleXml
