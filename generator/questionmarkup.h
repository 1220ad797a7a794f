#pragma once

#include <QString>

class Question;

// The table rows and the input check that each kind of question writes into
// the page.
namespace QuestionMarkup {

// Appends the question's table rows to out; css gives the inputs the class
// "field", number is the question's number counted from 1.
void appendRows(QString &out, const Question &question, bool css, int number);
// Appends the JavaScript check that the question was answered.
void appendCheck(QString &out, const Question &question, int number);
// The same two as texts of their own.
QString rows(const Question &question, bool css, int number);
QString check(const Question &question, int number);

} // namespace QuestionMarkup
