/*
 * Builds and drives the dialog that sends the quiz, as it stands in the editor, to a quiz server
 * through PublishClient, either as a new quiz or as a new version of one already published. After
 * a publish it shows the public address, a QR code and any access codes. Every server call goes
 * through run(), which disables the inputs, stores one completion callback in m_done and starts
 * the call. onFinished() then re-enables the dialog and hands a good reply to that callback or a
 * failed one to fail(). Callbacks may start the next call themselves, so login, list and publish
 * chain into one sequence. Logins are kept per server base address by PublishClient for this run
 * only, while the last used servers and user name go to the user's ini file.
 */
#include "publishdialog.h"

#include "artwork.h"
#include "paths.h"
#include "projectfile.h"
#include "prompts.h"
#include "quiz.h"
#include "settings.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Keys in the user's pruvex.ini: the remembered server base addresses, most recent first, and the
// user name of the last successful login.
const QString kServersKey = QStringLiteral("Publish/servers");
const QString kUserKey = QStringLiteral("Publish/user");
constexpr int kMaximumServers = 8;
// The QR code on screen and in the saved PNG: the PNG large enough for a
// projector, the screen's copy in whole pixels a module.
constexpr int kQrPngPixels = 1000;
// 260 is also the minimum size of the QR label and the lower bound of the address field's width in
// showResult().
constexpr int kQrScreenPixels = 260;

QSettings userSettings()
{
    // A new settings object for each read or write; nothing in this file holds one open.
    return QSettings(Paths::userFile(QStringLiteral("pruvex.ini")), QSettings::IniFormat);
}

QString localTime(const QJsonValue &iso)
{
    // Turns a server time stamp in ISO form into local day and minute for the list, e.g. 12:00 UTC
    // reads 14:00 in a zone two hours ahead. Anything that does not parse gives an empty cell.
    const QDateTime t = QDateTime::fromString(iso.toString(), Qt::ISODate);
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
}

// The next full hour, a sensible start for a window.
QDateTime nextHour()
{
    // Traced: at 14:37:20 adding an hour gives 15:37:20, and setting the time drops minutes and
    // seconds to give 15:00. At 23:30 the result is 00:00 of the next day, because the date moves
    // with addSecs.
    QDateTime t = QDateTime::currentDateTime().addSecs(3600);
    t.setTime(QTime(t.time().hour(), 0));
    return t;
}

} // namespace

QStringList PublishDialog::rememberedServers()
{
    // Cleans whatever the ini holds: empty entries and duplicates are dropped, and at most the
    // first eight are returned.
    QStringList servers = userSettings().value(kServersKey).toStringList();
    servers.removeAll(QString());
    servers.removeDuplicates();
    return servers.mid(0, kMaximumServers);
}

QString PublishDialog::rememberedUser()
{
    return userSettings().value(kUserKey).toString();
}

// Moves base to the front and caps the list at eight, e.g. [a, b, c] with b gives [b, a, c]. The
// user name is overwritten each time, so the last successful login wins. The user data directory
// is created before writing.
void PublishDialog::rememberServer(const QString &base, const QString &user)
{
    QStringList servers = rememberedServers();
    servers.removeAll(base);
    servers.prepend(base);
    Paths::ensureUserDataPath();
    QSettings settings = userSettings();
    settings.setValue(kServersKey, QStringList(servers.mid(0, kMaximumServers)));
    settings.setValue(kUserKey, user);
    settings.sync();
}

