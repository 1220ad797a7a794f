/*
 * Builds an Excel workbook of one quiz's submissions and statistics with libxlsxwriter.
 * writeWorkbook opens the book in constant-memory mode, writes the header and then one row per
 * stored submission as the Store's callback hands them over, adds the statistics sheet from the
 * given VersionPart list, and closes the book to learn whether the file was written. The helpers
 * text and number write single cells, and Workbook closes a book left open by an early return. In
 * constant-memory mode each row is flushed once a later one is begun, so both sheets are filled
 * strictly top to bottom. fileName is independent and only builds the download name.
 */
#include "xlsxexport.h"

#include "resultsexport.h"
#include "settings.h"

#include <QDateTime>
#include <QFile>
#include <QJsonObject>

#include <xlsxwriter.h>

namespace XlsxExport {

namespace {

// A text cell; a text a spreadsheet would take for a formula is written as
// text anyway, since a string cell is never evaluated.
void text(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, const QString &value, lxw_format *format = nullptr)
{
    // An empty value writes no cell at all, so blank fields and missing answers leave the cell
    // empty rather than holding an empty string.
    if (value.isEmpty())
        return;
    worksheet_write_string(sheet, row, col, value.toUtf8().constData(), format);
}

void number(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, double value, lxw_format *format = nullptr)
{
    worksheet_write_number(sheet, row, col, value, format);
}

// Gives the German label of a question kind for the "Art" column.
QString kindName(QuizStatistics::Kind k)
{
    switch (k) {
    case QuizStatistics::Kind::FreeText:
        return QStringLiteral("Freitext");
    case QuizStatistics::Kind::MultipleChoice:
        return QStringLiteral("Mehrfachauswahl");
    case QuizStatistics::Kind::SingleChoice:
        return QStringLiteral("Einfachauswahl");
    }
    // Reached only for a value outside the three enumerators; the cell then stays empty, because
    // text skips empty strings.
    return {};
}

// Owns the libxlsxwriter handle so that every early return after workbook_new_opt still closes and
// frees the book.
struct Workbook
{
    lxw_workbook *book = nullptr;
    ~Workbook()
    {
        // Closing also frees; a workbook never closed is closed here.
        if (book)
            workbook_close(book);
    }
};

} // namespace

QString fileName(const QString &title, qint64 now)
{
    // simplified trims the title and turns runs of whitespace into one blank, so the name has no
    // leading or trailing blanks.
    QString name = title.simplified();
    // Control characters and the characters Windows forbids in file names become '_', e.g. "Test:
    // A/B" becomes "Test_ A_B".
    for (QChar &c : name)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    // A title that is empty or only blanks would otherwise give a name starting with a blank.
    if (name.isEmpty())
        name = QStringLiteral("Quiz");
    // The date comes from now in local time, and only the title part is cut to 100 characters, so
    // the date and extension always survive.
    return name.left(100) + QLatin1Char(' ') + QDateTime::fromSecsSinceEpoch(now).toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(".xlsx");
}

bool writeWorkbook(Store &store, const QString &quizId, const QList<VersionPart> &versions, const QString &folder, QString *error)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/export.xlsx"));
    // tmp must outlive the book, because options.tmpdir points into its buffer; it is declared
    // before wb and so destroyed after wb's destructor has run.
    QByteArray tmp = QFile::encodeName(folder);
    lxw_workbook_options options = {};
    // Each row goes to a temporary file as it is written.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmp.data();
    Workbook wb;
    // An empty QByteArray from encodeName still gives a valid pointer, but a path the library
    // cannot create yields a null book.
    wb.book = workbook_new_opt(path.constData(), &options);
    if (!wb.book) {
        *error = QStringLiteral("Die Excel-Datei lässt sich nicht anlegen.");
        return false;
    }
    lxw_format *bold = workbook_add_format(wb.book);
    format_set_bold(bold);
    lxw_format *dateTime = workbook_add_format(wb.book);
    format_set_num_format(dateTime, "yyyy-mm-dd hh:mm:ss");
    lxw_format *percent = workbook_add_format(wb.book);
    format_set_num_format(percent, "0%");
    lxw_format *decimal = workbook_add_format(wb.book);
    format_set_num_format(decimal, "0.000");

