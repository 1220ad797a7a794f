// Runs the built pruvex-cli as a user would, with its per-user folder in a
// temporary folder, and checks its output, its files and its exit status.

#include "qttranslations.h"
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The built program under test; initTestCase fails the whole case early when the file is not
// there.
const QString kCli = QStringLiteral(PRUVEX_BIN_DIR "/pruvex-cli");
// Standard error must start with this text for every broken project. import --into expects it as
// well when the target is not a project.
const QString kNotAProject = QStringLiteral("Die Datei scheint keine Pruvex Datei zu sein.");

// The seed list beside the program, byte for byte.
const QByteArray kSeedList = "<xml>\n"
                             "  <formmailers>\n"
                             "    <formmail>http://localhost:8080/quiz/v13/quiz.php</formmail>\n"
                             "  </formmailers>\n"
                             "</xml>\n";

// A project with every flag the reader requires (all off but rdEnd), the
// given setting elements and the given content of ItemList. Settings it
// leaves out get the reader's defaults.
QByteArray project(const QByteArray &settings, const QByteArray &items = QByteArray(), const QByteArray &leaveOut = QByteArray())
{
    // Adds one element for each RequiredFlag setting, except the one named by leaveOut and any
    // whose opening tag the given settings already contain, so no flag appears twice. rdEnd gets
    // -1 and every other flag 0. For example, leaveOut "chkShowAdress" gives a project that lacks
    // that one flag.
    QByteArray flags;
    for (const SettingDef &def : Settings::all()) {
        if (def.readRule != ReadRule::RequiredFlag)
            continue;
        const char *f = def.key;
        if (leaveOut == f || settings.contains(QByteArray("<") + f + ">"))
            continue;
        const QByteArray value = QByteArray(f) == "rdEnd" ? "-1" : "0";
        flags += QByteArray("    <") + f + ">" + value + "</" + f + ">\n";
    }
    // FileInfo names the program and version 2. The given settings come first, then the generated
    // flags, then ItemList wrapped around the items.
    return "<xml>\n  <FileInfo>\n    <Prog>Pruvex</Prog>\n    <Version>2</Version>\n  </FileInfo>\n  <FileContent>\n" + settings + flags +
           "    <ItemList>\n" + items + "    </ItemList>\n  </FileContent>\n</xml>\n";
}

// Text that is not JSON gives an empty object and a warning with its first 200 bytes. A JSON array
// also gives an empty object, but without a warning.
QJsonObject parseObject(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (doc.isNull())
        qWarning() << "not JSON:" << error.errorString() << json.left(200);
    return doc.object();
}

} // namespace

// init gives each test function a fresh temporary folder. Every run of pruvex-cli works in that
// folder, and its xdg subfolder serves as the per-user data folder.
class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void showGivesTheProjectAsJson();
    void buildThenShowGivesTheJsonBack();
    void buildRefusesWrongInput_data();
    void buildRefusesWrongInput();
    void buildReportsAWriteError();

    void exportWritesTheEncoding_data();
    void exportWritesTheEncoding();
    void exportWithFormIdIsReproducible();
    void exportNamesThePageAfterTheProject();
    void exportWithoutTemplateWritesNothing();
    void brokenProjectFails_data();
    void brokenProjectFails();

    void refusedInputs_data();
    void refusedInputs();
    void addressList_data();
    void addressList();

    void importThenExportQuestions();
    void importFailuresWriteNothing_data();
    void importFailuresWriteNothing();

    void usageErrors_data();
    void usageErrors();

private:
    // exitCode stays -1 for a run that did not finish normally, and out and err are then empty.
    struct Result {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    Result cli(const QStringList &args);
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString write(const QString &name, const QByteArray &bytes);
    QByteArray read(const QString &name) const;

    // Replaced in init before each test function, so no file from one test reaches the next.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCli::initTestCase()
{
    QVERIFY2(QFile::exists(kCli), qPrintable(kCli + QStringLiteral(" is missing: build the target pruvex-cli first")));
}

void TestCli::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

TestCli::Result TestCli::cli(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the per-user data folder into the temporary folder, so the user's address list is
    // seeded and read there and never in the real home folder.
    env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("xdg")));
    p.setProcessEnvironment(env);
    // Relative paths in the arguments resolve against the temporary folder.
    p.setWorkingDirectory(m_dir->path());
    p.start(kCli, args);
    Result r;
    // A run that takes longer than 60 seconds, or crashes, returns exitCode -1, which every
    // exit-status check then fails.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
        qWarning() << "pruvex-cli did not finish normally:" << args;
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QString TestCli::write(const QString &name, const QByteArray &bytes)
{
    // Creates missing parent folders, so names such as sub/quiz.v2.pvx work. It returns the full
    // path even when the write failed, with only a warning.
    const QString file = path(name);
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qWarning() << "cannot write" << file;
    return file;
}

