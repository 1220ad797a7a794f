/*
 * Builds the exported quiz page from the template file. generate loads the template, has
 * fillTemplate build one named step per placeholder, and encodes the result as UTF-8 or in the
 * 8-bit code page, recording in m_failure why it stopped. fillTemplate computes the step values in
 * order and builds the long per-question fragments in PageParts beforehand. PageFiller then reads
 * the template once with an HtmlScanner to find each "<!-- NAME -->" placeholder and where it
 * stands. It writes the page, plus a second copy with escapes for the code page, which it begins
 * only when the first escape is needed.
 */
#include "pagegenerator.h"
#include "outofmemory.h"

#include "handoff.h"

#include "linebreaks.h"
#include "pageencoding.h"
#include "pagetext.h"
#include "questionmarkup.h"
#include "paths.h"
#include "freetextquestion.h"
#include "multiplechoicequestion.h"
#include "questionlist.h"
#include "singlechoicequestion.h"
#include "quiz.h"
#include "rgbtohtml.h"
#include "settings.h"
#include "textcodec.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <new>
#include <vector>

namespace {

// Line break of every generated fragment; loadTemplate brings the template to the same form, so
// fragments and template agree.
const QString CRLF = QStringLiteral("\r\n");

QString boolText(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// The integer value of a number setting; a text that is no integer counts 0.
int numberOf(const QString &text)
{
    bool ok = false;
    // toInt fails on texts such as "12pt" or an empty text, so such a size is written as "0pt" in
    // the style sheet.
    const int n = text.toInt(&ok);
    return ok ? n : 0;
}

// The body font is widened for the style block only.
QString widenedBodyFont(const QString &font)
{
    // Compared exactly and case-sensitively: "Arial" becomes "Arial,Helvetica,sans-serif", while
    // "arial" or any unlisted font comes back unchanged.
    static const struct {
        const char *name;
        const char *family;
    } kWidened[] = {
        {"Arial", "Arial,Helvetica,sans-serif"},           {"Verdana", "Verdana,Arial,Geneva"},
        {"Comic Sans MS", "Comic Sans MS,sans-serif"},     {"Times New Roman", "Times New Roman,serif"},
        {"Trebuchet MS", "Trebuchet MS,Arial, Helvetica"},
    };
    for (const auto &w : kWidened)
        if (font == QLatin1String(w.name))
            return QString::fromLatin1(w.family);
    return font;
}

// An address for an unquoted CSS url(): the characters that would end it or
// the style element are written as CSS escapes.
QString cssUrl(const QString &address)
{
    QString out;
    for (const QChar c : address) {
        // Each such character becomes a backslash, its code in lower-case hex and a space that
        // ends the escape: a space (0x20) is written "\20 " and "(" is written "\28 ".
        if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('"') || c == QLatin1Char('\'') ||
            c == QLatin1Char('\\') || c == QLatin1Char('<') || c.unicode() <= 0x20)
            out += QLatin1Char('\\') + QString::number(c.unicode(), 16) + QLatin1Char(' ');
        else
            out += c;
    }
    return out;
}

// The page is the template with each placeholder of a step replaced by
// that step's value. Where a placeholder stands (element content, a
// quoted attribute value, a script, a style sheet, a comment) is read from
// the template alone, before anything is filled, and the value is written
// for that place. A value is never searched for placeholders: what the
// author typed stands in the page as typed.
enum class ValueKind {
    Fragment, // made by the generator for its place, written as it is
    Text,     // a plain text of the author
    Markup,   // an HTML text of the author
};

// One placeholder name with what replaces it; fillTemplate makes one per placeholder, in the order
// the values must be computed.
struct Step {
    QString name;
    ValueKind kind = ValueKind::Fragment;
    QString value;
    // Only active steps enter the index; the placeholder of an inactive step is not found and
    // stays in the page as the comment it is.
    bool active = false;
    // Or a long fragment made beforehand, in parts.
    std::vector<QString> parts = {};
};

// A placeholder in the template, with the reading of the template up to it.
struct Slot {
    qsizetype from; // where "<!-- " starts
    qsizetype to;   // just past " -->"
    int step;
    // The scanner state at the "<" of the placeholder; the placeholder itself is never fed to the
    // scanner, so the template is read on from this same state after the value.
    HtmlScanner before;
};

class PageFiller
{
public:
    explicit PageFiller(std::vector<Step> steps)
        : m_steps(std::move(steps))
    {
        // The keys are views into the names held in m_steps, which is never resized after this.
        // With two active steps of one name, the later one wins, since QHash::insert replaces.
        for (size_t i = 0; i < m_steps.size(); ++i)
            if (m_steps[i].active)
                m_index.insert(QStringView(m_steps[i].name), int(i));
    }

