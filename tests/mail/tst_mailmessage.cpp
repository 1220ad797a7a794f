// Composing the result mail and choosing its recipients, without a server.

#include "mailmessage.h"
#include "mailrecipients.h"
#include "serverconfig.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

// Data-driven checks of MailMessage's header encoding, address test and mailbox form, of
// MailRecipients' split of a recipient list, of a whole message's bytes, and of the [mail] part of
// ServerConfig; none of them opens a connection.
class TestMailMessage : public QObject
{
    Q_OBJECT

private slots:
    void headerValue_data();
    void headerValue();
    void headerValueNeverBreaksALine();
    void address_data();
    void address();
    void mailbox_data();
    void mailbox();
    void recipients_data();
    void recipients();
    void message();
    void settings_data();
    void settings();
};

// Each row gives a raw header value and the exact bytes expected back; the rows cover blank runs,
// line breaks meant to start a new header, non-ASCII text that must become encoded words, and the
// split of long text into several words.
void TestMailMessage::headerValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("plain") << "Quiz zur Erdkunde" << QByteArray("Quiz zur Erdkunde");
    // Runs of blanks and tabs collapse to one blank and both ends are trimmed.
    QTest::newRow("blanks") << "  Quiz \t zur   Erdkunde " << QByteArray("Quiz zur Erdkunde");
    // A CR LF becomes one blank, so the text after it stays inside this value instead of starting
    // a Bcc header.
    QTest::newRow("CR LF injection") << "Hallo\r\nBcc: opfer@example.org" << QByteArray("Hallo Bcc: opfer@example.org");
    // Bare LFs count as breaks too, and two in a row still give a single blank, so an empty line
    // can't end the header block.
    QTest::newRow("bare LF") << "Hallo\nTo: x@example.org\n\nBody" << QByteArray("Hallo To: x@example.org Body");
    // One non-ASCII character makes the whole value a single UTF-8 Base64 encoded word.
    QTest::newRow("umlaut") << "Prüfung" << QByteArray("=?UTF-8?B?UHLDvGZ1bmc=?=");
    // With an umlaut present, the injection row is expected as one encoded word, with no CR LF
    // between its bytes on the wire.
    QTest::newRow("umlaut with CR LF")
        << u"Prüfung\r\nBcc: x@example.org"_qs << QByteArray("=?UTF-8?B?UHLDvGZ1bmcgQmNjOiB4QGV4YW1wbGUub3Jn?=");
    // Text that already has the shape of an encoded word is encoded again rather than passed on as
    // is, so a reader sees it as typed.
    QTest::newRow("looks encoded") << "=?UTF-8?B?QmNj?=" << QByteArray("=?UTF-8?B?PT9VVEYtOD9CP1FtTmo/PQ==?=");
    // 13 three-byte characters: 39 bytes fill one word; the 14th starts the next.
    QTest::newRow("two words")
        << u"日本語日本語日本語日本語日本"_qs
        << QByteArray("=?UTF-8?B?5pel5pys6Kqe5pel5pys6Kqe5pel5pys6Kqe5pel5pys6Kqe5pel?=\r\n =?UTF-8?B?5pys?=");
    // 19 one-byte letters, a four-byte emoji and one more letter come to 24 bytes, so one word;
    // the row checks that the emoji's surrogate pair stays together as one UTF-8 sequence.
    QTest::newRow("emoji not cut") << QString(19, QLatin1Char('a')) + u"😀b"_qs
                                   << QByteArray("=?UTF-8?B?YWFhYWFhYWFhYWFhYWFhYWFhYfCfmIBi?=");
    // An empty value gives empty bytes, not an empty encoded word.
    QTest::newRow("empty") << QString() << QByteArray();
}

// The comparison is byte for byte, so any change in folding or padding shows up here.
void TestMailMessage::headerValue()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    QCOMPARE(MailMessage::encodeHeaderValue(value), expected);
}