QByteArray TestCli::read(const QString &name) const
{
    // A file that cannot be opened gives an empty array. Comparing against expected bytes
    // therefore also shows whether a file was left alone.
    QFile f(path(name));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void TestCli::showGivesTheProjectAsJson()
{
    // Escaped markup in the title, a break written as CR CR LF, lower-case colours, and flags
    // given as -1, True and 1, all of which must come back as true.
    const QByteArray settings = "    <edtFormTitel>Quiz &amp; Co &lt;b&gt;</edtFormTitel>\n"
                                "    <memoEinleitung>Zeile 1\r\r\nZeile 2</memoEinleitung>\n"
                                "    <edtHGColor>ff0000</edtHGColor>\n"
                                "    <edtHeaderColor>c0ffee</edtHeaderColor>\n"
                                "    <encoding>utf-8</encoding>\n"
                                "    <chkShowAdress>-1</chkShowAdress>\n"
                                "    <chkName>True</chkName>\n"
                                "    <chkCaptcha>1</chkCaptcha>\n"
                                "    <cboFormMailer>http://example.org/quiz.php</cboFormMailer>\n"
                                "    <edtSendenButton>Los geht’s</edtSendenButton>\n";
    // One question of each kind, with empty elements, a maxLaenge that is no number, a blank
    // free-text answer and a choice question without answers.
    const QByteArray items = "      <forms>\n"
                             "        <typ>TSingleQuestion</typ>\n"
                             "        <name>eins</name>\n"
                             "        <beschriftung>Hauptstadt?</beschriftung>\n"
                             "        <pflicht>-1</pflicht>\n"
                             "        <meldung/>\n"
                             "        <tipp>http://example.org/tipp</tipp>\n"
                             "        <hinweis>a\r\r\nb</hinweis>\n"
                             "        <bild/>\n"
                             "        <answers>\n"
                             "          <answer>\n            <text>Berlin</text>\n            <right>-1</right>\n          </answer>\n"
                             "          <answer>\n            <text>Bonn</text>\n            <right>0</right>\n          </answer>\n"
                             "        </answers>\n"
                             "      </forms>\n"
                             "      <forms>\n"
                             "        <typ>TSimpleQuestion</typ>\n"
                             "        <name/>\n"
                             "        <beschriftung>Zwei Städte</beschriftung>\n"
                             "        <groesse>15</groesse>\n"
                             "        <maxLaenge>abc</maxLaenge>\n"
                             "        <pflicht>0</pflicht>\n"
                             "        <meldung>Bitte ausfüllen</meldung>\n"
                             "        <tipp/>\n"
                             "        <hinweis/>\n"
                             "        <bild>bild.png</bild>\n"
                             "        <answers>\n          <answer>Köln</answer>\n          <answer> </answer>\n        </answers>\n"
                             "      </forms>\n"
                             "      <forms>\n"
                             "        <typ>TMultiQuestion</typ>\n"
                             "        <name>drei</name>\n"
                             "        <beschriftung/>\n"
                             "        <pflicht>0</pflicht>\n"
                             "        <meldung/>\n"
                             "        <tipp/>\n"
                             "        <hinweis/>\n"
                             "        <bild/>\n"
                             "        <answers>\n        </answers>\n"
                             "      </forms>\n";
    // project() adds every other required flag, rdEnd as -1 and the rest as 0.
    write(QStringLiteral("p.pvx"), project(settings, items));

    const Result r = cli({QStringLiteral("show"), QStringLiteral("p.pvx")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QByteArray());
    const QJsonObject json = parseObject(r.out);
    // keys() is sorted, so exactly these two keys must appear, in this order.
    QCOMPARE(json.keys(), QStringList({QStringLiteral("questions"), QStringLiteral("settings")}));

    // Every setting, flags as booleans and all others as strings.
    const QJsonObject s = json.value(QStringLiteral("settings")).toObject();
    // Seventy-seven entries. The loop then checks that each known setting is present with the
    // right JSON type; a missing one reads as undefined and fails both isBool and isString.
    QCOMPARE(s.size(), 77);
    for (const SettingDef &def : Settings::all()) {
        const QJsonValue v = s.value(QLatin1String(def.key));
        QVERIFY2(def.kind == SettingKind::Flag ? v.isBool() : v.isString(), def.key);
    }
    const struct {
        const char *key;
        QJsonValue value;
    } expected[] = {
        {"edtFormTitel", QStringLiteral("Quiz & Co <b>")},
        {"memoEinleitung", QStringLiteral("Zeile 1\r\nZeile 2")},
        // A colour text whose value changed on the load comes back in upper case;
        // a missing one is read as empty, which gives black.
        {"edtHGColor", QStringLiteral("FF0000")},
        {"edtHeaderColor", QStringLiteral("C0FFEE")},
        {"edtTextColor", QStringLiteral("000000")},
        {"encoding", QStringLiteral("utf-8")},
        {"ProjectSettings_url", QStringLiteral("http://")},
        {"chkShowAdress", true},
        {"chkName", true},
        {"chkVorname", false},
        {"rdEnd", true},
        {"chkCaptcha", true},
        {"chkShowUserCorrectAnswers", true},
        {"cboStandardButton", true},
        {"edtCaptchaText1", QStringLiteral("Spam-Schutz")},
        {"cboFormMailer", QStringLiteral("http://example.org/quiz.php")},
        {"edtSendenButton", QStringLiteral("Los geht’s")},
        {"edtCancelButton", QString()},
    };
    // QJsonValue equality also compares the type, so a flag printed as a string would fail here.
    for (const auto &e : expected)
        QVERIFY2(s.value(QLatin1String(e.key)) == e.value, e.key);

    // The questions are compared whole and in order. groesse and maxLaenge stay strings even when
    // they are no number, free-text answers are plain strings, and choice answers are text/right
    // pairs.
    const QJsonArray questions = parseObject(R"({"q": [
        {"typ": "TSingleQuestion", "name": "eins", "beschriftung": "Hauptstadt?", "pflicht": true, "meldung": "",
         "tipp": "http://example.org/tipp", "hinweis": "a\r\nb", "bild": "",
         "answers": [{"text": "Berlin", "right": true}, {"text": "Bonn", "right": false}]},
        {"typ": "TSimpleQuestion", "name": "", "beschriftung": "Zwei Städte", "groesse": "15", "maxLaenge": "abc",
         "pflicht": false, "meldung": "Bitte ausfüllen", "tipp": "", "hinweis": "", "bild": "bild.png",
         "answers": ["Köln", " "]},
        {"typ": "TMultiQuestion", "name": "drei", "beschriftung": "", "pflicht": false, "meldung": "",
         "tipp": "", "hinweis": "", "bild": "", "answers": []}
    ]})")
                                     .value(QStringLiteral("q"))
                                     .toArray();
    QCOMPARE(json.value(QStringLiteral("questions")).toArray(), questions);
}