    // The filled page, and with codePage its text for the 8-bit code page
    // (every character it cannot hold escaped where it stands); false when
    // the page would be longer than limit characters. Every line break is
    // CR LF.
    bool fill(const QString &templ, qsizetype limit, QString *page, QString *codePage)
    {
        m_limit = limit;
        m_escape = codePage != nullptr;
        m_out.clear();
        m_escaped.clear();
        m_escaping = false;
        // An estimate only: the template with its placeholders plus the raw values and parts.
        // Capped at limit, so a page that would fail does not reserve beyond it.
        qsizetype known = templ.size();
        for (const Step &step : m_steps) {
            known += step.value.size();
            for (const QString &part : step.parts)
                known += part.size();
        }
        m_out.reserve(std::min(limit, known));

        // All placeholders and their places are found before anything is written, so no value can
        // take part in the search.
        const std::vector<Slot> marks = findMarks(templ);
        qsizetype at = 0;
        HtmlScanner reading;
        for (const Slot &slot : marks) {
            // Template text up to the placeholder, then the step's value. On false, m_out is left
            // partial and page and codePage are untouched.
            if (!putHtml(QStringView(templ).mid(at, slot.from - at), reading) || !putValue(m_steps[size_t(slot.step)], slot.before))
                return false;
            // putHtml advances the scanner only when it escapes, so the reading is taken from the
            // slot, which holds the true state at this point in the template.
            reading = slot.before;
            at = slot.to;
        }
        if (!putHtml(QStringView(templ).mid(at), reading))
            return false;
        *page = LineBreaks::toCrLf(m_out);
        if (codePage)
            *codePage = m_escaping ? LineBreaks::toCrLf(m_escaped) : *page;
        return true;
    }

private:
    // The placeholders of the template, left to right, each with the place
    // where it stands. A placeholder changes nothing in the reading of the
    // template around it.
    std::vector<Slot> findMarks(const QString &templ) const
    {
        std::vector<Slot> marks;
        const QStringView text(templ);
        const qsizetype n = text.size();
        HtmlScanner scanner;
        qsizetype i = 0;
        while (i < n) {
            // Checked before the scanner sees the character, in every place: a placeholder inside
            // a script, an attribute value or a comment counts too. Example: "<!-- CSS -->" gives
            // nameStart = i + 5, e = i + 8, and to = i + 12.
            if (text[i] == QLatin1Char('<') && text.mid(i, 5) == QLatin1String("<!-- ")) {
                const qsizetype nameStart = i + 5;
                qsizetype e = nameStart;
                while (e < n && text[e].unicode() >= 'A' && text[e].unicode() <= 'Z')
                    ++e;
                if (e > nameStart && text.mid(e, 4) == QLatin1String(" -->")) {
                    const auto it = m_index.constFind(text.mid(nameStart, e - nameStart));
                    // An unknown or inactive name, or one with lower-case letters, falls through
                    // and is read as an ordinary comment.
                    if (it != m_index.cend()) {
                        marks.push_back({i, e + 4, *it, scanner});
                        i = e + 4;
                        continue;
                    }
                }
            }
            // Reads on to the index after the characters that decide the next state, so a
            // placeholder is only looked for at positions the scanner stops at.
            i = scanner.read(text, i);
        }
        return marks;
    }

    // Written as a difference so that no sum of sizes is formed; holds as long as m_out never
    // exceeds m_limit.
    bool room(qsizetype size) const { return size <= m_limit - m_out.size(); }

    // Starts the escaped text once the first character needs an escape.
    void startEscaping()
    {
        if (!m_escaping) {
            // Nothing written so far needed an escape, so m_out up to here already is the escaped
            // text.
            m_escaped = m_out;
            m_escaping = true;
        }
    }

    // HTML that the scanner reads on from where it stands.
    bool putHtml(QStringView html, HtmlScanner &scanner)
    {
        // The limit counts the page as written; the longer escaped copy is not counted.
        if (!room(html.size()))
            return false;
        // appendEscapedHtml moves the scanner along while it escapes; in the other branches the
        // scanner stays where it was.
        if (m_escape && !PageEncoding::codePageHolds(html)) {
            startEscaping();
            PageEncoding::appendEscapedHtml(m_escaped, html, scanner);
        } else if (m_escaping) {
            m_escaped += html;
        }
        m_out += html;
        return true;
    }

    // A text that stands in one place as a whole.
    bool putText(QStringView text, HtmlScanner::Place place)
    {
        if (!room(text.size()))
            return false;
        if (m_escape && !PageEncoding::codePageHolds(text)) {
            startEscaping();
            PageEncoding::appendEscaped(m_escaped, text, place);
        } else if (m_escaping) {
            m_escaped += text;
        }
        m_out += text;
        return true;
    }

