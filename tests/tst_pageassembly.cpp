// The page as a whole: the template, the placeholders in their order and
// conditions, the form id, the line-break normalisation, the export in the
// quiz's encoding, and the page that the delivered template gives.

#include "generatedpage.h"
#include "linebreaks.h"
#include "pageencoding.h"
#include "textcodec.h"
#include "generatorfixtures.h"
#include "pagegenerator.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#endif

using namespace Fixture;

// Each test writes its own template fixture into a temporary directory and runs PageGenerator,
// generatePage or exportPage against it, comparing whole pages or files.
class TestPageAssembly : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function and before every data row. Each row therefore
    // gets a fresh directory; reset deletes the previous one and its files.
    void init();

    void placeholders_data();
    void placeholders();
    void placeholderInLongFragment();
    void placeOfPlaceholder_data();
    void placeOfPlaceholder();
    void utf8BytesAreThoseOfTheText_data();
    void utf8BytesAreThoseOfTheText();
    void missingTemplate_data();
    void missingTemplate();

    void formIdInPageAndCaptcha();
    void formIdPerGeneration();

    void normaliseLineBreaks_data();
    void normaliseLineBreaks();

    void exportEncoding_data();
    void exportEncoding();
    void pageBytes_data();
    void pageBytes();
    void exportedPageHasNoLoneLineBreak();
    void exportIntoMissingFolder();
    void failedExportKeepsOldFile_data();
    void failedExportKeepsOldFile();

    void deliveredTemplate();

private:
    // Every call writes to the same name, template.htm, so a later call in the same test replaces
    // the earlier template.
    QString writeTemplate(const QByteArray &bytes);
    // Owned by the fixture and replaced in init; tests must not keep paths into it across rows.
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestPageAssembly::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

QString TestPageAssembly::writeTemplate(const QByteArray &bytes)
{
    const QString path = m_dir->filePath(QStringLiteral("template.htm"));
    QFile f(path);
    // qFatal instead of QVERIFY: QVERIFY returns from the enclosing function, which only compiles
    // in a void function, not in one that returns the path.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write the template fixture");
    return path;
}

// The script block a page gets when no check is needed: chkFormular has an empty body and returns
// true.
static const QString kEmptyScript = QStringLiteral("<script type=\"text/javascript\">\r\n"
                                                   "<!--\r\n"
                                                   "function chkFormular()\r\n"
                                                   "{\r\n"
                                                   "\r\n"
                                                   " return(true); }//--></script>\r\n");