// Lays out the server and login box, the target list and the access rules on the left, with the
// hidden result box on the right. It then brings the login state and the rule hints up to date for
// the preselected server.
PublishDialog::PublishDialog(const Quiz &quiz, QWidget *parent)
    : QDialog(parent)
    , m_quiz(quiz)
    , m_client(new PublishClient(this))
{
    setObjectName(QStringLiteral("PublishDialog"));
    setWindowTitle(QStringLiteral("Veröffentlichen"));
    // Connected before any call can start, so every reply of the client reaches onFinished().
    connect(m_client, &PublishClient::finished, this, &PublishDialog::onFinished);

    // The server and the login.
    auto *serverBox = new QGroupBox(QStringLiteral("Quiz-Server"));
    auto *serverForm = new QFormLayout(serverBox);
    m_server = new QComboBox;
    m_server->setObjectName(QStringLiteral("cboPublishServer"));
    m_server->setEditable(true);
    // A typed address is not added to the items; it becomes a remembered server only through
    // rememberServer() after a confirmed login.
    m_server->setInsertPolicy(QComboBox::NoInsert);
    m_server->setMinimumContentsLength(34);
    m_server->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_server->setToolTip(QStringLiteral("Die Adresse des Quiz-Servers, etwa https://quiz.example.org/quiz/v13/ "
                                        "(die Adresse des Quiz-Skripts ohne \u201equiz.php\u201c)"));
    QStringList servers = rememberedServers();
    // The base of the quiz's own form mailer address is offered last, after the remembered
    // servers, unless it is already among them.
    const QString own = PublishClient::baseAddress(quiz.text(SettingKey::cboFormMailer));
    if (!own.isEmpty() && !servers.contains(own))
        servers.append(own);
    m_server->addItems(servers);
    // The text-change signal is not connected yet, so serverChanged() is called explicitly at the
    // end of the constructor.
    m_server->setCurrentText(servers.isEmpty() ? QString() : servers.first());
    serverForm->addRow(QStringLiteral("&Adresse:"), m_server);
    m_user = new QLineEdit(rememberedUser());
    m_user->setObjectName(QStringLiteral("edtPublishUser"));
    serverForm->addRow(QStringLiteral("&Benutzername:"), m_user);
    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("edtPublishPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    serverForm->addRow(QStringLiteral("&Passwort:"), m_password);
    m_loginState = new QLabel;
    m_loginState->setObjectName(QStringLiteral("lblPublishLogin"));
    m_loginState->setWordWrap(true);
    m_loginButton = new QPushButton(QStringLiteral("A&nmelden"));
    m_loginButton->setObjectName(QStringLiteral("btnPublishLogin"));
    m_loginButton->setAutoDefault(false);
    m_logoutButton = new QPushButton(QStringLiteral("Ab&melden"));
    m_logoutButton->setObjectName(QStringLiteral("btnPublishLogout"));
    m_logoutButton->setAutoDefault(false);
    auto *loginRow = new QHBoxLayout;
    loginRow->addWidget(m_loginState, 1);
    loginRow->addWidget(m_loginButton);
    loginRow->addWidget(m_logoutButton);
    serverForm->addRow(loginRow);

    // New quiz or a new version of a published one.
    auto *targetBox = new QGroupBox(QStringLiteral("Veröffentlichen als"));
    auto *targetLayout = new QVBoxLayout(targetBox);
    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("lstPublished"));
    m_list->setAccessibleName(QStringLiteral("Veröffentlichen als"));
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setHeaderLabels({QStringLiteral("Quiz"), QStringLiteral("Version"), QStringLiteral("Veröffentlicht"), QStringLiteral("Abgaben")});
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setStretchLastSection(false);
    for (int c = 1; c < 4; ++c)
        m_list->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    m_list->setMinimumHeight(110);
    targetLayout->addWidget(m_list);
    // Starts with the single "Neues Quiz" row until a list arrives from the server.
    fillList({});

    // The access rules.
    auto *rulesBox = new QGroupBox(QStringLiteral("Zugangsregeln"));
    auto *rules = new QGridLayout(rulesBox);
    // The date edits start disabled, and each is switched on only while its check box is ticked.
    // An unticked time is sent empty by rules().
    auto dateEdit = [](const char *name, const QDateTime &value) {
        auto *e = new QDateTimeEdit(value);
        e->setObjectName(QLatin1String(name));
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
        e->setCalendarPopup(true);
        e->setEnabled(false);
        return e;
    };
    m_openCheck = new QCheckBox(QStringLiteral("Geöffnet &ab:"));
    m_openCheck->setObjectName(QStringLiteral("chkPublishOpen"));
    m_open = dateEdit("dtePublishOpen", nextHour());
    m_open->setAccessibleName(QStringLiteral("Geöffnet ab"));
    m_closeCheck = new QCheckBox(QStringLiteral("Geöffnet &bis:"));
    m_closeCheck->setObjectName(QStringLiteral("chkPublishClose"));
    m_close = dateEdit("dtePublishClose", nextHour().addSecs(3600));
    m_close->setAccessibleName(QStringLiteral("Geöffnet bis"));
    connect(m_openCheck, &QCheckBox::toggled, m_open, &QWidget::setEnabled);
    connect(m_closeCheck, &QCheckBox::toggled, m_close, &QWidget::setEnabled);
    rules->addWidget(m_openCheck, 0, 0);
    rules->addWidget(m_open, 0, 1);
    rules->addWidget(m_closeCheck, 1, 0);
    rules->addWidget(m_close, 1, 1);
    m_minutes = new QSpinBox;
    m_minutes->setObjectName(QStringLiteral("spnPublishMinutes"));
    // 0 is shown as "keine" through the special value text and is sent as minutes=0.
    m_minutes->setRange(0, 100000);
    m_minutes->setSpecialValueText(QStringLiteral("keine"));
    m_minutes->setSuffix(QStringLiteral(" Minuten"));
    auto *minutesLabel = new QLabel(QStringLiteral("&Zeitgrenze:"));
    minutesLabel->setBuddy(m_minutes);
    rules->addWidget(minutesLabel, 2, 0);
    rules->addWidget(m_minutes, 2, 1);
    m_codeCount = new QSpinBox;
    m_codeCount->setObjectName(QStringLiteral("spnPublishCodes"));
    // 0 to 1000 codes. For a replaced quiz that had codes, targetChanged() relabels 0 as keeping
    // the existing ones.
    m_codeCount->setRange(0, 1000);
    m_codeCount->setSpecialValueText(QStringLiteral("keine"));
    auto *codesLabel = new QLabel(QStringLiteral("Zugangs&codes:"));
    codesLabel->setBuddy(m_codeCount);
    rules->addWidget(codesLabel, 3, 0);
    rules->addWidget(m_codeCount, 3, 1);
    m_codesHint = new QLabel;
    m_codesHint->setObjectName(QStringLiteral("lblPublishCodesHint"));
    m_codesHint->setWordWrap(true);
    rules->addWidget(m_codesHint, 4, 0, 1, 2);
    rules->setColumnStretch(1, 1);

    // The state of a running call.
    m_busy = new QProgressBar;
    m_busy->setObjectName(QStringLiteral("prgPublish"));
    // A range of 0 to 0 makes the bar an indeterminate busy indicator, shown only while a call
    // runs.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setMaximumHeight(12);
    m_busy->setAccessibleName(QStringLiteral("Verbindung läuft"));
    m_busy->hide();
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("lblPublishStatus"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The result.
    m_result = new QGroupBox(QStringLiteral("Veröffentlicht"));
    m_result->setObjectName(QStringLiteral("grpPublished"));
    auto *resultLayout = new QVBoxLayout(m_result);
    auto *addressLabel = new QLabel(QStringLiteral("Öffentliche Adre&sse:"));
    m_address = new QLineEdit;
    m_address->setObjectName(QStringLiteral("edtPublishedAddress"));
    m_address->setReadOnly(true);
    addressLabel->setBuddy(m_address);
    resultLayout->addWidget(addressLabel);
    resultLayout->addWidget(m_address);
    auto *addressButtons = new QHBoxLayout;
    auto *copy = new QPushButton(QStringLiteral("Adresse &kopieren"));
    copy->setObjectName(QStringLiteral("btnCopyAddress"));
    auto *open = new QPushButton(QStringLiteral("Im B&rowser öffnen"));
    open->setObjectName(QStringLiteral("btnOpenAddress"));
    // Only Veröffentlichen acts on Enter; these buttons do not become default when focused.
    for (QPushButton *b : {copy, open}) {
        b->setAutoDefault(false);
        addressButtons->addWidget(b);
    }
    addressButtons->addStretch();
    resultLayout->addLayout(addressButtons);
    m_qrLabel = new QLabel;
    m_qrLabel->setObjectName(QStringLiteral("lblQrCode"));
    m_qrLabel->setAlignment(Qt::AlignCenter);
    m_qrLabel->setMinimumSize(kQrScreenPixels, kQrScreenPixels);
    resultLayout->addWidget(m_qrLabel, 1);
    auto *qrButtons = new QHBoxLayout;
    auto *png = new QPushButton(QStringLiteral("QR-Code als &PNG …"));
    png->setObjectName(QStringLiteral("btnSaveQrPng"));
    auto *svg = new QPushButton(QStringLiteral("QR-Code als S&VG …"));
    svg->setObjectName(QStringLiteral("btnSaveQrSvg"));
    for (QPushButton *b : {png, svg}) {
        b->setAutoDefault(false);
        qrButtons->addWidget(b);
    }
    qrButtons->addStretch();
    resultLayout->addLayout(qrButtons);
    m_saveCodesButton = new QPushButton(QStringLiteral("Zugangscodes zum &Ausdrucken speichern …"));
    m_saveCodesButton->setObjectName(QStringLiteral("btnSaveCodes"));
    m_saveCodesButton->setAutoDefault(false);
    resultLayout->addWidget(m_saveCodesButton, 0, Qt::AlignLeft);
    // Hidden until showResult() fills it after a successful publish.
    m_result->hide();
    connect(copy, &QPushButton::clicked, this, &PublishDialog::copyAddress);
    connect(open, &QPushButton::clicked, this, &PublishDialog::openAddress);
    connect(png, &QPushButton::clicked, this, [this] { saveQrPng(); });
    connect(svg, &QPushButton::clicked, this, [this] { saveQrSvg(); });
    connect(m_saveCodesButton, &QPushButton::clicked, this, [this] { saveCodes(); });

    // The dialog's own buttons.
    m_publishButton = new QPushButton(Artwork::icon(QStringLiteral("veroeffentlichen")), QStringLiteral("&Veröffentlichen"));
    m_publishButton->setObjectName(QStringLiteral("btnPublish"));
    m_publishButton->setDefault(true);
    m_abortButton = new QPushButton(QStringLiteral("Abbrechen"));
    m_abortButton->setObjectName(QStringLiteral("btnPublishAbort"));
    m_abortButton->setAutoDefault(false);
    m_abortButton->setEnabled(false);
    m_closeButton = new QPushButton(QStringLiteral("Schließen"));
    m_closeButton->setObjectName(QStringLiteral("btnPublishClose"));
    m_closeButton->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_busy, 1);
    buttons->addStretch();
    buttons->addWidget(m_publishButton);
    buttons->addWidget(m_abortButton);
    buttons->addWidget(m_closeButton);

    auto *left = new QVBoxLayout;
    left->addWidget(serverBox);
    left->addWidget(targetBox, 1);
    left->addWidget(rulesBox);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addWidget(m_result);
    auto *main = new QVBoxLayout(this);
    main->addLayout(columns, 1);
    main->addWidget(m_status);
    main->addLayout(buttons);

    // Everything setBusy() disables during a call. Abbrechen is left out because it is the one
    // control that must work then.
    m_inputs = {m_server, m_user, m_password, m_loginButton, m_logoutButton, m_list, m_openCheck, m_closeCheck,
                m_open, m_close, m_minutes, m_codeCount, m_publishButton, m_closeButton, m_result};

    // One button with two roles: without a token for the current base it logs in, and with one it
    // only reloads the list. serverChanged() relabels it to match.
    connect(m_loginButton, &QPushButton::clicked, this, [this] { PublishClient::token(base()).isEmpty() ? login() : refreshList(); });
    connect(m_logoutButton, &QPushButton::clicked, this, &PublishDialog::logout);
    connect(m_publishButton, &QPushButton::clicked, this, &PublishDialog::publish);
    connect(m_abortButton, &QPushButton::clicked, m_client, &PublishClient::abort);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // Fires on every keystroke in the editable combo, so the login display always follows the base
    // of the text as typed.
    connect(m_server, &QComboBox::currentTextChanged, this, &PublishDialog::serverChanged);
    connect(m_list, &QTreeWidget::currentItemChanged, this, &PublishDialog::targetChanged);
    // Both handlers run once so the labels, the password field and the codes hint match the
    // starting server and the "Neues Quiz" row.
    serverChanged();
    targetChanged();
    setStatus(QStringLiteral("Das Quiz \u201e%1\u201c wird so veröffentlicht, wie es jetzt im Editor steht; das Projekt selbst bleibt unverändert.")
                  .arg(quiz.text(SettingKey::edtFormTitel)));
}