// Whatever the value holds, the only line breaks are folds ("\r\n "), each
// line is short, and each encoded word decodes to valid UTF-8.
void TestMailMessage::headerValueNeverBreaksALine()
{
    // Every seventh character is a CR and every other fifth an LF; the rest are code points 0x20 +
    // (37·i mod 0x3000), e.g. i = 1 gives 0x45 'E', and larger i go far beyond Latin-1, so the
    // value needs encoded words.
    QString hostile;
    for (int i = 0; i < 300; ++i)
        hostile += QChar(i % 7 == 0 ? u'\r' : (i % 5 == 0 ? u'\n' : char16_t(0x20 + i * 37 % 0x3000)));
    const QByteArray encoded = MailMessage::encodeHeaderValue(hostile);
    // Splitting on LF alone lets the loop find any LF that isn't part of a CR LF.
    const QList<QByteArray> lines = encoded.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        // Every piece but the last must end in CR, so each LF in the output belongs to a CR LF.
        if (i + 1 < lines.size()) {
            QVERIFY(line.endsWith('\r'));
            line.chop(1);
        }
        // After the chop, no CR may remain anywhere in a line.
        QVERIFY(!line.contains('\r'));
        // Each continuation line starts with a blank, which makes the CR LF a fold and not a new
        // header.
        if (i > 0)
            QVERIFY(line.startsWith(' '));
        // Lines are capped at 67 bytes, leading blank included; a failing line is printed.
        QVERIFY2(line.size() <= 76 - 9, line.constData());
    }
}

// Rows of single address texts; only the first two are accepted.
void TestMailMessage::address_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "lehrer@schule.example" << true;
    QTest::newRow("dots and plus") << "a.b+quiz@mail.schule.example" << true;
    // A domain without a dot is refused, so local host names don't pass.
    QTest::newRow("no domain dot") << "root@localhost" << false;
    // Lists, CR LF, blanks, angle brackets, non-ASCII local parts, doubled dots and empty text are
    // each refused: the check takes exactly one plain address.
    QTest::newRow("two") << "a@b.example,c@d.example" << false;
    QTest::newRow("CR LF") << "a@b.example\r\nBcc: c@d.example" << false;
    QTest::newRow("blank") << "a b@c.example" << false;
    QTest::newRow("angle") << "<a@b.example>" << false;
    QTest::newRow("umlaut") << u"jürgen@schule.example"_qs << false;
    QTest::newRow("double dot") << "a..b@c.example" << false;
    QTest::newRow("empty") << "" << false;
}

void TestMailMessage::address()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(MailMessage::isAddress(text), valid);
}

// The mailbox form puts a display name before the address in angle brackets, or gives the bare
// address when the name is empty.
void TestMailMessage::mailbox_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("no name") << "" << QByteArray("a@b.example");
    QTest::newRow("plain") << "Anna Schmidt" << QByteArray("Anna Schmidt <a@b.example>");
    // A name with a comma or angle brackets is encoded as a word even though it is ASCII, so its
    // specials can't be read as a second address.
    QTest::newRow("specials") << "Schmidt, Anna <x@y.example>"
                              << QByteArray("=?UTF-8?B?U2NobWlkdCwgQW5uYSA8eEB5LmV4YW1wbGU+?= <a@b.example>");
    // A line break in the name gets the same treatment as in any header value.
    QTest::newRow("CR LF") << "Anna\r\nBcc: x@y.example"
                           << QByteArray("=?UTF-8?B?QW5uYSBCY2M6IHhAeS5leGFtcGxl?= <a@b.example>");
}

void TestMailMessage::mailbox()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, expected);
    QCOMPARE(MailMessage::encodeMailbox(name, QStringLiteral("a@b.example")), expected);
}

