#pragma once

#include "questionbank.h"

// Aiken, the plain-text format of single-answer questions:
//   question text
//   A. option
//   B) option
//   ANSWER: B
namespace Aiken {

QuestionBank::ImportResult read(const QByteArray &data);

} // namespace Aiken
