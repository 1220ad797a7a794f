/*
 * Sets up the multiple-choice form of the question dialog and adds one check to the base dialog's
 * input checks: at least one answer must be marked right.
 */
#include "multiplechoicequestiondialog.h"

#include <QLineEdit>
#include <QTableWidget>

MultipleChoiceQuestionDialog::MultipleChoiceQuestionDialog(AnswerDialog &answerDialog, QWidget *parent)
    : QuestionDialog(QuestionKind::MultipleChoice, QStringLiteral("Multiple Choice Frage"), QSize(537, 324), answerDialog, parent)
{
    setObjectName(QStringLiteral("frmCheckQuestion"));
}

bool MultipleChoiceQuestionDialog::checkInput()
{
    if (!QuestionDialog::checkInput())
        return false;
    // Runs only once the base checks have passed.
    if (countRightAnswers() == 0) {
        fail(QStringLiteral("Mindestens eine Antwortmöglichkeit muss als richtige Antwort eingestellt sein."), m_answerList);
        return false;
    }
    return true;
}
