/*
 * Wraps message boxes, file and color dialogs and URL opening so that each shows the real Qt
 * dialog, or in test mode records what would have been asked and returns a prepared answer. All
 * test data lives in one function-local static TestState. setNextAnswer() queues answers,
 * takeAnswer() hands them out in order, and mismatches are collected as problems. Each prompt
 * dequeues at once, so answers must be queued before the code under test asks. testProblems() then
 * reports unexpected prompts, answers of the wrong kind and answers left over.
 */
#include "prompts.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>

namespace {
struct TestState {
    bool on = false;
    QQueue<QVariant> answers;
    QList<Prompts::Asked> asked;
    QStringList problems;
};
// Created on first use and shared by every function here; setTestMode() does not clear it.
TestState &state()
{
    static TestState s;
    return s;
}

// NoIcon, and any value outside the enum, falls through to QMessageBox::NoIcon.
QMessageBox::Icon boxIcon(Prompts::Icon icon)
{
    switch (icon) {
    case Prompts::Information:
        return QMessageBox::Information;
    case Prompts::Question:
        return QMessageBox::Question;
    case Prompts::Warning:
        return QMessageBox::Warning;
    case Prompts::Critical:
        return QMessageBox::Critical;
    case Prompts::NoIcon:
        break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

void Prompts::setTestMode(bool on)
{
    state().on = on;
}
bool Prompts::testMode()
{
    return state().on;
}
void Prompts::setNextAnswer(const QVariant &answer)
{
    state().answers.enqueue(answer);
}
QList<Prompts::Asked> Prompts::asked()
{
    return state().asked;
}
void Prompts::clearAsked()
{
    state().asked.clear();
}

// Leaves the test-mode flag as it is.
void Prompts::resetTestState()
{
    state().asked.clear();
    state().answers.clear();
    state().problems.clear();
}

QStringList Prompts::testProblems()
{
    QStringList problems = state().problems;
    // Leftover answers count as a problem: two queued answers and one question gives "1 prepared
    // answer(s) were never asked for".
    if (!state().answers.isEmpty())
        problems << QStringLiteral("%1 prepared answer(s) were never asked for").arg(state().answers.size());
    return problems;
}

// The fallback does two jobs: its type is the kind the answer must have, and it is returned when
// the queue is empty or the answer has another type. For example, a question with an empty queue
// records "unexpected question ..." and returns No, or Cancel when the box has a Cancel button.
QVariant Prompts::takeAnswer(const Asked &asked, const QVariant &fallback, bool required)
{
    const QString what = asked.kind + QStringLiteral(" \"") + asked.title + QStringLiteral("\" (") + asked.text + QLatin1Char(')');
    if (state().answers.isEmpty()) {
        if (required)
            state().problems << QStringLiteral("unexpected ") + what;
        return fallback;
    }
    const QVariant answer = state().answers.dequeue();
    // A mismatched answer is still dequeued, so later prompts get the answers queued after it.
    if (answer.metaType() != fallback.metaType())
        state().problems << QStringLiteral("%1 got an answer of the wrong kind (%2)").arg(what, QString::fromLatin1(answer.typeName()));
    else if (asked.kind == QLatin1String("message") && answer.value<Answer>() != Ok)
        state().problems << what + QStringLiteral(" can only be answered with OK");
    return answer.metaType() == fallback.metaType() ? answer : fallback;
}

void Prompts::record(const Asked &a)
{
    state().asked.append(a);
}

void Prompts::message(QWidget *parent, const QString &title, const QString &text, Icon icon)
{
    if (testMode()) {
        const Asked a{QStringLiteral("message"), title, text, {}};
        record(a);
        // A box with one button needs no prepared answer.
        takeAnswer(a, QVariant::fromValue(Ok), false);
        return;
    }
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, parent);
    box.exec();
}

Prompts::Answer Prompts::question(QWidget *parent, const QString &title, const QString &text, bool withCancel, Icon icon)
{
    if (testMode()) {
        const Asked a{QStringLiteral("question"), title, text, {}};
        record(a);
        // The fallback is the answer the Escape button gives in the real box.
        const Answer answer = takeAnswer(a, QVariant::fromValue(withCancel ? Cancel : No), true).value<Answer>();
        // Yes and No always fit; Ok never does, and Cancel only with withCancel. The unfitting
        // answer is still returned after the problem is noted.
        if (answer == Ok || (answer == Cancel && !withCancel))
            state().problems << QStringLiteral("question \"%1\" has no such button").arg(text);
        return answer;
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel)
        buttons |= QMessageBox::Cancel;
    QMessageBox box(boxIcon(icon), title, text, buttons, parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(withCancel ? QMessageBox::Cancel : QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Yes;
    case QMessageBox::No:
        return No;
    // Any other result of exec() is mapped to the escape button's answer.
    default:
        return withCancel ? Cancel : No;
    }
}

Prompts::Answer Prompts::choice(QWidget *parent, const QString &title, const QString &text, const QString &first, const QString &second,
                                Icon icon)
{
    if (testMode()) {
        // The two button labels are joined with "|" into the Asked's last field so tests can check
        // them.
        const Asked a{QStringLiteral("choice"), title, text, first + QLatin1Char('|') + second};
        record(a);
        const Answer answer = takeAnswer(a, QVariant::fromValue(Cancel), true).value<Answer>();
        if (answer == Ok)
            state().problems << QStringLiteral("choice \"%1\" has no such button").arg(text);
        return answer;
    }
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::NoButton, parent);
    QPushButton *firstButton = box.addButton(first, QMessageBox::AcceptRole);
    QPushButton *secondButton = box.addButton(second, QMessageBox::DestructiveRole);
    box.setDefaultButton(firstButton);
    box.setEscapeButton(static_cast<QAbstractButton *>(nullptr));
    box.exec();
    // First button maps to Yes, second to No; closing the box without either gives Cancel.
    if (box.clickedButton() == firstButton)
        return Yes;
    if (box.clickedButton() == secondButton)
        return No;
    return Cancel;
}

QString Prompts::saveFileName(QWidget *parent, const QString &title, const QString &proposed, const QString &filter)
{
    if (testMode()) {
        // For file prompts the filter goes into the text field and the proposed name into the last
        // one. The empty fallback matches what QFileDialog returns on cancel.
        const Asked a{QStringLiteral("save"), title, filter, proposed};
        record(a);
        return takeAnswer(a, QString(), true).toString();
    }
    return QFileDialog::getSaveFileName(parent, title, proposed, filter);
}

QString Prompts::openFileName(QWidget *parent, const QString &title, const QString &proposed, const QString &filter)
{
    if (testMode()) {
        const Asked a{QStringLiteral("open"), title, filter, proposed};
        record(a);
        return takeAnswer(a, QString(), true).toString();
    }
    return QFileDialog::getOpenFileName(parent, title, proposed, filter);
}

QColor Prompts::color(QWidget *parent, const QColor &initial)
{
    if (testMode()) {
        // The initial color is recorded by its name; the invalid QColor fallback matches a
        // canceled QColorDialog.
        const Asked a{QStringLiteral("color"), {}, initial.name(), {}};
        record(a);
        return takeAnswer(a, QColor(), true).value<QColor>();
    }
    return QColorDialog::getColor(initial, parent);
}

void Prompts::openUrl(const QUrl &url)
{
    if (testMode()) {
        // Only recorded: no answer is taken, so an answer queued for this stays unused and shows
        // up in testProblems().
        record({QStringLiteral("openUrl"), {}, url.toString(), {}});
        return;
    }
    QDesktopServices::openUrl(url);
}
