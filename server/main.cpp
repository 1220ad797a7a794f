// pruvex-server: the quiz script for pages made with Pruvex. It evaluates a
// sent quiz, shows the result, serves the captcha and keeps every
// submission; "results" writes the kept submissions as CSV or JSON.

#include "accounts.h"
#include "mailqueue.h"
#include "quizserver.h"
#include "resultsexport.h"
#include "serverconfig.h"
#include "store.h"
#include "submission.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

#include <QDateTime>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <pthread.h>
#include <thread>

namespace {

// usage() returns 2 and fail() returns 1, so a usage error and a runtime failure give different
// exit codes.
enum ExitCode { Ok = 0, Failure = 1, UsageError = 2 };

const char *const kUsage =
    "Aufruf:\n"
    "  pruvex-server [--config DATEI] [--listen HOST:PORT] [--base /PFAD/] [--data ORDNER]\n"
    "      Wertet Quiz-Seiten aus, bis SIGINT oder SIGTERM kommt. Die erste Zeile der\n"
    "      Ausgabe ist die Adresse von quiz.php (--listen 127.0.0.1:0 wählt einen freien Port).\n"
    "  pruvex-server results [--config DATEI] [--data ORDNER] [--form N] [--user NAME] [--format csv|json]\n"
    "      Schreibt die gespeicherten Ergebnisse auf die Standardausgabe (Vorgabe: csv);\n"
    "      mit --user nur die der veröffentlichten Quizze dieses Kontos.\n"
    "  pruvex-server purge [--config DATEI] [--data ORDNER]\n"
    "      Löscht einmal die Abgaben, deren Aufbewahrungsfrist abgelaufen ist, und nennt,\n"
    "      wie viele es je Quiz waren (für einen Cron-Job, wenn der Server nicht ständig läuft).\n"
    "  pruvex-server user add NAME [--admin] [--password-stdin] [--config DATEI] [--data ORDNER]\n"
    "  pruvex-server user passwd NAME [--password-stdin] [--config DATEI] [--data ORDNER]\n"
    "  pruvex-server user remove NAME [--config DATEI] [--data ORDNER]\n"
    "  pruvex-server user list [--config DATEI] [--data ORDNER]\n"
    "      Verwaltet die Konten der Lehrkräfte, die Quizze veröffentlichen. Das Passwort\n"
    "      (mindestens 10 Zeichen) wird ohne Anzeige vom Terminal gelesen oder mit\n"
    "      --password-stdin als erste Zeile der Standardeingabe.\n"
    "  pruvex-server --version | --help\n";

// Writes the optional message and then the whole usage text to stderr. It returns UsageError so
// that callers can return its result directly.
int usage(const char *message = nullptr)
{
    if (message)
        std::fprintf(stderr, "pruvex-server: %s\n", message);
    std::fputs(kUsage, stderr);
    return UsageError;
}

int fail(const QString &message)
{
    std::fprintf(stderr, "pruvex-server: %s\n", qPrintable(message));
    return Failure;
}

// Filled by parse(); format defaults to csv. owner holds --user of results, while userName is the
// positional name of the user command.
struct Arguments
{
    bool results = false;
    bool purge = false;
    bool user = false;
    QString owner; // results --user
    QString userCommand, userName;
    bool admin = false;
    bool passwordStdin = false;
    bool help = false;
    bool version = false;
    QString config, listen, base, data, form, format = QStringLiteral("csv");
};

// Parses the command line as documented: the serving form, or "results";
// an option the form does not take, a stray argument or a missing value is
// a usage error.
bool parse(const QStringList &args, Arguments *a, QString *error)
{
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Diese Hilfe anzeigen"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Version anzeigen"));
    const QCommandLineOption config(QStringLiteral("config"), QStringLiteral("Konfiguration"), QStringLiteral("DATEI"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Datenordner"), QStringLiteral("ORDNER"));
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Adresse"), QStringLiteral("HOST:PORT"));
    const QCommandLineOption base(QStringLiteral("base"), QStringLiteral("Basispfad"), QStringLiteral("/PFAD/"));
    const QCommandLineOption form(QStringLiteral("form"), QStringLiteral("Formular-ID"), QStringLiteral("N"));
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("csv oder json"), QStringLiteral("FORMAT"));
    const QCommandLineOption owner(QStringLiteral("user"), QStringLiteral("Konto"), QStringLiteral("NAME"));
    const QCommandLineOption admin(QStringLiteral("admin"), QStringLiteral("Das Konto darf alle Quizze sehen und ändern"));
    const QCommandLineOption passwordStdin(QStringLiteral("password-stdin"), QStringLiteral("Passwort von der Standardeingabe"));
    parser.addOptions({help, version, config, data, listen, base, form, format, owner, admin, passwordStdin});
    // parse() fails for an unknown option, for a missing value or for an unwanted value.
    // unknownOptionNames is non-empty only in the first case. Its names come without dashes, so
    // the message adds "-" back for one-letter names and "--" for longer ones.
    if (!parser.parse(args)) {
        const QString unknown = parser.unknownOptionNames().value(0);
        if (!unknown.isEmpty()) {
            *error = QStringLiteral("unbekannte Angabe %1%2").arg(unknown.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), unknown);
            return false;
        }
        // Else a value was given to a switch ("--version=1"), or the last
        // option lacks its value.
        const QStringList switches{QStringLiteral("-h"), QStringLiteral("--help"), QStringLiteral("-v"), QStringLiteral("--version")};
        // Skips args[0], the program name. If no switch was given a value, the last argument is
        // taken to be an option lacking its value.
        for (const QString &arg : args.mid(1)) {
            if (arg.contains(QLatin1Char('=')) && switches.contains(arg.section(QLatin1Char('='), 0, 0))) {
                *error = QStringLiteral("unbekannte Angabe %1").arg(arg);
                return false;
            }
        }
        *error = QStringLiteral("%1 braucht einen Wert").arg(args.last());
        return false;
    }
    a->help = parser.isSet(help);
    a->version = parser.isSet(version);
    // Help and version return before the form checks, so other arguments given with them are not
    // checked.
    if (a->help || a->version)
        return true;

    const QStringList positional = parser.positionalArguments();
    // The first positional argument chooses the form. results and purge expect exactly one
    // positional argument, and the serving form expects none.
    a->results = positional.value(0) == QLatin1String("results");
    a->purge = positional.value(0) == QLatin1String("purge");
    a->user = positional.value(0) == QLatin1String("user");
    int expected = a->results || a->purge ? 1 : 0;
    // own lists the options that the chosen form accepts. Every option that was set is checked
    // against it below.
    QStringList own = a->results ? QStringList{QStringLiteral("config"), QStringLiteral("data"), QStringLiteral("form"),
                                               QStringLiteral("format"), QStringLiteral("user")}
                      : a->purge ? QStringList{QStringLiteral("config"), QStringLiteral("data")}
                                 : QStringList{QStringLiteral("config"), QStringLiteral("data"), QStringLiteral("listen"),
                                               QStringLiteral("base")};
    if (a->user) {
        a->userCommand = positional.value(1);
        a->userName = positional.value(2);
        static const QStringList commands = {QStringLiteral("add"), QStringLiteral("passwd"), QStringLiteral("remove"), QStringLiteral("list")};
        if (!commands.contains(a->userCommand)) {
            *error = a->userCommand.isEmpty() ? QStringLiteral("user braucht add, passwd, remove oder list")
                                              : QStringLiteral("unbekannter Befehl user %1").arg(a->userCommand);
            return false;
        }
        // "user list" has two positional arguments, and the other user commands have three: "user
        // add NAME".
        expected = a->userCommand == QLatin1String("list") ? 2 : 3;
        if (positional.size() < expected) {
            *error = QStringLiteral("user %1 braucht einen Benutzernamen").arg(a->userCommand);
            return false;
        }
        own = {QStringLiteral("config"), QStringLiteral("data")};
        if (a->userCommand == QLatin1String("add"))
            own << QStringLiteral("admin") << QStringLiteral("password-stdin");
        if (a->userCommand == QLatin1String("passwd"))
            own << QStringLiteral("password-stdin");
        // Read for every user command. When given to a command whose own list lacks them, they are
        // rejected below as unknown.
        a->admin = parser.isSet(admin);
        a->passwordStdin = parser.isSet(passwordStdin);
    }
    // The first positional argument beyond expected is named, so "results x" reports x.
    if (positional.size() > expected) {
        *error = QStringLiteral("unbekannte Angabe %1").arg(positional.value(expected));
        return false;
    }
    // The options of the other form are unknown to this one.
    for (const QString &name : parser.optionNames()) {
        // Rejects, for example, --listen given with results, or --form given with purge.
        if (!own.contains(name)) {
            *error = QStringLiteral("unbekannte Angabe --%1").arg(name);
            return false;
        }
    }
    a->config = parser.value(config);
    a->data = parser.value(data);
    a->listen = parser.value(listen);
    a->base = parser.value(base);
    a->form = parser.value(form);
    a->owner = parser.value(owner);
    if (parser.isSet(format))
        a->format = parser.value(format);
    // Checked for every form. Only results can set it, and the default csv always passes.
    if (a->format != QLatin1String("csv") && a->format != QLatin1String("json")) {
        *error = QStringLiteral("--format ist csv oder json, nicht %1").arg(a->format);
        return false;
    }
    return true;
}

