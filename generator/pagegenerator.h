#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

class Quiz;

// A long fragment of the page in parts of a bounded size, so that no large
// block is grown and copied while it is built. A part ends only where the
// generator has written a whole line and a new line begins.
class PageParts
{
public:
    PageParts() { newPart(); }
    QString &text() { return m_parts.back(); }
    // A place between two lines of the generator's own: a new part starts
    // here when the current one is long enough.
    void lineBoundary()
    {
        if (m_parts.back().size() >= kPartChars)
            newPart();
    }
    QString joined() const;
    std::vector<QString> take() { return std::move(m_parts); }

private:
    void newPart();

    static constexpr qsizetype kPartChars = 16 * 1024;
    std::vector<QString> m_parts;
};

// Builds the quiz page from a quiz and the page template.
class PageGenerator
{
public:
    explicit PageGenerator(const Quiz &quiz);

    // The template file; "template.htm" beside the program by default.
    void setTemplatePath(const QString &path) { m_templatePath = path; }
    QString templatePath() const { return m_templatePath; }
    // Draws form ids from source instead of the random generator.
    void setFormIdSource(std::function<int()> source) { m_formIdSource = std::move(source); }
    // For a page the server scores: leaves out the right answers, posts to
    // formAction when it is not empty, adds extraHiddenFields as they stand.
    void setServerScored(bool withoutRightAnswers, const QString &formAction, const QString &extraHiddenFields)
    {
        m_withoutRightAnswers = withoutRightAnswers;
        m_formAction = formAction;
        m_extraHiddenFields = extraHiddenFields;
    }

    // The longest page that is built, in characters: no quiz comes near it,
    // but very long texts, which the template may show several times and
    // their escaping may lengthen, can.
    static constexpr qsizetype kMaxPageChars = 32 * 1024 * 1024;
    // A lower limit, for the fuzz harness, whose sanitizers make each
    // character slow.
    void setMaxPageChars(qsizetype limit) { m_maxPageChars = limit; }

    enum class Failure { None, Template, TooLarge, OutOfMemory };

    // The complete page, every line break CR LF, and with bytes the page in
    // the quiz's encoding: UTF-8 when its encoding names UTF-8, otherwise
    // the 8-bit code page with every character it cannot hold escaped for
    // the place where it stands. On failure it returns false, page is untouched and
    // error holds the reason: for Failure::Template the template's path and
    // the system's text, otherwise a German message to show as it is.
    bool generate(QString *page, QString *error = nullptr, QByteArray *bytes = nullptr);
    // Why the last generate() failed.
    Failure failure() const { return m_failure; }
    // The template read as 8-bit text, every line followed by CR LF.
    bool loadTemplate(QString *text, QString *error = nullptr) const;

    // Fragments of the page; the long ones also in parts.
    QString styleSheet() const;
    QString formScript() const { return parts(&PageGenerator::formScript); }
    QString addressBlock() const;
    QString addressScript() const;
    QString errorPageFields() const;
    QString questionTypeFields() const { return parts(&PageGenerator::questionTypeFields); }
    QString answerCountFields() const { return parts(&PageGenerator::answerCountFields); }
    QString questionTextFields() const { return parts(&PageGenerator::questionTextFields); }
    QString rightAnswerFields() const { return parts(&PageGenerator::rightAnswerFields); }
    QString allAnswerFields() const { return parts(&PageGenerator::allAnswerFields); }
    QString captchaBlock() const;
    QString questionRows() const { return parts(&PageGenerator::questionRows); }
    void formScript(PageParts &out) const;
    void questionTypeFields(PageParts &out) const;
    void answerCountFields(PageParts &out) const;
    void questionTextFields(PageParts &out) const;
    void rightAnswerFields(PageParts &out) const;
    void allAnswerFields(PageParts &out) const;
    // The five kinds of hidden field in one pass over the questions, so that
    // each question's texts are read once for all of them.
    // The checks of the questions too, without the script around them.
    void hiddenFields(PageParts &types, PageParts &counts, PageParts &texts, PageParts &rights, PageParts &allAnswers,
                      PageParts &checks) const;
    // The script around the checks.
    QString formScriptStart() const;
    QString formScriptEnd() const;
    void questionRows(PageParts &out) const;
    QString newFormId();
    int formId() const { return m_formId; }

private:
    // The lines of question q, the k-th from 0, in the hidden fields' five
    // kinds and the check.
    void typeField(QString &out, const class Question &q, int k) const;
    void countField(QString &out, const class Question &q, int k) const;
    void textField(QString &out, const class Question &q, int k) const;
    void rightAnswerField(QString &out, const class Question &q, int k) const;
    void allAnswerField(QString &out, const class Question &q, int k) const;
    // The check of a required question; nothing for the others.
    void checkField(QString &out, const class Question &q, int k) const;
    void eachQuestion(PageParts &out, void (PageGenerator::*field)(QString &, const class Question &, int) const) const;
    bool fillTemplate(const QString &templ, QString *page, QString *codePage);
    QString parts(void (PageGenerator::*fragment)(PageParts &) const) const
    {
        PageParts out;
        (this->*fragment)(out);
        return out.joined();
    }

    const Quiz &m_quiz;
    Failure m_failure = Failure::None;
    qsizetype m_maxPageChars = kMaxPageChars;
    QString m_templatePath;
    std::function<int()> m_formIdSource;
    int m_formId = 0;
    bool m_withoutRightAnswers = false;
    QString m_formAction;
    QString m_extraHiddenFields;
    QString formMailer() const;
};