    bool putValue(const Step &step, const HtmlScanner &before)
    {
        const HtmlScanner::Place place = before.place();
        // A copy, so that a value that leaves a tag or comment open cannot change the reading of
        // the template after it.
        HtmlScanner scanner = before;
        switch (step.kind) {
        case ValueKind::Text:
            // PageText::plainTextFor gives the author's text in the form that suits the
            // placeholder's place.
            return putText(PageText::plainTextFor(step.value, place), place);
        case ValueKind::Markup:
            // Only in element content is the author's HTML written as HTML; in an attribute value,
            // script, style sheet or comment it is written as text of that place.
            if (place == HtmlScanner::Place::Text)
                return putHtml(PageText::htmlMarkup(step.value), scanner);
            return putText(PageText::plainTextFor(step.value, place), place);
        case ValueKind::Fragment:
            break;
        }
        if (step.parts.empty())
            return putHtml(step.value, scanner);
        // Sizes are summed before any part is written, so a fragment that is too long writes
        // nothing at all.
        bool held = true;
        qsizetype size = 0;
        for (const QString &part : step.parts) {
            size += part.size();
            // held also stays true when no code-page copy is wanted, so then the parts are never
            // joined.
            held = held && (!m_escape || PageEncoding::codePageHolds(part));
        }
        if (!room(size))
            return false;
        if (held) {
            // None of these calls can fail: the total fitted in the room, so each part does, and
            // no escaping runs.
            for (const QString &part : step.parts)
                putHtml(part, scanner);
            return true;
        }
        // Read as one, since an element may go on from one part to the next.
        QString whole;
        whole.reserve(size);
        for (const QString &part : step.parts)
            whole += part;
        return putHtml(whole, scanner);
    }

    std::vector<Step> m_steps;
    // Names of the active steps, mapped to their index in m_steps.
    QHash<QStringView, int> m_index;
    QString m_out;
    // The page for the code page, made only once a character needs an escape.
    QString m_escaped;
    bool m_escape = false;
    bool m_escaping = false;
    // Counted in characters of m_out, before line breaks are made CR LF.
    qsizetype m_limit = 0;
};

QString pageTooLargeText(qsizetype limit)
{
    // The limit shown in whole units of 1024 × 1024 characters, rounded down: a limit of 10485760
    // reads as 10.
    return QStringLiteral("Die Seite würde länger als %1 Millionen Zeichen und wird nicht erzeugt. "
                          "Bitte kürzen Sie die längsten Texte des Quiz.")
        .arg(limit / (1024 * 1024));
}

} // namespace


using namespace Handoff;
using PageText::htmlAttribute;
using PageText::htmlText;

PageGenerator::PageGenerator(const Quiz &quiz)
    : m_quiz(quiz)
    , m_templatePath(Paths::programFile(QStringLiteral("template.htm")))
{
}

bool PageGenerator::loadTemplate(QString *text, QString *error) const
{
    // The template lives among the program's files; its path is fixed by the constructor.
    QFile f(m_templatePath);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(m_templatePath, f.errorString());
        return false;
    }
    // Bounded, so that a template that is no file (a device without end)
    // cannot exhaust the memory.
    const QByteArray data = f.read(kMaxPageChars + 1);
    // At most kMaxPageChars + 1 bytes are read, so a longer file shows itself without being read
    // whole. The 8-bit code page gives one character per byte.
    if (data.size() > kMaxPageChars) {
        if (error)
            *error = QStringLiteral("%1: Die Vorlage ist länger als %2 Millionen Zeichen.").arg(m_templatePath).arg(kMaxPageChars / (1024 * 1024));
        return false;
    }
    // A failed read can return fewer bytes than the file holds, so the error is checked after the
    // size.
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(m_templatePath, f.errorString());
        return false;
    }
    // Every line, the last one included, is followed by CR LF.
    QString out = LineBreaks::toCrLf(TextCodec::fromCodePage(data));
    // An empty template stays empty rather than becoming a lone CR LF.
    if (!out.isEmpty() && !out.endsWith(CRLF))
        out += CRLF;
    *text = std::move(out);
    return true;
}

bool PageGenerator::generate(QString *result, QString *error, QByteArray *bytes)
{
    // Cleared first, so that a failure from an earlier call does not stay recorded after a
    // success.
    m_failure = Failure::None;
    try {
        QString templ, page, codePage;
        if (!loadTemplate(&templ, error)) {
            m_failure = Failure::Template;
            return false;
        }
        const bool utf8 = TextCodec::namesUtf8(m_quiz.text(SettingKey::encoding));
        // The escaped code-page text is built only when bytes are wanted and the page is not
        // UTF-8; otherwise codePage stays empty.
        if (!fillTemplate(templ, &page, bytes && !utf8 ? &codePage : nullptr)) {
            m_failure = Failure::TooLarge;
            if (error)
                *error = pageTooLargeText(m_maxPageChars);
            return false;
        }
        if (bytes)
            *bytes = utf8 ? page.toUtf8() : TextCodec::toCodePage(codePage);
        *result = std::move(page);
        return true;
    } catch (const std::bad_alloc &) {
        m_failure = Failure::OutOfMemory;
        if (error)
            *error = OutOfMemory::generating();
        return false;
    }
}