QString PublishDialog::base() const
{
    // Recomputed from the combo's text on each use. It is empty when the text names no web
    // address, and allowedToSend() turns that into a prompt.
    return PublishClient::baseAddress(m_server->currentText());
}

QString PublishDialog::statusText() const
{
    return m_status->text();
}

void PublishDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus goes to the first field still needed: the user name if it is empty, otherwise the
    // password unless a token for this server is already held.
    if (m_user->text().isEmpty())
        m_user->setFocus();
    else if (PublishClient::token(base()).isEmpty())
        m_password->setFocus();
    // Logged in earlier in this run: the list is there at once.
    if (!PublishClient::token(base()).isEmpty() && !isBusy())
        refreshList();
}

void PublishDialog::reject()
{
    // Closing stops a running call; what it sent is the server's.
    m_client->abort();
    QDialog::reject();
}

// Derives the whole login display from PublishClient's token for the current base. Logged in means
// the user is shown, the password is cleared and disabled, logout is visible and the login button
// reloads instead. setBusy(false) also runs this, to restore the password's enabled state after a
// call.
void PublishDialog::serverChanged()
{
    const QString b = base();
    const QString user = PublishClient::user(b);
    const bool loggedIn = !PublishClient::token(b).isEmpty();
    m_password->setEnabled(!loggedIn && !isBusy());
    if (loggedIn) {
        m_user->setText(user);
        m_password->clear();
    }
    m_loginState->setText(loggedIn ? QStringLiteral("Angemeldet als %1.").arg(user) : QStringLiteral("Nicht angemeldet."));
    m_loginButton->setText(loggedIn ? QStringLiteral("Liste &aktualisieren") : QStringLiteral("A&nmelden"));
    m_logoutButton->setVisible(loggedIn);
    // The list is reset only when server rows are shown (more than the "Neues Quiz" row), so one
    // server's quizzes never stay listed under another server that is not logged in.
    if (!loggedIn && m_list->topLevelItemCount() > 1)
        fillList({});
}