void TestPageAssembly::placeholders_data()
{
    // The settings map is applied by key name through the fixture's apply; questions go in through
    // addQuestions.
    QTest::addColumn<QByteArray>("templ");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<Questions>("questions");
    QTest::addColumn<QString>("expected");

    const QByteArray plain = "<html>\n<body>\n<p>Hallo</p>\n</body>\n</html>\n";
    const QString plainPage = QStringLiteral("<html>\r\n<body>\r\n<p>Hallo</p>\r\n</body>\r\n</html>\r\n");
    QTest::newRow("no placeholders, LF file") << plain << QVariantMap{} << Questions{} << plainPage;
    // LF and CR LF templates give the same page, because every break comes out as CR LF.
    QTest::newRow("no placeholders, CR LF file") << QByteArray(plain).replace("\n", "\r\n") << QVariantMap{} << Questions{} << plainPage;
    // A last line without a line end gets a CR LF, and the empty line between stays as its own
    // break.
    QTest::newRow("last line without line end") << QByteArray("a\n\nb") << QVariantMap{} << Questions{} << QStringLiteral("a\r\n\r\nb\r\n");
    // Template bytes are read as windows-1252, where 0xFC is ü, 0xDF is ß and 0x80 is the euro
    // sign.
    QTest::newRow("read as windows-1252") << QByteArray("Gr\xfc\xdf"
                                                        "e \x80\n")
                                          << QVariantMap{} << Questions{} << QStringLiteral("Gr\u00fc\u00dfe \u20ac\r\n");

    // Every occurrence of a placeholder is replaced, not only the first.
    QTest::newRow("every occurrence") << QByteArray("<title><!-- TITLE --></title>\n<h1><!-- TITLE --></h1><!-- TITLE -->\n")
                                      << QVariantMap{{"edtFormTitel", "Mein Quiz"}} << Questions{}
                                      << QStringLiteral("<title>Mein Quiz</title>\r\n<h1>Mein Quiz</h1>Mein Quiz\r\n");
    // A placeholder matches only in upper case with exactly one blank on each side. Every other
    // spelling stays in the page.
    QTest::newRow("lower case and misspelt stay")
        << QByteArray("<!-- title -->|<!-- Title -->|<!--TITLE-->|<!--  TITLE -->\n") << QVariantMap{} << Questions{}
        << QStringLiteral("<!-- title -->|<!-- Title -->|<!--TITLE-->|<!--  TITLE -->\r\n");

    // These four placeholders are filled only when their settings call for it; otherwise they stay
    // in the page as text.
    const QByteArray conditional = "<!-- CAPTCHA -->\n<!-- PRINTBUTTON -->\n<tr><!-- INPUTF --></tr>\n<tr><!-- INPUTD --></tr>\n";
    const QString conditionalPage =
        QStringLiteral("<!-- CAPTCHA -->\r\n<!-- PRINTBUTTON -->\r\n<tr><!-- INPUTF --></tr>\r\n<tr><!-- INPUTD --></tr>\r\n");
    // chkName and rdBegin alone fill nothing, because chkShowAdress is off.
    QTest::newRow("conditions fail: placeholders stay")
        << conditional << QVariantMap{{"chkName", true}, {"rdBegin", true}} << Questions{} << conditionalPage;
    // With the address shown but rdEnd false and rdBegin unset, the block has no place, so both
    // INPUTF and INPUTD stay.
    QTest::newRow("address shown, no position")
        << conditional << QVariantMap{{"chkShowAdress", true}, {"rdEnd", false}} << Questions{} << conditionalPage;
    // With rdBegin, the block goes into INPUTF and INPUTD stays. Only the name row appears,
    // because only chkName is set.
    QTest::newRow("address at the beginning") << conditional << QVariantMap{{"chkShowAdress", true}, {"rdBegin", true}, {"chkName", true}}
                                              << Questions{}
                                              << QStringLiteral(
                                                     "<!-- CAPTCHA -->\r\n"
                                                     "<!-- PRINTBUTTON -->\r\n"
                                                     "<tr><td>\r\n"
                                                     "<b>Bitte geben Sie hier Ihre Daten ein:</b>\r\n"
                                                     "<table width=\"100%\"  border=\"0\" cellspacing=\"1\" cellpadding=\"0\">\r\n"
                                                     "  <tr>\r\n"
                                                     "    <td align=\"right\"><label for=\"LName\">Ihr Name:</label></td>\r\n"
                                                     "    <td>&nbsp;<input name=\"LName\" id=\"LName\" type=\"text\" size=\"25\"></td>\r\n"
                                                     "  </tr>\r\n"
                                                     "</table>\r\n"
                                                     "<hr height=\"1\" width=\"100%\"></td>\r\n"
                                                     "</tr>\r\n"
                                                     "<tr><!-- INPUTD --></tr>\r\n");
    // Without rdBegin and without rdEnd in the map, the block goes into INPUTD; the row above
    // shows that only an explicit rdEnd false prevents it. No field is chosen, so the table is
    // empty.
    QTest::newRow("address at the end") << conditional << QVariantMap{{"chkShowAdress", true}} << Questions{}
                                        << QStringLiteral("<!-- CAPTCHA -->\r\n"
                                                          "<!-- PRINTBUTTON -->\r\n"
                                                          "<tr><!-- INPUTF --></tr>\r\n"
                                                          "<tr><td>\r\n"
                                                          "<b>Bitte geben Sie hier Ihre Daten ein:</b>\r\n"
                                                          "<table width=\"100%\"  border=\"0\" cellspacing=\"1\" cellpadding=\"0\">\r\n"
                                                          "</table>\r\n"
                                                          "<hr height=\"1\" width=\"100%\"></td>\r\n"
                                                          "</tr>\r\n");

    // A value is never searched for placeholders: what the author typed
    // stands in the page as typed, a comment in an HTML text, text in a
    // plain one.
    QTest::newRow("introduction holding FIELDS keeps it")
        << QByteArray("<div><!-- EINLEITUNGTEXT --></div>\n") << QVariantMap{{"memoEinleitung", "Quiz <!-- FIELDS -->"}}
        << Questions{simple(QStringLiteral("F"), {QStringLiteral("x")})} << QStringLiteral("<div>Quiz <!-- FIELDS --></div>\r\n");
    // In the title and heading only '<' becomes &lt;; '>' stays, because element content needs
    // only '<' and '&' escaped.
    QTest::newRow("title holding FIELDS shows it")
        << QByteArray("<title><!-- TITLETAG --></title><h1><!-- FORMTITLE --></h1>\n") << QVariantMap{{"edtFormTitel", "Quiz <!-- FIELDS -->"}}
        << Questions{simple(QStringLiteral("F"), {QStringLiteral("x")})}
        << QStringLiteral("<title>Quiz &lt;!-- FIELDS --></title><h1>Quiz &lt;!-- FIELDS --></h1>\r\n");
    // Each value is written once and never searched again. The background colour's placeholders
    // appear escaped and are not filled from the table colour or from the captcha.
    QTest::newRow("a chain of values stays as typed")
        << QByteArray("<!-- BGCOLOR -->|<!-- TABLECOLOR -->\n")
        << QVariantMap{{"edtHGColor", "<!-- TABLECOLOR -->-<!-- BGCOLOR -->"}, {"edtTabColor", "(<!-- CAPTCHA -->)"}} << Questions{}
        << QStringLiteral("&lt;!-- TABLECOLOR -->-&lt;!-- BGCOLOR -->|(&lt;!-- CAPTCHA -->)\r\n");
    // Only the exact form is filled; the other three spellings in the template stay, written as
    // they were.
    QTest::newRow("placeholder-like texts of the template stay")
        << QByteArray("<!-- BGCOLOR --><!--BGCOLOR--><!-- Bgcolor --><!-- BGCOLOR-->\n") << QVariantMap{{"edtHGColor", "rot"}}
        << Questions{} << QStringLiteral("rot<!--BGCOLOR--><!-- Bgcolor --><!-- BGCOLOR-->\r\n");

    // kDefaultStyle comes from the fixture; each block is followed by the template's own line end.
    QTest::newRow("style and script block") << QByteArray("<!-- CSS -->\n<!-- JSCRIPT -->\n") << QVariantMap{} << Questions{}
                                            << Fixture::kDefaultStyle + "\r\n" + kEmptyScript + "\r\n";

    // Plain texts escaped as element content, HTML texts as markup.
    QTest::newRow("settings in element content")
        << QByteArray("<!-- ENCODING -->|<!-- FORMMAIL -->|<!-- TEXTAUSWERTHEAD -->|<!-- SUBJECT -->\n"
                      "<!-- BGCOLOR -->|<!-- TABLECOLOR -->|<!-- TEXTCOLOR -->|<!-- HEADINGCOLOR -->\n"
                      "<!-- HEADINGFONT -->|<!-- HEADINGFONTSIZE -->|<!-- NORMALFONT -->|<!-- NORMALFONTSIZE -->\n"
                      "<!-- TABLEWIDTH -->|<!-- BEITE -->|<!-- TITLETAG -->|<!-- FORMTITLE -->|<!-- TITLE -->\n"
                      "<!-- EINLEITUNGTEXT -->|<!-- TEXTENDE -->|<!-- SENDBUTTON -->|<!-- RESETBUTTON -->\n"
                      "<!-- SHOWUSERANSWERS -->|<!-- CHKSHOWUSERCORRECTANSWERS -->|<!-- SHOWPICDIAGRAMM -->|[<!-- CLASS -->]\n")
        << QVariantMap{{"encoding", "UTF-8"},
                       {"cboFormMailer", "http://example.org/quiz.php"},
                       {"edtAuswertungHeader", "Ergebnis"},
                       {"edtBetreff", "Quiz \"Ergebnis\" & mehr"},
                       {"edtHGColor", "c0c0c0"},
                       {"edtTabColor", "fFfFfF"},
                       {"edtTextColor", "xyz"},
                       {"edtHeaderColor", "800000"},
                       {"cboFontHeader", "Georgia,Serif"},
                       {"edtSizeHeader", "abc"},
                       {"cboFontForm", "Verdana"},
                       {"edtSizeForm", "1.5"},
                       {"edtTabWidth", "80%"},
                       {"edtFormTitel", "Mein <i>Quiz</i>"},
                       {"memoEinleitung", "Hallo\r\nWelt"},
                       {"memoTextEnde", "Ende"},
                       {"edtSendenButton", "Senden"},
                       {"edtCancelButton", "Leeren"},
                       {"chkShowUserAnswers", true},
                       {"chkShowPicDiagramm", false}}
        << Questions{}
        << QStringLiteral("UTF-8|http://example.org/quiz.php|Ergebnis|Quiz \"Ergebnis\" & mehr\r\n"
                          "c0c0c0|fFfFfF|xyz|800000\r\n"
                          "Georgia,Serif|abc|Verdana|1.5\r\n"
                          "80%|80%|Mein &lt;i>Quiz&lt;/i>|Mein &lt;i>Quiz&lt;/i>|Mein &lt;i>Quiz&lt;/i>\r\n"
                          "Hallo\r\nWelt|Ende|Senden|Leeren\r\n"
                          "true|false|false|[]\r\n");

    // The print button block ends with its own CR LF, so the template's line end after it leaves
    // an empty line. SENDBUTTON falls back to "Absenden", and with cboStandardButton false CLASS
    // gives ' class="button"' with its leading blank.
    QTest::newRow("print button and button class")
        << QByteArray("<!-- PRINTBUTTON -->\n<input type=\"submit\" value=\"<!-- SENDBUTTON -->\" <!-- CLASS -->>\n")
        << QVariantMap{{"chkPrintButton", true}, {"edtPrint", "Ausdrucken"}, {"cboStandardButton", false}} << Questions{}
        << QStringLiteral(
               "<input type=\"button\" name=\"print\" value=\"Ausdrucken\" onClick=\"javascript:window.print()\" class=\"button\">\r\n"
               "\r\n"
               "<input type=\"submit\" value=\"Absenden\" class=\"button\">\r\n");

    // The four hand-off placeholders that hold scrambled or encoded settings, side by side in one
    // line.
    const QByteArray bare = "<!-- SETTINGS -->|<!-- SETTINGSC -->|<!-- ADMIN -->|<!-- TEXTAUSWERT -->\n";
    // Fixed expectations for a new quiz. ADMIN is empty while no e-mail address is set.
    QTest::newRow("hand-off values, initial settings")
        << bare << QVariantMap{} << Questions{}
        << QStringLiteral("cebr|cXZ7ZHI=||VmllbGVuIERhbmsgZvxyIGRpZSBUZWlsbmFobWUgYW4gdW5zZXJlbSBRdWl6Lg==\r\n");
    // Changing the evaluation flag, the captcha, the address and the text changes each of the four
    // values; the CR LF in the text is carried as well.
    QTest::newRow("hand-off values, changed")
        << bare
        << QVariantMap{{"chkShowAuswertung", false},
                       {"chkCaptcha", true},
                       {"edtEMail", "quiz@example.org"},
                       {"memoAuswertung", "Vielen Dank\r\nf\u00fcr Ihre Teilnahme."}}
        << Questions{} << QStringLiteral("qv{dr|Y2Vicg==|ZmJ+bVdyb3Z6Z3tyOXhlcA==|VmllbGVuIERhbmsjYnIjZvxyIElocmUgVGVpbG5haG1lLg==\r\n");

    // Every placeholder that lists per-question data, plus the error pages.
    const QByteArray lists = "<!-- QUESTIONCOUNT -->|<!-- QUESTIONTYP -->|<!-- QUESTIONANSWERCOUNT -->|<!-- QUESTIONS -->|"
                             "<!-- ANSWERS -->|<!-- ALLANSWERS -->|<!-- FIELDS -->|<!-- ERRORPAGES -->\n";
    // Without questions the count is 0 and every list is empty. ERRORPAGES is also empty, because
    // no error page is set.
    QTest::newRow("quiz without questions") << lists << QVariantMap{} << Questions{} << QStringLiteral("0|||||||\r\n");
    // Hidden fields count questions and answers from 0 (typeFrage0, FA_USER_0_1), while the
    // visible radio group counts questions from 1 (Frage1). With cboStandardFeld false, the inputs
    // get class="field".
    QTest::newRow("lists of one question")
        << lists << QVariantMap{{"CaptchaErrorPage", "http://localhost/fehler.htm"}, {"cboStandardFeld", false}}
        << Questions{single(QStringLiteral("S"), {{QStringLiteral("ja"), true}, {QStringLiteral("nein"), false}})}
        << QStringLiteral("1|"
                          "  <input type=\"hidden\" name=\"typeFrage0\" value=\"TSingleQuestion\">\r\n|"
                          "  <input type=\"hidden\" name=\"countFrage0\" value=\"2\">\r\n|"
                          "  <input type=\"hidden\" name=\"beschrFrage0\" value=\"S\">\r\n|"
                          "  <input type=\"hidden\" name=\"FA0\" value=\"J2t9dg==\">\r\n|"
                          "  <input type=\"hidden\" name=\"FA_USER_0_0\" value=\"amE=\">\r\n"
                          "  <input type=\"hidden\" name=\"FA_USER_0_1\" value=\"bmVpbg==\">\r\n|"
                          "<tr>\r\n"
                          "<td class=\"link\"><b id=\"Frage1_text\">S</b><br>\r\n"
                          "<div role=\"radiogroup\" aria-labelledby=\"Frage1_text\">\r\n"
                          "<label><input class=\"field\"  type=\"radio\" name=\"Frage1\" value=\"0\"> ja</label><br>\r\n"
                          "<label><input class=\"field\"  type=\"radio\" name=\"Frage1\" value=\"1\"> nein</label><br>\r\n"
                          "</div>\r\n"
                          "<hr height=\"1\" width=\"100%\">\r\n"
                          "\t</td>\r\n"
                          "</tr>\r\n"
                          "\r\n|"
                          "  <input type=\"hidden\" name=\"settings_error_captcha\" value=\"aHR0cDovL2xvY2FsaG9zdC9mZWhsZXIuaHRt\">\r\n"
                          "\r\n");
}