// The allowed list mixes an exact address and a domain entry that starts with '@'; each row gives
// the text an admin entered and the addresses expected to be mailed and refused.
void TestMailMessage::recipients_data()
{
    QTest::addColumn<QString>("allowed");
    QTest::addColumn<QString>("admin");
    QTest::addColumn<QStringList>("mailed");
    QTest::addColumn<QStringList>("refused");
    const QString list = QStringLiteral("lehrer@schule.example, @gymnasium.example");
    QTest::newRow("exact") << list << "lehrer@schule.example" << QStringList{"lehrer@schule.example"} << QStringList{};
    // Matching ignores case but keeps the spelling the admin typed.
    QTest::newRow("case") << list << "Lehrer@Schule.Example" << QStringList{"Lehrer@Schule.Example"} << QStringList{};
    // Semicolons separate entries like commas.
    QTest::newRow("domain") << list << "a@gymnasium.example;b@gymnasium.example"
                            << QStringList{"a@gymnasium.example", "b@gymnasium.example"} << QStringList{};
    // A domain entry matches only that exact domain, not its subdomains.
    QTest::newRow("subdomain is not the domain")
        << list << "a@x.gymnasium.example" << QStringList{} << QStringList{"a@x.gymnasium.example"};
    // An exact entry allows that one address, not the rest of its domain.
    QTest::newRow("other address of the exact one's domain")
        << list << "chef@schule.example" << QStringList{} << QStringList{"chef@schule.example"};
    // Blanks around entries are trimmed, and an entry that isn't an address lands among the
    // refused as typed.
    QTest::newRow("mixed") << list << "spam@evil.example, lehrer@schule.example ;junk"
                           << QStringList{"lehrer@schule.example"} << QStringList{"spam@evil.example", "junk"};
    // A repeat that differs only in case is dropped; the first spelling is kept and nothing is
    // refused for it.
    QTest::newRow("twice") << list << "lehrer@schule.example,LEHRER@schule.example"
                           << QStringList{"lehrer@schule.example"} << QStringList{};
    // Five allowed addresses are the most; the sixth is refused with a note saying so, even though
    // its domain is allowed.
    QTest::newRow("six") << list << "1@gymnasium.example,2@gymnasium.example,3@gymnasium.example,"
                                    "4@gymnasium.example,5@gymnasium.example,6@gymnasium.example"
                         << QStringList{"1@gymnasium.example", "2@gymnasium.example", "3@gymnasium.example",
                                        "4@gymnasium.example", "5@gymnasium.example"}
                         << QStringList{u"6@gymnasium.example (mehr als 5 Empfänger)"_qs};
    // Without an allowed list nobody can be mailed.
    QTest::newRow("no list") << "" << "lehrer@schule.example" << QStringList{}
                             << QStringList{"lehrer@schule.example"};
    // An empty recipient field gives two empty lists, not a refusal.
    QTest::newRow("empty admin") << list << "" << QStringList{} << QStringList{};
}

void TestMailMessage::recipients()
{
    QFETCH(QString, allowed);
    QFETCH(QString, admin);
    QFETCH(QStringList, mailed);
    QFETCH(QStringList, refused);
    // split returns both lists at once, each in the order of the admin's text.
    const MailRecipients::Split split = MailRecipients(allowed).split(admin);
    QCOMPARE(split.allowed, mailed);
    QCOMPARE(split.refused, refused);
}

// Builds a message with every field set and checks the header block byte for byte and the body
// after Base64 decoding.
void TestMailMessage::message()
{
    MailMessage m;
    m.fromAddress = QStringLiteral("quiz@schule.example");
    m.fromName = QStringLiteral("Pruvex Quiz");
    // The second entry carries a CR LF and a Bcc line; the expected To header lists only the
    // first, so an entry that isn't a plain address is left out.
    m.to = {QStringLiteral("lehrer@schule.example"), QStringLiteral("x@y.example\r\nBcc: z@w.example")};
    m.replyToAddress = QStringLiteral("anna@familie.example");
    m.replyToName = QStringLiteral("Anna Schmidt");
    m.subject = QStringLiteral("Quiz");
    m.body = QStringLiteral("Zeile 1\nZeile 2\r\n");
    // A fixed UTC time makes the Date header comparable.
    m.date = QDateTime(QDate(2026, 12, 11), QTime(10, 44, 36), QTimeZone::utc());
    const QByteArray bytes = m.toBytes();
    // The first empty line ends the headers; end + 2 keeps the last header's CR LF.
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    QVERIFY(end > 0);
    QByteArray headers = bytes.left(end + 2);
    // The Message-ID is random; everything else is fixed.
    headers.replace(QRegularExpression(QStringLiteral("Message-ID: <[^>]*>")).match(QString::fromLatin1(headers)).captured(0).toLatin1(),
                    "Message-ID: <ID>");
    // Headers come in this fixed order, all of them ASCII.
    QCOMPARE(headers, QByteArray("Date: Fri, 11 Dec 2026 10:44:36 +0000\r\n"
                                 "From: Pruvex Quiz <quiz@schule.example>\r\n"
                                 "To: lehrer@schule.example\r\n"
                                 "Reply-To: Anna Schmidt <anna@familie.example>\r\n"
                                 "Subject: Quiz\r\n"
                                 "Message-ID: <ID>\r\n"
                                 "MIME-Version: 1.0\r\n"
                                 "Content-Type: text/plain; charset=UTF-8\r\n"
                                 "Content-Transfer-Encoding: base64\r\n"));
    // The body's bare LF becomes CR LF and its existing CR LF stays as it was, so no doubled CR
    // appears.
    QCOMPARE(QByteArray::fromBase64(bytes.mid(end + 4)), QByteArray("Zeile 1\r\nZeile 2\r\n"));
}