// Runs before every call. An empty base is refused with a prompt, and https or loopback passes.
// For plain http to another host it asks at most once per server in this run, and the answer is
// kept in PublishClient.
bool PublishDialog::allowedToSend(const QString &b)
{
    if (b.isEmpty()) {
        Prompts::message(this, QStringLiteral("Veröffentlichen"),
                         QStringLiteral("Bitte geben Sie die Adresse des Quiz-Servers ein, etwa https://quiz.example.org/quiz/v13/."),
                         Prompts::Warning);
        m_server->setFocus();
        return false;
    }
    if (!PublishClient::isPlainRemote(b))
        return true;
    int answer = PublishClient::plainHttpAnswer(b);
    if (answer < 0) {
        const QString https = QString(b).replace(0, 4, QStringLiteral("https"));
        // Yes gives 1 and No gives 0, the same coding plainHttpAnswer() returns, so a later call
        // skips the question and goes straight to the check below.
        answer = Prompts::question(this, QStringLiteral("Unverschlüsselte Verbindung"),
                                   QStringLiteral("Die Adresse %1 beginnt mit http, nicht mit https: Benutzername, Passwort und Quiz gingen "
                                                  "unverschlüsselt durch das Netz, und jeder auf dem Weg könnte sie mitlesen.\n\n"
                                                  "Bietet der Server https an, verwenden Sie besser %2.\n\n"
                                                  "Trotzdem unverschlüsselt senden?")
                                       .arg(b, https),
                                   false, Prompts::Warning) == Prompts::Yes;
        PublishClient::setPlainHttpAnswer(b, answer == 1);
    }
    // A refusal, whether now or earlier in the run, leaves a red status instead of asking again.
    if (answer == 0) {
        setStatus(QStringLiteral("Nicht gesendet: Sie haben die unverschlüsselte Verbindung zu %1 abgelehnt. Bitte verwenden Sie die "
                                 "https-Adresse des Servers.")
                      .arg(b),
                  true);
        return false;
    }
    return true;
}

// Runs then with a token for base: at once if one is already held, otherwise after a login with
// the fields' user and password. then runs only on success. A missing field ends with a prompt and
// focus on that field, and nothing is sent.
void PublishDialog::withLogin(const QString &b, const std::function<void(const QString &)> &then)
{
    const QString token = PublishClient::token(b);
    if (!token.isEmpty()) {
        then(token);
        return;
    }
    const QString user = m_user->text().trimmed();
    const QString password = m_password->text();
    if (user.isEmpty() || password.isEmpty()) {
        Prompts::message(this, QStringLiteral("Anmelden"),
                         QStringLiteral("Bitte geben Sie Ihren Benutzernamen und Ihr Passwort für den Quiz-Server ein."), Prompts::Warning);
        (user.isEmpty() ? m_user : m_password)->setFocus();
        return;
    }
    run([this, b, user, password] { m_client->login(b, user, password); }, QStringLiteral("Anmelden bei %1 …").arg(b),
        [this, b, user, then](const PublishClient::Reply &reply) {
            // A reply that counts as ok but carries no token is turned into a NotAServer failure,
            // so then never runs without a token.
            const QString issued = reply.json.value(QStringLiteral("token")).toString();
            if (issued.isEmpty()) {
                PublishClient::Reply broken = reply;
                broken.failure = PublishClient::Failure::NotAServer;
                broken.message = QStringLiteral("Der Server %1 hat die Anmeldung nicht bestätigt. Bitte prüfen Sie die Adresse.").arg(b);
                fail(broken);
                return;
            }
            // The password is not needed any more: the token stands for it
            // as long as the editor runs.
            m_password->clear();
            // The token is stored before serverChanged() so the display switches to logged in. The
            // server and user are remembered only after a confirmed login.
            PublishClient::rememberLogin(b, user, issued);
            rememberServer(b, user);
            serverChanged();
            // then usually starts another run() from inside this callback. onFinished() has
            // already taken m_done out, so the new callback is not lost.
            then(issued);
        });
}