void TestPageAssembly::placeholders()
{
    QFETCH(QByteArray, templ);
    QFETCH(QVariantMap, settings);
    QFETCH(Questions, questions);
    QFETCH(QString, expected);

    Quiz quiz;
    apply(quiz, settings);
    addQuestions(quiz, questions);
    PageGenerator gen(quiz);
    gen.setTemplatePath(writeTemplate(templ));
    // A fixed form id keeps any output that depends on the id the same from run to run.
    gen.setFormIdSource([] { return 4711; });
    QString page;
    QString error;
    QVERIFY2(gen.generate(&page, &error), qPrintable(error));
    QCOMPARE(page, expected);
}

// The rows of many questions are written part by part; a placeholder that a
// question's text brings in stays as typed, and a page that would pass the
// limit is refused.
void TestPageAssembly::placeholderInLongFragment()
{
    Quiz quiz;
    Questions questions;
    // 400 questions push the rows well past 64 K characters. Question 250 carries two placeholders
    // in its caption, so a later search of the rows would show.
    for (int i = 0; i < 400; ++i)
        questions << simple(i == 250 ? QStringLiteral("Mitte <!-- SENDBUTTON --> und <!-- INPUTD -->") : QStringLiteral("Frage %1").arg(i),
                            {QStringLiteral("a")});
    addQuestions(quiz, questions);
    // SENDBUTTON and INPUTD both have something to put in, so a wrongly filled placeholder in the
    // caption would change the page.
    apply(quiz, {{"edtSendenButton", "Los"}, {"chkShowAdress", true}, {"rdEnd", true}});
    PageGenerator gen(quiz);
    gen.setTemplatePath(writeTemplate("[<!-- FIELDS -->]\n"));
    const QString rows = gen.questionRows();
    // 4 * 16 * 1024 is 65536 characters, which the rows must exceed.
    QVERIFY(rows.size() > 4 * 16 * 1024);
    // The caption stands in the rows as typed, unescaped.
    QVERIFY(rows.contains(QStringLiteral("Mitte <!-- SENDBUTTON --> und <!-- INPUTD -->")));
    QString page, error;
    QVERIFY2(gen.generate(&page, &error), qPrintable(error));
    // The page is exactly the rows between the brackets plus the CR LF added at the end: nothing
    // inside the rows was replaced.
    QCOMPARE(page, QLatin1Char('[') + rows + QStringLiteral("]\r\n"));

    // A send button whose text fills the rest of the room.
    gen.setTemplatePath(writeTemplate("[<!-- FIELDS -->]<!-- SENDBUTTON -->\n"));
    // The button text is as long as the rows. The page would then be 2 * rows plus "[", "]" and
    // "\r\n", four characters over the limit set next.
    quiz.setText(SettingKey::edtSendenButton, QString(int(rows.size()), QLatin1Char('x')));
    gen.setMaxPageChars(2 * rows.size());
    page = QStringLiteral("vorige Seite");
    // generate fails with TooLarge and leaves the output string as it was.
    QVERIFY(!gen.generate(&page, &error));
    QCOMPARE(gen.failure(), PageGenerator::Failure::TooLarge);
    QCOMPARE(page, QStringLiteral("vorige Seite"));
}