// A line of standard input; from a terminal without echo, after prompt.
bool readPassword(const char *prompt, QString *password)
{
    // Echo is turned off only when stdin is a terminal. The prompt goes to stderr, so stdout
    // carries no prompt.
    const bool terminal = ::isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        ::tcgetattr(STDIN_FILENO, &saved);
        // A copy of the saved settings with ECHO cleared. saved restores the terminal after the
        // read.
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    // getline makes read false only when nothing could be read. A last line without a newline
    // still counts as read.
    const bool read = bool(std::getline(std::cin, line));
    // Echo is restored whether or not the read succeeded. A newline is printed because the typed
    // Enter was not echoed.
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    // Drops a trailing carriage return from CRLF input so that it does not become part of the
    // password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    *password = QString::fromStdString(line);
    return read;
}

// The new password: twice from a terminal, once with --password-stdin.
bool newPassword(bool fromStdin, QString *password, QString *error)
{
    // Without --password-stdin a terminal is required, because the password is read twice there.
    if (!fromStdin && !::isatty(STDIN_FILENO)) {
        *error = QStringLiteral("kein Terminal für die Passworteingabe; --password-stdin liest es von der Standardeingabe");
        return false;
    }
    if (!readPassword("Neues Passwort: ", password)) {
        *error = QStringLiteral("kein Passwort gelesen");
        return false;
    }
    // The length is counted in QString UTF-16 code units.
    if (password->size() < Accounts::minPasswordLength) {
        *error = QStringLiteral("das Passwort muss mindestens %1 Zeichen haben").arg(Accounts::minPasswordLength);
        return false;
    }
    // Only interactive input is confirmed. With --password-stdin the first line is taken as is.
    if (!fromStdin) {
        QString again;
        if (!readPassword("Passwort wiederholen: ", &again) || again != *password) {
            *error = QStringLiteral("die Passwörter stimmen nicht überein");
            return false;
        }
    }
    return true;
}

