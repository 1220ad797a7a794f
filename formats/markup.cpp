/*
 * Converts question text from plain text, Moodle's automatic format or Markdown into HTML, and
 * handles character references. plainToHtml escapes the text and turns breaks into <br>, while
 * autoToHtml only turns breaks. markdownToHtml escapes first, then builds paragraphs, headings and
 * lists line by line, passing each line's content to inlineMarkdown for emphasis, code, links and
 * pictures. Because escaping comes first, HTML written in Markdown source shows as text.
 */
#include "markup.h"

#include <QHash>
#include <QStringList>

namespace Markup {

// Only these four characters are escaped; an apostrophe stays. The output can therefore go into
// text and into double-quoted attributes.
QString escape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '&': out += QLatin1String("&amp;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

QString unescapeBasic(const QString &text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) {
            out += text[i];
            continue;
        }
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
        // A reference must close with ";" within 10 characters. Otherwise the "&" is copied and
        // scanning goes on after it.
        if (semi < 0 || semi - i > 10) {
            out += text[i];
            continue;
        }
        const QStringView name = QStringView(text).sliced(i + 1, semi - i - 1);
        QString rep;
        if (name == u"amp") rep = QStringLiteral("&");
        else if (name == u"lt") rep = QStringLiteral("<");
        else if (name == u"gt") rep = QStringLiteral(">");
        else if (name == u"quot") rep = QStringLiteral("\"");
        else if (name == u"apos") rep = QStringLiteral("'");
        else if (name == u"nbsp") rep = QString(QChar(0xA0));
        else if (name.startsWith(u'#')) {
            bool ok = false;
            // Both "&#65;" and "&#x41;" are read. Zero, values above 0x10FFFF and surrogate codes
            // are left as written.
            const uint code = name.size() > 1 && (name[1] == u'x' || name[1] == u'X') ? name.sliced(2).toUInt(&ok, 16)
                                                                                     : name.sliced(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t c = char32_t(code);
                rep = QString::fromUcs4(&c, 1);
            }
        }
        // An unknown name leaves rep null, so "&copy;" stays as it is. A known one is replaced,
        // and i jumps to its semicolon.
        if (rep.isNull()) {
            out += text[i];
            continue;
        }
        out += rep;
        i = semi;
    }
    return out;
}