void PublishDialog::login()
{
    const QString b = base();
    if (!allowedToSend(b))
        return;
    // Logging in is followed at once by loading the list of the user's quizzes.
    withLogin(b, [this](const QString &) { refreshList(); });
}

void PublishDialog::refreshList()
{
    const QString b = base();
    const QString token = PublishClient::token(b);
    // Does nothing without a token for the current base; the button then offers a login instead.
    if (token.isEmpty() || !allowedToSend(b))
        return;
    run([this, b, token] { m_client->listQuizzes(b, token); }, QStringLiteral("Die Liste Ihrer Quizze wird geladen …"),
        [this](const PublishClient::Reply &reply) {
            fillList(reply.json);
            // Minus one for the "Neues Quiz" row. Quizzes that fillList() leaves out are not
            // counted.
            const int count = m_list->topLevelItemCount() - 1;
            setStatus(count == 0 ? QStringLiteral("Sie haben auf diesem Server noch kein Quiz veröffentlicht.")
                                 : QStringLiteral("Sie haben auf diesem Server %1 veröffentlicht. Wählen Sie eines, um es durch dieses "
                                                  "Quiz zu ersetzen (neue Version, gleiche Adresse).")
                                       .arg(count == 1 ? QStringLiteral("ein Quiz") : QStringLiteral("%1 Quizze").arg(count)));
        });
}

void PublishDialog::publish()
{
    const QString b = base();
    if (!allowedToSend(b))
        return;
    // Checked before any login or sending: with both times ticked, a close equal to or before the
    // open is refused.
    if (m_openCheck->isChecked() && m_closeCheck->isChecked() && m_close->dateTime() <= m_open->dateTime()) {
        Prompts::message(this, QStringLiteral("Veröffentlichen"),
                         QStringLiteral("\u201eGeöffnet bis\u201c muss nach \u201eGeöffnet ab\u201c liegen. Bitte ändern Sie eine der beiden Zeiten."),
                         Prompts::Warning);
        m_close->setFocus();
        return;
    }
    // Everything after this waits for a token, so a first publish runs login and then publish as
    // one chain of calls.
    withLogin(b, [this, b](const QString &token) {
        // The project's bytes as Save writes them, taken now; the project
        // and its file stay as they are.
        const QByteArray project = ProjectFile::toBytes(m_quiz);
        const QUrlQuery query = rules();
        run([this, b, token, project, query] { m_client->publish(b, token, project, query); }, QStringLiteral("Das Quiz wird veröffentlicht …"),
            [this](const PublishClient::Reply &reply) {
                // The result box is filled before the list reload, so the address, QR code and
                // codes stay on screen even if that reload fails.
                showResult(reply.json);
                const int version = reply.json.value(QStringLiteral("version")).toInt();
                const QString status =
                    m_codes.isEmpty()
                        ? QStringLiteral("Veröffentlicht als Version %1. Die Adresse und der QR-Code stehen rechts.").arg(version)
                        : QStringLiteral("Veröffentlicht als Version %1 mit %2 Zugangscodes. Speichern Sie die Codes jetzt zum "
                                         "Ausdrucken: der Server zeigt sie kein zweites Mal.")
                              .arg(version)
                              .arg(m_codes.size());
                // The list shows the new version; the status stays this one.
                const QString b2 = base();
                // The token is looked up again. When none is held, only the status is set and no
                // list is loaded.
                const QString t = PublishClient::token(b2);
                if (t.isEmpty()) {
                    setStatus(status);
                    return;
                }
                const QString chosen = reply.json.value(QStringLiteral("id")).toString();
                // The finished message doubles as the busy text of the reload. fillList() keeps
                // the old selection by id, but a quiz published as new had none, so the new entry
                // is selected by the id from the publish answer.
                run([this, b2, t] { m_client->listQuizzes(b2, t); }, status, [this, status, chosen](const PublishClient::Reply &list) {
                    fillList(list.json);
                    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
                        if (m_list->topLevelItem(i)->data(0, Qt::UserRole).toString() == chosen)
                            m_list->setCurrentItem(m_list->topLevelItem(i));
                    setStatus(status);
                });
            });
    });
}

void PublishDialog::logout()
{
    const QString b = base();
    const QString token = PublishClient::token(b);
    // The login is forgotten locally before the server is told, so the dialog is logged out at
    // once however the server call ends. With no token nothing is sent.
    PublishClient::forgetLogin(b);
    serverChanged();
    fillList({});
    if (token.isEmpty())
        return;
    run([this, b, token] { m_client->logout(b, token); }, QStringLiteral("Abmelden …"),
        [this](const PublishClient::Reply &) { setStatus(QStringLiteral("Abgemeldet.")); });
}

