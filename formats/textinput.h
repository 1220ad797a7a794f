#pragma once

#include <QByteArray>
#include <QString>

// Turns the bytes of a text file of a question bank into text: UTF-8,
// UTF-16 or UTF-32 by their byte-order mark, UTF-16 without a mark by its
// zero bytes, UTF-8 when the bytes are valid UTF-8 and Windows-1252 when
// they are not (teachers' files saved by older Windows editors).
namespace TextInput {

struct Decoded {
    bool ok = false;
    QString text;
    // Why the bytes are no text (ok false), or a remark on how they were
    // read (the Windows-1252 fallback), for the list of notes.
    QString message;
};

// Refuses files larger than the project file's limit and files that hold
// binary data (NUL characters).
Decoded decode(const QByteArray &bytes);

// Every line break (CR LF, LF or a lone CR) as CR LF, the model's form.
QString toCrLf(const QString &text);

} // namespace TextInput