void TestCli::buildThenShowGivesTheJsonBack()
{
    // HTML and quotes in texts, CR LF and bare LF breaks, a size that is no number, and rdBegin
    // set without rdEnd.
    const QByteArray input = R"({
        "settings": {
            "edtFormTitel": "Erdkunde <i>&</i> \"mehr\"",
            "memoEinleitung": "Hallo\r\nWelt\r\n\r\nEnde",
            "memoTextEnde": "a\n\nb",
            "edtHGColor": "ff8800",
            "edtTabColor": "EEEEEE",
            "edtSizeHeader": "abc",
            "chkCaptcha": true,
            "chkShowAdress": true,
            "rdBegin": true,
            "cboStandardButton": false,
            "ProjectSettings_comment": "Zeile 1\r\nZeile 2",
            "cboFormMailer": "http://example.org/q.php"
        },
        "questions": [
            {"typ": "TMultiQuestion", "name": "m", "beschriftung": "<span style=\"color:red\">Farbe?</span>", "pflicht": true,
             "meldung": "Bitte!", "tipp": "", "hinweis": "zwei\r\nZeilen", "bild": "b.png",
             "answers": [{"text": "rot", "right": true}, {"text": "grün", "right": true}, {"text": "", "right": false}]},
            {"typ": "TSimpleQuestion", "name": "s", "beschriftung": "Frei", "groesse": "15", "maxLaenge": "100", "pflicht": false,
             "meldung": "", "tipp": "t.htm", "hinweis": "", "bild": "", "answers": ["eins", "zwei\r\ndrei", "  "]},
            {"typ": "TSingleQuestion", "name": "", "beschriftung": "Leer", "pflicht": false,
             "meldung": "", "tipp": "", "hinweis": "", "bild": "", "answers": []}
        ]
    })";
    write(QStringLiteral("in.json"), input);
    Result r = cli({QStringLiteral("build"), QStringLiteral("in.json"), QStringLiteral("-o"), QStringLiteral("p.pvx")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QByteArray());
    r = cli({QStringLiteral("show"), QStringLiteral("p.pvx")});
    QCOMPARE(r.exitCode, 0);
    const QJsonObject shown = parseObject(r.out);
    const QJsonObject in = parseObject(input);

    // The questions must come back exactly as given, including the empty third option and the
    // blank free-text answer.
    QCOMPARE(shown.value(QStringLiteral("questions")), in.value(QStringLiteral("questions")));
    const QJsonObject s = shown.value(QStringLiteral("settings")).toObject();
    // Starts from the given settings and overwrites only the ones a load changes. Only the keys in
    // expected are checked, not every setting.
    QJsonObject expected = in.value(QStringLiteral("settings")).toObject();
    // The colour text takes the form a load gives it, and line breaks the
    // form the quiz holds them in.
    expected.insert(QStringLiteral("edtHGColor"), QStringLiteral("FF8800"));
    // memoEinleitung already uses CR LF and so stays as given; memoTextEnde has bare LFs and is
    // the one that changes.
    expected.insert(QStringLiteral("memoTextEnde"), QStringLiteral("a\r\n\r\nb"));
    // rdBegin and rdEnd are one radio group.
    expected.insert(QStringLiteral("rdEnd"), false);
    // Keys the JSON leaves out keep the values of a new quiz, the default
    // project included ("encoding" starts empty and the default project sets it).
    expected.insert(QStringLiteral("encoding"), QStringLiteral("iso-8859-1"));
    expected.insert(QStringLiteral("edtSendenButton"), QStringLiteral("Absenden"));
    expected.insert(QStringLiteral("chkShowAuswertung"), true);
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QVERIFY2(s.value(it.key()) == it.value(), qPrintable(it.key()));

    // The whole output built again gives the same project and the same JSON.
    write(QStringLiteral("shown.json"), r.out);
    // Building again from show's output must give byte-identical project files and the same JSON.
    // That way build and show undo each other on show's own output.
    QCOMPARE(cli({QStringLiteral("build"), QStringLiteral("shown.json"), QStringLiteral("-o"), QStringLiteral("q.pvx")}).exitCode, 0);
    QCOMPARE(read(QStringLiteral("q.pvx")), read(QStringLiteral("p.pvx")));
    QCOMPARE(cli({QStringLiteral("show"), QStringLiteral("q.pvx")}).out, r.out);
}