int userCommand(const Arguments &a, Store &store)
{
    QString error;
    // list is handled before the name check, since it takes no user name.
    if (a.userCommand == QLatin1String("list")) {
        const QList<Store::User> users = store.users(&error);
        // store.users signals failure through a non-empty error string, not through its result.
        if (!error.isEmpty())
            return fail(error);
        for (const Store::User &u : users)
            std::printf("%s%s\t%s\n", qPrintable(u.name), u.admin ? " (admin)" : "",
                        qPrintable(QDateTime::fromSecsSinceEpoch(u.createdAt, Qt::UTC).toString(Qt::ISODate)));
        return Ok;
    }
    if (!Accounts::isUserName(a.userName))
        return fail(QStringLiteral("\"%1\" ist kein gültiger Benutzername (1 bis 64 Zeichen: Buchstaben, Ziffern und . _ @ -)").arg(a.userName));
    if (a.userCommand == QLatin1String("remove")) {
        // Missing gets its own message. Any other outcome besides Done reports the store's error
        // text.
        const Store::Outcome done = store.removeUser(a.userName, &error);
        if (done == Store::Outcome::Missing)
            return fail(QStringLiteral("Benutzer %1 gibt es nicht").arg(a.userName));
        if (done != Store::Outcome::Done)
            return fail(error);
        std::fprintf(stderr, "pruvex-server: Benutzer %s entfernt; seine Quizze und Ergebnisse bleiben.\n", qPrintable(a.userName));
        return Ok;
    }
    QString password;
    if (!newPassword(a.passwordStdin, &password, &error))
        return fail(error);
    // An empty hash is the failure signal of hashPassword.
    const QString hash = Accounts::hashPassword(password);
    if (hash.isEmpty())
        return fail(QStringLiteral("das Passwort lässt sich nicht verschlüsseln (zu wenig Speicher)"));
    // add and passwd share the password prompt and hashing. Only add passes the admin flag and a
    // creation time in seconds.
    const Store::Outcome done = a.userCommand == QLatin1String("add")
                                    ? store.addUser(a.userName, hash, a.admin, QDateTime::currentSecsSinceEpoch(), &error)
                                    : store.setPassword(a.userName, hash, &error);
    if (done == Store::Outcome::Exists)
        return fail(QStringLiteral("Benutzer %1 gibt es schon").arg(a.userName));
    if (done == Store::Outcome::Missing)
        return fail(QStringLiteral("Benutzer %1 gibt es nicht").arg(a.userName));
    if (done != Store::Outcome::Done)
        return fail(error);
    std::fprintf(stderr, "pruvex-server: %s %s.\n", qPrintable(a.userName),
                 a.userCommand == QLatin1String("add") ? "angelegt" : "hat ein neues Passwort");
    return Ok;
}