bool PageGenerator::fillTemplate(const QString &templ, QString *page, QString *codePage)
{
    const Quiz &q = m_quiz;
    // Short readers of the quiz's text and flag settings, used by every step below.
    auto t = [&q](SettingKey key) { return q.text(key); };
    auto f = [&q](SettingKey key) { return q.flag(key); };

    // The steps in their order; each value is built at its step, so that the
    // form id is drawn before the captcha row that shows it. The fragments
    // of the questions depend on the questions alone.
    std::vector<Step> steps;
    steps.reserve(44);
    auto fill = [&steps](const char *name, const QString &value) { steps.push_back({QLatin1String(name), ValueKind::Fragment, value, true}); };
    // The author's texts, written for the place of their placeholder.
    auto text = [&steps](const char *name, const QString &value) { steps.push_back({QLatin1String(name), ValueKind::Text, value, true}); };
    auto markup = [&steps](const char *name, const QString &value) { steps.push_back({QLatin1String(name), ValueKind::Markup, value, true}); };
    // The checks and the hidden fields in one pass, and the question rows,
    // made before the page.
    PageParts checks, types, counts, texts, rights, allAnswers, rows;
    // The checks are built in the same pass over the questions as the hidden fields, wrapped in
    // the start and end of the form script.
    checks.text() += formScriptStart();
    hiddenFields(types, counts, texts, rights, allAnswers, checks);
    checks.text() += formScriptEnd();
    questionRows(rows);
    // take() moves the parts into the step, so each PageParts is used by one step only.
    auto fillMade = [&steps](const char *name, PageParts &parts) {
        steps.push_back({QLatin1String(name), ValueKind::Fragment, QString(), true, parts.take()});
    };
    // Leaves the placeholder in the page unchanged, since inactive steps are not searched for.
    auto skip = [&steps](const char *name) { steps.push_back({QLatin1String(name), ValueKind::Fragment, QString(), false}); };
    // Texts that the browser sends back to the quiz script as they stand.
    const bool utf8 = TextCodec::namesUtf8(t(SettingKey::encoding));
    auto sent = [utf8](const QString &value) { return sentFieldText(value, utf8); };

    fill("CSS", styleSheet());
    fillMade("JSCRIPT", checks);
    fill("SETTINGS", scrambledFlag(f(SettingKey::chkShowAuswertung)));
    text("TITLE", t(SettingKey::edtFormTitel));
    text("ENCODING", t(SettingKey::encoding));
    text("FORMMAIL", formMailer());
    fill("ERRORPAGES", errorPageFields() + m_extraHiddenFields);
    text("TEXTAUSWERTHEAD", sent(t(SettingKey::edtAuswertungHeader)));
    // The copy is needed because replace works in place; each CR LF of the memo is replaced by
    // lineBreakMarker before it is encoded.
    fill("TEXTAUSWERT", base64(encodeText(QString(t(SettingKey::memoAuswertung)).replace(CRLF, lineBreakMarker()))));
    text("BGCOLOR", t(SettingKey::edtHGColor));
    text("TABLECOLOR", t(SettingKey::edtTabColor));
    text("TEXTCOLOR", t(SettingKey::edtTextColor));
    text("HEADINGCOLOR", t(SettingKey::edtHeaderColor));
    text("HEADINGFONT", t(SettingKey::cboFontHeader));
    text("HEADINGFONTSIZE", t(SettingKey::edtSizeHeader));
    text("NORMALFONT", t(SettingKey::cboFontForm));
    text("NORMALFONTSIZE", t(SettingKey::edtSizeForm));
    text("TABLEWIDTH", t(SettingKey::edtTabWidth));
    text("TITLETAG", t(SettingKey::edtFormTitel));
    fill("QUESTIONCOUNT", QString::number(q.questions().count()));
    fillMade("QUESTIONTYP", types);
    fillMade("QUESTIONANSWERCOUNT", counts);
    fillMade("QUESTIONS", texts);
    // The right answers are built in any case; only their placeholder is left unfilled.
    if (m_withoutRightAnswers)
        skip("ANSWERS");
    else
        fillMade("ANSWERS", rights);
    fillMade("ALLANSWERS", allAnswers);
    fill("SHOWUSERANSWERS", boolText(f(SettingKey::chkShowUserAnswers)));
    fill("CHKSHOWUSERCORRECTANSWERS", boolText(f(SettingKey::chkShowUserCorrectAnswers)));
    fill("SHOWPICDIAGRAMM", boolText(f(SettingKey::chkShowPicDiagramm)));
    text("SUBJECT", sent(t(SettingKey::edtBetreff)));
    fill("ADMIN", scrambledBase64(encodeText(t(SettingKey::edtEMail))));
    // newFormId stores the id in m_formId, and captchaBlock reads it at the CAPTCHA step. Built
    // the other way round, the image address would carry the previous id.
    fill("FORMID", newFormId());
    fill("SETTINGSC", scrambledBase64(boolText(f(SettingKey::chkCaptcha))));
    if (f(SettingKey::chkCaptcha))
        fill("CAPTCHA", captchaBlock());
    else
        skip("CAPTCHA");
    text("BEITE", t(SettingKey::edtTabWidth));
    text("FORMTITLE", t(SettingKey::edtFormTitel));
    markup("EINLEITUNGTEXT", t(SettingKey::memoEinleitung));
    fillMade("FIELDS", rows);
    // With both rdBegin and rdEnd set, the address block appears twice.
    if (f(SettingKey::chkShowAdress) && f(SettingKey::rdBegin))
        fill("INPUTF", addressBlock());
    else
        skip("INPUTF");
    if (f(SettingKey::chkShowAdress) && f(SettingKey::rdEnd))
        fill("INPUTD", addressBlock());
    else
        skip("INPUTD");
    markup("TEXTENDE", t(SettingKey::memoTextEnde));
    text("SENDBUTTON", t(SettingKey::edtSendenButton));
    text("RESETBUTTON", t(SettingKey::edtCancelButton));
    if (f(SettingKey::chkPrintButton))
        fill("PRINTBUTTON",
             QStringLiteral("<input type=\"button\" name=\"print\" value=\"") + htmlAttribute(t(SettingKey::edtPrint)) +
                 QStringLiteral("\" onClick=\"javascript:window.print()\" class=\"button\">") + CRLF);
    else
        skip("PRINTBUTTON");
    // With standard buttons the placeholder gets an empty value, so the buttons carry no class.
    fill("CLASS", f(SettingKey::cboStandardButton) ? QString() : QStringLiteral("class=\"button\""));

    PageFiller filler(std::move(steps));
    // The steps are moved in; on false the page would pass m_maxPageChars characters.
    return filler.fill(templ, m_maxPageChars, page, codePage);
}