// Where a placeholder stands is read from the template alone, and the value
// is written for that place: both its HTML escaping and, on an 8-bit page,
// the form of a character outside the code page. The same text goes into
// every place through the quiz-script address.
void TestPageAssembly::placeOfPlaceholder_data()
{
    QTest::addColumn<QByteArray>("templ");
    QTest::addColumn<QString>("expected");
    // How the Omega is written on an iso-8859-1 page depends on where it stands.
    QTest::addColumn<QString>("omega"); // how an 8-bit page writes the Omega there

    // U+03A9 is 937, so in HTML places the Omega becomes &#937;.
    const QString amp = QStringLiteral("&#937;");
    // In element content only '<' and '&' are escaped; both quotes and '>' stay.
    QTest::newRow("element content") << QByteArray("<p><!-- FORMMAIL --></p>") << QStringLiteral("<p>a\"b'c&lt;d>&amp;e-\u03a9</p>") << amp;
    // The "<script>" inside a quoted attribute value does not start a script, so what follows is
    // still element content.
    QTest::newRow("content after a tag whose attribute holds <script")
        << QByteArray("<p title=\"<script>\"><!-- FORMMAIL --></p>") << QStringLiteral("<p title=\"<script>\">a\"b'c&lt;d>&amp;e-\u03a9</p>")
        << amp;
    // "<!-->" and "<!--->" each end at once as empty comments, so the placeholder after them is in
    // element content.
    QTest::newRow("content after the short comment <!-->")
        << QByteArray("<!-->x<!--->y<p><!-- FORMMAIL --></p>") << QStringLiteral("<!-->x<!--->y<p>a\"b'c&lt;d>&amp;e-\u03a9</p>") << amp;
    QTest::newRow("title") << QByteArray("<title><!-- FORMMAIL --></title>") << QStringLiteral("<title>a\"b'c&lt;d>&amp;e-\u03a9</title>")
                           << amp;
    // In a double-quoted value only '"' and '&' are escaped. The '>' inside the quoted title does
    // not end the tag.
    QTest::newRow("double-quoted attribute") << QByteArray("<a title=\"x>y\" href=\"<!-- FORMMAIL -->\">")
                                             << QStringLiteral("<a title=\"x>y\" href=\"a&quot;b'c<d>&amp;e-\u03a9\">") << amp;
    // In a single-quoted value both quotes are escaped, as &quot; and &#39;.
    QTest::newRow("single-quoted attribute") << QByteArray("<a href='<!-- FORMMAIL -->'>")
                                             << QStringLiteral("<a href='a&quot;b&#39;c<d>&amp;e-\u03a9'>") << amp;
    // An unquoted value is broken by any of " ' < > &, so each becomes a numeric reference.
    QTest::newRow("unquoted attribute") << QByteArray("<a href=<!-- FORMMAIL -->>")
                                        << QStringLiteral("<a href=a&#34;b&#39;c&#60;d&#62;&#38;e-\u03a9>") << amp;
    QTest::newRow("script") << QByteArray("<script>var a = \"<!-- FORMMAIL -->\";</script>")
                            << QStringLiteral("<script>var a = \"a\\\"b\\'c<d>&e-\u03a9\";</script>") << QStringLiteral("\\u03A9");
    // In a style, '<' becomes the CSS escape \3C, and the blank after it ends the hex digits. The
    // Omega likewise becomes "\3A9 ".
    QTest::newRow("style") << QByteArray("<style>p { font-family: <!-- FORMMAIL --> }</style>")
                           << QStringLiteral("<style>p { font-family: a\"b'c\\3C d>&e-\u03a9 }</style>") << QStringLiteral("\\3A9 ");
    // In a comment, '>' and '-' are escaped so the value cannot form "-->" and end the comment
    // early; '<' and '&' stay.
    QTest::newRow("comment") << QByteArray("<!-- Adresse: <!-- FORMMAIL --> -->")
                             << QStringLiteral("<!-- Adresse: a\"b'c<d&gt;&e&#45;\u03a9 -->") << amp;
}

void TestPageAssembly::placeOfPlaceholder()
{
    QFETCH(QByteArray, templ);
    QFETCH(QString, expected);
    QFETCH(QString, omega);

    // The text of the page is the same for both encodings; only the bytes differ, in how the Omega
    // is written.
    for (const char *encoding : {"utf-8", "iso-8859-1"}) {
        Quiz quiz;
        apply(quiz, {{"cboFormMailer", QStringLiteral("a\"b'c<d>&e-\u03a9")}, {"encoding", encoding}});
        PageGenerator gen(quiz);
        gen.setTemplatePath(writeTemplate(templ + "\n"));
        QString page;
        QByteArray bytes;
        // Asks for the page bytes as well; the error text is not needed here.
        QVERIFY(gen.generate(&page, nullptr, &bytes));
        QCOMPARE(page, expected + QStringLiteral("\r\n"));
        const bool utf8 = encoding == QByteArray("utf-8");
        // The code-page bytes are read back as windows-1252, and the Omega in the expected text is
        // replaced by the form this row gives for 8-bit pages.
        QCOMPARE(utf8 ? QString::fromUtf8(bytes) : TextCodec::fromCodePage(bytes),
                 QString(expected).replace(QStringLiteral("\u03a9"), utf8 ? QStringLiteral("\u03a9") : omega) + QStringLiteral("\r\n"));
    }
}

// The bytes of a UTF-8 page are those that QString::toUtf8() gives for the
// text, a lone surrogate ("?") included.
void TestPageAssembly::utf8BytesAreThoseOfTheText_data()
{
    QTest::addColumn<QString>("caption");
    QTest::newRow("plain") << QStringLiteral("Gr\u00f6\u00dfe \u20ac \U0001F600");
    QTest::newRow("lone high surrogate") << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    QTest::newRow("lone low surrogate at the end") << QStringLiteral("a") + QChar(0xDC00);
}

void TestPageAssembly::utf8BytesAreThoseOfTheText()
{
    QFETCH(QString, caption);
    Quiz quiz;
    quiz.setText(SettingKey::encoding, QStringLiteral("utf-8"));
    addQuestions(quiz, {simple(caption, {QStringLiteral("a")})});
    PageOptions options;
    options.templatePath = writeTemplate("<p><!-- FIELDS --></p>\n");
    GeneratedPage page;
    // Two rounds on one GeneratedPage: the second must overwrite both the text and the bytes of
    // the first.
    for (int round = 0; round < 2; ++round) { // the second over the page of the first
        QVERIFY(generatePage(quiz, &page, nullptr, options));
        QVERIFY(page.text.contains(caption));
        // The bytes must be exactly toUtf8 of this round's text, whatever the text holds.
        QCOMPARE(page.bytes, page.text.toUtf8());
    }
}

