// pruvex-cli: the quiz document and the page generator for scripts and batch
// work. It loads and generates exactly as the editor does, so a page it
// exports is the page the editor's "HTML Export" writes.

#include "formmailers.h"
#include "questionbank.h"
#include "savefile.h"
#include "version.h"
#include "generatedpage.h"
#include "jsonio.h"
#include "paths.h"
#include "projectfile.h"
#include "publish.h"
#include "qttranslations.h"
#include "quiz.h"
#include "xmlelement.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// Process exit codes, the same three that the last line of kUsage documents.
enum ExitCode { Ok = 0, Failure = 1, UsageError = 2 };

const char *const kUsage = "Aufruf: pruvex-cli BEFEHL ...\n"
                           "\n"
                           "Befehle:\n"
                           "  export PROJEKT [-o SEITE] [--template DATEI] [--form-id N]\n"
                           "      Schreibt die Quiz-Seite des Projekts, wie \"HTML Export\" sie schreibt.\n"
                           "      -o SEITE          Zieldatei (Vorgabe: PROJEKT mit der Endung .htm)\n"
                           "      --template DATEI  Seitenvorlage statt template.htm im Programmordner\n"
                           "      --form-id N       Formular-ID N statt einer Zufallszahl, für\n"
                           "                        reproduzierbare Seiten\n"
                           "  export PROJEKT --format moodle|gift [-o DATEI]\n"
                           "      Schreibt die Fragen des Projekts als Moodle XML oder GIFT\n"
                           "      (Vorgabe für -o: PROJEKT mit der Endung .xml oder .gift).\n"
                           "  import DATEI [--format moodle|gift|aiken] [-o PROJEKT | --into PROJEKT]\n"
                           "      Liest Fragen aus Moodle XML, GIFT oder Aiken (ohne --format wird das\n"
                           "      Format am Inhalt erkannt). -o schreibt ein neues Projekt wie build\n"
                           "      (Vorgabe: DATEI mit der Endung .pvx), --into hängt die Fragen an ein\n"
                           "      bestehendes Projekt an. Hinweise zu übersprungenen oder geänderten\n"
                           "      Fragen stehen auf der Standardfehlerausgabe, einer je Zeile.\n"
                           "  show PROJEKT\n"
                           "      Gibt das Projekt als JSON-Objekt auf der Standardausgabe aus.\n"
                           "  build JSON -o PROJEKT\n"
                           "      Schreibt eine Projektdatei aus JSON in der Form, die show ausgibt\n"
                           "      (\"-\" liest die Standardeingabe). Nicht genannte Einstellungen behalten\n"
                           "      die Werte eines neuen Quiz; \"questions\" ersetzt die Fragenliste.\n"
                           "  publish PROJEKT --server ADRESSE --user NAME [--password-stdin] [--replace ID]\n"
                           "          [--codes N] [--open ZEIT] [--close ZEIT] [--minutes N]\n"
                           "      Veröffentlicht das Projekt auf einem Pruvex-Quiz-Server und gibt dessen\n"
                           "      Antwort als JSON aus (Adresse, Kennung, Version, Zugangscodes).\n"
                           "      --server ADRESSE  Adresse des Servers, etwa https://quiz.example.org/quiz/v13/\n"
                           "      --user NAME       Konto der Lehrkraft; das Passwort kommt vom Terminal\n"
                           "                        oder mit --password-stdin aus der Standardeingabe\n"
                           "      --replace ID      neue Version eines schon veröffentlichten Quiz\n"
                           "      --codes N         N Zugangscodes (höchstens 1000), je einer für eine Abgabe\n"
                           "      --open ZEIT, --close ZEIT  geöffnet von/bis (ISO 8601, Serverzeit)\n"
                           "      --minutes N       Bearbeitungszeit ab dem Laden der Seite\n"
                           "\n"
                           "Optionen:\n"
                           "  -h, --help     Diese Hilfe anzeigen\n"
                           "  -v, --version  Version anzeigen\n"
                           "\n"
                           "Rückgabewert: 0 bei Erfolg, 1 bei einem Fehler, 2 bei falschem Aufruf.\n";