void TestCli::buildRefusesWrongInput_data()
{
    // json is the input to build; every text in named must appear in standard error.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("named");

    // simple lacks pflicht and answers, so each row adds them. multi has pflicht but no answers.
    const QByteArray simple = R"("typ": "TSimpleQuestion", "name": "", "beschriftung": "F", "groesse": "15", "maxLaenge": "100",
                                 "meldung": "", "tipp": "", "hinweis": "", "bild": "")";
    const QByteArray multi = R"("typ": "TMultiQuestion", "name": "", "beschriftung": "F", "pflicht": false,
                                "meldung": "", "tipp": "", "hinweis": "", "bild": "")";

    // The error messages name the place as a path: settings.key, questions[i].member, or
    // questions[i].answers[j].right, plus the offending value where one is given.
    QTest::newRow("flag given as text") << QByteArray(R"({"settings": {"chkCaptcha": "yes"}})")
                                        << QStringList{"settings.chkCaptcha", "\"yes\""};
    QTest::newRow("text given as flag") << QByteArray(R"({"settings": {"edtFormTitel": true}})") << QStringList{"settings.edtFormTitel"};
    // Numeric settings are strings in this JSON, as show prints them, so a JSON number is refused.
    QTest::newRow("number given as number") << QByteArray(R"({"settings": {"edtSizeHeader": 12}})")
                                            << QStringList{"settings.edtSizeHeader"};
    QTest::newRow("unknown setting") << QByteArray(R"({"settings": {"edtFoo": "x", "edtFormTitel": "ok"}})")
                                     << QStringList{"settings.edtFoo"};
    // An unknown top-level key is named with a colon after it.
    QTest::newRow("unknown top-level key") << QByteArray(R"({"setting": {}})") << QStringList{"setting:"};
    QTest::newRow("settings not an object") << QByteArray(R"({"settings": []})") << QStringList{"settings"};
    QTest::newRow("questions not a list") << QByteArray(R"({"questions": {}})") << QStringList{"questions"};
    QTest::newRow("unknown kind") << QByteArray(R"({"questions": [{"typ": "TFoo"}]})") << QStringList{"questions[0].typ", "TFoo"};
    QTest::newRow("kind missing") << QByteArray(R"({"questions": [{"name": "x"}]})") << QStringList{"questions[0].typ"};
    // Only the second question lacks pflicht, so the index in the message must be 1.
    QTest::newRow("member missing in the second question")
        << QByteArray("{\"questions\": [{" + simple + R"(, "pflicht": true, "answers": []}, {)" + simple + R"(, "answers": []}]})")
        << QStringList{"questions[1].pflicht"};
    QTest::newRow("member of the wrong kind") << QByteArray("{\"questions\": [{" + simple + R"(, "pflicht": "ja", "answers": []}]})")
                                              << QStringList{"questions[0].pflicht"};
    QTest::newRow("free-text answer not a string")
        << QByteArray("{\"questions\": [{" + simple + R"(, "pflicht": true, "answers": [1]}]})") << QStringList{"questions[0].answers[0]"};
    QTest::newRow("option without right") << QByteArray("{\"questions\": [{" + multi + R"(, "answers": [{"text": "a"}]}]})")
                                          << QStringList{"questions[0].answers[0].right"};
    QTest::newRow("option with right as number")
        << QByteArray("{\"questions\": [{" + multi + R"(, "answers": [{"text": "a", "right": 1}]}]})")
        << QStringList{"questions[0].answers[0].right"};
    // groesse is refused on a choice question, even though free-text questions take it.
    QTest::newRow("size on a choice question") << QByteArray("{\"questions\": [{" + multi + R"(, "groesse": "15", "answers": []}]})")
                                               << QStringList{"questions[0].groesse"};
    // Cut-off JSON must name the input file and JSON; a top-level array is refused with the word
    // JSON-Objekt.
    QTest::newRow("not JSON") << QByteArray(R"({"settings": )") << QStringList{"in.json", "JSON"};
    QTest::newRow("not an object") << QByteArray("[]") << QStringList{"JSON-Objekt"};
}

void TestCli::buildRefusesWrongInput()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, named);
    write(QStringLiteral("in.json"), json);
    const Result r = cli({QStringLiteral("build"), QStringLiteral("in.json"), QStringLiteral("-o"), QStringLiteral("p.pvx")});
    // Bad input ends with exit status 1 and no project written at all.
    QCOMPARE(r.exitCode, 1);
    for (const QString &name : named)
        QVERIFY2(QString::fromUtf8(r.err).contains(name), r.err.constData());
    QVERIFY(!QFile::exists(path(QStringLiteral("p.pvx"))));
}