QString PageGenerator::styleSheet() const
{
    const Quiz &q = m_quiz;
    // The author's texts cannot end the style element.
    auto t = [&q](SettingKey key) { return PageText::plainTextFor(q.text(key), HtmlScanner::Place::Style); };
    // One converter serves every color; color() sets it and reads its text each time.
    RgbToHtml conv;
    auto color = [&](const char *button) {
        conv.setColor(q.color(QLatin1String(button)));
        return conv.text();
    };
    // The font list is widened first and then made safe for the style element.
    const QString bodyFont = PageText::plainTextFor(widenedBodyFont(q.text(SettingKey::cboFontForm)), HtmlScanner::Place::Style);
    const QString bodySize = QString::number(numberOf(q.text(SettingKey::edtSizeForm)));

    QString s;
    s += QStringLiteral("<style>") + CRLF;
    // The rules are wrapped in "<!--" and "-->" inside the style element.
    s += QStringLiteral("<!--") + CRLF;
    s += QStringLiteral("body { background-color:#") + color("cboBGColor") + QStringLiteral("; ");
    // The picture address goes through cssUrl so that it cannot end the url() or the style
    // element.
    if (!q.text(SettingKey::edtBGPicture).isEmpty())
        s += QStringLiteral("background-image:url(") + cssUrl(q.text(SettingKey::edtBGPicture)) + QStringLiteral("); }");
    else
        s += QStringLiteral(" }");
    s += CRLF;
    s += QStringLiteral("h1 { color:#") + color("cboHeadingColor") + QStringLiteral("; font-family:") + t(SettingKey::cboFontHeader) +
         QStringLiteral("; font-size:") + QString::number(numberOf(q.text(SettingKey::edtSizeHeader))) + QStringLiteral("pt; }") + CRLF;
    const QString textColor = color("cboTextColor");
    s += QStringLiteral("p,li { color:#") + textColor + QStringLiteral("; font-family:") + bodyFont + QStringLiteral("; font-size:") +
         bodySize + QStringLiteral("pt; }") + CRLF;
    s += QStringLiteral("TD   { color:#") + textColor + QStringLiteral("; font-family:") + bodyFont + QStringLiteral("; font-size:") +
         bodySize + QStringLiteral("pt; }") + CRLF;
    s += QStringLiteral(".tableback { background-color:#") + color("cboTabColor") + QStringLiteral("}") + CRLF;
    // Custom button and field rules appear only when the standard look is turned off; their colors
    // are the author's texts written after "#".
    if (!q.flag(SettingKey::cboStandardButton)) {
        s += QStringLiteral("input.button {background-color: #") + t(SettingKey::edtHintergrundButton) + QStringLiteral(";color: #") +
             t(SettingKey::edtFarbeButton) + QStringLiteral(";border-style:") + t(SettingKey::cboRahmenButton) + QStringLiteral(";border-width:") +
             t(SettingKey::edtStaerkeButton) + t(SettingKey::cboStaerkeRahmen) + QStringLiteral(";}") + CRLF;
    }
    if (!q.flag(SettingKey::cboStandardFeld)) {
        s += QStringLiteral(".field {background-color: #") + t(SettingKey::edtHGFormField) + QStringLiteral(";color: #") + t(SettingKey::edtColorFormField) +
             QStringLiteral(";border-style:") + t(SettingKey::edtRahmenFormField) + QStringLiteral(";border-width:") + t(SettingKey::edtStaerkeFormField) +
             t(SettingKey::cboRahmenFormField) + QStringLiteral(";Font-Family:") + t(SettingKey::cboFontFormField) + QStringLiteral(";Font-Size:") +
             t(SettingKey::edtSizeFormField) + t(SettingKey::cboSchriftFormEinheit) + QStringLiteral(";}") + CRLF;
    }
    s += QStringLiteral("-->") + CRLF;
    s += QStringLiteral("</style>") + CRLF;
    return s;
}

