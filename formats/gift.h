#pragma once

#include "questionbank.h"

// GIFT, the plain-text format for question banks that teachers write by hand.
namespace Gift {

QuestionBank::ImportResult read(const QByteArray &data);
QuestionBank::ExportResult write(const std::vector<const Question *> &questions);

} // namespace Gift
