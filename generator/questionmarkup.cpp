#include "questionmarkup.h"

#include "freetextquestion.h"
#include "multiplechoicequestion.h"
#include "pagetext.h"
#include "singlechoicequestion.h"

using PageText::CRLF;
using PageText::FieldClass;
using PageText::htmlAttribute;
using PageText::htmlMarkup;
using PageText::jsString;
using PageText::markupAsAttribute;

namespace QuestionMarkup {

namespace {

// The frame that every kind writes around its answer lines, in two parts:
// the picture and the question text before them (a caption id makes the
// text the name of inputs that refer to it), the tip link and the rule
// after them.
void appendFrameStart(QString &out, const Question &q, const QString &captionId = QString())
{
    // The picture is described by its question.
    if (!q.picture.isEmpty())
        out += QStringLiteral("<tr><td><img src=\"") + htmlAttribute(q.picture) + QStringLiteral("\" border=\"0\" alt=\"") +
               markupAsAttribute(q.caption) + QStringLiteral("\"></td></tr>") + CRLF;
    out += QStringLiteral("<tr>") + CRLF;
    out += QStringLiteral("<td class=\"link\"><b");
    if (!captionId.isEmpty())
        out += QStringLiteral(" id=\"") + captionId + QLatin1Char('"');
    out += QLatin1Char('>') + htmlMarkup(q.caption) + QStringLiteral("</b><br>") + CRLF;
}

void appendFrameEnd(QString &out, const Question &q)
{
    if (!q.tipLink.isEmpty())
        out += QStringLiteral("<a href=\"") + htmlAttribute(q.tipLink) + QStringLiteral("\" class=\"tip\" target=\"_blank\">Tipp</a><br>") +
               CRLF;
    out += QStringLiteral("<hr height=\"1\" width=\"100%\">") + CRLF;
    out += QStringLiteral("\t</td>") + CRLF;
    out += QStringLiteral("</tr>") + CRLF;
}

// The alert of the check: the custom text, or the kind's standard text.
QString alertLine(const Question &q, const QString &standardText)
{
    if (!q.alertText.isEmpty())
        return QStringLiteral("alert(\"") + jsString(q.alertText) + QStringLiteral("\");") + CRLF;
    return standardText + CRLF;
}

void appendFreeTextRows(QString &out, const FreeTextQuestion &q, bool css, int number)
{
    const QString c = css ? FieldClass : QString();
    const QString n = QString::number(number);
    // Every field is named by the question text.
    const QString captionId = QStringLiteral("Frage") + n + QStringLiteral("_text");
    appendFrameStart(out, q, q.answers.isEmpty() ? QString() : captionId);
    const QString size = htmlAttribute(q.fieldSize);
    const QString length = htmlAttribute(q.maxLength);
    for (int j = 0; j < q.answers.size(); ++j) {
        out += QStringLiteral("<input") + c + QStringLiteral(" name=\"Frage") + n + QLatin1Char('_') + QString::number(j) +
               QStringLiteral("\" size=\"") + size + QStringLiteral("\" maxlength=\"") + length +
               QStringLiteral("\" type=\"text\" aria-labelledby=\"") + captionId + QStringLiteral("\"><br>") + CRLF;
    }
    appendFrameEnd(out, q);
}

void appendMultipleChoiceRows(QString &out, const MultipleChoiceQuestion &q, bool css, int number)
{
    const QString c = css ? FieldClass : QString();
    const QString n = QString::number(number);
    appendFrameStart(out, q);
    for (int j = 0; j < int(q.options.size()); ++j) {
        // The option text is the box's label: clicking it ticks the box.
        out += QStringLiteral("<label><input") + c + QStringLiteral(" type=\"checkbox\" name=\"Frage") + n + QLatin1Char('_') +
               QString::number(j) + QStringLiteral("\" value=\"set\"> ") + htmlMarkup(q.options[size_t(j)].text) +
               QStringLiteral("</label><br>") + CRLF;
    }
    appendFrameEnd(out, q);
}

void appendSingleChoiceRows(QString &out, const SingleChoiceQuestion &q, bool css, int number)
{
    const QString c = css ? FieldClass : QString();
    const QString n = QString::number(number);
    appendFrameStart(out, q);
    for (int j = 0; j < int(q.options.size()); ++j) {
        // The option text is the button's label: clicking it chooses the option.
        out += QStringLiteral("<label><input") + c + QStringLiteral(" type=\"radio\" name=\"Frage") + n + QStringLiteral("\" value=\"") +
               QString::number(j) + QStringLiteral("\"> ") + htmlMarkup(q.options[size_t(j)].text) + QStringLiteral("</label><br>") + CRLF;
    }
    appendFrameEnd(out, q);
}

void appendFreeTextCheck(QString &out, const FreeTextQuestion &q, int number)
{
    const QString n = QString::number(number);
    const QString alert = alertLine(q, QStringLiteral("alert(\"Sie haben Frage ") + n + QStringLiteral(" nicht vollständig ausgefüllt.\");"));
    for (int j = 0; j < q.answers.size(); ++j) {
        const QString field = QStringLiteral("document.PRUVEX.Frage") + n + QLatin1Char('_') + QString::number(j);
        out += QStringLiteral("if(") + field + QStringLiteral(".value == \"\")  {") + CRLF;
        out += alert;
        out += field + QStringLiteral(".focus();") + CRLF;
        out += QStringLiteral("return false;") + CRLF;
        out += QStringLiteral("}") + CRLF + CRLF;
    }
}

void appendMultipleChoiceCheck(QString &out, const MultipleChoiceQuestion &q, int number)
{
    // Without options there is nothing to tick and nothing to check.
    if (q.options.empty())
        return;
    const QString n = QString::number(number);
    out += QStringLiteral("if (");
    for (int j = 0; j < int(q.options.size()); ++j) {
        if (j > 0)
            out += QStringLiteral(" && ");
        out += QStringLiteral("document.PRUVEX.Frage") + n + QLatin1Char('_') + QString::number(j) + QStringLiteral(".checked == false");
    }
    out += QStringLiteral(")") + CRLF;
    out += QStringLiteral("    {") + CRLF;
    out += alertLine(q, QStringLiteral("alert(\"Sie haben Frage ") + n + QStringLiteral(" nicht ausgefüllt.\");"));
    out += QStringLiteral("     document.PRUVEX.Frage") + n + QStringLiteral("_0.focus();") + CRLF;
    out += QStringLiteral("     return false;") + CRLF;
    out += QStringLiteral("    }") + CRLF + CRLF;
}

void appendSingleChoiceCheck(QString &out, const SingleChoiceQuestion &q, int number)
{
    // Without options there is nothing to choose and nothing to check.
    if (q.options.empty())
        return;
    const QString field = QStringLiteral("document.PRUVEX.Frage") + QString::number(number);
    const QString alert =
        alertLine(q, QStringLiteral("alert(\"Sie haben Frage ") + QString::number(number) + QStringLiteral(" nicht ausgefüllt.\");"));
    // A single radio button is the element itself, without length.
    if (q.options.size() == 1) {
        out += QStringLiteral("  if (!") + field + QStringLiteral(".checked)") + CRLF;
        out += QStringLiteral("  {") + CRLF;
        out += alert;
        out += QStringLiteral("    return (false);") + CRLF;
        out += QStringLiteral("  }") + CRLF + CRLF;
        return;
    }
    out += QStringLiteral("var Option = false;") + CRLF;
    out += QStringLiteral("for (i = 0;  i < ") + field + QStringLiteral(".length;  i++)") + CRLF;
    out += QStringLiteral("  {") + CRLF;
    out += QStringLiteral("    if (") + field + QStringLiteral("[ i ].checked)") + CRLF;
    out += QStringLiteral("        Option = true;") + CRLF;
    out += QStringLiteral("  }") + CRLF;
    out += QStringLiteral("  if (!Option)") + CRLF;
    out += QStringLiteral("  {") + CRLF;
    out += alert;
    out += QStringLiteral("    return (false);") + CRLF;
    out += QStringLiteral("  }") + CRLF + CRLF;
}

} // namespace

void appendRows(QString &out, const Question &question, bool css, int number)
{
    switch (question.kind()) {
    case QuestionKind::FreeText:
        appendFreeTextRows(out, static_cast<const FreeTextQuestion &>(question), css, number);
        break;
    case QuestionKind::MultipleChoice:
        appendMultipleChoiceRows(out, static_cast<const MultipleChoiceQuestion &>(question), css, number);
        break;
    case QuestionKind::SingleChoice:
        appendSingleChoiceRows(out, static_cast<const SingleChoiceQuestion &>(question), css, number);
        break;
    }
}

void appendCheck(QString &out, const Question &question, int number)
{
    switch (question.kind()) {
    case QuestionKind::FreeText:
        appendFreeTextCheck(out, static_cast<const FreeTextQuestion &>(question), number);
        break;
    case QuestionKind::MultipleChoice:
        appendMultipleChoiceCheck(out, static_cast<const MultipleChoiceQuestion &>(question), number);
        break;
    case QuestionKind::SingleChoice:
        appendSingleChoiceCheck(out, static_cast<const SingleChoiceQuestion &>(question), number);
        break;
    }
}

QString rows(const Question &question, bool css, int number)
{
    QString out;
    appendRows(out, question, css, number);
    return out;
}

QString check(const Question &question, int number)
{
    QString out;
    appendCheck(out, question, number);
    return out;
}

} // namespace QuestionMarkup