void PageParts::newPart()
{
    // Room for the line that passes kPartChars, so that a part is rarely
    // grown and copied.
    m_parts.emplace_back();
    // Reserves kPartChars + kPartChars / 4, a quarter more than kPartChars.
    m_parts.back().reserve(kPartChars + kPartChars / 4);
}

QString PageParts::joined() const
{
    // The size is summed first so the result is allocated once.
    qsizetype n = 0;
    for (const QString &part : m_parts)
        n += part.size();
    QString out;
    out.reserve(n);
    for (const QString &part : m_parts)
        out += part;
    return out;
}

QString PageGenerator::formScriptStart() const
{
    // Opens the script and the function chkFormular; the checks go between this and formScriptEnd.
    return QStringLiteral("<script type=\"text/javascript\">") + CRLF + QStringLiteral("<!--") + CRLF + QStringLiteral("function chkFormular()") +
           CRLF + QStringLiteral("{") + CRLF;
}

QString PageGenerator::formScriptEnd() const
{
    // The address checks run after the question checks; the function returns true only when no
    // check has returned false before.
    return addressScript() + CRLF + QStringLiteral(" return(true); }//--></script>") + CRLF;
}

void PageGenerator::formScript(PageParts &out) const
{
    // The same script that fillTemplate builds, made in a pass of its own over the questions.
    out.text() += formScriptStart();
    eachQuestion(out, &PageGenerator::checkField);
    out.text() += formScriptEnd();
}

void PageGenerator::questionRows(PageParts &out) const
{
    const bool css = !m_quiz.flag(SettingKey::cboStandardFeld);
    // Questions are numbered from 1 in the rows, matching the k + 1 that checkField passes.
    int n = 0;
    for (const auto &question : m_quiz.questions()) {
        QuestionMarkup::appendRows(out.text(), *question, css, ++n);
        out.text() += CRLF;
        out.lineBoundary();
    }
}

QString PageGenerator::addressBlock() const
{
    const Quiz &q = m_quiz;
    // Empty with standard fields, otherwise a class attribute with a space on each side.
    const QString c = q.flag(SettingKey::cboStandardFeld) ? QString() : QStringLiteral(" class=\"field\" ");
    QString s;
    s += QStringLiteral("<td>") + CRLF;
    s += QStringLiteral("<b>") + htmlText(q.text(SettingKey::edtHeader)) + QStringLiteral("</b>") + CRLF;
    s += QStringLiteral("<table width=\"100%\"  border=\"0\" cellspacing=\"1\" cellpadding=\"0\">") + CRLF;
    // Only the fields whose shown flag is set, in the order Settings::addressFields gives.
    for (const AddressField &field : Settings::addressFields()) {
        if (!q.flag(field.shown))
            continue;
        s += QStringLiteral("  <tr>") + CRLF;
        // The caption is the field's label.
        const QLatin1String input(field.input);
        s += QStringLiteral("    <td align=\"right\"><label for=\"") + input + QStringLiteral("\">") +
             htmlText(q.text(field.label)) + QStringLiteral("</label></td>") + CRLF;
        s += QStringLiteral("    <td>&nbsp;<input") + c + QStringLiteral(" name=\"") + input + QStringLiteral("\" id=\"") + input +
             QStringLiteral("\" type=\"text\" size=\"25\"></td>") + CRLF;
        s += QStringLiteral("  </tr>") + CRLF;
    }
    s += QStringLiteral("</table>") + CRLF;
    s += QStringLiteral("<hr height=\"1\" width=\"100%\"></td>") + CRLF;
    return s;
}