    // Abgaben: the CSV's columns, in its order.
    lxw_worksheet *sheet = workbook_add_worksheet(wb.book, "Abgaben");
    // Only the address inputs that some stored submission of this quiz actually used become
    // columns, in the order usedAddressFields returns them.
    QStringList candidates;
    for (const AddressField &f : Settings::addressFields())
        candidates << QLatin1String(f.input);
    QStringList addressNames;
    if (!store.usedAddressFields(quizId, candidates, &addressNames, error))
        return false;
    // The question columns: as many as the longest version has, headed by
    // the oldest version's texts, as the CSV takes them from the oldest row.
    QStringList questionTexts;
    // Each version only adds texts beyond those already taken, e.g. versions with 3 and then 5
    // questions give columns 1 to 3 from the first and 4 and 5 from the second.
    for (const VersionPart &v : versions)
        for (qsizetype i = questionTexts.size(); i < v.key.questions.size(); ++i)
            questionTexts << QuizStatistics::plainText(v.key.questions[i].text);
    QStringList header = {QStringLiteral("Zeit (UTC)"), QStringLiteral("Formular"), QStringLiteral("Betreff"), QStringLiteral("Richtig"),
                          QStringLiteral("Bewertet"), QStringLiteral("Prozent")};
    header += addressNames;
    for (qsizetype i = 0; i < questionTexts.size(); ++i)
        header << QStringLiteral("Frage %1: %2").arg(i + 1).arg(questionTexts[i]);
    header << QStringLiteral("Mail") << QStringLiteral("Schlüssel") << QStringLiteral("Zugangscode") << QStringLiteral("Zu spät");
    for (qsizetype c = 0; c < header.size(); ++c)
        text(sheet, 0, lxw_col_t(c), header[c], bold);
    // Widens column A, which holds the submission time.
    worksheet_set_column(sheet, 0, 0, 20, nullptr);

    lxw_row_t row = 0;
    // Rows are numbered from 1 because row 0 holds the header; the callback returns true for every
    // submission, and a false result from eachSubmission carries its message in *error.
    const bool read = store.eachSubmission(
        quizId, 0,
        [&](const Store::Row &r) {
            ++row;
            lxw_col_t col = 0;
            // An unparsable time is kept as its stored text so the row is never dropped.
            const QDateTime t = QDateTime::fromString(r.time, Qt::ISODate).toUTC();
            if (t.isValid()) {
                // Milliseconds go into the seconds as a fraction, e.g. 12 s 345 ms becomes 12.345.
                lxw_datetime when = {t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                                     t.time().second() + t.time().msec() / 1000.0};
                worksheet_write_datetime(sheet, row, col, &when, dateTime);
            } else {
                text(sheet, row, col, r.time);
            }
            ++col;
            text(sheet, row, col++, r.formId);
            text(sheet, row, col++, r.subject);
            number(sheet, row, col++, r.right);
            number(sheet, row, col++, r.scored);
            // The same rounding as Submission::percent, as a whole number: 2 right of 3 scored
            // gives (400 + 3) / 6 = 67; with nothing scored the cell stays empty.
            if (r.scored)
                number(sheet, row, col, (r.right * 200 + r.scored) / (2 * r.scored));
            // The column advances whether or not a percentage was written, so later columns stay
            // aligned.
            ++col;
            // An address field this submission did not send gives an empty value and thus an empty
            // cell.
            for (const QString &name : std::as_const(addressNames))
                text(sheet, row, col++, r.address.value(name).toString());
            for (qsizetype i = 0; i < questionTexts.size(); ++i, ++col) {
                // A submission with fewer questions than the widest version leaves the remaining
                // question cells empty; the loop's ++col still advances past them.
                if (i >= r.questions.size())
                    continue;
                const QJsonObject q = r.questions.at(i).toObject();
                QStringList answers;
                for (const QJsonValue &a : q.value(QStringLiteral("answers")).toArray())
                    answers << a.toString();
                const QJsonValue right = q.value(QStringLiteral("right"));
                // Only a JSON boolean "right" is shown as a mark; an unscored question shows its
                // answers alone.
                const QString mark = right.isBool() ? (right.toBool() ? QStringLiteral("richtig: ") : QStringLiteral("falsch: ")) : QString();
                text(sheet, row, col, mark + answers.join(QLatin1String(", ")));
            }
            text(sheet, row, col++, ResultsExport::mailText(r.mailState, r.mailDetail));
            // Any key source other than "server" is shown as the form's own key.
            text(sheet, row, col++,
                 r.keySource == QLatin1String("server") ? QStringLiteral("Schlüssel des Servers") : QStringLiteral("Schlüssel aus dem Formular"));
            text(sheet, row, col++, r.accessCode);
            text(sheet, row, col++, r.late ? QStringLiteral("ja") : QString());
            return true;
        },
        error);
    if (!read)
        return false;

