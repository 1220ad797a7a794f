/*
 * A dialog for single choice questions built on QuestionDialog, whose checkInput demands a name
 * and exactly one answer marked right, reporting the first failure through fail together with the
 * field to point at.
 */
#include "singlechoicequestiondialog.h"

#include <QLineEdit>
#include <QTableWidget>

SingleChoiceQuestionDialog::SingleChoiceQuestionDialog(AnswerDialog &answerDialog, QWidget *parent)
    : QuestionDialog(QuestionKind::SingleChoice, QStringLiteral("Single Choice Frage"), QSize(521, 329), answerDialog, parent)
{
    setObjectName(QStringLiteral("frmSingleQuestion"));
}

bool SingleChoiceQuestionDialog::checkInput()
{
    if (m_captionEdit->text().isEmpty()) {
        fail(QStringLiteral("Bitte geben Sie etwas im Feld \"Name\" ein."), m_captionEdit);
        return false;
    }
    // Zero and several right answers are told apart so that each gets its own message, both
    // pointing at the answer list.
    const int right = countRightAnswers();
    if (right == 0) {
        fail(QStringLiteral("Eine Antwortmöglichkeit muss als richtige Antwort eingestellt sein."), m_answerList);
        return false;
    }
    if (right > 1) {
        fail(QStringLiteral(
                 "Mehr als eine Antwort wurde als richtig gekennzeichnet.\r\nNur eine richtige Antwort bei Single Choice Fragen möglich."),
             m_answerList);
        return false;
    }
    return true;
}