void TestCli::buildReportsAWriteError()
{
    // {} is valid input and the folder fehlt does not exist, so only the write can fail. The
    // message names the path as it was given.
    write(QStringLiteral("in.json"), "{}");
    const Result r = cli({QStringLiteral("build"), QStringLiteral("in.json"), QStringLiteral("-o"), QStringLiteral("fehlt/p.pvx")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("Die Projektdatei kann nicht geschrieben werden: fehlt/p.pvx"), r.err.constData());
}

void TestCli::exportWritesTheEncoding_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("page");

    // "€" is in windows-1252, "ā" is not: it becomes a character reference.
    const QByteArray cp1252 = "<title>Gr\xFC\xDF"
                              "e \x80 &#257;</title>\r\n";
    // UTF-8 in any letter case gives a UTF-8 page that names the encoding as the project wrote it.
    // The iso-8859-1 and missing rows expect the same single-byte page, and both name iso-8859-1.
    QTest::newRow("utf-8") << QByteArray("utf-8")
                           << QByteArray("<title>Gr\xC3\xBC\xC3\x9F"
                                         "e \xE2\x82\xAC \xC4\x81</title>\r\n<p>utf-8</p>\r\n");
    QTest::newRow("iso-8859-1") << QByteArray("iso-8859-1") << QByteArray(cp1252 + "<p>iso-8859-1</p>\r\n");
    QTest::newRow("UTF-8 in capitals") << QByteArray("UTF-8")
                                       << QByteArray("<title>Gr\xC3\xBC\xC3\x9F"
                                                     "e \xE2\x82\xAC \xC4\x81</title>\r\n<p>UTF-8</p>\r\n");
    QTest::newRow("missing") << QByteArray() << QByteArray(cp1252 + "<p>iso-8859-1</p>\r\n");
}

void TestCli::exportWritesTheEncoding()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, page);
    // A null encoding leaves the element out entirely, which is not the same as an empty element.
    const QByteArray element = encoding.isNull() ? QByteArray() : "    <encoding>" + encoding + "</encoding>\n";
    write(QStringLiteral("p.pvx"), project("    <edtFormTitel>Grüße € ā</edtFormTitel>\n" + element));
    // A template with LF line ends: the page has CR LF throughout.
    write(QStringLiteral("t.htm"), "<title><!-- TITLE --></title>\n<p><!-- ENCODING --></p>\n");
    const Result r = cli({QStringLiteral("export"), QStringLiteral("p.pvx"), QStringLiteral("-o"), QStringLiteral("out.htm"),
                          QStringLiteral("--template"), QStringLiteral("t.htm")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QByteArray());
    // Byte for byte: the TITLE and ENCODING placeholders filled, and each LF of the template
    // turned into CR LF.
    QCOMPARE(read(QStringLiteral("out.htm")), page);
}

void TestCli::exportWithFormIdIsReproducible()
{
    // A project with its captcha and a form address, so that the page carries a captcha picture.
    write(QStringLiteral("p.pvx"), project("    <chkCaptcha>-1</chkCaptcha>\n"
                                           "    <cboFormMailer>http://example.org/quiz.php</cboFormMailer>\n"));
    // With the template beside the program, twice.
    for (const char *out : {"a.htm", "b.htm"})
        QCOMPARE(cli({QStringLiteral("export"), QStringLiteral("p.pvx"), QStringLiteral("--form-id"), QStringLiteral("4711"),
                      QStringLiteral("-o"), QLatin1String(out)})
                     .exitCode,
                 0);
    // The check for a non-empty file keeps two empty outputs from passing the comparison below.
    QVERIFY(!read(QStringLiteral("a.htm")).isEmpty());
    QCOMPARE(read(QStringLiteral("a.htm")), read(QStringLiteral("b.htm")));

    // The id reaches the form and the captcha picture.
    write(QStringLiteral("t.htm"), "<!-- FORMID -->\n<!-- CAPTCHA -->\n");
    // A template with only the FORMID and CAPTCHA placeholders shows where the id lands.
    QCOMPARE(cli({QStringLiteral("export"), QStringLiteral("p.pvx"), QStringLiteral("--form-id"), QStringLiteral("4711"),
                  QStringLiteral("--template"), QStringLiteral("t.htm"), QStringLiteral("-o"), QStringLiteral("c.htm")})
                 .exitCode,
             0);
    const QByteArray page = read(QStringLiteral("c.htm"));
    // The id given with --form-id starts the page, followed by CR LF. The captcha picture is
    // captcha_img.php beside the cboFormMailer address, with the same id.
    QVERIFY2(page.startsWith("4711\r\n"), page.constData());
    QVERIFY2(page.contains("<img src=\"http://example.org/captcha_img.php?id=4711\""), page.constData());
}