// Writes raw bytes to stdout and flushes at once, so the output is complete before the process
// returns or writes to stderr.
void writeOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Appends a newline and writes UTF-8 to stderr. No flush is needed, since stderr is not fully
// buffered.
void writeErr(const QString &text)
{
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// Prints the message prefixed with the tool's name, then a hint to --help, and yields exit code 2.
int usageError(const QString &text)
{
    writeErr(QStringLiteral("pruvex-cli: ") + text);
    writeErr(QStringLiteral("Hilfe: pruvex-cli --help"));
    return UsageError;
}

// Loads a project as the editor does at a start with that file.
bool loadProject(Quiz &quiz, const QString &path)
{
    QString reason;
    // On failure prints the not-a-project message, then the path with the reason in parentheses,
    // as in "a.pvx (reason)". The path alone is printed when openProject gave no reason.
    if (openProject(quiz, path, &reason))
        return true;
    writeErr(ProjectFile::notAProjectMessage());
    writeErr(reason.isEmpty() ? path : path + QStringLiteral(" (") + reason + QLatin1Char(')'));
    return false;
}

int runExport(const QString &project, const QCommandLineParser &parser)
{
    // An empty -o counts as absent. The default keeps the folder and drops only the last suffix:
    // "kurs/a.b.pvx" gives "kurs/a.b.htm".
    QString page = parser.isSet(QStringLiteral("o")) ? parser.value(QStringLiteral("o")) : QString();
    if (page.isEmpty()) {
        const QFileInfo fi(project);
        page = fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".htm");
    }
    // -1 means no fixed ID, and the generator picks its own. The IDs that are accepted are 0 and
    // up.
    int formId = -1;
    if (parser.isSet(QStringLiteral("form-id"))) {
        bool ok = false;
        const QString n = parser.value(QStringLiteral("form-id"));
        formId = n.toInt(&ok);
        // toInt accepts a leading '+', so "+5" is rejected explicitly. Text like "abc" fails
        // through ok, and negative numbers through the range check.
        if (!ok || formId < 0 || n.startsWith(QLatin1Char('+')))
            return usageError(QStringLiteral("--form-id erwartet eine ganze Zahl ab 0, nicht \"%1\".").arg(n));
    }
    // A project named *.htm must not be replaced by its own page.
    if (QFileInfo(page).absoluteFilePath() == QFileInfo(project).absoluteFilePath()) {
        writeErr(QStringLiteral("Die Seite würde die Projektdatei überschreiben: ") + project);
        return Failure;
    }

    // The project is loaded only after both argument checks, so nothing is read for a call that is
    // refused.
    Quiz quiz;
    if (!loadProject(quiz, project))
        return Failure;

    PageOptions options;
    if (parser.isSet(QStringLiteral("template")))
        options.templatePath = parser.value(QStringLiteral("template"));
    // A generator that always returns the given ID, which makes two exports of one project
    // comparable.
    if (formId >= 0)
        options.formIdSource = [formId] { return formId; };
    GeneratedPage html;
    QString error;
    PageGenerator::Failure failure = PageGenerator::Failure::None;
    // Only a template failure gets a prefix of its own; any other failure prints the generator's
    // error as it is.
    if (!generatePage(quiz, &html, &error, options, &failure)) {
        if (failure == PageGenerator::Failure::Template)
            error = QStringLiteral("Die Seitenvorlage kann nicht gelesen werden: ") + error;
        writeErr(error);
        return Failure;
    }
    if (!exportPage(html, page, &error)) {
        writeErr(QStringLiteral("Die Seite kann nicht geschrieben werden: ") + page + QStringLiteral(": ") + error);
        return Failure;
    }
    return Ok;
}

// The file a command writes: the one named with -o, or the source's name
// with another extension beside it.
QString targetPath(const QCommandLineParser &parser, const QString &source, const QString &extension)
{
    const QString named = parser.isSet(QStringLiteral("o")) ? parser.value(QStringLiteral("o")) : QString();
    if (!named.isEmpty())
        return named;
    // "dir/fragen.pvx" with ".gift" gives "dir/fragen.gift".
    const QFileInfo fi(source);
    return fi.path() + QLatin1Char('/') + fi.completeBaseName() + extension;
}

