/*
 * Turns stored submission rows into the two download formats. json maps each row one to one onto
 * an object. csv first scans every row to fix the columns: question headings from the longest
 * question list, and address columns only for fields some row has. It then writes a header line
 * and one line per row, passing text through cell, which quotes it and defuses formula-like
 * starts. mailText supplies the German mail state that the mail column shows.
 */
#include "resultsexport.h"

#include "settings.h"

#include <QHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>

namespace ResultsExport {

QByteArray json(const QList<Store::Row> &rows)
{
    QJsonArray out;
    for (const Store::Row &r : rows) {
        QJsonObject o;
        o.insert(QStringLiteral("form"), r.formId);
        o.insert(QStringLiteral("time"), r.time);
        o.insert(QStringLiteral("subject"), r.subject);
        o.insert(QStringLiteral("right"), r.right);
        o.insert(QStringLiteral("scored"), r.scored);
        o.insert(QStringLiteral("questions"), r.questions);
        o.insert(QStringLiteral("address"), r.address);
        o.insert(QStringLiteral("mail"), QJsonObject{{QStringLiteral("state"), r.mailState}, {QStringLiteral("detail"), r.mailDetail}});
        o.insert(QStringLiteral("keySource"), r.keySource);
        // The quiz, version and late keys appear only for rows tied to a quiz; other rows leave
        // them out rather than carry empty values.
        if (!r.quizId.isEmpty()) {
            o.insert(QStringLiteral("quiz"), r.quizId);
            o.insert(QStringLiteral("version"), r.quizVersion);
            o.insert(QStringLiteral("late"), r.late);
        }
        if (!r.accessCode.isEmpty())
            o.insert(QStringLiteral("accessCode"), r.accessCode);
        out.append(o);
    }
    return QJsonDocument(out).toJson(QJsonDocument::Indented);
}

namespace {

// A cell in double quotes; a text that a spreadsheet would take for a
// formula gets an apostrophe in front.
QString cell(const QString &text)
{
    QString t = text;
    // A leading =, +, -, @, tab or CR triggers the prefix; for example "-3" is written as "'-3",
    // so a negative number typed as text also gets the apostrophe.
    if (!t.isEmpty() && QStringLiteral("=+-@\t\r").contains(t.front()))
        t.prepend(QLatin1Char('\''));
    // Quotes inside are doubled, the CSV escape, so He said "hi" becomes "He said ""hi""" once the
    // outer quotes are added.
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// A question text without its markup, for a column heading.
QString plain(const QString &html)
{
    // The static pattern is compiled once; removing everything between < and > and then
    // simplifying collapses the gaps, e.g. "<b>Wie  viel</b>\n ist" becomes "Wie viel ist".
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    return QString(html).remove(tag).simplified();
}

} // namespace

QString mailText(const QString &state, const QString &detail)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("none"), QStringLiteral("keine")},          {QStringLiteral("refused"), QStringLiteral("Empfänger nicht erlaubt")},
        {QStringLiteral("queued"), QStringLiteral("wartet")},       {QStringLiteral("sending"), QStringLiteral("wird verschickt")},
        {QStringLiteral("sent"), QStringLiteral("verschickt")},     {QStringLiteral("failed"), QStringLiteral("fehlgeschlagen")},
        {QStringLiteral("deferred"), QStringLiteral("zurückgestellt für die Sammelmail")},
    };
    // An unknown state is shown as it is stored; with a detail it is appended, e.g. "failed" with
    // "550 rejected" gives "fehlgeschlagen: 550 rejected".
    const QString name = names.value(state, state);
    return detail.isEmpty() ? name : name + QStringLiteral(": ") + detail;
}

QByteArray csv(const QList<Store::Row> &rows)
{
    int questionColumns = 0;
    QStringList questionTexts;
    // Each question index takes its heading from the first row, in the given order, whose question
    // list reaches that index; later rows with a different text at that index share the earlier
    // heading.
    for (const Store::Row &r : rows)
        for (qsizetype i = questionTexts.size(); i < r.questions.size(); ++i)
            questionTexts << plain(r.questions.at(i).toObject().value(QStringLiteral("text")).toString());
    questionColumns = int(questionTexts.size());
    QStringList addressNames;
    // An address field gets a column only when at least one row has it, and the columns follow the
    // order of Settings::addressFields(), not the order within the rows.
    for (const AddressField &f : Settings::addressFields()) {
        const QString name = QLatin1String(f.input);
        for (const Store::Row &r : rows)
            if (r.address.contains(name)) {
                addressNames << name;
                break;
            }
    }

    QStringList header = {QStringLiteral("Zeit (UTC)"), QStringLiteral("Formular"), QStringLiteral("Betreff"), QStringLiteral("Richtig"),
                          QStringLiteral("Bewertet"), QStringLiteral("Prozent")};
    header += addressNames;
    for (int i = 0; i < questionColumns; ++i)
        header << QStringLiteral("Frage %1: %2").arg(i + 1).arg(questionTexts[i]);
    // Added at the end, so that the columns of older exports keep their places.
    header << QStringLiteral("Mail") << QStringLiteral("Schlüssel") << QStringLiteral("Zugangscode") << QStringLiteral("Zu spät");
    QStringList lines;
    QStringList cells;
    for (const QString &h : header)
        cells << cell(h);
    lines << cells.join(QLatin1Char(';'));
    for (const Store::Row &r : rows) {
        cells.clear();
        cells << cell(r.time) << cell(r.formId) << cell(r.subject) << QString::number(r.right) << QString::number(r.scored)
              << (r.scored ? QString::number((r.right * 200 + r.scored) / (2 * r.scored)) : QString());
        for (const QString &name : addressNames)
            cells << cell(r.address.value(name).toString());
        for (int i = 0; i < questionColumns; ++i) {
            // A row with fewer questions than the widest row fills the remaining question columns
            // with empty cells, so every line has as many cells as the header.
            if (i >= r.questions.size()) {
                cells << QString();
                continue;
            }
            const QJsonObject q = r.questions.at(i).toObject();
            QStringList answers;
            for (const QJsonValue &a : q.value(QStringLiteral("answers")).toArray())
                answers << a.toString();
            const QJsonValue right = q.value(QStringLiteral("right"));
            // The richtig/falsch mark appears only when the stored question has a boolean "right";
            // an unscored question shows its answers alone.
            const QString mark = right.isBool() ? (right.toBool() ? QStringLiteral("richtig: ") : QStringLiteral("falsch: ")) : QString();
            cells << cell(mark + answers.join(QLatin1String(", ")));
        }
        cells << cell(mailText(r.mailState, r.mailDetail));
        // Any keySource other than "server" is labelled as the key from the form.
        cells << cell(r.keySource == QLatin1String("server") ? QStringLiteral("Schlüssel des Servers") : QStringLiteral("Schlüssel aus dem Formular"));
        cells << cell(r.accessCode) << cell(r.late ? QStringLiteral("ja") : QString());
        lines << cells.join(QLatin1Char(';'));
    }
    // Lines are joined with CR LF, and a final CR LF also ends the last line; the byte-order mark
    // goes in front as raw bytes, ahead of the UTF-8 text.
    return QByteArray("\xEF\xBB\xBF") + lines.join(QLatin1String("\r\n")).toUtf8() + "\r\n";
}

} // namespace ResultsExport
