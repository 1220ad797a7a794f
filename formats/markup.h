#pragma once

#include <QString>

// The text formats of question banks turned into the HTML that question
// texts and options hold.
namespace Markup {

// < > & and " as character references.
QString escape(const QString &text);
// The character references of HTML's five reserved characters and numeric
// references back to characters; other named references stay.
QString unescapeBasic(const QString &text);
// Plain text: reserved characters escaped, line breaks as <br>.
QString plainToHtml(const QString &text);
// Moodle's automatic format: HTML as it is, line breaks as <br>.
QString autoToHtml(const QString &text);
// Markdown: paragraphs, headings, lists, emphasis, code, links and pictures.
// A single line (an option) gets no paragraph around it.
QString markdownToHtml(const QString &text);

} // namespace Markup