// The retention deletion once, as the running server does it hourly; one
// line per quiz with deletions on standard output.
int purge(const ServerConfig &config, Store &store)
{
    QString error;
    QList<Store::Expired> done;
    // deleteExpired receives now in seconds. forgetAddresses receives the same moment in seconds
    // and in milliseconds.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (!store.deleteExpired(now, config.defaultRetentionDays, &done, &error))
        return fail(error);
    // The hashed client addresses expire here too when no server runs.
    if (!store.forgetAddresses(now, QDateTime::currentMSecsSinceEpoch(), QuizServer::addressSeconds, &error))
        return fail(error);
    int total = 0;
    // An empty quizId groups the submissions of forms that have no published quiz. total sums the
    // deletions over all lines.
    for (const Store::Expired &e : std::as_const(done)) {
        total += e.deleted;
        if (e.quizId.isEmpty())
            std::printf("Formulare ohne veröffentlichtes Quiz: %d Abgaben gelöscht\n", e.deleted);
        else
            std::printf("Quiz %s „%s“: %d Abgaben gelöscht\n", qPrintable(e.quizId), qPrintable(e.title), e.deleted);
    }
    std::printf("Gelöscht: %d Abgaben\n", total);
    // A failed flush of stdout gives exit code 1, so a caller can tell that the output may be
    // incomplete.
    return std::fflush(stdout) == 0 ? Ok : Failure;
}

} // namespace