// Calls here are started only through this method. The callback is stored first, then the dialog
// turns busy with status as its text, then the call begins. One callback is held at a time, and a
// later run() replaces it.
void PublishDialog::run(const std::function<void()> &call, const QString &status, const std::function<void(const PublishClient::Reply &)> &done)
{
    m_done = done;
    setBusy(true, status);
    call();
}

void PublishDialog::onFinished(const PublishClient::Reply &reply)
{
    // The callback is taken out first, so one that starts the next call sets a fresh m_done that
    // this call does not clear. Failures never reach the callback.
    auto done = std::move(m_done);
    m_done = nullptr;
    setBusy(false);
    if (!reply.ok()) {
        // A logout that failed is over all the same.
        if (reply.call == PublishClient::Call::Logout) {
            setStatus(QStringLiteral("Abgemeldet."));
            return;
        }
        fail(reply);
        return;
    }
    if (done)
        done(reply);
}

// An ended session drops the token for the current base and asks for the password again. A refused
// login selects the password so it can be retyped. A cancel gives a plain status only; every other
// failure gives a red status and a warning box titled by the call.
void PublishDialog::fail(const PublishClient::Reply &reply)
{
    if (reply.failure == PublishClient::Failure::SessionEnded) {
        PublishClient::forgetLogin(base());
        serverChanged();
        m_password->setFocus();
    }
    if (reply.failure == PublishClient::Failure::LoginRefused)
        m_password->selectAll();
    setStatus(reply.message, reply.failure != PublishClient::Failure::Cancelled);
    if (reply.failure != PublishClient::Failure::Cancelled)
        Prompts::message(this, reply.call == PublishClient::Call::Login ? QStringLiteral("Anmelden") : QStringLiteral("Veröffentlichen"),
                         reply.message, Prompts::Warning);
}

// Enables or disables all of m_inputs at once. Re-enabling would also switch on the date edits and
// the password regardless of their own state, so those are set again from their check boxes and
// from serverChanged().
void PublishDialog::setBusy(bool busy, const QString &status)
{
    for (QWidget *w : std::as_const(m_inputs))
        w->setEnabled(!busy);
    m_abortButton->setEnabled(busy);
    m_busy->setVisible(busy);
    if (!busy) {
        m_open->setEnabled(m_openCheck->isChecked());
        m_close->setEnabled(m_closeCheck->isChecked());
        serverChanged();
        // While busy the focus sits on Abbrechen. Afterwards Veröffentlichen is the default button
        // again, so Enter publishes.
        m_abortButton->setDefault(false);
        m_publishButton->setDefault(true);
    } else {
        m_abortButton->setFocus();
        setStatus(status);
    }
}

void PublishDialog::setStatus(const QString &text, bool error)
{
    m_status->setText(text);
    // Errors show in red; any other text clears the style sheet back to the default colour.
    m_status->setStyleSheet(error ? QStringLiteral("color: #b00020;") : QString());
}

// Rebuilds the target list from a list answer, where an empty object gives only the "Neues Quiz"
// row. The row id sits in UserRole and is empty for a new quiz, and the whole server object goes
// into UserRole + 1 for targetChanged(). The current selection is kept by id across a reload;
// otherwise the first row is selected.
void PublishDialog::fillList(const QJsonObject &answer)
{
    const QString current = m_list->currentItem() ? m_list->currentItem()->data(0, Qt::UserRole).toString() : QString();
    m_list->clear();
    auto *fresh = new QTreeWidgetItem(m_list, {QStringLiteral("Neues Quiz")});
    fresh->setData(0, Qt::UserRole, QString());
    fresh->setToolTip(0, QStringLiteral("Als neues Quiz unter einer neuen Adresse veröffentlichen"));
    QTreeWidgetItem *select = fresh;
    for (const QJsonValue &v : answer.value(QStringLiteral("quizzes")).toArray()) {
        const QJsonObject q = v.toObject();
        // A withdrawn quiz cannot take a new version.
        if (!q.value(QStringLiteral("withdrawn")).isNull())
            continue;
        // Only entries whose withdrawn value is JSON null get this far.
        const QString title = q.value(QStringLiteral("title")).toString();
        auto *item = new QTreeWidgetItem(m_list, {QStringLiteral("Ersetzen: %1").arg(title.isEmpty() ? QStringLiteral("(ohne Titel)") : title),
                                                  QString::number(q.value(QStringLiteral("version")).toInt()),
                                                  localTime(q.value(QStringLiteral("published"))),
                                                  QString::number(q.value(QStringLiteral("submissions")).toInt())});
        item->setData(0, Qt::UserRole, q.value(QStringLiteral("id")).toString());
        item->setData(0, Qt::UserRole + 1, q.toVariantMap());
        item->setToolTip(0, q.value(QStringLiteral("url")).toString());
        if (item->data(0, Qt::UserRole).toString() == current)
            select = item;
    }
    m_list->setCurrentItem(select);
}