void TestPageAssembly::missingTemplate_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("no such file") << QStringLiteral("fehlt.htm");
    QTest::newRow("a folder") << QStringLiteral("ordner");
}

void TestPageAssembly::missingTemplate()
{
    QFETCH(QString, name);
    // The folder exists for both rows, so the second row's path opens a directory, not a missing
    // file.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("ordner")));
    const QString path = m_dir->filePath(name);

    Quiz quiz;
    PageGenerator gen(quiz);
    gen.setTemplatePath(path);
    // A failed generation must leave the caller's previous page untouched.
    QString page = QStringLiteral("vorige Seite");
    QString error;
    QVERIFY(!gen.generate(&page, &error));
    QCOMPARE(page, QStringLiteral("vorige Seite"));
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY(error.size() > path.size() + 2); // the reason follows the name
}

// No form id source is set here, so the ids come from the random draw.
void TestPageAssembly::formIdInPageAndCaptcha()
{
    Quiz quiz;
    quiz.setFlag(SettingKey::chkCaptcha, true);
    PageGenerator gen(quiz);
    gen.setTemplatePath(writeTemplate("<!-- FORMID -->\n<!-- CAPTCHA -->\n"));

    // The random draw: each page carries its own id, in the range, in both
    // places.
    QSet<QString> ids;
    for (int i = 0; i < 20; ++i) {
        QString page;
        QVERIFY(gen.generate(&page));
        // The template puts FORMID on the first line, so the id is the text before the first CR
        // LF.
        const QString id = page.section(QStringLiteral("\r\n"), 0, 0);
        bool ok = false;
        const int value = id.toInt(&ok);
        // The id must lie between 0 and 9999999, both included.
        QVERIFY2(ok && value >= 0 && value < 10000000, qPrintable(id));
        // Written back, the number gives the same text, so there are no leading zeros, signs or
        // blanks.
        QCOMPARE(QString::number(value), id);
        // formId() reports the id that the last generation used.
        QCOMPARE(gen.formId(), value);
        QVERIFY(page.contains(QStringLiteral("<img src=\"http://localhost:8080/quiz/v13/captcha_img.php?id=") + id + QStringLiteral("\"")));
        ids.insert(id);
    }
    // With ten million possible ids, 20 equal draws would be all but impossible, so more than one
    // distinct id shows that the draw is not fixed.
    QVERIFY(ids.size() > 1);
}

void TestPageAssembly::formIdPerGeneration()
{
    Quiz quiz;
    PageGenerator gen(quiz);
    gen.setTemplatePath(writeTemplate("<!-- FORMID -->|<!-- FORMID -->\n"));
    // Both ends of the range: the smallest id here and the largest allowed, 9999999.
    QList<int> draws{17, 9999999};
    gen.setFormIdSource([&draws] { return draws.takeFirst(); });
    QString page;
    QVERIFY(gen.generate(&page));
    // One draw per generation, used for every FORMID in that page.
    QCOMPARE(page, QStringLiteral("17|17\r\n"));
    QVERIFY(gen.generate(&page));
    QCOMPARE(page, QStringLiteral("9999999|9999999\r\n"));
    // An empty list shows that exactly one draw was taken per generation, two in all.
    QVERIFY(draws.isEmpty());
}

void TestPageAssembly::normaliseLineBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("CR LF kept") << QStringLiteral("a\r\nb\r\n") << QStringLiteral("a\r\nb\r\n");
    QTest::newRow("lone LF") << QStringLiteral("a\nb\n") << QStringLiteral("a\r\nb\r\n");
    QTest::newRow("lone CR") << QStringLiteral("a\rb\r") << QStringLiteral("a\r\nb\r\n");
    // The lone CR becomes CR LF, then the CR LF is kept, giving two breaks.
    QTest::newRow("CR before CR LF") << QStringLiteral("a\r\r\nb") << QStringLiteral("a\r\n\r\nb");
    // An LF followed by a CR is two lone breaks, not a pair.
    QTest::newRow("LF CR is two breaks") << QStringLiteral("a\n\rb") << QStringLiteral("a\r\n\r\nb");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("no break") << QStringLiteral("\u00e4") << QStringLiteral("\u00e4");
    // Every form of break at every place near the start and the end, and
    // further in, with the text around it: the first and the last character
    // are checked apart from the rest.
    const struct {
        const char *name;
        const char *form;
        // The expected replacement for the form; CR CR LF becomes two CR LF pairs.
        const char *crLf;
    } forms[] = {{"lone LF", "\n", "\r\n"}, {"lone CR", "\r", "\r\n"}, {"CR LF", "\r\n", "\r\n"}, {"CR CR LF", "\r\r\n", "\r\n\r\n"}};
    // Places 0 to 17 and those around 32 and 64, with 0, 1, 9 or 40 characters after the break: 4
    // forms × 25 places × 4 = 400 rows.
    std::vector<int> places;
    for (int at = 0; at <= 17; ++at)
        places.push_back(at);
    for (const int at : {30, 31, 32, 33, 63, 64, 65})
        places.push_back(at);
    for (const auto &f : forms) {
        for (const int at : places) {
            for (const int after : {0, 1, 9, 40}) {
                const QString before(at, QLatin1Char('a')), rest(after, QLatin1Char('b'));
                // For example, "lone CR at 3, 1 after" turns "aaa\rb" into "aaa\r\nb".
                QTest::addRow("%s at %d, %d after", f.name, at, after)
                    << before + QLatin1String(f.form) + rest << before + QLatin1String(f.crLf) + rest;
            }
        }
    }
}

void TestPageAssembly::normaliseLineBreaks()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(LineBreaks::toCrLf(text), expected);
}

namespace {
// Exports a text as the pipeline hands it over: its bytes in the encoding.
bool exportText(const QString &text, const QString &encoding, const QString &path, QString *error)
{
    // Builds the GeneratedPage as the generator would, the bytes chosen by PageEncoding from the
    // encoding name, so exportPage only writes them.
    GeneratedPage page;
    page.text = text;
    page.bytes = PageEncoding::pageBytes(text, encoding);
    return exportPage(page, path, error);
}
} // namespace