void TestCli::exportNamesThePageAfterTheProject()
{
    // Without -o the page goes beside the project, with only the last suffix replaced: quiz.v2.pvx
    // gives quiz.v2.htm, and the folder then holds just these two files.
    write(QStringLiteral("sub/quiz.v2.pvx"), project(QByteArray()));
    const Result r = cli({QStringLiteral("export"), QStringLiteral("sub/quiz.v2.pvx")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QDir(path(QStringLiteral("sub"))).entryList(QDir::Files, QDir::Name), QStringList({"quiz.v2.htm", "quiz.v2.pvx"}));
    QVERIFY(!read(QStringLiteral("sub/quiz.v2.htm")).isEmpty());

    // A project that is itself named *.htm is never replaced by its page.
    write(QStringLiteral("quiz.htm"), project(QByteArray()));
    // Exit status 1, and the project's bytes must be unchanged.
    QCOMPARE(cli({QStringLiteral("export"), QStringLiteral("quiz.htm")}).exitCode, 1);
    QCOMPARE(read(QStringLiteral("quiz.htm")), project(QByteArray()));
}

void TestCli::exportWithoutTemplateWritesNothing()
{
    write(QStringLiteral("p.pvx"), project(QByteArray()));
    // The old content shows that a failed export leaves an existing page as it was.
    write(QStringLiteral("out.htm"), "alte Seite");
    const QString missing = path(QStringLiteral("fehlt.htm"));
    const Result r = cli({QStringLiteral("export"), QStringLiteral("p.pvx"), QStringLiteral("--template"), missing, QStringLiteral("-o"),
                          QStringLiteral("out.htm")});
    QCOMPARE(r.exitCode, 1);
    // The platform's reason, in Qt's German as the tool speaks it.
    QtTranslations::installGerman({QStringLiteral("qtbase")});
    // Opening the missing file here, with Qt's German translation installed, yields the platform's
    // reason in the same language. The program's message must contain that reason together with
    // the path.
    QFile f(missing);
    QVERIFY(!f.open(QIODevice::ReadOnly));
    const QString err = QString::fromUtf8(r.err);
    QVERIFY2(err.contains(missing) && err.contains(f.errorString()), r.err.constData());
    QCOMPARE(read(QStringLiteral("out.htm")), QByteArray("alte Seite"));
}

void TestCli::brokenProjectFails_data()
{
    QTest::addColumn<QByteArray>("content");
    // A null content means no file is written at all, so the program is handed a path that does
    // not exist.
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not XML") << QByteArray("Das ist kein XML.");
    // The program name must match in its exact letter case.
    QTest::newRow("Prog in other letter case") << QByteArray(project(QByteArray()).replace("<Prog>Pruvex</Prog>", "<Prog>pruvex</Prog>"));
    QTest::newRow("required flag missing") << project(QByteArray(), QByteArray(), "chkShowAdress");
    QTest::newRow("question of unknown kind") << project(QByteArray(), "      <forms>\n        <typ>TFoo</typ>\n      </forms>\n");
    // The first 300 bytes cut the XML off before it ends.
    QTest::newRow("cut off") << project(QByteArray()).left(300);
}

void TestCli::brokenProjectFails()
{
    QFETCH(QByteArray, content);
    const QString file = content.isNull() ? path(QStringLiteral("p.pvx")) : write(QStringLiteral("p.pvx"), content);

    Result r = cli({QStringLiteral("export"), file});
    QCOMPARE(r.exitCode, 1);
    const QString err = QString::fromUtf8(r.err);
    // Standard error must be kNotAProject and a newline, then a text naming the file. No page may
    // appear.
    QVERIFY2(err.startsWith(kNotAProject + QLatin1Char('\n')) && err.contains(file), r.err.constData());
    QVERIFY(!QFile::exists(path(QStringLiteral("p.htm"))));

    // show refuses the same file without printing anything to standard output.
    r = cli({QStringLiteral("show"), file});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QByteArray());
    QVERIFY(QString::fromUtf8(r.err).startsWith(kNotAProject));
}

void TestCli::refusedInputs_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("content"); // of p.pvx
    QTest::addColumn<QString>("message");    // a part of standard error
    QTest::addColumn<QString>("unwritten");  // a file that must not appear

    // Device files need no p.pvx. /dev/zero never ends and must run into the 32 MB limit;
    // /proc/self/mem opens but cannot be read.
    QTest::newRow("show an endless device") << QStringList{"show", "/dev/zero"} << QByteArray()
                                            << QStringLiteral("/dev/zero (Die Datei ist größer als 32 MB.)") << QString();
    QTest::newRow("show, read error after opening")
        << QStringList{"show", "/proc/self/mem"} << QByteArray() << QStringLiteral("(Die Datei kann nicht gelesen werden: ") << QString();
    // 300000 nested a elements inside the project; the reader must stop at 256 levels.
    QTest::newRow("show a file nested too deep")
        << QStringList{"show", "p.pvx"} << project(QByteArray(), QByteArray("<a>").repeated(300000) + QByteArray("</a>").repeated(300000))
        << QStringLiteral("tiefer als 256 Ebenen") << QString();
    // The JSON limit is also 32 MB, and the named output neu.pvx must not appear.
    QTest::newRow("build from an endless device") << QStringList{"build", "/dev/zero", "-o", "neu.pvx"} << QByteArray()
                                                  << QStringLiteral("Die JSON-Daten sind größer als 32 MB.") << QStringLiteral("neu.pvx");
    // A title of 10 million characters that the page holds three times,
    // each "<" of it written as "&lt;" in the heading and the title.
    QTest::newRow("export of a page over the limit")
        << QStringList{"export", "p.pvx"}
        << project("    <edtFormTitel>" + QByteArray("&lt;a").repeated(5 << 20) + "</edtFormTitel>\n")
        << QStringLiteral("Die Seite würde länger als 32 Millionen Zeichen") << QStringLiteral("p.htm");
}

void TestCli::refusedInputs()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(QString, unwritten);
    // Only the page row writes a project: 5<<20 copies of &lt;a decode to a title of 10485760
    // characters, so its three copies alone come to 31457280.
    if (!content.isNull())
        write(QStringLiteral("p.pvx"), content);
    const Result r = cli(args);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
    // unwritten names a file that a failed run must not leave behind; an empty name skips the
    // check.
    if (!unwritten.isEmpty())
        QVERIFY(!QFile::exists(path(unwritten)));
}

