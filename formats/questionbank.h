#pragma once

#include "question.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Question banks of learning platforms: reading Moodle XML, GIFT and Aiken
// into the quiz's questions and writing them as Moodle XML and GIFT. Every
// reader and writer is a pure function of its input; what could not be
// carried over is said in German notes, one sentence each.
namespace QuestionBank {

enum class Format { Unknown, MoodleXml, Gift, Aiken };

struct ImportResult {
    std::vector<std::unique_ptr<Question>> questions;
    // What was skipped, changed or left out, in the order of the file.
    QStringList notes;
    // Set when the file could not be read at all; questions is then empty.
    QString error;
};

struct ExportResult {
    QByteArray data;
    QStringList notes;
};

// The format the bytes are written in, or Unknown.
Format detect(const QByteArray &data);
// "moodle", "gift", "aiken" and back; Unknown for any other name.
Format formatFromName(const QString &name);
QString formatName(Format format);
// The name shown to the user: "Moodle XML", "GIFT", "Aiken".
QString displayName(Format format);

// Reads a bank; Unknown recognises the format from the content. A file in no
// known format, or one that cannot be read, gives an error naming the line;
// a file without a single question that could be taken over is an error too,
// with the notes that say why.
ImportResult read(const QByteArray &data, Format format = Format::Unknown);
// Writes questions as Moodle XML or GIFT.
ExportResult write(const std::vector<const Question *> &questions, Format format);

// What the notes and previews call a kind: "Single Choice", "Multiple
// Choice", "Freitext".
QString kindName(QuestionKind kind);

} // namespace QuestionBank