// Both names are made absolute before comparing, so "a.pvx" and "./a.pvx" in the same folder count
// as the same file.
bool samePath(const QString &a, const QString &b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

int runExportBank(const QString &project, QuestionBank::Format format, const QCommandLineParser &parser)
{
    // Gift gets ".gift"; any other format allowed here, which is Moodle only, gets ".xml".
    const QString target = targetPath(parser, project, format == QuestionBank::Format::Gift ? QStringLiteral(".gift") : QStringLiteral(".xml"));
    if (samePath(target, project)) {
        writeErr(QStringLiteral("Die Fragen würden die Projektdatei überschreiben: ") + project);
        return Failure;
    }
    Quiz quiz;
    if (!loadProject(quiz, project))
        return Failure;
    // These are non-owning pointers into the quiz's questions. They stay valid while quiz lives,
    // which covers the write below.
    std::vector<const Question *> questions;
    for (const auto &q : quiz.questions())
        questions.push_back(q.get());
    // The exporter's notes go to stderr one per line, even when the write then succeeds.
    const QuestionBank::ExportResult out = QuestionBank::write(questions, format);
    for (const QString &note : out.notes)
        writeErr(note);
    QString error;
    if (!writeFileSafely(target, out.data, &error)) {
        writeErr(QStringLiteral("Die Datei kann nicht geschrieben werden: ") + target + QStringLiteral(": ") + error);
        return Failure;
    }
    return Ok;
}

int runImport(const QString &source, QuestionBank::Format format, const QCommandLineParser &parser)
{
    const bool into = parser.isSet(QStringLiteral("into"));
    const QString project = into ? parser.value(QStringLiteral("into")) : targetPath(parser, source, QStringLiteral(".pvx"));
    // Without this check, "import fragen.pvx" with no -o would default its target to fragen.pvx
    // and write over the file it reads.
    if (samePath(project, source)) {
        writeErr(QStringLiteral("Das Projekt würde die gelesene Datei überschreiben: ") + source);
        return Failure;
    }
    QFile in(source);
    QByteArray data;
    if (!in.open(QIODevice::ReadOnly)) {
        writeErr(QStringLiteral("Die Datei kann nicht gelesen werden: ") + source + QStringLiteral(": ") + in.errorString());
        return Failure;
    }
    // Reads at most kMaxFileBytes. The TooLarge message shows the limit in whole MB by integer
    // division.
    switch (readAtMost(in, XmlLimits::kMaxFileBytes, &data)) {
    case SizeLimitedRead::Ok:
        break;
    case SizeLimitedRead::TooLarge:
        writeErr(QStringLiteral("%1: Die Datei ist größer als %2 MB.").arg(source).arg(XmlLimits::kMaxFileBytes / (1024 * 1024)));
        return Failure;
    case SizeLimitedRead::Failed:
        writeErr(QStringLiteral("Die Datei kann nicht gelesen werden: ") + source + QStringLiteral(": ") + in.errorString());
        return Failure;
    }

    // A format of Unknown lets the reader detect it from the content. Notes are printed before the
    // error check, so they also appear when the import fails.
    QuestionBank::ImportResult result = QuestionBank::read(data, format);
    for (const QString &note : result.notes)
        writeErr(note);
    if (!result.error.isEmpty()) {
        writeErr(source + QStringLiteral(": ") + result.error);
        return Failure;
    }

    Quiz quiz;
    // With --into the questions are added after the project's own. Otherwise the new quiz's
    // questions are cleared, so only the imported ones remain.
    if (into) {
        if (!loadProject(quiz, project))
            return Failure;
    } else {
        // A new quiz, as build makes it.
        QString reason;
        // A missing default project is only a warning; the import goes on with the quiz as newQuiz
        // left it.
        if (!newQuiz(quiz, &reason)) {
            writeErr(QStringLiteral("Warnung: ") + ProjectFile::notAProjectMessage());
            writeErr(Paths::programFile(QStringLiteral("default.pvx")));
        }
        quiz.questions().clear();
    }
    // The questions are moved out of the result; it is not used after this.
    for (auto &q : result.questions)
        quiz.questions().append(std::move(q));
    QString error;
    if (!saveProjectFile(quiz, project, &error)) {
        writeErr(QStringLiteral("Die Projektdatei kann nicht geschrieben werden: ") + project + QStringLiteral(": ") + error);
        return Failure;
    }
    return Ok;
}

int runShow(const QString &project)
{
    Quiz quiz;
    if (!loadProject(quiz, project))
        return Failure;
    // Prints the quiz as formatted JSON, the form that build reads back.
    writeOut(formatJson(quizToJson(quiz)));
    return Ok;
}

// Reads the JSON, at most as much as a project file may hold.
bool readJson(QFile &in, const QString &jsonPath, QByteArray *data)
{
    // Failed leaves the switch and shares the read error below with the other paths.
    switch (readAtMost(in, XmlLimits::kMaxFileBytes, data)) {
    case SizeLimitedRead::Ok:
        return true;
    case SizeLimitedRead::TooLarge:
        writeErr(QStringLiteral("%1: Die JSON-Daten sind größer als %2 MB.").arg(jsonPath).arg(XmlLimits::kMaxFileBytes / (1024 * 1024)));
        return false;
    case SizeLimitedRead::Failed:
        break;
    }
    writeErr(QStringLiteral("Die Datei kann nicht gelesen werden: ") + jsonPath + QStringLiteral(": ") + in.errorString());
    return false;
}

int runBuild(const QString &jsonPath, const QString &project)
{
    QByteArray data;
    // "-" wraps the process's standard input in a QFile, so both sources pass through the same
    // size limit.
    if (jsonPath == QLatin1String("-")) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly)) {
            writeErr(QStringLiteral("Die Standardeingabe kann nicht gelesen werden: ") + in.errorString());
            return Failure;
        }
        if (!readJson(in, jsonPath, &data))
            return Failure;
    } else {
        QFile in(jsonPath);
        if (!in.open(QIODevice::ReadOnly)) {
            writeErr(QStringLiteral("Die Datei kann nicht gelesen werden: ") + jsonPath + QStringLiteral(": ") + in.errorString());
            return Failure;
        }
        if (!readJson(in, jsonPath, &data))
            return Failure;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
    // The offset in the message is the character position where parsing stopped.
    if (doc.isNull()) {
        writeErr(
            QStringLiteral("%1: kein gültiges JSON (Zeichen %2: %3)").arg(jsonPath).arg(parseError.offset).arg(parseError.errorString()));
        return Failure;
    }
    // Valid JSON whose top level is not an object, such as an array, is refused here.
    if (!doc.isObject()) {
        writeErr(jsonPath + QStringLiteral(": ein JSON-Objekt wird erwartet"));
        return Failure;
    }

    // A new quiz, as New makes it: the initial values, then the default project.
    Quiz quiz;
    QString reason;
    // As in import, a missing default project only warns, and the JSON is applied to the initial
    // values.
    if (!newQuiz(quiz, &reason)) {
        writeErr(QStringLiteral("Warnung: ") + ProjectFile::notAProjectMessage());
        writeErr(Paths::programFile(QStringLiteral("default.pvx")));
    }

    QString error;
    // The error may span several lines, so it starts on a new line after the path.
    if (!applyJson(quiz, doc.object(), &error)) {
        writeErr(jsonPath + QStringLiteral(":\n") + error);
        return Failure;
    }
    if (!saveProjectFile(quiz, project, &error)) {
        writeErr(QStringLiteral("Die Projektdatei kann nicht geschrieben werden: ") + project + QStringLiteral(": ") + error);
        return Failure;
    }
    return Ok;
}

} // namespace