void TestPageAssembly::exportEncoding_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QByteArray>("bytes");

    const QString umlauts = QStringLiteral("Gr\u00fc\u00dfe\r\n");
    // UTF-8 is written without a byte-order mark: the file starts with the first character.
    QTest::newRow("utf-8: two bytes each, no BOM") << umlauts << QStringLiteral("utf-8")
                                                   << QByteArray("Gr\xc3\xbc\xc3\x9f"
                                                                 "e\r\n");
    QTest::newRow("iso-8859-1: one byte") << umlauts << QStringLiteral("iso-8859-1")
                                          << QByteArray("Gr\xfc\xdf"
                                                        "e\r\n");
    QTest::newRow("UTF-8 in capitals: two bytes each") << umlauts << QStringLiteral("UTF-8")
                                                       << QByteArray("Gr\xc3\xbc\xc3\x9f"
                                                                     "e\r\n");
    // With no encoding named, the page is written in the code page.
    QTest::newRow("no encoding: one byte") << umlauts << QString()
                                           << QByteArray("Gr\xfc\xdf"
                                                         "e\r\n");
    // The name says iso-8859-1, but the euro sign is written as byte 0x80, so the code page used
    // is windows-1252.
    QTest::newRow("euro sign in windows-1252") << QStringLiteral("5 \u20ac") << QStringLiteral("iso-8859-1") << QByteArray("5 \x80");
    // What the code page cannot hold is written as the page's language
    // writes it, so that nothing is lost.
    QTest::newRow("outside windows-1252: references") << QStringLiteral("\u03a9\u20ac\u4e2dx") << QStringLiteral("iso-8859-1")
                                                      << QByteArray("&#937;\x80&#20013;x");
    QTest::newRow("outside the BMP: one reference")
        << QStringLiteral("a\U0001F600b") << QStringLiteral("iso-8859-1") << QByteArray("a&#128512;b");
    // The control character 0x1A is written as its byte, not as a reference.
    QTest::newRow("a control character stays")
        << QStringLiteral("a\x1a\u03a9") << QStringLiteral("iso-8859-1") << QByteArray("a\x1a&#937;");
    QTest::newRow("in a script: \\u escapes")
        << QStringLiteral("<p>\u0141</p><SCRIPT type=\"text/javascript\">alert(\"\u0141\U0001F600\");</script>\u0141")
        << QStringLiteral("iso-8859-1")
        << QByteArray("<p>&#321;</p><SCRIPT type=\"text/javascript\">alert(\"\\u0141\\uD83D\\uDE00\");</script>&#321;");
    // U+0141 becomes the CSS escape \141, and the blank after it ends the hex digits before "ato".
    QTest::newRow("in a style: CSS escapes") << QStringLiteral("<style>h1 { font-family:\u0141ato; }</style><b>\u0141</b>")
                                             << QStringLiteral("iso-8859-1")
                                             << QByteArray("<style>h1 { font-family:\\141 ato; }</style><b>&#321;</b>");
    // A page written as a whole is read as a browser reads it.
    QTest::newRow("a quoted <script in an attribute is no script")
        << QStringLiteral("<p title=\"<script>\">\u0141</p>") << QStringLiteral("iso-8859-1") << QByteArray("<p title=\"<script>\">&#321;</p>");
    QTest::newRow("<!--> and <!---> are whole comments")
        << QStringLiteral("<!-->\u0141<!--->\u0141") << QStringLiteral("iso-8859-1") << QByteArray("<!-->&#321;<!--->&#321;");
    // U+FEFF is escaped like any other character, in upper-case hex.
    QTest::newRow("U+FEFF in a script stays")
        << QStringLiteral("<script>alert(\"a\ufeffb\")</script>") << QStringLiteral("iso-8859-1")
        << QByteArray("<script>alert(\"a\\uFEFFb\")</script>");
    QTest::newRow("a comment holding <script> is no script")
        << QStringLiteral("<!-- <script> -->\u0141") << QStringLiteral("iso-8859-1") << QByteArray("<!-- <script> -->&#321;");
    QTest::newRow("utf-8 keeps every character")
        << QStringLiteral("\u03a9\U0001F600") << QStringLiteral("utf-8") << QByteArray("\xce\xa9\xf0\x9f\x98\x80");
}

void TestPageAssembly::exportEncoding()
{
    QFETCH(QString, page);
    QFETCH(QString, encoding);
    QFETCH(QByteArray, bytes);

    // An earlier, longer file is replaced entirely.
    const QString path = m_dir->filePath(QStringLiteral("quiz.htm"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // A 500-byte file stands there first; comparing the whole file shows that none of it is
        // left.
        old.write(QByteArray(500, 'x'));
    }
    QString error;
    QVERIFY2(exportText(page, encoding, path, &error), qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytes);
}

void TestPageAssembly::pageBytes_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QByteArray>("bytes");

    // ä and € in UTF-8 take two and three bytes; in windows-1252 they are 0xE4 and 0x80.
    const QByteArray utf8("\xC3\xA4\xE2\x82\xAC");
    const QByteArray codePage("\xE4\x80");
    // The page is written in what it declares, and browsers read every
    // spelling of UTF-8 as UTF-8.
    QTest::newRow("utf-8") << "utf-8" << utf8;
    QTest::newRow("UTF-8 in capitals") << "UTF-8" << utf8;
    // Blanks around the name are dropped and case is ignored.
    QTest::newRow("blanks around") << " Utf-8\t" << utf8;
    QTest::newRow("utf8") << "utf8" << utf8;
    QTest::newRow("unicode-1-1-utf-8") << "unicode-1-1-utf-8" << utf8;
    // The whole name must be a UTF-8 label; "utf-8x" falls back to the code page.
    QTest::newRow("utf-8 inside a longer name") << "utf-8x" << codePage;
    // UTF-16 is not written: any label that is not UTF-8 gives the code page.
    QTest::newRow("utf-16") << "utf-16" << codePage;
    QTest::newRow("iso-8859-1") << "iso-8859-1" << codePage;
    QTest::newRow("empty") << "" << codePage;
}

void TestPageAssembly::pageBytes()
{
    QFETCH(QString, encoding);
    QFETCH(QByteArray, bytes);
    QCOMPARE(PageEncoding::pageBytes(QString::fromUtf8("ä€"), encoding), bytes);
    // Reading the code-page bytes back gives the same two characters, so 0x80 is read as the euro
    // sign.
    QCOMPARE(TextCodec::fromCodePage(QByteArray("\xE4\x80")), QString::fromUtf8("ä€"));
}

// The page, and so the export, has every line break CR LF, also those that
// a setting brought in.
void TestPageAssembly::exportedPageHasNoLoneLineBreak()
{
    Quiz quiz;
    // A lone LF and a lone CR in the setting must also come out as CR LF.
    quiz.setText(SettingKey::memoEinleitung, QStringLiteral("Zeile 1\nZeile 2\rZeile \u00e4"));
    PageGenerator gen(quiz);
    // The template's last line has no line end and gets one in the page.
    gen.setTemplatePath(writeTemplate("<p>\n<!-- EINLEITUNGTEXT -->\n</p>"));
    QString page;
    QVERIFY(gen.generate(&page));
    QCOMPARE(page, QStringLiteral("<p>\r\nZeile 1\r\nZeile 2\r\nZeile \u00e4\r\n</p>\r\n"));

    const QString path = m_dir->filePath(QStringLiteral("quiz.htm"));
    PageOptions options;
    // generatePage is given the same template as the PageGenerator above.
    options.templatePath = gen.templatePath();
    GeneratedPage generated;
    quiz.setText(SettingKey::encoding, QStringLiteral("utf-8"));
    QVERIFY(generatePage(quiz, &generated, nullptr, options));
    QVERIFY(exportPage(generated, path, nullptr));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // With utf-8 the ä is written as two bytes.
    QCOMPARE(f.readAll(), QByteArray("<p>\r\nZeile 1\r\nZeile 2\r\nZeile \xc3\xa4\r\n</p>\r\n"));
    f.close();
    // The same GeneratedPage is reused; with the code page, the ä is the single byte 0xE4.
    quiz.setText(SettingKey::encoding, QStringLiteral("iso-8859-1"));
    QVERIFY(generatePage(quiz, &generated, nullptr, options));
    QVERIFY(exportPage(generated, path, nullptr));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("<p>\r\nZeile 1\r\nZeile 2\r\nZeile \xe4\r\n</p>\r\n"));
}

