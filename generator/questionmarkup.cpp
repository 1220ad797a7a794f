/*
 * Writes the visible rows of one question and the JavaScript check of its answers, choosing by the
 * question's kind one of three row writers and three check writers. Rows and checks must agree on
 * input names: "Frage<n>_<j>" for text fields and checkboxes, and "Frage<n>" with the option index
 * as value for radio buttons, which the checks reach through document.PRUVEX. Each row writer
 * wraps its answer lines in appendFrameStart and appendFrameEnd. Captions and option texts pass
 * through htmlMarkup, picture and link addresses through htmlAttribute, and custom alert texts
 * through jsString. rows() and check() return a new string, while appendRows() and appendCheck()
 * add to the caller's buffer.
 */
#include "questionmarkup.h"

#include "freetextquestion.h"
#include "multiplechoicequestion.h"
#include "pagetext.h"
#include "singlechoicequestion.h"

#include <functional>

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
    // The row and cell opened here stay open until appendFrameEnd writes "\t</td>" and "</tr>", so
    // every row writer calls the two as a pair around its answer lines.
    out += QStringLiteral("<tr>") + CRLF;
    out += QStringLiteral("<td class=\"link\"><b");
    // Callers pass an empty id when the question has no fields or options, so the caption gets an
    // id only when some input refers to it.
    if (!captionId.isEmpty())
        out += QStringLiteral(" id=\"") + captionId + QLatin1Char('"');
    // The caption is markup the user edits: htmlMarkup keeps complete tags but escapes any that
    // would not end, so it cannot hide the answer lines after it.
    out += QLatin1Char('>') + htmlMarkup(q.caption) + QStringLiteral("</b><br>") + CRLF;
}

void appendFrameEnd(QString &out, const Question &q)
{
    // The tip link is optional; without it only the rule follows the answers.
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
    // A custom alert lands inside a double-quoted JavaScript string and needs jsString. The
    // standard text comes as a complete statement and is used as it stands.
    if (!q.alertText.isEmpty())
        return QStringLiteral("alert(\"") + jsString(q.alertText) + QStringLiteral("\");") + CRLF;
    return standardText + CRLF;
}

// The id of the question text, which names the question's inputs.
QString captionIdOf(const QString &n)
{
    // For example, n "3" gives "Frage3_text".
    return QStringLiteral("Frage") + n + QStringLiteral("_text");
}

void appendFreeTextRows(QString &out, const FreeTextQuestion &q, bool css, int number)
{
    const QString c = css ? FieldClass : QString();
    const QString n = QString::number(number);
    // Every field is named by the question text; of several, each also by
    // its place, from a hidden text.
    const QString captionId = captionIdOf(n);
    appendFrameStart(out, q, q.answers.isEmpty() ? QString() : captionId);
    // Both values are written into attributes; they are escaped once, before the loop, and then
    // used for every field.
    const QString size = htmlAttribute(q.fieldSize);
    const QString length = htmlAttribute(q.maxLength);
    const QString count = QString::number(q.answers.size());
    for (int j = 0; j < q.answers.size(); ++j) {
        // For question 2 the first field is "Frage2_0", the same name that appendFreeTextCheck
        // builds for its test.
        const QString name = QStringLiteral("Frage") + n + QLatin1Char('_') + QString::number(j);
        out += QStringLiteral("<input") + c + QStringLiteral(" name=\"") + name + QStringLiteral("\" size=\"") + size +
               QStringLiteral("\" maxlength=\"") + length + QStringLiteral("\" type=\"text\" aria-labelledby=\"") + captionId;
        // The aria-labelledby value is still open at this point. With several fields it also names
        // a hidden span. For example, the second of three fields gets "Frage2_text Frage2_1_nr",
        // and its span reads "Antwort 2 von 3".
        if (q.answers.size() > 1) {
            const QString placeId = name + QStringLiteral("_nr");
            out += QLatin1Char(' ') + placeId + QStringLiteral("\"><span id=\"") + placeId + QStringLiteral("\" hidden>Antwort ") +
                   QString::number(j + 1) + QStringLiteral(" von ") + count + QStringLiteral("</span><br>") + CRLF;
        } else {
            // A single field is named by the caption alone, so only the quote and the tag are
            // closed.
            out += QStringLiteral("\"><br>") + CRLF;
        }
    }
    appendFrameEnd(out, q);
}

// The options of a choice question, one line each, as a group named by the
// question text (role "radiogroup" or "group"); the group adds no space.
void appendOptions(QString &out, const ChoiceQuestion &q, const QString &captionId, const char *role,
                   const std::function<QString(int)> &input)
{
    // Without options no group is written, and callers then give the caption no id either.
    if (q.options.empty())
        return;
    out += QStringLiteral("<div role=\"") + QLatin1String(role) + QStringLiteral("\" aria-labelledby=\"") + captionId +
           QStringLiteral("\">") + CRLF;
    // input(j) builds the kind's own input. Wrapping it with the text in a label lets a click on
    // the text choose the option.
    for (int j = 0; j < int(q.options.size()); ++j) {
        // The option text is the input's label: clicking it chooses the option.
        out += QStringLiteral("<label>") + input(j) + QLatin1Char(' ') + htmlMarkup(q.options[size_t(j)].text) +
               QStringLiteral("</label><br>") + CRLF;
    }
    out += QStringLiteral("</div>") + CRLF;
}