// A line of standard input; from a terminal without echo, after prompt.
bool readPassword(bool fromStdin, QString *password)
{
    // With --password-stdin the first line of stdin is used, even from a terminal and with echo
    // left on. Without it, a stdin that is no terminal means no password. The prompt goes to
    // stderr so that stdout carries only the JSON.
    const bool terminal = ::isatty(STDIN_FILENO);
    if (!fromStdin && !terminal)
        return false;
    termios saved{};
    if (!fromStdin) {
        std::fputs("Passwort: ", stderr);
        std::fflush(stderr);
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        // Clears only ECHO; TCSAFLUSH discards input typed before the change. The saved settings
        // are restored after the line is read.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    const bool read = bool(std::getline(std::cin, line));
    if (!fromStdin) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    // A trailing CR from a CRLF line is dropped, so it does not become part of the password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    *password = QString::fromStdString(line);
    // An empty line, or end of input, counts as no password.
    return read && !password->isEmpty();
}

int runPublish(const QString &project, const QCommandLineParser &parser)
{
    // The option values are passed on unparsed; an option that was not given yields an empty
    // string.
    Publish::Request request;
    request.server = parser.value(QStringLiteral("server"));
    request.user = parser.value(QStringLiteral("user"));
    request.replace = parser.value(QStringLiteral("replace"));
    request.codes = parser.value(QStringLiteral("codes"));
    request.open = parser.value(QStringLiteral("open"));
    request.close = parser.value(QStringLiteral("close"));
    request.minutes = parser.value(QStringLiteral("minutes"));
    // Read as the editor reads it, so that a broken file is named here.
    Quiz quiz;
    // Loading first reports a broken file with the editor's message. The bytes read next are what
    // is sent.
    if (!loadProject(quiz, project))
        return Failure;
    QFile file(project);
    if (!file.open(QIODevice::ReadOnly)) {
        writeErr(QStringLiteral("%1: %2").arg(project, file.errorString()));
        return Failure;
    }
    request.project = file.readAll();
    // The password is read only after the project has loaded and been read, so a bad file ends the
    // run before any prompt.
    if (!readPassword(parser.isSet(QStringLiteral("password-stdin")), &request.password)) {
        writeErr(QStringLiteral("pruvex-cli: kein Passwort gelesen (ohne Terminal: --password-stdin und das Passwort als erste Zeile der "
                                "Standardeingabe)."));
        return Failure;
    }
    QByteArray answer;
    QString error;
    if (!Publish::run(request, &answer, &error)) {
        writeErr(QStringLiteral("pruvex-cli: ") + error);
        return Failure;
    }
    writeOut(QJsonDocument::fromJson(answer).toJson(QJsonDocument::Indented));
    return Ok;
}

// Declared here because main, above run, calls it.
int run(int argc, char *argv[]);

int main(int argc, char *argv[])
{
    // A load, a generation and a save catch this themselves; this is for
    // what remains (the JSON of show and build), so that the tool reports
    // and fails instead of aborting.
    try {
        // Only bad_alloc is caught; it turns into exit code 1 with a message.
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        writeErr(QStringLiteral("Der Arbeitsspeicher reicht nicht aus."));
        return Failure;
    }
}

int run(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Installs the German qtbase translations, so the parser's own error texts match the tool's
    // messages.
    QtTranslations::installGerman({QStringLiteral("qtbase")});
    QCoreApplication::setApplicationName(QStringLiteral("pruvex-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PRUVEX_VERSION));

    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Diese Hilfe anzeigen"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Version anzeigen"));
    const QCommandLineOption output(QStringLiteral("o"), QStringLiteral("Zieldatei"), QStringLiteral("DATEI"));
    const QCommandLineOption templ(QStringLiteral("template"), QStringLiteral("Seitenvorlage"), QStringLiteral("DATEI"));
    const QCommandLineOption formId(QStringLiteral("form-id"), QStringLiteral("Formular-ID"), QStringLiteral("N"));
    const QCommandLineOption formatOption(QStringLiteral("format"), QStringLiteral("Format der Fragen"), QStringLiteral("FORMAT"));
    const QCommandLineOption intoOption(QStringLiteral("into"), QStringLiteral("Bestehendes Projekt"), QStringLiteral("PROJEKT"));
    parser.addOptions({help, version, output, templ, formId, formatOption, intoOption});
    // The publish options are registered without a description; --help prints kUsage, not the
    // parser's text.
    for (const char *name : {"server", "user", "replace", "codes", "open", "close", "minutes"})
        parser.addOption(QCommandLineOption(QLatin1String(name), QString(), QStringLiteral("WERT")));
    parser.addOption(QCommandLineOption(QStringLiteral("password-stdin")));

    // parse() rather than process(), so that a bad command line returns code 2 through usageError
    // instead of exiting inside Qt.
    if (!parser.parse(QCoreApplication::arguments())) {
        if (!parser.unknownOptionNames().isEmpty())
            return usageError(QStringLiteral("Unbekannte Option: ") + parser.unknownOptionNames().first());
        return usageError(QStringLiteral("Fehler in der Befehlszeile: ") + parser.errorText());
    }
    // --help is checked before --version, and both take effect before any command is looked at.
    if (parser.isSet(help)) {
        writeOut(kUsage);
        return Ok;
    }
    if (parser.isSet(version)) {
        writeOut("pruvex-cli " PRUVEX_VERSION "\n");
        return Ok;
    }

    const QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        return usageError(QStringLiteral("Kein Befehl angegeben."));
    const QString command = args.first();

    // Options that a command does not take are a usage error, not ignored.
    auto onlyOptions = [&parser](const QStringList &allowed) -> QString {
        for (const QString &name : parser.optionNames())
            if (!allowed.contains(name))
                return name;
        return QString();
    };
    // A one-letter name is shown as "-o", a longer one as "--template".
    auto optionText = [](const QString &name) { return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name; };

    // --format NAME: the question-bank format, checked against what the
    // command can do.
    auto bankFormat = [&](bool aikenToo, QuestionBank::Format *format) -> QString {
        const QString name = parser.value(formatOption);
        *format = QuestionBank::formatFromName(name);
        if (*format == QuestionBank::Format::Unknown || (*format == QuestionBank::Format::Aiken && !aikenToo))
            return QStringLiteral("--format erwartet %1, nicht \"%2\".")
                .arg(aikenToo ? QStringLiteral("moodle, gift oder aiken") : QStringLiteral("moodle oder gift"), name);
        return QString();
    };

    // This must come before plain export: with --format set, export writes the question bank
    // instead of a page.
    if (command == QLatin1String("export") && parser.isSet(formatOption)) {
        if (args.size() != 2)
            return usageError(QStringLiteral("export erwartet genau eine Projektdatei."));
        const QString bad = onlyOptions({QStringLiteral("o"), QStringLiteral("format")});
        if (!bad.isEmpty())
            return usageError(QStringLiteral("export --format kennt die Option %1 nicht.").arg(optionText(bad)));
        QuestionBank::Format format;
        const QString wrong = bankFormat(false, &format);
        if (!wrong.isEmpty())
            return usageError(wrong);
        return runExportBank(args.at(1), format, parser);
    }
    if (command == QLatin1String("import")) {
        if (args.size() != 2)
            return usageError(QStringLiteral("import erwartet genau eine Datei."));
        const QString bad = onlyOptions({QStringLiteral("o"), QStringLiteral("format"), QStringLiteral("into")});
        if (!bad.isEmpty())
            return usageError(QStringLiteral("import kennt die Option %1 nicht.").arg(optionText(bad)));
        // -o and --into each choose the target project, so they exclude each other.
        if (parser.isSet(output) && parser.isSet(intoOption))
            return usageError(QStringLiteral("import nimmt entweder -o oder --into, nicht beide."));
        if ((parser.isSet(output) && parser.value(output).isEmpty()) || (parser.isSet(intoOption) && parser.value(intoOption).isEmpty()))
            return usageError(QStringLiteral("import braucht einen Projektnamen nach -o oder --into."));
        // Unknown stays when --format is absent, and runImport then detects the format from the
        // content.
        QuestionBank::Format format = QuestionBank::Format::Unknown;
        if (parser.isSet(formatOption)) {
            const QString wrong = bankFormat(true, &format);
            if (!wrong.isEmpty())
                return usageError(wrong);
        }
        return runImport(args.at(1), format, parser);
    }
    if (command == QLatin1String("export")) {
        if (args.size() != 2)
            return usageError(QStringLiteral("export erwartet genau eine Projektdatei."));
        const QString bad = onlyOptions({QStringLiteral("o"), QStringLiteral("template"), QStringLiteral("form-id")});
        if (!bad.isEmpty())
            return usageError(QStringLiteral("export kennt die Option %1 nicht.").arg(optionText(bad)));
        return runExport(args.at(1), parser);
    }
    if (command == QLatin1String("show")) {
        if (args.size() != 2)
            return usageError(QStringLiteral("show erwartet genau eine Projektdatei."));
        const QString bad = onlyOptions({});
        if (!bad.isEmpty())
            return usageError(QStringLiteral("show kennt die Option %1 nicht.").arg(optionText(bad)));
        return runShow(args.at(1));
    }
    if (command == QLatin1String("build")) {
        if (args.size() != 2)
            return usageError(QStringLiteral("build erwartet genau eine JSON-Datei."));
        const QString bad = onlyOptions({QStringLiteral("o")});
        if (!bad.isEmpty())
            return usageError(QStringLiteral("build kennt die Option %1 nicht.").arg(optionText(bad)));
        // build has no default target, so -o must name one.
        if (!parser.isSet(output) || parser.value(output).isEmpty())
            return usageError(QStringLiteral("build braucht -o PROJEKT."));
        return runBuild(args.at(1), parser.value(output));
    }
    if (command == QLatin1String("publish")) {
        if (args.size() != 2)
            return usageError(QStringLiteral("publish erwartet genau eine Projektdatei."));
        const QString bad = onlyOptions({QStringLiteral("server"), QStringLiteral("user"), QStringLiteral("password-stdin"), QStringLiteral("replace"),
                                         QStringLiteral("codes"), QStringLiteral("open"), QStringLiteral("close"), QStringLiteral("minutes")});
        if (!bad.isEmpty())
            return usageError(QStringLiteral("publish kennt die Option %1 nicht.").arg(optionText(bad)));
        // An unset option reads as empty, so this also catches options that were not given.
        if (parser.value(QStringLiteral("server")).isEmpty() || parser.value(QStringLiteral("user")).isEmpty())
            return usageError(QStringLiteral("publish braucht --server ADRESSE und --user NAME."));
        return runPublish(args.at(1), parser);
    }
    // Any other first argument is a usage error.
    return usageError(QStringLiteral("Unbekannter Befehl: ") + command);
}