void TestCli::addressList_data()
{
    QTest::addColumn<QByteArray>("userList"); // null: the user has none yet
    QTest::addColumn<QByteArray>("address");  // cboFormMailer in the project
    QTest::addColumn<QString>("loaded");

    // A list of the user's own with two addresses; only the first one is ever loaded.
    const QByteArray own = "<xml>\n  <formmailers>\n    <formmail>https://quiz.example.org/quiz.php</formmail>\n"
                           "    <formmail>https://zwei.example.org/quiz.php</formmail>\n  </formmailers>\n</xml>\n";
    // With no user list, the seed list beside the program is copied to the user's folder, and its
    // one address fills the empty cboFormMailer.
    QTest::newRow("seeded from the program's folder")
        << QByteArray() << QByteArray() << QStringLiteral("http://localhost:8080/quiz/v13/quiz.php");
    QTest::newRow("the user's first entry") << own << QByteArray() << QStringLiteral("https://quiz.example.org/quiz.php");
    // An address already in the project wins over the list.
    QTest::newRow("an address in the project stays")
        << own << QByteArray("http://mein.example.org/quiz.php") << QStringLiteral("http://mein.example.org/quiz.php");
    QTest::newRow("an empty list leaves it empty") << QByteArray("<xml>\n  <formmailers/>\n</xml>\n") << QByteArray() << QString();
    // A list nested this deep yields no address, and the user's file is still kept as written.
    QTest::newRow("a list nested 300000 deep is no list")
        << "<xml><formmailers>" + QByteArray("<formmail>").repeated(300000) + QByteArray("</formmail>").repeated(300000) +
               "</formmailers></xml>"
        << QByteArray() << QString();
}

