#pragma once

#include "questionbank.h"

// Moodle's XML format for question banks.
namespace MoodleXml {

// Read with the project file's XML reader and its limits (size, depth, no
// entity declarations).
QuestionBank::ImportResult read(const QByteArray &data);
QuestionBank::ExportResult write(const std::vector<const Question *> &questions);

} // namespace MoodleXml