// Replacing a quiz loads its stored open and close times, time limit and code requirement into the
// rules, so a new version keeps them unless they are changed. For a new quiz the rules already
// entered stay as they are, and only the codes label and hint change.
void PublishDialog::targetChanged()
{
    QTreeWidgetItem *item = m_list->currentItem();
    const bool replacing = item && !item->data(0, Qt::UserRole).toString().isEmpty();
    if (replacing) {
        // The rules of the quiz replaced, to keep or to change.
        const QVariantMap q = item->data(0, Qt::UserRole + 1).toMap();
        const QDateTime open = QDateTime::fromString(q.value(QStringLiteral("open")).toString(), Qt::ISODate);
        const QDateTime close = QDateTime::fromString(q.value(QStringLiteral("close")).toString(), Qt::ISODate);
        m_openCheck->setChecked(open.isValid());
        if (open.isValid())
            m_open->setDateTime(open.toLocalTime());
        m_closeCheck->setChecked(close.isValid());
        if (close.isValid())
            m_close->setDateTime(close.toLocalTime());
        m_minutes->setValue(q.value(QStringLiteral("minutes")).toInt());
        const bool hadCodes = q.value(QStringLiteral("codesRequired")).toBool();
        // The count starts at 0 for a replaced quiz. If that quiz had codes, 0 now reads as
        // keeping them, and rules() carries this out by leaving the codes item out.
        m_codeCount->setValue(0);
        m_codeCount->setSpecialValueText(hadCodes ? QStringLiteral("bisherige behalten") : QStringLiteral("keine"));
        m_codesHint->setText(hadCodes ? QStringLiteral("Neue Codes ersetzen die noch nicht benutzten bisherigen.")
                                      : QStringLiteral("Mit Codes braucht jede Abgabe einen eigenen Code."));
    } else {
        m_codeCount->setSpecialValueText(QStringLiteral("keine"));
        m_codesHint->setText(QStringLiteral("Mit Codes braucht jede Abgabe einen eigenen Code; Sie drucken sie nach dem Veröffentlichen aus."));
    }
}

QUrlQuery PublishDialog::rules() const
{
    // Builds the query sent with the project. It adds replace with the selected quiz's id when one
    // is chosen, always adds open and close (empty when unticked), always adds minutes, and adds
    // codes as below.
    QUrlQuery q;
    QTreeWidgetItem *item = m_list->currentItem();
    const QString replace = item ? item->data(0, Qt::UserRole).toString() : QString();
    if (!replace.isEmpty())
        q.addQueryItem(QStringLiteral("replace"), replace);
    // The times in UTC, so that the server's zone does not matter.
    auto time = [](bool on, QDateTimeEdit *e) {
        // E.g. 15:00 local in a zone two hours ahead of UTC is sent as 13:00 with a Z suffix.
        return on ? e->dateTime().toUTC().toString(Qt::ISODate) : QString();
    };
    q.addQueryItem(QStringLiteral("open"), time(m_openCheck->isChecked(), m_open));
    q.addQueryItem(QStringLiteral("close"), time(m_closeCheck->isChecked(), m_close));
    q.addQueryItem(QStringLiteral("minutes"), QString::number(m_minutes->value()));
    // A new version keeps its quiz's codes unless new ones are asked for.
    if (replace.isEmpty() || m_codeCount->value() > 0)
        q.addQueryItem(QStringLiteral("codes"), QString::number(m_codeCount->value()));
    return q;
}

void PublishDialog::showResult(const QJsonObject &answer)
{
    // Keeps the public address, the quiz title as it is now and the codes from the publish answer,
    // so the save buttons can work from these copies later. The PNG image is rendered once at 1000
    // pixels, apart from the screen copy.
    m_url = answer.value(QStringLiteral("url")).toString();
    m_title = m_quiz.text(SettingKey::edtFormTitel);
    m_codes.clear();
    for (const QJsonValue &c : answer.value(QStringLiteral("codes")).toArray())
        m_codes << c.toString();
    m_qr = QrCode::encode(m_url);
    m_qrImage = QrCode::image(m_qr, kQrPngPixels, nullptr);
    m_address->setText(m_url);
    // The whole address in view, as far as a sensible width allows.
    const int needed = m_address->fontMetrics().horizontalAdvance(m_url) + 3 * m_address->fontMetrics().averageCharWidth();
    // Traced: a needed width of 400 pixels stays 400, 700 is cut to 520, and 100 is raised to 260.
    m_address->setMinimumWidth(qBound(kQrScreenPixels, needed, 520));
    m_address->setCursorPosition(0);
    // On screen in whole pixels a module, so that every module stays sharp.
    const int modules = m_qr.size + 2 * QrCode::kQuietZone;
    const qreal dpr = devicePixelRatioF();
    // The device pixels available are divided by the module count including the quiet zone on both
    // sides, rounded down, with at least 2. E.g. a ratio of 2 gives 520 pixels, and with 33
    // modules that is 15 pixels a module. A null code uses 1.
    const int moduleSize = m_qr.isNull() ? 1 : qMax(2, int(kQrScreenPixels * dpr) / modules);
    QPixmap shown = QPixmap::fromImage(QrCode::image(m_qr, moduleSize));
    // The ratio makes the pixmap appear at logical size while every device pixel is kept.
    shown.setDevicePixelRatio(dpr);
    m_qrLabel->setPixmap(shown);
    m_qrLabel->setAccessibleName(QStringLiteral("QR-Code der Adresse %1").arg(m_url));
    m_saveCodesButton->setVisible(!m_codes.isEmpty());
    m_result->show();
    adjustSize();
}

void PublishDialog::copyAddress()
{
    QApplication::clipboard()->setText(m_url);
    setStatus(QStringLiteral("Die Adresse %1 ist in der Zwischenablage.").arg(m_url));
}

void PublishDialog::openAddress()
{
    Prompts::openUrl(QUrl(m_url));
}

bool PublishDialog::writeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces path only on commit. A failed open, a
    // short write or a failed commit leaves any existing file unchanged and ends in an error box.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) {
        setStatus(QStringLiteral("Gespeichert: %1").arg(QDir::toNativeSeparators(path)));
        return true;
    }
    Prompts::message(this, QStringLiteral("Fehler"),
                     QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(QDir::toNativeSeparators(path), file.errorString()),
                     Prompts::Critical);
    return false;
}