int main(int argc, char *argv[])
{
    // SIGINT and SIGTERM go to one thread that stops the server; every other
    // thread, started later, inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocking must happen before any thread is created, so that every later thread inherits the
    // mask. Only sigwait in the waiter thread then takes these signals.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QStringList args;
    // Arguments are decoded with the local 8-bit encoding.
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    Arguments a;
    QString error;
    if (!parse(args, &a, &error))
        return usage(qPrintable(error));
    // Help requested on purpose goes to stdout with exit code 0, unlike usage errors.
    if (a.help) {
        std::fputs(kUsage, stdout);
        return Ok;
    }
    if (a.version) {
        std::printf("pruvex-server %s\n", qPrintable(QuizServer::version()));
        return Ok;
    }

    // The captcha picture is drawn offscreen; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Only the serving form creates a QGuiApplication, which the offscreen captcha drawing uses.
    // results, user and purge use a QCoreApplication.
    std::unique_ptr<QCoreApplication> app;
    if (a.results || a.user || a.purge)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QGuiApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Pruvex"));

    ServerConfig config;
    // Without --config the ServerConfig defaults apply. The --listen, --base and --data options
    // then override the file.
    if (!a.config.isEmpty() && !ServerConfig::read(a.config, &config, &error))
        return fail(error);
    if (!a.listen.isEmpty() && !config.setListen(a.listen))
        return usage("--listen braucht HOST:PORT");
    if (!a.base.isEmpty())
        config.basePath = ServerConfig::normaliseBasePath(a.base);
    // A relative --data path is resolved against the current directory.
    if (!a.data.isEmpty())
        config.dataDir = QDir::current().absoluteFilePath(a.data);
    // The data folder is prepared before the store opens, and only for the SQLite driver.
    if (config.qtDriver() == QLatin1String("QSQLITE") && !Store::prepareFolder(config.dataFolder(), &error))
        return fail(error);

    Store store(config.storeOptions());
    if (!store.open(&error))
        return fail(error);

    if (a.user) {
        // libsodium is started only for the user commands, the only path here that hashes
        // passwords.
        if (!Accounts::init())
            return fail(QStringLiteral("libsodium lässt sich nicht starten"));
        return userCommand(a, store);
    }
    if (a.purge)
        return purge(config, store);
    if (a.results) {
        QList<Store::Row> rows;
        if (a.owner.isEmpty()) {
            rows = store.submissions(a.form.trimmed(), &error);
        } else {
            Store::User owner;
            const Store::Outcome found = store.user(a.owner, &owner, &error);
            // Missing with an empty error means there is no such user. Any other non-Done result
            // reports the store's error.
            if (found == Store::Outcome::Missing && error.isEmpty())
                return fail(QStringLiteral("Benutzer %1 gibt es nicht").arg(a.owner));
            if (found != Store::Outcome::Done)
                return fail(error);
            rows = store.ownerSubmissions(owner.id, a.form.trimmed(), &error);
        }
        if (!error.isEmpty())
            return fail(error);
        // Rows are written as raw bytes, so the output is not re-encoded.
        const QByteArray out = a.format == QLatin1String("json") ? ResultsExport::json(rows) : ResultsExport::csv(rows);
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        return std::fflush(stdout) == 0 ? Ok : Failure;
    }

    // The queue and the stored handler are set up before bind, but the queue's thread starts only
    // after bind succeeds. So a bind failure returns without a running mail thread.
    QuizServer server(config, store);
    // The submission is stored first; its mail goes out from the queue's
    // thread, so a slow mail server never holds up the result page.
    MailQueue mailQueue(store, config.mail);
    server.setMailState(MailQueue::describe(config.mail));
    // The handler holds mailQueue by reference. Both live until main returns, after server.run has
    // ended.
    server.setStoredHandler([&mailQueue](qint64 id, const Submission &s) { mailQueue.submit(id, s.formId, s.recipients); });
    if (server.bind(&error) < 0)
        return fail(error);
    mailQueue.start();
    // The quiz address is the first line of stdout and is flushed at once. A caller that used port
    // 0 reads the chosen port from it.
    std::printf("%s\n", qPrintable(server.quizAddress()));
    std::fflush(stdout);
    // When schemaVersion() is 0, the folder in the message is left empty.
    std::fprintf(stderr, "pruvex-server %s: Daten in %s; Ende mit Strg+C.\n", qPrintable(QuizServer::version()),
                 qPrintable(store.schemaVersion() ? config.dataFolder() : QString()));

    // stopSignals is captured by value. sigwait takes a blocked SIGINT or SIGTERM synchronously
    // and stops the server.
    std::thread waiter([&server, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    // Blocks until server.stop() ends serving, or until serving cannot begin.
    const bool served = server.run(&error);
    // run() also ends when serving cannot begin; wake the waiter then.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    // The queue stops only after serving has ended and the waiter has joined, so the stored
    // handler cannot queue more mail at this point.
    mailQueue.stop();
    return served ? Ok : fail(error);
}