void TestPageAssembly::exportIntoMissingFolder()
{
    const QString folder = m_dir->filePath(QStringLiteral("fehlt"));
    QString error;
    // exportPage does not create the missing folder and reports an error.
    QVERIFY(!exportText(QStringLiteral("<html>\r\n"), QStringLiteral("utf-8"), folder + QStringLiteral("/quiz.htm"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFileInfo::exists(folder));
    // Nothing, not even a temporary file, is left in the directory.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// The write fails half-way (a file size limit stands in for a full disk):
// the old page stays as it was, no temporary file is left behind, and the
// error names the cause. A short page fails only when it is flushed.
void TestPageAssembly::failedExportKeepsOldFile_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("fails when flushed") << 6000;
    QTest::newRow("fails while written") << 100000;
}

void TestPageAssembly::failedExportKeepsOldFile()
{
#ifdef Q_OS_UNIX
    QFETCH(int, size);
    const QString path = m_dir->filePath(QStringLiteral("quiz.htm"));
    const QByteArray old = "<html>alte Seite</html>\r\n";
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }

    struct rlimit saved;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    // 4096 bytes is below both row sizes, so every export of this test passes the limit.
    small.rlim_cur = 4096;
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process.
    // The old handler is put back only after the limit is.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool written = exportText(QString(size, QLatin1Char('x')), QStringLiteral("utf-8"), path, &error);
    // Both limit and handler are restored before any check, because a failing QVERIFY returns at
    // once and would leave them in place.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!written);
    // The error is exactly the system text for EFBIG, with nothing added.
    QCOMPARE(error, QString::fromLocal8Bit(std::strerror(EFBIG)));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), old);
    // Only the old page is left: the temporary file of the failed write is removed.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("quiz.htm")});
#else
    QSKIP("needs a file size limit");
#endif
}