void appendMultipleChoiceRows(QString &out, const MultipleChoiceQuestion &q, bool css, int number)
{
    const QString c = css ? FieldClass : QString();
    const QString n = QString::number(number);
    const QString captionId = captionIdOf(n);
    appendFrameStart(out, q, q.options.empty() ? QString() : captionId);
    // Each checkbox has its own name "Frage<n>_<j>" and the value "set"; appendMultipleChoiceCheck
    // tests these same names.
    appendOptions(out, q, captionId, "group", [&](int j) -> QString {
        return QStringLiteral("<input") + c + QStringLiteral(" type=\"checkbox\" name=\"Frage") + n + QLatin1Char('_') + QString::number(j) +
               QStringLiteral("\" value=\"set\">");
    });
    appendFrameEnd(out, q);
}

void appendSingleChoiceRows(QString &out, const SingleChoiceQuestion &q, bool css, int number)
{
    const QString c = css ? FieldClass : QString();
    const QString n = QString::number(number);
    const QString captionId = captionIdOf(n);
    appendFrameStart(out, q, q.options.empty() ? QString() : captionId);
    // All radio buttons share the name "Frage<n>", so the browser allows one choice; the option
    // index is the posted value.
    appendOptions(out, q, captionId, "radiogroup", [&](int j) -> QString {
        return QStringLiteral("<input") + c + QStringLiteral(" type=\"radio\" name=\"Frage") + n + QStringLiteral("\" value=\"") +
               QString::number(j) + QStringLiteral("\">");
    });
    appendFrameEnd(out, q);
}

void appendFreeTextCheck(QString &out, const FreeTextQuestion &q, int number)
{
    const QString n = QString::number(number);
    // The alert is built once and repeated in the block of each field.
    const QString alert = alertLine(q, QStringLiteral("alert(\"Sie haben Frage ") + n + QStringLiteral(" nicht vollständig ausgefüllt.\");"));
    // Each field gets its own block, and the first empty field in order alerts, takes the focus
    // and stops the submit. A question without fields writes no check.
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
    // The condition holds only when no box is ticked. For two options of question 4 it reads
    // "document.PRUVEX.Frage4_0.checked == false && document.PRUVEX.Frage4_1.checked == false".
    out += QStringLiteral("if (");
    for (int j = 0; j < int(q.options.size()); ++j) {
        if (j > 0)
            out += QStringLiteral(" && ");
        out += QStringLiteral("document.PRUVEX.Frage") + n + QLatin1Char('_') + QString::number(j) + QStringLiteral(".checked == false");
    }
    out += QStringLiteral(")") + CRLF;
    out += QStringLiteral("    {") + CRLF;
    out += alertLine(q, QStringLiteral("alert(\"Sie haben Frage ") + n + QStringLiteral(" nicht ausgefüllt.\");"));
    // The focus goes to the first checkbox, "Frage<n>_0".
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
        // With one option the name yields the element itself, so it is tested directly instead of
        // through length and an index.
        out += QStringLiteral("  if (!") + field + QStringLiteral(".checked)") + CRLF;
        out += QStringLiteral("  {") + CRLF;
        out += alert;
        out += QStringLiteral("    ") + field + QStringLiteral(".focus();") + CRLF;
        out += QStringLiteral("    return (false);") + CRLF;
        out += QStringLiteral("  }") + CRLF + CRLF;
        return;
    }
    // With several radio buttons the shared name yields a collection; the loop sets Option if any
    // one of them is checked.
    out += QStringLiteral("var Option = false;") + CRLF;
    out += QStringLiteral("for (i = 0;  i < ") + field + QStringLiteral(".length;  i++)") + CRLF;
    out += QStringLiteral("  {") + CRLF;
    out += QStringLiteral("    if (") + field + QStringLiteral("[ i ].checked)") + CRLF;
    out += QStringLiteral("        Option = true;") + CRLF;
    out += QStringLiteral("  }") + CRLF;
    out += QStringLiteral("  if (!Option)") + CRLF;
    out += QStringLiteral("  {") + CRLF;
    out += alert;
    // The focus goes to the first option, as with the other kinds.
    out += QStringLiteral("    ") + field + QStringLiteral("[0].focus();") + CRLF;
    out += QStringLiteral("    return (false);") + CRLF;
    out += QStringLiteral("  }") + CRLF + CRLF;
}

} // namespace

void appendRows(QString &out, const Question &question, bool css, int number)
{
    // Each static_cast relies on kind() naming the object's real type.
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

// rows() and check() return a new string for one question; appendRows() and appendCheck() let a
// caller build many questions into one buffer.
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