QString PageGenerator::addressScript() const
{
    QString s;
    // A check of a field that is not on the page would fail on every send.
    if (!m_quiz.flag(SettingKey::chkShowAdress) || !(m_quiz.flag(SettingKey::rdBegin) || m_quiz.flag(SettingKey::rdEnd)))
        return s;
    // Only fields that are both shown and required are checked; the first empty one alerts, takes
    // the focus and stops the send.
    for (const AddressField &field : Settings::addressFields()) {
        if (!m_quiz.flag(field.shown) || !m_quiz.flag(field.required))
            continue;
        const QString input = QStringLiteral("document.PRUVEX.") + QLatin1String(field.input);
        s += QStringLiteral("if(") + input + QStringLiteral(".value == \"\")  {") + CRLF;
        s += QStringLiteral("      alert(\"Bitte das Feld ") + QString::fromUtf8(field.alertName) + QStringLiteral(" ausfüllen.\")") + CRLF;
        s += QStringLiteral("      ") + input + QStringLiteral(".focus()") + CRLF;
        s += QStringLiteral("      return false; }") + CRLF;
    }
    return s;
}

QString PageGenerator::errorPageFields() const
{
    const QString page = m_quiz.text(SettingKey::CaptchaErrorPage);
    // Without a captcha error page there is no hidden field at all.
    if (page.isEmpty())
        return {};
    return hiddenField(QStringLiteral("settings_error_captcha"), base64(encodeText(page)));
}

void PageGenerator::eachQuestion(PageParts &out, void (PageGenerator::*field)(QString &, const Question &, int) const) const
{
    // Hidden fields count the questions from 0, unlike the rows and checks, which count from 1.
    int k = 0;
    for (const auto &q : m_quiz.questions()) {
        (this->*field)(out.text(), *q, k++);
        out.lineBoundary();
    }
}

void PageGenerator::questionTypeFields(PageParts &out) const
{
    eachQuestion(out, &PageGenerator::typeField);
}

void PageGenerator::answerCountFields(PageParts &out) const
{
    eachQuestion(out, &PageGenerator::countField);
}

void PageGenerator::questionTextFields(PageParts &out) const
{
    eachQuestion(out, &PageGenerator::textField);
}

void PageGenerator::rightAnswerFields(PageParts &out) const
{
    eachQuestion(out, &PageGenerator::rightAnswerField);
}

void PageGenerator::allAnswerFields(PageParts &out) const
{
    eachQuestion(out, &PageGenerator::allAnswerField);
}

void PageGenerator::hiddenFields(PageParts &types, PageParts &counts, PageParts &texts, PageParts &rights, PageParts &allAnswers,
                                 PageParts &checks) const
{
    int k = 0;
    // One loop gives all six fragments the same k for a question; lineBoundary is called on each
    // after every question.
    for (const auto &q : m_quiz.questions()) {
        checkField(checks.text(), *q, k);
        typeField(types.text(), *q, k);
        countField(counts.text(), *q, k);
        textField(texts.text(), *q, k);
        rightAnswerField(rights.text(), *q, k);
        allAnswerField(allAnswers.text(), *q, k);
        for (PageParts *parts : {&checks, &types, &counts, &texts, &rights, &allAnswers})
            parts->lineBoundary();
        ++k;
    }
}

void PageGenerator::checkField(QString &out, const Question &q, int k) const
{
    // Only required questions get a check.
    if (q.required)
        QuestionMarkup::appendCheck(out, q, k + 1);
}

void PageGenerator::typeField(QString &out, const Question &q, int k) const
{
    appendHiddenField(out, QLatin1String("typeFrage") + QString::number(k), q.typeName());
}

void PageGenerator::countField(QString &out, const Question &q, int k) const
{
    appendHiddenField(out, QLatin1String("countFrage") + QString::number(k), QString::number(q.answerCount()));
}

void PageGenerator::textField(QString &out, const Question &q, int k) const
{
    // Escaped for the attribute, so that the browser sends the text as typed.
    appendHiddenField(out, QLatin1String("beschrFrage") + QString::number(k),
                      PageText::htmlEscaped(sentFieldText(q.caption, TextCodec::namesUtf8(m_quiz.text(SettingKey::encoding)))));
}