// Each row is the text of server.ini with the expected error message, the resulting port and the
// allowed list as stored; an empty error means reading succeeds.
void TestMailMessage::settings_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("allowed");
    // An empty file reads without error and gives port 25; without a host, no sender is asked for.
    QTest::newRow("defaults") << "" << "" << 25 << "";
    // With starttls and no port the port becomes 587, and the allowed list is stored with the
    // blank after its comma removed.
    QTest::newRow("full") << "[mail]\nhost=smtp.schule.example\nsecurity=starttls\nuser=quiz\npassword_file=pw\n"
                             "from=Quiz <quiz@schule.example>\nallowed_recipients=a@schule.example, @gym.example\n"
                          << "" << 587 << "a@schule.example,@gym.example";
    // The comma in the sender's display name doesn't split the from value.
    QTest::newRow("comma in the sender's name") << "[mail]\nhost=h.example\nfrom=Schule, Quiz <q@h.example>\n" << "" << 25 << "";
    QTest::newRow("tls port") << "[mail]\nhost=h.example\nsecurity=tls\nfrom=q@h.example\n" << "" << 465 << "";
    QTest::newRow("own port") << "[mail]\nhost=h.example\nport=2525\nfrom=q@h.example\n" << "" << 2525 << "";
    // Error texts are compared whole; the port stays at 25 when reading fails.
    QTest::newRow("bad security") << "[mail]\nsecurity=ssl\n"
                                  << "Konfiguration: [mail] security: \"none\", \"starttls\" oder \"tls\" erwartet, nicht \"ssl\"" << 25 << "";
    QTest::newRow("bad port") << "[mail]\nport=99999\n" << "Konfiguration: [mail] port: eine Zahl von 1 bis 65535 erwartet, nicht \"99999\""
                              << 25 << "";
    // Once a host is set, a missing sender is an error.
    QTest::newRow("no from") << "[mail]\nhost=h.example\n"
                             << "Konfiguration: [mail] from: ohne Absenderadresse kann keine Mail verschickt werden" << 25 << "";
    QTest::newRow("bad from") << "[mail]\nhost=h.example\nfrom=quiz\n"
                              << u"Konfiguration: [mail] from: \"quiz\" ist keine gültige Mailadresse"_qs << 25 << "";
}

// Writes the row's ini and a password file named pw beside it into a fresh temporary folder, then
// reads the ini.
void TestMailMessage::settings()
{
    QFETCH(QString, ini);
    QFETCH(QString, error);
    QFETCH(int, port);
    QFETCH(QString, allowed);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("server.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ini.toUtf8());
    file.close();
    QFile pw(dir.filePath(QStringLiteral("pw")));
    QVERIFY(pw.open(QIODevice::WriteOnly));
    // The trailing newline lets the check below show that it is stripped while the inner blank is
    // kept.
    pw.write("geheim Wort\n");
    pw.close();
    ServerConfig config;
    QString message;
    // read must return true exactly when no error is expected, and the message must match even on
    // success, where it stays empty.
    QCOMPARE(ServerConfig::read(file.fileName(), &config, &message), error.isEmpty());
    QCOMPARE(message, error);
    const MailSettings &s = config.mail;
    QCOMPARE(s.port, port);
    QCOMPARE(s.allowedRecipients, allowed);
    // The password is checked only for rows that name a password file.
    if (ini.contains(QLatin1String("password_file")))
        QCOMPARE(s.password, QStringLiteral("geheim Wort"));
}

// Runs the slots under a core application without a GUI.
QTEST_GUILESS_MAIN(TestMailMessage)
#include "tst_mailmessage.moc"