namespace {

// All three break styles become "<br>" followed by CR LF, so the HTML source keeps visible line
// breaks.
QString breaksToBr(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.replace(QLatin1String("\n"), QLatin1String("<br>\r\n"));
}

// Emphasis, code, links and pictures of one line, already escaped.
QString inlineMarkdown(const QString &line)
{
    QString out;
    out.reserve(line.size() + 16);
    qsizetype i = 0;
    const qsizetype n = line.size();
    // Searches go forward only: a mark's last hit at or after from is still
    // its next one, and a mark that was not found will not be found, which
    // keeps a long line of unmatched marks linear.
    QHash<QString, qsizetype> lastHit;
    auto closing = [&](qsizetype from, QStringView mark) {
        const QString key = mark.toString();
        const auto it = lastHit.constFind(key);
        // A cached -1, or a cached position at or after from, answers without a search. Only a
        // cached hit behind from starts a new search.
        if (it != lastHit.cend() && (*it < 0 || *it >= from))
            return *it;
        const qsizetype at = line.indexOf(mark, from);
        lastHit.insert(key, at);
        return at;
    };
    while (i < n) {
        const QChar c = line[i];
        // A backslash makes Markdown punctuation literal: the escaped character is copied and
        // never starts markup.
        if (c == QLatin1Char('\\') && i + 1 < n && QStringLiteral("\\`*_[]()#+-.!").contains(line[i + 1])) {
            out += line[i + 1];
            i += 2;
            continue;
        }
        if (c == QLatin1Char('`')) {
            const qsizetype e = closing(i + 1, u"`");
            // A backtick with no closing one falls through and is copied. Code content is not
            // converted further.
            if (e > i) {
                out += QLatin1String("<code>") + line.mid(i + 1, e - i - 1) + QLatin1String("</code>");
                i = e + 1;
                continue;
            }
        }
        // Double marks are tried before single ones, so "**a**" becomes strong rather than
        // emphasis around "*a*". Because e must be greater than i + 2, "****" stays text. Content
        // is converted recursively.
        if ((c == QLatin1Char('*') || c == QLatin1Char('_')) && i + 1 < n && line[i + 1] == c) {
            const QString mark(2, c);
            const qsizetype e = closing(i + 2, mark);
            if (e > i + 2) {
                out += QLatin1String("<strong>") + inlineMarkdown(line.mid(i + 2, e - i - 2)) + QLatin1String("</strong>");
                i = e + 2;
                continue;
            }
        }
        // A single mark followed by a space is not emphasis, so "2 * 3" stays plain.
        if ((c == QLatin1Char('*') || c == QLatin1Char('_')) && i + 1 < n && !line[i + 1].isSpace()) {
            const qsizetype e = closing(i + 1, QString(c));
            if (e > i + 1) {
                out += QLatin1String("<em>") + inlineMarkdown(line.mid(i + 1, e - i - 1)) + QLatin1String("</em>");
                i = e + 1;
                continue;
            }
        }
        const bool picture = c == QLatin1Char('!') && i + 1 < n && line[i + 1] == QLatin1Char('[');
        // Handles "[label](url)" and "![alt](url)". Since the label ends at the first "](" after
        // the "[", it cannot contain "](". The url has already been escaped with the rest of the
        // line, so a quote in it appears as &quot;.
        if (c == QLatin1Char('[') || picture) {
            const qsizetype open = picture ? i + 1 : i;
            const qsizetype close = closing(open, u"](");
            const qsizetype end = close < 0 ? -1 : closing(close, u")");
            if (close > open && end > close) {
                const QString label = line.mid(open + 1, close - open - 1);
                const QString url = line.mid(close + 2, end - close - 2).trimmed();
                if (picture)
                    out += QLatin1String("<img src=\"") + url + QLatin1String("\" alt=\"") + label + QLatin1String("\">");
                else
                    out += QLatin1String("<a href=\"") + url + QLatin1String("\">") + inlineMarkdown(label) + QLatin1String("</a>");
                i = end + 1;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

bool isBullet(const QString &line, QString *rest)
{
    // The marker must be "-", "*" or "+" followed by a space, so "*bold*" at the start of a line
    // is not a bullet.
    if (line.size() >= 2 && (line[0] == QLatin1Char('-') || line[0] == QLatin1Char('*') || line[0] == QLatin1Char('+'))
        && line[1] == QLatin1Char(' ')) {
        *rest = line.mid(2).trimmed();
        return true;
    }
    return false;
}

bool isNumbered(const QString &line, QString *rest)
{
    qsizetype i = 0;
    while (i < line.size() && line[i].isDigit())
        ++i;
    // Digits, then "." or ")", then a space: "1. a" and "2) b" are items, while "2024." on its own
    // is not.
    if (i > 0 && i + 1 < line.size() && (line[i] == QLatin1Char('.') || line[i] == QLatin1Char(')')) && line[i + 1] == QLatin1Char(' ')) {
        *rest = line.mid(i + 2).trimmed();
        return true;
    }
    return false;
}

} // namespace

QString plainToHtml(const QString &text)
{
    return breaksToBr(escape(text));
}

QString autoToHtml(const QString &text)
{
    return breaksToBr(text);
}

QString markdownToHtml(const QString &text)
{
    QString source = text;
    source.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Escaping before splitting means "<b>" in Markdown source shows as text.
    const QStringList lines = escape(source).split(QLatin1Char('\n'));
    // A single line without a heading or list marker becomes inline HTML without <p>, so an option
    // stays inline.
    if (lines.size() == 1) {
        const QString line = lines.first().trimmed();
        QString rest;
        if (!line.startsWith(QLatin1Char('#')) && !isBullet(line, &rest) && !isNumbered(line, &rest))
            return inlineMarkdown(line);
    }
    QStringList blocks;
    QStringList paragraph;
    QString listTag;
    QStringList items;
    auto flushParagraph = [&] {
        if (!paragraph.isEmpty())
            blocks << QLatin1String("<p>") + inlineMarkdown(paragraph.join(QLatin1Char(' '))) + QLatin1String("</p>");
        paragraph.clear();
    };
    auto flushList = [&] {
        if (!items.isEmpty()) {
            QString list = QLatin1Char('<') + listTag + QLatin1Char('>');
            for (const QString &item : items)
                list += QLatin1String("<li>") + inlineMarkdown(item) + QLatin1String("</li>");
            blocks << list + QLatin1String("</") + listTag + QLatin1Char('>');
        }
        items.clear();
    };
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        QString rest;
        if (line.isEmpty()) {
            flushParagraph();
            flushList();
        } else if (line.startsWith(QLatin1Char('#'))) {
            flushParagraph();
            flushList();
            int level = 0;
            // Up to six "#" set the level, so "#######x" becomes h6 with the text "#x".
            while (level < line.size() && level < 6 && line[level] == QLatin1Char('#'))
                ++level;
            const QString h = QStringLiteral("h%1").arg(level);
            blocks << QLatin1Char('<') + h + QLatin1Char('>') + inlineMarkdown(line.mid(level).trimmed()) + QLatin1String("</") + h
                    + QLatin1Char('>');
        } else if (isBullet(line, &rest) || isNumbered(line, &rest)) {
            flushParagraph();
            // A change between "-" items and "1." items closes the current list and opens one of
            // the other kind.
            const QString tag = isBullet(line, &rest) ? QStringLiteral("ul") : QStringLiteral("ol");
            if (tag != listTag)
                flushList();
            listTag = tag;
            items << rest;
        } else {
            // A plain line ends any open list and joins the paragraph; the paragraph's lines are
            // joined with spaces.
            flushList();
            paragraph << line;
        }
    }
    flushParagraph();
    flushList();
    // Blocks are separated by CR LF, matching the breaks of the other conversions.
    return blocks.join(QLatin1String("\r\n"));
}

} // namespace Markup