void PageGenerator::rightAnswerField(QString &out, const Question &q, int k) const
{
    // Example for the multiple-choice case: with k = 0 and options 0 and 2 right, the plain text
    // is "Frage1_0|" plus the encoded text of option 0, then "#", then "Frage1_2|" plus the
    // encoded text of option 2.
    const QString name = QLatin1String("FA") + QString::number(k);
    // One field "FAk" with the scrambled Base64 of plain.
    auto field = [&out, &name](const QString &plain) { appendHiddenField(out, name, scrambledBase64(plain)); };
    switch (q.kind()) {
    case QuestionKind::FreeText:
        // The free-text answers, joined by joinItems.
        field(joinItems(static_cast<const FreeTextQuestion &>(q).answers));
        break;
    case QuestionKind::MultipleChoice: {
        // The right options as "FrageN_J|text", joined by "#".
        QString joined;
        const auto &options = static_cast<const MultipleChoiceQuestion &>(q).options;
        for (size_t j = 0; j < options.size(); ++j) {
            if (!options[j].right)
                continue;
            if (!joined.isEmpty())
                joined += QChar(listSeparator);
            joined += QLatin1String("Frage") + QString::number(k + 1) + QLatin1Char('_') + QString::number(j) + QChar(itemSeparator) +
                      encodeItem(options[j].text);
        }
        field(joined);
        break;
    }
    case QuestionKind::SingleChoice: {
        const auto &options = static_cast<const SingleChoiceQuestion &>(q).options;
        // One field per right option, all named "FA" plus k: none when no option is right, two
        // when two are.
        for (size_t j = 0; j < options.size(); ++j)
            if (options[j].right)
                field(QString::number(j) + QChar(itemSeparator) + encodeItem(options[j].text));
        break;
    }
    }
}

void PageGenerator::allAnswerField(QString &out, const Question &q, int k) const
{
    // Free-text questions have no option fields; every other kind is read as a ChoiceQuestion.
    if (q.kind() == QuestionKind::FreeText)
        return;
    const auto &options = static_cast<const ChoiceQuestion &>(q).options;
    for (size_t j = 0; j < options.size(); ++j)
        appendHiddenField(out, QLatin1String("FA_USER_") + QString::number(k) + QLatin1Char('_') + QString::number(j),
                          base64(encodeText(options[j].text)));
}

QString PageGenerator::formMailer() const
{
    // A form action given to the generator takes the place of the form-mailer setting.
    return m_formAction.isEmpty() ? m_quiz.text(SettingKey::cboFormMailer) : m_formAction;
}

QString PageGenerator::newFormId()
{
    // Taken from m_formIdSource when one is set, otherwise a random number from 0 to 9999999.
    m_formId = m_formIdSource ? m_formIdSource() : int(QRandomGenerator::global()->bounded(10000000));
    return QString::number(m_formId);
}

QString PageGenerator::captchaBlock() const
{
    const Quiz &q = m_quiz;
    const QString c = q.flag(SettingKey::cboStandardFeld) ? QString() : QStringLiteral(" class=\"field\"");
    // Every "quiz.php" in the form-mailer address becomes "captcha_img.php", then "?id=" and the
    // form id are added: ".../quiz.php" with id 42 gives ".../captcha_img.php?id=42", escaped for
    // the attribute.
    const QString image = htmlAttribute(
        formMailer().replace(QStringLiteral("quiz.php"), QStringLiteral("captcha_img.php")) +
        QStringLiteral("?id=") + QString::number(m_formId));
    QString s;
    s += QStringLiteral("<tr>") + CRLF;
    s += QStringLiteral("<td colspan=\"2\">") + CRLF;
    s += QStringLiteral("<table>") + CRLF;
    // The caption is the label of the code field.
    s += QStringLiteral("  <td class=\"my\" align=\"right\" valign=\"middle\"><p class=\"my\"><label for=\"captcha_input\">") +
         htmlText(q.text(SettingKey::edtCaptchaText1)) + QStringLiteral("</label></p></td>") + CRLF;
    s += QStringLiteral("  <td class=\"my\" valign=\"middle\">") + CRLF;
    s += QStringLiteral(" <table width=\"100%\"  border=\"0\" cellspacing=\"0\" cellpadding=\"00\">") + CRLF;
    s += QStringLiteral("<tr valign=\"middle\">") + CRLF;
    s += QStringLiteral(" <td width=\"20%\"><input type=\"text\" name=\"captcha_input\" id=\"captcha_input\" size=\"10\" maxlength=\"5\"") + c +
         QStringLiteral("></td>") + CRLF;
    s += QStringLiteral(" <td width=\"80%\">&nbsp;<img src=\"") + image +
         QStringLiteral("\" border=\"1\" alt=\"Sicherheitscode\" class=\"captcha\"></td></td>") + CRLF;
    s += QStringLiteral("</tr>") + CRLF;
    s += QStringLiteral("</table>") + CRLF;
    s += QStringLiteral("</table>") + CRLF;
    s += QStringLiteral("</td>") + CRLF;
    s += QStringLiteral("</tr>") + CRLF;
    return s;
}