void TestCli::addressList()
{
    QFETCH(QByteArray, userList);
    QFETCH(QByteArray, address);
    QFETCH(QString, loaded);
    // This lies under the xdg folder that cli() gives as XDG_DATA_HOME.
    const QString userFile = QStringLiteral("xdg/Pruvex/formmailers.xml");
    if (!userList.isNull())
        write(userFile, userList);
    // An empty address gives an empty cboFormMailer element, so the list decides what is loaded.
    write(QStringLiteral("p.pvx"), project("    <cboFormMailer>" + address + "</cboFormMailer>\n"));

    const Result r = cli({QStringLiteral("show"), QStringLiteral("p.pvx")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(parseObject(r.out).value(QStringLiteral("settings")).toObject().value(QStringLiteral("cboFormMailer")).toString(), loaded);
    // The user's list is seeded when missing and never replaced.
    QCOMPARE(read(userFile), userList.isNull() ? kSeedList : userList);
}

void TestCli::importThenExportQuestions()
{
    // A new project, then more questions appended to it, then the questions
    // out as Moodle XML and GIFT and back in again: the same questions.
    write(QStringLiteral("bank.gift"), "::Eins::Hauptstadt? {=Berlin ~Bonn}\n\n::Zwei::Ordne zu {=a -> b =c -> d}\n\n::Drei::Prim? {~%50%2 ~%50%3 ~%-100%4}\n");
    // Three GIFT questions separated by blank lines. The matching question is skipped with a
    // message while the exit status stays 0, and the weighted one becomes a multiple-choice
    // question.
    Result r = cli({QStringLiteral("import"), QStringLiteral("bank.gift"), QStringLiteral("-o"), QStringLiteral("neu.pvx")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QString::fromUtf8(r.err), QStringLiteral("Frage 2 (Zeile 3, Zuordnung) wurde übersprungen.\n"));
    const QJsonArray fresh = parseObject(cli({QStringLiteral("show"), QStringLiteral("neu.pvx")}).out).value(QStringLiteral("questions")).toArray();
    QCOMPARE(fresh.size(), 2);
    QCOMPARE(fresh[0].toObject().value(QStringLiteral("typ")).toString(), QStringLiteral("TSingleQuestion"));
    QCOMPARE(fresh[1].toObject().value(QStringLiteral("typ")).toString(), QStringLiteral("TMultiQuestion"));

    // A question in Aiken style, appended with --into as the third question.
    write(QStringLiteral("mehr.txt"), "Welche Farbe hat Gras?\nA. Blau\nB. Grün\nANSWER: B\n");
    r = cli({QStringLiteral("import"), QStringLiteral("mehr.txt"), QStringLiteral("--into"), QStringLiteral("neu.pvx")});
    QCOMPARE(r.exitCode, 0);
    const QJsonObject project = parseObject(cli({QStringLiteral("show"), QStringLiteral("neu.pvx")}).out);
    const QJsonArray all = project.value(QStringLiteral("questions")).toArray();
    QCOMPARE(all.size(), 3);
    QCOMPARE(all[2].toObject().value(QStringLiteral("beschriftung")).toString(), QStringLiteral("Welche Farbe hat Gras?"));

    // Each format is exported, then imported into a new project; the questions must come back
    // equal to all three, kinds included.
    for (const char *format : {"moodle", "gift"}) {
        const QString out = QStringLiteral("aus.") + QLatin1String(format);
        r = cli({QStringLiteral("export"), QStringLiteral("neu.pvx"), QStringLiteral("--format"), QLatin1String(format), QStringLiteral("-o"), out});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QByteArray());
        r = cli({QStringLiteral("import"), out, QStringLiteral("-o"), QStringLiteral("zurueck.pvx")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(parseObject(cli({QStringLiteral("show"), QStringLiteral("zurueck.pvx")}).out).value(QStringLiteral("questions")), all);
    }
    // Without --format, export is still the page.
    QCOMPARE(cli({QStringLiteral("export"), QStringLiteral("neu.pvx"), QStringLiteral("--form-id"), QStringLiteral("1")}).exitCode, 0);
    QVERIFY(read(QStringLiteral("neu.htm")).contains("<form"));
}

void TestCli::importFailuresWriteNothing_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("said");
    // Whatever fails, no bank.pvx may appear and kein.pvx must still hold <xml/>. In the --into
    // row kein.pvx is the target, which is not a project.
    QTest::newRow("unknown format") << QByteArray("Nur ein Brief.\n") << QStringList() << QStringLiteral("Zeile 1: Das Format der Datei ist unbekannt");
    // A source whose only question is skipped counts as a failure, with exit status 1.
    QTest::newRow("nothing importable") << QByteArray("Ordne zu {=a -> b =c -> d}\n") << QStringList()
                                        << QStringLiteral("Frage 1 (Zeile 1, Zuordnung) wurde übersprungen.\n");
    // Broken Moodle XML is reported with the line where the parse fails, here 3.
    QTest::newRow("broken XML") << QByteArray("<quiz>\n<question>\n</quiz>") << QStringList{QStringLiteral("--format"), QStringLiteral("moodle")}
                                << QStringLiteral("Zeile 3:");
    QTest::newRow("into a file that is no project") << QByteArray("Frage {=a ~b}") << QStringList{QStringLiteral("--into"), QStringLiteral("kein.pvx")}
                                                    << kNotAProject;
}

void TestCli::importFailuresWriteNothing()
{
    QFETCH(QByteArray, source);
    QFETCH(QStringList, options);
    QFETCH(QString, said);
    write(QStringLiteral("kein.pvx"), "<xml/>");
    // The source bank.txt would by default give bank.pvx, which is why that file must stay absent.
    const Result r = cli(QStringList{QStringLiteral("import"), write(QStringLiteral("bank.txt"), source)} + options);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(QString::fromUtf8(r.err).contains(said), r.err.constData());
    QVERIFY(!QFile::exists(path(QStringLiteral("bank.pvx"))));
    QCOMPARE(read(QStringLiteral("kein.pvx")), QByteArray("<xml/>"));
}

void TestCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said"); // part of the message, where it matters
    // Every row is a usage error: exit status 2, nothing on standard output, a pointer to
    // pruvex-cli --help, and no file touched. An empty said matches any message.
    QTest::newRow("no command") << QStringList() << QString();
    QTest::newRow("unknown command") << QStringList{"zeige", "p.pvx"} << QString();
    QTest::newRow("show without project") << QStringList{"show"} << QString();
    QTest::newRow("show with two projects") << QStringList{"show", "p.pvx", "q.pvx"} << QString();
    QTest::newRow("show with -o") << QStringList{"show", "p.pvx", "-o", "x.json"} << QString();
    QTest::newRow("build without -o") << QStringList{"build", "in.json"} << QString();
    // --form-id belongs only to exporting a page, so build and a question export both refuse it.
    QTest::newRow("build with --form-id") << QStringList{"build", "in.json", "-o", "p.pvx", "--form-id", "1"} << QString();
    QTest::newRow("export with a form id that is no number") << QStringList{"export", "p.pvx", "--form-id", "abc"} << QString();
    // A negative id is refused just as one that is no number.
    QTest::newRow("export with a negative form id") << QStringList{"export", "p.pvx", "--form-id", "-3"} << QString();
    QTest::newRow("unknown option") << QStringList{"export", "p.pvx", "--bogus"} << QString();
    QTest::newRow("import with -o and --into") << QStringList{"import", "in.json", "-o", "a.pvx", "--into", "p.pvx"} << QString();
    QTest::newRow("import of an unknown format") << QStringList{"import", "in.json", "--format", "word"}
                                                 << QStringLiteral("--format erwartet moodle, gift oder aiken");
    QTest::newRow("export as Aiken") << QStringList{"export", "p.pvx", "--format", "aiken"} << QStringLiteral("moodle oder gift");
    QTest::newRow("export of questions with a form id") << QStringList{"export", "p.pvx", "--format", "gift", "--form-id", "1"} << QString();
    // Qt's own message, in German.
    QTest::newRow("option without value") << QStringList{"export", "p.pvx", "-o"} << QStringLiteral("Nach '-o' fehlt der Wert.");
}

void TestCli::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    // p.pvx and in.json both exist, so a failure comes from the arguments and not from a missing
    // file.
    write(QStringLiteral("p.pvx"), project(QByteArray()));
    write(QStringLiteral("in.json"), "{}");
    const Result r = cli(args);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(QString::fromUtf8(r.err).contains(said), r.err.constData());
    QCOMPARE(r.out, QByteArray());
    QVERIFY(r.err.contains("pruvex-cli --help"));
    // No p.htm and an unchanged p.pvx show that no command ran.
    QVERIFY(!QFile::exists(path(QStringLiteral("p.htm"))));
    QCOMPARE(read(QStringLiteral("p.pvx")), project(QByteArray()));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