    // Statistik: a block per version.
    lxw_worksheet *stats = workbook_add_worksheet(wb.book, "Statistik");
    const QStringList statsHeader = {QStringLiteral("Version"),       QStringLiteral("Frage"),        QStringLiteral("Text / Antwort"),
                                     QStringLiteral("Art"),           QStringLiteral("Bewertet"),     QStringLiteral("Richtig"),
                                     QStringLiteral("Lösungsquote"), QStringLiteral("Trennschärfe"), QStringLiteral("Gewählt"),
                                     QStringLiteral("Anteil")};
    for (qsizetype c = 0; c < statsHeader.size(); ++c)
        text(stats, 0, lxw_col_t(c), statsHeader[c], bold);
    worksheet_set_column(stats, 2, 2, 50, nullptr);
    lxw_row_t s = 0;
    for (const VersionPart &v : versions) {
        for (qsizetype k = 0; k < v.key.questions.size(); ++k) {
            const QuizStatistics::Question &q = v.key.questions[k];
            // value(k) gives default statistics when fewer entries than questions exist, so such a
            // question still gets its row.
            const QuizStatistics::QuestionStatistics &st = v.statistics.questions.value(k);
            ++s;
            number(stats, s, 0, v.version);
            number(stats, s, 1, double(k + 1));
            text(stats, s, 2, QuizStatistics::plainText(q.text));
            text(stats, s, 3, kindName(q.kind));
            // Unscored questions leave the counts empty rather than showing zero.
            if (q.scored()) {
                number(stats, s, 4, st.scored);
                number(stats, s, 5, st.right);
            }
            // facility and discrimination are written only when computed; the percent format shows
            // 0.75 as 75%.
            if (st.facility)
                number(stats, s, 6, *st.facility, percent);
            if (st.discrimination)
                number(stats, s, 7, *st.discrimination, decimal);
            for (qsizetype j = 0; j < q.options.size(); ++j) {
                ++s;
                number(stats, s, 0, v.version);
                number(stats, s, 1, double(k + 1));
                // Each option gets its own row under its question, repeating version and question
                // number so the rows can be filtered, and right options are marked " (richtig)".
                text(stats, s, 2, QuizStatistics::plainText(q.options[j]) + (q.right.contains(int(j)) ? QStringLiteral(" (richtig)") : QString()));
                // An option with no recorded count is taken as chosen 0 times.
                const int chosen = st.chosen.value(j);
                number(stats, s, 8, chosen);
                // The share is chosen over all submissions of the version, e.g. 3 of 12 gives
                // 0.25, shown as 25%; with no submissions the cell stays empty to avoid dividing
                // by zero.
                if (v.statistics.submissions > 0)
                    number(stats, s, 9, double(chosen) / v.statistics.submissions, percent);
            }
        }
    }

    // Closing explicitly yields the write error, which the destructor would discard.
    const lxw_error closed = workbook_close(wb.book);
    // Clearing the pointer keeps the destructor from closing the same book a second time.
    wb.book = nullptr;
    if (closed != LXW_NO_ERROR) {
        *error = QStringLiteral("Die Excel-Datei ließ sich nicht schreiben: %1").arg(QString::fromUtf8(lxw_strerror(closed)));
        return false;
    }
    return true;
}

} // namespace XlsxExport