bool PublishDialog::saveQrPng(const QString &given)
{
    // Uses given as the path, or asks for one when it is empty. A cancelled dialog, or no QR image
    // before a publish, returns false without writing.
    const QString path = given.isEmpty() ? Prompts::saveFileName(this, QStringLiteral("QR-Code als PNG speichern"), QStringLiteral("quiz-qr.png"),
                                                                 QStringLiteral("PNG-Bild (*.png)"))
                                         : given;
    if (path.isEmpty() || m_qrImage.isNull())
        return false;
    // The image is encoded into memory first so that writeFile() can save it through QSaveFile.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    m_qrImage.save(&buffer, "PNG");
    return writeFile(path, bytes);
}

bool PublishDialog::saveQrSvg(const QString &given)
{
    const QString path = given.isEmpty() ? Prompts::saveFileName(this, QStringLiteral("QR-Code als SVG speichern"), QStringLiteral("quiz-qr.svg"),
                                                                 QStringLiteral("SVG-Grafik (*.svg)"))
                                         : given;
    // As with the PNG: nothing is written without a path or before a code exists.
    if (path.isEmpty() || m_qr.isNull())
        return false;
    return writeFile(path, QrCode::svg(m_qr).toUtf8());
}

bool PublishDialog::saveCodes(const QString &given)
{
    const QString path = given.isEmpty() ? Prompts::saveFileName(this, QStringLiteral("Zugangscodes zum Ausdrucken speichern"),
                                                                 QStringLiteral("zugangscodes.html"), QStringLiteral("HTML-Seite (*.html *.htm)"))
                                         : given;
    // Nothing is written when the last publish brought no codes; the button is hidden then.
    if (path.isEmpty() || m_codes.isEmpty())
        return false;
    return writeFile(path, codesPage(m_title, m_url, m_codes).toUtf8());
}

// Builds a self-contained printable HTML page. A hint is shown on screen only, followed by one
// dashed slip per code with the QR code, title, address and code, two slips to a row on A4. Title,
// address and each code are HTML-escaped before insertion.
QString PublishDialog::codesPage(const QString &title, const QString &url, const QStringList &codes)
{
    const QrCode::Matrix qr = QrCode::encode(url);
    // The viewBox side counts the quiet zone on both sides, matching the symbol's white rectangle.
    const int side = qr.size + 2 * QrCode::kQuietZone;
    const QString t = title.toHtmlEscaped();
    const QString u = url.toHtmlEscaped();
    QString p;
    p += QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n<title>Zugangscodes: %1</title>\n").arg(t);
    p += QStringLiteral(
        "<style>\n"
        "body{font-family:\"DejaVu Sans\",Verdana,Arial,sans-serif;margin:16px;color:#000}\n"
        ".hint{background:#eef1f5;padding:8px 12px;margin-bottom:12px}\n"
        ".slips{display:flex;flex-wrap:wrap}\n"
        ".slip{box-sizing:border-box;width:50%;padding:5mm;border:1px dashed #555;display:flex;gap:5mm;align-items:center;"
        "break-inside:avoid;page-break-inside:avoid}\n"
        ".slip svg{width:32mm;height:32mm;flex:none}\n"
        ".title{font-weight:bold;font-size:12pt;margin-bottom:2mm}\n"
        ".address{font-size:8pt;word-break:break-all;margin-bottom:3mm}\n"
        ".label{font-size:9pt}\n"
        ".code{font-family:\"DejaVu Sans Mono\",\"Courier New\",monospace;font-size:20pt;font-weight:bold;letter-spacing:.12em}\n"
        "@page{size:A4;margin:10mm}\n"
        "@media print{body{margin:0}.hint{display:none}}\n"
        "</style>\n</head>\n<body>\n");
    p += QStringLiteral("<p class=\"hint\">%1 Zugangscodes für \u201e%2\u201c. Drucken Sie die Seite aus und schneiden Sie die Zettel an den "
                        "gestrichelten Linien aus; jeder Code gilt für eine Abgabe.</p>\n")
             .arg(codes.size())
             .arg(t);
    // The QR code once, each slip shows it.
    p += QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" style=\"display:none\"><symbol id=\"qr\" viewBox=\"0 0 %1 %1\">"
                        "<rect width=\"%1\" height=\"%1\" fill=\"#fff\"/><path fill=\"#000\" d=\"%2\"/></symbol></svg>\n")
             .arg(side)
             .arg(QrCode::svgPath(qr));
    p += QStringLiteral("<div class=\"slips\">\n");
    // Each slip refers to the hidden symbol instead of repeating the path. .arg(side) fills every
    // %1 first, and the three-string arg then fills %2 to %4 in one pass, so inserted text is not
    // read as further placeholders.
    for (const QString &code : codes)
        p += QStringLiteral("<div class=\"slip\"><svg viewBox=\"0 0 %1 %1\" shape-rendering=\"crispEdges\" role=\"img\" aria-label=\"QR-Code\">"
                            "<use href=\"#qr\"/></svg><div><div class=\"title\">%2</div><div class=\"address\">%3</div>"
                            "<div class=\"label\">Zugangscode:</div><div class=\"code\">%4</div></div></div>\n")
                 .arg(side)
                 .arg(t, u, code.toHtmlEscaped());
    p += QStringLiteral("</div>\n</body>\n</html>\n");
    return p;
}