// The delivered template with a quiz that uses every placeholder but
// "<!-- INPUTD -->" (the address block stands at the beginning).
void TestPageAssembly::deliveredTemplate()
{
    const QString templatePath = QStringLiteral(PRUVEX_BIN_DIR "/template.htm");
    QFile file(templatePath);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(templatePath));
    const QByteArray templateBytes = file.readAll();
    // Any byte of 0x80 or above would be read as windows-1252, not as UTF-8.
    for (const char c : templateBytes)
        QVERIFY2(uchar(c) < 0x80, "the template is read as windows-1252: keep it ASCII");

    Quiz quiz;
    // Settings that turn on every conditional part: captcha, print button, address block at the
    // beginning with a required name, e-mail, UTF-8 and an error page.
    apply(quiz, {{"chkCaptcha", true},
                 {"chkPrintButton", true},
                 {"chkShowAdress", true},
                 {"rdBegin", true},
                 {"chkName", true},
                 {"chkForName", true},
                 {"chkEmail", true},
                 {"encoding", "utf-8"},
                 {"CaptchaErrorPage", "http://localhost/fehler.htm"},
                 {"memoTextEnde", "Viel Erfolg!"}});
    // The first question is required, so the check script must test its field Frage1_0.
    addQuestions(quiz, {required(simple(QStringLiteral("Hauptstadt?"), {QStringLiteral("Berlin")})),
                        multi(QStringLiteral("Farben?"), {{QStringLiteral("Rot"), true}, {QStringLiteral("Blau"), false}}),
                        single(QStringLiteral("Sicher?"), {{QStringLiteral("ja"), true}, {QStringLiteral("nein"), false}})});
    PageGenerator gen(quiz);
    gen.setTemplatePath(templatePath);
    gen.setFormIdSource([] { return 4711; });
    QString page;
    QString error;
    QVERIFY2(gen.generate(&page, &error), qPrintable(error));

    // clang-format off
    const QStringList placeholders = {
        "CSS", "JSCRIPT", "SETTINGS", "TITLE", "ENCODING", "FORMMAIL",
        "ERRORPAGES", "TEXTAUSWERTHEAD", "TEXTAUSWERT", "BGCOLOR", "TABLECOLOR", "TEXTCOLOR",
        "HEADINGCOLOR", "HEADINGFONT", "HEADINGFONTSIZE", "NORMALFONT", "NORMALFONTSIZE", "TABLEWIDTH",
        "TITLETAG", "QUESTIONCOUNT", "QUESTIONTYP", "QUESTIONANSWERCOUNT", "QUESTIONS", "ANSWERS",
        "ALLANSWERS", "SHOWUSERANSWERS", "CHKSHOWUSERCORRECTANSWERS", "SHOWPICDIAGRAMM", "SUBJECT", "ADMIN",
        "FORMID", "SETTINGSC", "CAPTCHA", "BEITE", "FORMTITLE", "EINLEITUNGTEXT",
        "FIELDS", "INPUTF", "INPUTD", "TEXTENDE", "SENDBUTTON", "RESETBUTTON",
        "PRINTBUTTON", "CLASS"};
    // clang-format on
    QCOMPARE(placeholders.size(), 44);
    // No placeholder may remain, except INPUTD exactly once: rdBegin fills INPUTF, so the template
    // must hold INPUTD once.
    for (const QString &name : placeholders) {
        const QString placeholder = "<!-- " + name + " -->";
        const int expected = name == QLatin1String("INPUTD") ? 1 : 0;
        QVERIFY2(page.count(placeholder) == expected, qPrintable(placeholder));
    }
    // The placeholders the generated parts need, each where it belongs.
    for (const char *needed : {"CSS", "JSCRIPT", "FORMMAIL", "FIELDS", "CAPTCHA", "INPUTF", "INPUTD", "SENDBUTTON", "RESETBUTTON", "CLASS",
                               "PRINTBUTTON", "TITLETAG", "FORMTITLE", "EINLEITUNGTEXT", "TEXTENDE", "TABLEWIDTH"})
        QVERIFY2(templateBytes.contains(QByteArray(QByteArray("<!-- ") + needed + " -->")), needed);

    QVERIFY(page.startsWith(QLatin1String("<!DOCTYPE html>\r\n")));
    QVERIFY(page.endsWith(QLatin1String("</html>\r\n")));
    // Matches a CR not followed by LF, or an LF not preceded by CR.
    QVERIFY(!page.contains(QRegularExpression(QStringLiteral("\r(?!\n)|(?<!\r)\n"))));
    // The charset declaration comes from the utf-8 setting and must appear exactly once.
    QCOMPARE(page.count(QStringLiteral("<meta charset=\"utf-8\">")), 1);
    QVERIFY(page.contains(QStringLiteral("<meta name=\"viewport\"")));
    // "Online Quiz" and a width of 500 are what a new quiz gives when title and table width are
    // not set.
    QVERIFY(page.contains(QStringLiteral("<title>Online Quiz</title>")));
    QVERIFY(page.contains(QStringLiteral("<h1>Online Quiz</h1>")));
    QVERIFY(page.contains(QStringLiteral("width=\"500\"")));
    QVERIFY(page.contains(QRegularExpression(QStringLiteral("<table class=\"[^\"]*\\btableback\\b[^\"]*\" width=\"500\">"))));

    const int headEnd = page.indexOf(QStringLiteral("</head>"));
    QVERIFY(headEnd > 0);
    // The style block must come before </head>, as must the check script.
    QVERIFY(page.indexOf(QStringLiteral("<style>\r\n<!--\r\nbody { background-color:#C0C0C0;  }")) < headEnd);
    const int script = page.indexOf(QStringLiteral("function chkFormular()"));
    QVERIFY(script > 0 && script < headEnd);
    // chkForName makes the name field required, so the script checks LName as well as the required
    // question.
    QVERIFY(page.contains(QStringLiteral("if(document.PRUVEX.Frage1_0.value == \"\")  {")));
    QVERIFY(page.contains(QStringLiteral("if(document.PRUVEX.LName.value == \"\")  {")));

    // One form PRUVEX, posting to the quiz script and checked on submission.
    const QRegularExpression formTag(QStringLiteral("<form\\b[^>]*>"));
    // Exactly one form tag. Its attributes are checked one by one, so their order is free.
    QCOMPARE(page.count(formTag), 1);
    const QString tag = formTag.match(page).captured();
    for (const char *attribute : {"name=\"PRUVEX\"", "id=\"PRUVEX\"", "action=\"http://localhost:8080/quiz/v13/quiz.php\"",
                                  "method=\"post\"", "onsubmit=\"try { return chkFormular(); } catch (e) { return false; }\""})
        QVERIFY2(tag.contains(QLatin1String(attribute)), qPrintable(tag));
    const int formStart = page.indexOf(tag);
    const int formEnd = page.indexOf(QStringLiteral("</form>"));
    QCOMPARE(page.count(QStringLiteral("</form>")), 1);
    // The form's text runs from its opening tag up to, but not including, </form>.
    const QString form = page.mid(formStart, formEnd - formStart);

    // Inside the form: the address row, the questions, the captcha, in this
    // order, then the closing text and the buttons.
    const int address = form.indexOf(QRegularExpression(QStringLiteral("<tr>\\s*<td>\\s*<b>Bitte geben Sie hier Ihre Daten ein:</b>")));
    const int question1 = form.indexOf(QStringLiteral("<input name=\"Frage1_0\""));
    // The third question's radios carry no class attribute here, unlike the placeholders_data row
    // where cboStandardFeld is false.
    const int question3 = form.indexOf(QStringLiteral("<label><input type=\"radio\" name=\"Frage3\" value=\"1\"> nein</label><br>"));
    const int captcha = form.indexOf(QStringLiteral("name=\"captcha_input\""));
    const int closing = form.indexOf(QStringLiteral("Viel Erfolg!"));
    const int send = form.indexOf(QRegularExpression(QStringLiteral("<input type=\"submit\"[^>]* value=\"Absenden\" ?>")));
    const int reset = form.indexOf(QRegularExpression(QStringLiteral("<input type=\"reset\"[^>]* value=\"Zur\u00fccksetzen\" ?>")));
    const int print = form.indexOf(QStringLiteral("<input type=\"button\" name=\"print\" value=\"Drucken\""));
    // The address position is checked first on its own. Any other missing part gives -1 and fails
    // the order checks below.
    QVERIFY(address >= 0);
    QVERIFY(address < question1 && question1 < question3 && question3 < captcha && captcha < closing);
    QVERIFY(closing < send && send < reset && reset < print);
    // The captcha image carries the fixed id 4711 from the form id source.
    QVERIFY(form.contains(QStringLiteral("captcha_img.php?id=4711\"")));

    // Every hidden field, in the form, each on its own line.
    const QStringList hidden = {
        "<input type=\"hidden\" name=\"settings\" value=\"cebr\">",
        "<input type=\"hidden\" name=\"settingsc\" value=\"Y2Vicg==\">",
        "<input type=\"hidden\" name=\"admin\" value=\"\">",
        "<input type=\"hidden\" name=\"subject\" value=\"Online Quiz\">",
        "<input type=\"hidden\" name=\"formid\" value=\"4711\">",
        "<input type=\"hidden\" name=\"questioncount\" value=\"3\">",
        "<input type=\"hidden\" name=\"auswertung_header\" value=\"Auswertung Quiz\">",
        "<input type=\"hidden\" name=\"auswertung_text\" value=\"VmllbGVuIERhbmsgZvxyIGRpZSBUZWlsbmFobWUgYW4gdW5zZXJlbSBRdWl6Lg==\">",
        "<input type=\"hidden\" name=\"show_user_answers\" value=\"false\">",
        "<input type=\"hidden\" name=\"show_correct_answers\" value=\"false\">",
        "<input type=\"hidden\" name=\"show_diagram\" value=\"true\">",
        "<input type=\"hidden\" name=\"encoding\" value=\"utf-8\">",
        "  <input type=\"hidden\" name=\"settings_error_captcha\" value=\"aHR0cDovL2xvY2FsaG9zdC9mZWhsZXIuaHRt\">",
        "  <input type=\"hidden\" name=\"typeFrage0\" value=\"TSimpleQuestion\">",
        "  <input type=\"hidden\" name=\"typeFrage2\" value=\"TSingleQuestion\">",
        "  <input type=\"hidden\" name=\"countFrage1\" value=\"2\">",
        "  <input type=\"hidden\" name=\"beschrFrage2\" value=\"Sicher?\">",
        "  <input type=\"hidden\" name=\"FA0\" value=\"VXJle355\">",
        "  <input type=\"hidden\" name=\"FA2\" value=\"J2t9dg==\">",
        "  <input type=\"hidden\" name=\"FA_USER_1_0\" value=\"Um90\">",
        "  <input type=\"hidden\" name=\"FA_USER_2_1\" value=\"bmVpbg==\">",
    };
    // Each line must have a CR LF on both sides, so it stands alone on its line. The two leading
    // blanks of some lines belong to their generated blocks.
    for (const QString &line : hidden)
        QVERIFY2(form.contains("\r\n" + line + "\r\n"), qPrintable(line));

    // Balanced where the generated parts are balanced.
    QCOMPARE(page.count(QRegularExpression(QStringLiteral("<table\\b"))), page.count(QStringLiteral("</table>")));
    // Rows and tables opened must equal those closed across the whole page.
    QCOMPARE(page.count(QRegularExpression(QStringLiteral("<tr\\b"))), page.count(QStringLiteral("</tr>")));
    // Each of these elements must be opened and closed exactly once.
    for (const char *element : {"html", "head", "body", "main", "title", "h1"}) {
        QCOMPARE(page.count(QRegularExpression(QStringLiteral("<%1\\b").arg(QLatin1String(element)))), 1);
        QCOMPARE(page.count(QStringLiteral("</%1>").arg(QLatin1String(element))), 1);
    }
}

// These tests need no GUI, so a QCoreApplication runs them.
QTEST_GUILESS_MAIN(TestPageAssembly)
#include "tst_pageassembly.moc"
