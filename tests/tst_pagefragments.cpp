// The fragments of the quiz page, each as the page must read: the style
// block, the question rows and checks, the script block, the address block,
// the hidden hand-off fields, the captcha row and the hand-off encodings.

#include "generatorfixtures.h"
#include "handoff.h"
#include "pagegenerator.h"
#include "pagetext.h"
#include "questionmarkup.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace Fixture;

// A QObject subclass with Q_OBJECT, so that moc can list its private slots; Qt Test finds the test
// functions through that list, so every test here must stay a private slot.
class TestPageFragments : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs each slot ending in _data with the slot of the same name without it. The data
    // slot declares columns and adds rows, and the test slot then runs once per row, fetching each
    // column by name and type. Slots with no _data partner run once.
    void styleSheet_data();
    void styleSheet();
    void styleSheetLine_data();
    void styleSheetLine();

    void genCode_data();
    void genCode();
    void genScript_data();
    void genScript();
    void formScript_data();
    void formScript();

    void addressBlock_data();
    void addressBlock();
    void addressScript_data();
    void addressScript();

    void questionLists();
    void rightAnswers_data();
    void rightAnswers();
    void errorPages_data();
    void errorPages();

    void captchaBlock();
    void captchaLines_data();
    void captchaLines();

    void escaping_data();
    void escaping();
    // Has no data slot and runs once. It checks how long htmlMarkup takes as well as what it
    // returns.
    void manyUnendedElementsTakeLinearTime();

    void scramble_data();
    void scramble();
    void base64_data();
    void base64();
};

// ---------------------------------------------------------------- style block

void TestPageFragments::styleSheet_data()
{
    // The settings map goes to the fixture's apply(), keyed by setting names. An empty map leaves
    // the Quiz at its defaults.
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QString>("expected");

    // kDefaultStyle comes from the fixtures and is the whole block under default settings: nine
    // lines, from <style> to </style>.
    QTest::newRow("initial design: nine lines") << QVariantMap{} << Fixture::kDefaultStyle;

    // With a picture the body rule gains a background-image:url(...) with the path unquoted.
    // Without one (as in the next row) two blanks stand before the closing brace where that part
    // would go.
    QTest::newRow("background picture") << QVariantMap{{"edtBGPicture", "bilder/hg.png"}}
                                        << QStringLiteral("<style>\r\n"
                                                          "<!--\r\n"
                                                          "body { background-color:#C0C0C0; background-image:url(bilder/hg.png); }\r\n"
                                                          "h1 { color:#000000; font-family:Arial,Helvetica,Geneva; font-size:12pt; }\r\n"
                                                          "p,li { color:#000080; font-family:Arial,Helvetica,Geneva; font-size:10pt; }\r\n"
                                                          "TD   { color:#000080; font-family:Arial,Helvetica,Geneva; font-size:10pt; }\r\n"
                                                          ".tableback { background-color:#FFFFFF}\r\n"
                                                          "-->\r\n"
                                                          "</style>\r\n");

    // Turning cboStandardButton and cboStandardFeld off adds the input.button and .field rules
    // just before "-->". The block then has eleven lines, so the nine-line check in styleSheetLine
    // only holds for settings that leave these two at their defaults.
    QTest::newRow("button and field rules")
        << QVariantMap{{"cboStandardButton", false}, {"cboStandardFeld", false}}
        << QStringLiteral("<style>\r\n"
                          "<!--\r\n"
                          "body { background-color:#C0C0C0;  }\r\n"
                          "h1 { color:#000000; font-family:Arial,Helvetica,Geneva; font-size:12pt; }\r\n"
                          "p,li { color:#000080; font-family:Arial,Helvetica,Geneva; font-size:10pt; }\r\n"
                          "TD   { color:#000080; font-family:Arial,Helvetica,Geneva; font-size:10pt; }\r\n"
                          ".tableback { background-color:#FFFFFF}\r\n"
                          "input.button {background-color: #a0a0a4;color: #000000;border-style:solid;border-width:1px;}\r\n"
                          ".field {background-color: #a0a0a4;color: #000000;border-style:solid;border-width:1px;"
                          "Font-Family:Arial,Helvetica,Geneva;Font-Size:12px;}\r\n"
                          "-->\r\n"
                          "</style>\r\n");
}

void TestPageFragments::styleSheet()
{
    QFETCH(QVariantMap, settings);
    QFETCH(QString, expected);
    // A fresh Quiz per row, so the settings of one row never carry into the next.
    Quiz quiz;
    apply(quiz, settings);
    // Compares the whole block, line ends included, so a single changed blank or CR LF fails the
    // row.
    QCOMPARE(PageGenerator(quiz).styleSheet(), expected);
}

// One line of the block (counted from 1) under changed settings; the block
// keeps its nine lines.
void TestPageFragments::styleSheetLine_data()
{
    // The line column counts from 1: 3 is the body rule, 4 the h1 rule, 5 the p,li rule, 6 the TD
    // rule and 7 the .tableback rule.
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("expected");

    // Each body font as typed, paired with the family list it must be written as. "arial" in lower
    // case and the entries that already hold a comma come out unchanged, so the rows show that
    // only the exact names are widened.
    const struct {
        const char *font;
        const char *family;
    } widening[] = {
        {"Arial", "Arial,Helvetica,sans-serif"},
        {"Verdana", "Verdana,Arial,Geneva"},
        {"Comic Sans MS", "Comic Sans MS,sans-serif"},
        {"Times New Roman", "Times New Roman,serif"},
        {"Trebuchet MS", "Trebuchet MS,Arial, Helvetica"},
        {"Verdana,Arial,Geneva", "Verdana,Arial,Geneva"},
        {"arial", "arial"},
        {"Georgia,Serif", "Georgia,Serif"},
    };
    for (const auto &w : widening) {
        const QString family = QString::fromLatin1(w.family);
        // addRow takes a printf-style format, so the font name goes into the row name. The " p li"
        // and ", TD" endings keep the row names of one font apart.
        QTest::addRow("body font %s, p li", w.font)
            << QVariantMap{{"cboFontForm", w.font}} << 5 << "p,li { color:#000080; font-family:" + family + "; font-size:10pt; }";
        QTest::addRow("body font %s, TD", w.font)
            << QVariantMap{{"cboFontForm", w.font}} << 6 << "TD   { color:#000080; font-family:" + family + "; font-size:10pt; }";
    }
    // Only cboFontForm is widened: a heading font of "Verdana" is written as just "Verdana", with
    // no family list added.
    QTest::newRow("heading font is never widened")
        << QVariantMap{{"cboFontHeader", "Verdana"}} << 4 << QStringLiteral("h1 { color:#000000; font-family:Verdana; font-size:12pt; }");

    // Only a whole number is taken as a size. "14" gives 14pt, while "abc", "1.5" and "" (the next
    // three rows) each give 0pt rather than the default 12pt.
    QTest::newRow("heading size 14") << QVariantMap{{"edtSizeHeader", "14"}} << 4
                                     << QStringLiteral("h1 { color:#000000; font-family:Arial,Helvetica,Geneva; font-size:14pt; }");
    QTest::newRow("heading size abc gives 0") << QVariantMap{{"edtSizeHeader", "abc"}} << 4
                                              << QStringLiteral("h1 { color:#000000; font-family:Arial,Helvetica,Geneva; font-size:0pt; }");
    QTest::newRow("heading size 1.5 gives 0") << QVariantMap{{"edtSizeHeader", "1.5"}} << 4
                                              << QStringLiteral("h1 { color:#000000; font-family:Arial,Helvetica,Geneva; font-size:0pt; }");
    QTest::newRow("empty heading size gives 0")
        << QVariantMap{{"edtSizeHeader", ""}} << 4
        << QStringLiteral("h1 { color:#000000; font-family:Arial,Helvetica,Geneva; font-size:0pt; }");
    // The body size follows the same rule as the heading size. "1.5" gives 0pt in the p,li rule,
    // and "x" gives 0pt in the TD rule.
    QTest::newRow("body size 1.5 gives 0, p li")
        << QVariantMap{{"edtSizeForm", "1.5"}} << 5
        << QStringLiteral("p,li { color:#000080; font-family:Arial,Helvetica,Geneva; font-size:0pt; }");
    QTest::newRow("body size x gives 0, TD") << QVariantMap{{"edtSizeForm", "x"}} << 6
                                             << QStringLiteral(
                                                    "TD   { color:#000080; font-family:Arial,Helvetica,Geneva; font-size:0pt; }");

    // What would end the url() or the style element is a CSS escape.
    QTest::newRow("background picture with blank, parenthesis and end tag")
        << QVariantMap{{"edtBGPicture", "mein bild).png</style>"}} << 3
        << QStringLiteral("body { background-color:#C0C0C0; background-image:url(mein\\20 bild\\29 .png\\3c /style>); }");

    // The block takes the colour values of the buttons, not the texts.
    QTest::newRow("text typed but not taken over")
        << QVariantMap{{"edtHGColor", "FF0000"}} << 3 << QStringLiteral("body { background-color:#C0C0C0;  }");
    // Colour values hold red in the lowest byte, then green, then blue. For example, 0x00ff8000
    // has red 0x00, green 0x80 and blue 0xFF, so it is written #0080FF, with the hex digits in
    // upper case.
    QTest::newRow("background value, upper case")
        << QVariantMap{{"cboBGColor", 0x00ff8000u}} << 3 << QStringLiteral("body { background-color:#0080FF;  }");
    // 0x000000ff has only the lowest byte set, which is red, so it comes out as #FF0000 in the h1
    // rule.
    QTest::newRow("heading colour value") << QVariantMap{{"cboHeadingColor", 0x000000ffu}} << 4
                                          << QStringLiteral("h1 { color:#FF0000; font-family:Arial,Helvetica,Geneva; font-size:12pt; }");
    // 0x00336699 gives red 0x99, green 0x66 and blue 0x33, so it is written #996633. The same
    // value feeds both the p,li and the TD rule.
    QTest::newRow("text colour value, p li") << QVariantMap{{"cboTextColor", 0x00336699u}} << 5
                                             << QStringLiteral(
                                                    "p,li { color:#996633; font-family:Arial,Helvetica,Geneva; font-size:10pt; }");
    QTest::newRow("text colour value, TD") << QVariantMap{{"cboTextColor", 0x00336699u}} << 6
                                           << QStringLiteral("TD   { color:#996633; font-family:Arial,Helvetica,Geneva; font-size:10pt; }");
    // 0x00eeddcc gives #CCDDEE. Unlike the other rules, the .tableback rule has no semicolon
    // before its brace.
    QTest::newRow("table colour value") << QVariantMap{{"cboTabColor", 0x00eeddccu}} << 7
                                        << QStringLiteral(".tableback { background-color:#CCDDEE}");
}

void TestPageFragments::styleSheetLine()
{
    QFETCH(QVariantMap, settings);
    QFETCH(int, line);
    QFETCH(QString, expected);
    Quiz quiz;
    apply(quiz, settings);
    // The block must end in CR LF. chopped(2) drops that ending so that split() does not leave an
    // empty tenth item.
    const QString block = PageGenerator(quiz).styleSheet();
    QVERIFY(block.endsWith(QLatin1String("\r\n")));
    const QStringList lines = block.chopped(2).split(QStringLiteral("\r\n"));
    // Checking the count first catches a rule added or lost, which would otherwise shift the line
    // that the next compare looks at.
    QCOMPARE(lines.size(), 9);
    // line counts from 1 while QStringList counts from 0, hence line - 1.
    QCOMPARE(lines.at(line - 1), expected);
}

// ------------------------------------------------------------- question rows

void TestPageFragments::genCode_data()
{
    // css chooses whether the inputs carry class="field". number is the question number used in
    // the ids and names (Frage<number>).
    QTest::addColumn<QuestionPtr>("question");
    QTest::addColumn<bool>("css");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");

    // simple() builds a free-text question with one input per expected answer. Here there are two
    // answers, so there are two inputs.
    const QuestionPtr capital = simple(QStringLiteral("Hauptstadt?"), {QStringLiteral("Berlin"), QStringLiteral("Bonn")});
    // Each answer gets its own text input named Frage<number>_<index>, with the index counted from
    // 0. With more than one input, each has a hidden span "Antwort i von n", which its
    // aria-labelledby names after the question text, so that assistive tools can tell the inputs
    // apart.
    QTest::newRow("free text") << capital << false << 2
                               << QStringLiteral("<tr>\r\n"
                                                 "<td class=\"link\"><b id=\"Frage2_text\">Hauptstadt?</b><br>\r\n"
                                                 "<input name=\"Frage2_0\" size=\"15\" maxlength=\"100\" type=\"text\" aria-labelledby=\"Frage2_text Frage2_0_nr\">"
                                                 "<span id=\"Frage2_0_nr\" hidden>Antwort 1 von 2</span><br>\r\n"
                                                 "<input name=\"Frage2_1\" size=\"15\" maxlength=\"100\" type=\"text\" aria-labelledby=\"Frage2_text Frage2_1_nr\">"
                                                 "<span id=\"Frage2_1_nr\" hidden>Antwort 2 von 2</span><br>\r\n"
                                                 "<hr height=\"1\" width=\"100%\">\r\n"
                                                 "\t</td>\r\n"
                                                 "</tr>\r\n");
    // With css set, each input starts with class="field" followed by two blanks. Everything else
    // in the row is the same as without it.
    QTest::newRow("free text, field class")
        << capital << true << 2
        << QStringLiteral("<tr>\r\n"
                          "<td class=\"link\"><b id=\"Frage2_text\">Hauptstadt?</b><br>\r\n"
                          "<input class=\"field\"  name=\"Frage2_0\" size=\"15\" maxlength=\"100\" type=\"text\" aria-labelledby=\"Frage2_text Frage2_0_nr\">"
                          "<span id=\"Frage2_0_nr\" hidden>Antwort 1 von 2</span><br>\r\n"
                          "<input class=\"field\"  name=\"Frage2_1\" size=\"15\" maxlength=\"100\" type=\"text\" aria-labelledby=\"Frage2_text Frage2_1_nr\">"
                          "<span id=\"Frage2_1_nr\" hidden>Antwort 2 von 2</span><br>\r\n"
                          "<hr height=\"1\" width=\"100%\">\r\n"
                          "\t</td>\r\n"
                          "</tr>\r\n");
    // With no answers there are no inputs, so the <b> gets no id, since nothing would name it. The
    // rule and closing tags are still written.
    QTest::newRow("free text, no answers, size not a number")
        << simple(QStringLiteral("Leer"), {}, QStringLiteral("abc"), QString()) << false << 1
        << QStringLiteral("<tr>\r\n"
                          "<td class=\"link\"><b>Leer</b><br>\r\n"
                          "<hr height=\"1\" width=\"100%\">\r\n"
                          "\t</td>\r\n"
                          "</tr>\r\n");
    // Going by the row names, the third argument is the size. "abc" and the empty fourth value go
    // into size and maxlength unchanged, not replaced by 15 and 100. A single input has no
    // counting span and is labelled by the question text alone.
    QTest::newRow("free text, size abc unchanged")
        << simple(QStringLiteral("Gr\u00f6\u00dfe"), {QStringLiteral("x")}, QStringLiteral("abc"), QString()) << false << 7
        << QStringLiteral("<tr>\r\n"
                          "<td class=\"link\"><b id=\"Frage7_text\">Gr\u00f6\u00dfe</b><br>\r\n"
                          "<input name=\"Frage7_0\" size=\"abc\" maxlength=\"\" type=\"text\" aria-labelledby=\"Frage7_text\"><br>\r\n"
                          "<hr height=\"1\" width=\"100%\">\r\n"
                          "\t</td>\r\n"
                          "</tr>\r\n");

    // multi() takes options with a right-or-wrong flag. The flags never show in the question row,
    // only in the hidden fields.
    const QuestionPtr colours =
        multi(QStringLiteral("Welche <i>Farben</i> hat die Flagge?"),
              {{QStringLiteral("Rot"), true}, {QStringLiteral("Gr\u00fcn"), false}, {QStringLiteral("\"Blau\""), true}});
    // Question and option texts are written as markup: <i> and the double quotes around Blau stay.
    // The checkboxes share a role="group" div labelled by the question, and each is named
    // Frage1_<index> with the value "set".
    QTest::newRow("multiple choice") << colours << false << 1
                                     << QStringLiteral("<tr>\r\n"
                                                       "<td class=\"link\"><b id=\"Frage1_text\">Welche <i>Farben</i> hat die Flagge?</b><br>\r\n"
"<div role=\"group\" aria-labelledby=\"Frage1_text\">\r\n"
                                                       "<label><input type=\"checkbox\" name=\"Frage1_0\" value=\"set\"> Rot</label><br>\r\n"
                                                       "<label><input type=\"checkbox\" name=\"Frage1_1\" value=\"set\"> Gr\u00fcn</label><br>\r\n"
                                                       "<label><input type=\"checkbox\" name=\"Frage1_2\" value=\"set\"> \"Blau\"</label><br>\r\n"
"</div>\r\n"
                                                       "<hr height=\"1\" width=\"100%\">\r\n"
                                                       "\t</td>\r\n"
                                                       "</tr>\r\n");
    // The field class goes on each checkbox in the same place and with the same two blanks as on
    // text inputs.
    QTest::newRow("multiple choice, field class")
        << colours << true << 1
        << QStringLiteral("<tr>\r\n"
                          "<td class=\"link\"><b id=\"Frage1_text\">Welche <i>Farben</i> hat die Flagge?</b><br>\r\n"
"<div role=\"group\" aria-labelledby=\"Frage1_text\">\r\n"
                          "<label><input class=\"field\"  type=\"checkbox\" name=\"Frage1_0\" value=\"set\"> Rot</label><br>\r\n"
                          "<label><input class=\"field\"  type=\"checkbox\" name=\"Frage1_1\" value=\"set\"> Gr\u00fcn</label><br>\r\n"
                          "<label><input class=\"field\"  type=\"checkbox\" name=\"Frage1_2\" value=\"set\"> \"Blau\"</label><br>\r\n"
"</div>\r\n"
                          "<hr height=\"1\" width=\"100%\">\r\n"
                          "\t</td>\r\n"
                          "</tr>\r\n");

    const QuestionPtr sure = single(QStringLiteral("Sicher?"),
                                    {{QStringLiteral("ja"), true}, {QStringLiteral("nein"), false}, {QStringLiteral("vielleicht"), false}});
    // The radio buttons share the name Frage<number> and carry the option index as their value, so
    // the form sends the index of the chosen option, not its text. The group div uses
    // role="radiogroup".
    QTest::newRow("single choice") << sure << false << 4
                                   << QStringLiteral("<tr>\r\n"
                                                     "<td class=\"link\"><b id=\"Frage4_text\">Sicher?</b><br>\r\n"
"<div role=\"radiogroup\" aria-labelledby=\"Frage4_text\">\r\n"
                                                     "<label><input type=\"radio\" name=\"Frage4\" value=\"0\"> ja</label><br>\r\n"
                                                     "<label><input type=\"radio\" name=\"Frage4\" value=\"1\"> nein</label><br>\r\n"
                                                     "<label><input type=\"radio\" name=\"Frage4\" value=\"2\"> vielleicht</label><br>\r\n"
"</div>\r\n"
                                                     "<hr height=\"1\" width=\"100%\">\r\n"
                                                     "\t</td>\r\n"
                                                     "</tr>\r\n");
    QTest::newRow("single choice, field class")
        << sure << true << 4
        << QStringLiteral("<tr>\r\n"
                          "<td class=\"link\"><b id=\"Frage4_text\">Sicher?</b><br>\r\n"
"<div role=\"radiogroup\" aria-labelledby=\"Frage4_text\">\r\n"
                          "<label><input class=\"field\"  type=\"radio\" name=\"Frage4\" value=\"0\"> ja</label><br>\r\n"
                          "<label><input class=\"field\"  type=\"radio\" name=\"Frage4\" value=\"1\"> nein</label><br>\r\n"
                          "<label><input class=\"field\"  type=\"radio\" name=\"Frage4\" value=\"2\"> vielleicht</label><br>\r\n"
"</div>\r\n"
                          "<hr height=\"1\" width=\"100%\">\r\n"
                          "\t</td>\r\n"
                          "</tr>\r\n");
    // A choice question without options gets neither the group div nor an id on its text, as with
    // free text without answers.
    QTest::newRow("single choice without options") << single(QStringLiteral("Nichts"), {}) << false << 3
                                                   << QStringLiteral("<tr>\r\n"
                                                                     "<td class=\"link\"><b>Nichts</b><br>\r\n"
                                                                     "<hr height=\"1\" width=\"100%\">\r\n"
                                                                     "\t</td>\r\n"
                                                                     "</tr>\r\n");

    // The hint is kept with the question but never written.
    QTest::newRow("picture and tip, hint not written")
        << with(simple(QStringLiteral("Wer ist das?"), {QStringLiteral("Goethe")}),
                [](Question &q) {
                    // with() applies the lambda to the question after it is built, so that fields
                    // the builders don't take can be set.
                    q.picture = QStringLiteral("http://example.org/bild.png");
                    q.tipLink = QStringLiteral("http://example.org/tipp.htm");
                    q.hint = QStringLiteral("geheimer Hinweis");
                })
        << false << 1
        << QStringLiteral("<tr><td><img src=\"http://example.org/bild.png\" border=\"0\" alt=\"Wer ist das?\"></td></tr>\r\n"
                          "<tr>\r\n"
                          "<td class=\"link\"><b id=\"Frage1_text\">Wer ist das?</b><br>\r\n"
                          "<input name=\"Frage1_0\" size=\"15\" maxlength=\"100\" type=\"text\" aria-labelledby=\"Frage1_text\"><br>\r\n"
                          "<a href=\"http://example.org/tipp.htm\" class=\"tip\" target=\"_blank\">Tipp</a><br>\r\n"
                          "<hr height=\"1\" width=\"100%\">\r\n"
                          "\t</td>\r\n"
                          "</tr>\r\n");
    // A blank picture or tip address is not treated as empty: both the picture row and the tip
    // link are written with the blank in them.
    QTest::newRow("picture and tip of a blank each") << with(single(QStringLiteral("Q"), {{QStringLiteral("a"), true}}),
                                                             [](Question &q) {
                                                                 q.picture = QStringLiteral(" ");
                                                                 q.tipLink = QStringLiteral(" ");
                                                             })
                                                     << false << 2
                                                     << QStringLiteral("<tr><td><img src=\" \" border=\"0\" alt=\"Q\"></td></tr>\r\n"
                                                                       "<tr>\r\n"
                                                                       "<td class=\"link\"><b id=\"Frage2_text\">Q</b><br>\r\n"
"<div role=\"radiogroup\" aria-labelledby=\"Frage2_text\">\r\n"
                                                                       "<label><input type=\"radio\" name=\"Frage2\" value=\"0\"> a</label><br>\r\n"
"</div>\r\n"
                                                                       "<a href=\" \" class=\"tip\" target=\"_blank\">Tipp</a><br>\r\n"
                                                                       "<hr height=\"1\" width=\"100%\">\r\n"
                                                                       "\t</td>\r\n"
                                                                       "</tr>\r\n");
}

void TestPageFragments::genCode()
{
    QFETCH(QuestionPtr, question);
    QFETCH(bool, css);
    QFETCH(int, number);
    QFETCH(QString, expected);
    // rows() is called without a Quiz, so no setting can affect the row. Only the question, css
    // and number do.
    QCOMPARE(QuestionMarkup::rows(*question, css, number), expected);
}

// ----------------------------------------------------------- question checks

void TestPageFragments::genScript_data()
{
    QTest::addColumn<QuestionPtr>("question");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");

    const QuestionPtr capital = simple(QStringLiteral("Hauptstadt?"), {QStringLiteral("Berlin"), QStringLiteral("Bonn")});
    // A free-text question gets one if-block per input, each naming its own field and focusing it,
    // with the default alert naming the question number. Each block ends with an empty line, so
    // blocks can be joined.
    QTest::newRow("free text, one check per field")
        << capital << 3
        << QStringLiteral("if(document.PRUVEX.Frage3_0.value == \"\")  {\r\n"
                          "alert(\"Sie haben Frage 3 nicht vollst\u00e4ndig ausgef\u00fcllt.\");\r\n"
                          "document.PRUVEX.Frage3_0.focus();\r\n"
                          "return false;\r\n"
                          "}\r\n"
                          "\r\n"
                          "if(document.PRUVEX.Frage3_1.value == \"\")  {\r\n"
                          "alert(\"Sie haben Frage 3 nicht vollst\u00e4ndig ausgef\u00fcllt.\");\r\n"
                          "document.PRUVEX.Frage3_1.focus();\r\n"
                          "return false;\r\n"
                          "}\r\n"
                          "\r\n");
    // The custom alert replaces the default in every block. Its double quotes get a backslash so
    // that the JavaScript string is not cut short.
    QTest::newRow("free text, custom alert in every check")
        << with(capital->clone(), [](Question &q) { q.alertText = QStringLiteral("Bitte \"beide\" St\u00e4dte!"); }) << 1
        << QStringLiteral("if(document.PRUVEX.Frage1_0.value == \"\")  {\r\n"
                          "alert(\"Bitte \\\"beide\\\" St\u00e4dte!\");\r\n"
                          "document.PRUVEX.Frage1_0.focus();\r\n"
                          "return false;\r\n"
                          "}\r\n"
                          "\r\n"
                          "if(document.PRUVEX.Frage1_1.value == \"\")  {\r\n"
                          "alert(\"Bitte \\\"beide\\\" St\u00e4dte!\");\r\n"
                          "document.PRUVEX.Frage1_1.focus();\r\n"
                          "return false;\r\n"
                          "}\r\n"
                          "\r\n");
    // No inputs means nothing to test, so the result is an empty string and no empty block.
    QTest::newRow("free text without answers") << simple(QStringLiteral("Leer"), {}) << 1 << QString();

    // The same three options, with only "a" right, serve the multiple-choice and single-choice
    // rows.
    const std::vector<AnswerOption> three = {{QStringLiteral("a"), true}, {QStringLiteral("b"), false}, {QStringLiteral("c"), false}};
    // A single if tests that all boxes are unchecked, joined by &&, and alerts once. Focus goes to
    // the first box, Frage1_0.
    QTest::newRow("multiple choice") << multi(QStringLiteral("M"), three) << 1
                                     << QStringLiteral("if (document.PRUVEX.Frage1_0.checked == false && "
                                                       "document.PRUVEX.Frage1_1.checked == false && "
                                                       "document.PRUVEX.Frage1_2.checked == false)\r\n"
                                                       "    {\r\n"
                                                       "alert(\"Sie haben Frage 1 nicht ausgef\u00fcllt.\");\r\n"
                                                       "     document.PRUVEX.Frage1_0.focus();\r\n"
                                                       "     return false;\r\n"
                                                       "    }\r\n"
                                                       "\r\n");
    // With one option the condition has no &&. The number 5 shows up only in the field names.
    QTest::newRow("multiple choice, custom alert")
        << with(multi(QStringLiteral("M"), {{QStringLiteral("a"), true}}), [](Question &q) { q.alertText = QStringLiteral("Kreuzen!"); })
        << 5
        << QStringLiteral("if (document.PRUVEX.Frage5_0.checked == false)\r\n"
                          "    {\r\n"
                          "alert(\"Kreuzen!\");\r\n"
                          "     document.PRUVEX.Frage5_0.focus();\r\n"
                          "     return false;\r\n"
                          "    }\r\n"
                          "\r\n");
    // Nothing to tick: a check would have nothing to test.
    QTest::newRow("multiple choice without options") << multi(QStringLiteral("M"), {}) << 2 << QString();

    // Several radio buttons of the same name form a list: the loop sets Option if any of them is
    // checked, and focus goes to element [0].
    QTest::newRow("single choice") << single(QStringLiteral("S"), three) << 2
                                   << QStringLiteral("var Option = false;\r\n"
                                                     "for (i = 0;  i < document.PRUVEX.Frage2.length;  i++)\r\n"
                                                     "  {\r\n"
                                                     "    if (document.PRUVEX.Frage2[ i ].checked)\r\n"
                                                     "        Option = true;\r\n"
                                                     "  }\r\n"
                                                     "  if (!Option)\r\n"
                                                     "  {\r\n"
                                                     "alert(\"Sie haben Frage 2 nicht ausgef\u00fcllt.\");\r\n"
                                                     "    document.PRUVEX.Frage2[0].focus();\r\n"
                                                     "    return (false);\r\n"
                                                     "  }\r\n"
                                                     "\r\n");
    // One radio button is the element itself, without length.
    QTest::newRow("single choice, one option")
        << single(QStringLiteral("S"), {{QStringLiteral("Ich stimme zu"), true}}) << 3
        << QStringLiteral("  if (!document.PRUVEX.Frage3.checked)\r\n"
                          "  {\r\n"
                          "alert(\"Sie haben Frage 3 nicht ausgef\u00fcllt.\");\r\n"
                          "    document.PRUVEX.Frage3.focus();\r\n"
                          "    return (false);\r\n"
                          "  }\r\n"
                          "\r\n");
    // Without options there is no radio button to check, so the result is empty.
    QTest::newRow("single choice without options") << single(QStringLiteral("S"), {}) << 3 << QString();
    // "</b>" is written as "<\/b>" so that the alert text cannot hold a "</" that would end the
    // script element. "<b>" stays as typed.
    QTest::newRow("single choice, custom alert")
        << with(single(QStringLiteral("S"), three), [](Question &q) { q.alertText = QStringLiteral("W\u00e4hlen Sie <b>eine</b>!"); })
        << 12
        << QStringLiteral("var Option = false;\r\n"
                          "for (i = 0;  i < document.PRUVEX.Frage12.length;  i++)\r\n"
                          "  {\r\n"
                          "    if (document.PRUVEX.Frage12[ i ].checked)\r\n"
                          "        Option = true;\r\n"
                          "  }\r\n"
                          "  if (!Option)\r\n"
                          "  {\r\n"
                          "alert(\"W\u00e4hlen Sie <b>eine<\\/b>!\");\r\n"
                          "    document.PRUVEX.Frage12[0].focus();\r\n"
                          "    return (false);\r\n"
                          "  }\r\n"
                          "\r\n");
}

void TestPageFragments::genScript()
{
    QFETCH(QuestionPtr, question);
    QFETCH(int, number);
    QFETCH(QString, expected);
    QCOMPARE(QuestionMarkup::check(*question, number), expected);
}

// --------------------------------------------------------------- script block

void TestPageFragments::formScript_data()
{
    QTest::addColumn<Questions>("questions");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QString>("expected");

    // Two options with the first one right, used for both a single- and a multiple-choice
    // question.
    const std::vector<AnswerOption> two = {{QStringLiteral("a"), true}, {QStringLiteral("b"), false}};

    // Neither question is required, so only the chkFormular frame and return(true) are left.
    // chkForEmail adds no address check, since neither chkShowAdress nor chkEmail is set.
    QTest::newRow("nothing required") << Questions{simple(QStringLiteral("F"), {QStringLiteral("x")}), multi(QStringLiteral("M"), two)}
                                      << QVariantMap{{"chkName", true}, {"chkForEmail", true}}
                                      << QStringLiteral("<script type=\"text/javascript\">\r\n"
                                                        "<!--\r\n"
                                                        "function chkFormular()\r\n"
                                                        "{\r\n"
                                                        "\r\n"
                                                        " return(true); }//--></script>\r\n");

    // Question 2 is optional but keeps its number; the address checks follow
    // the question checks.
    QTest::newRow("required 1 and 3, address check")
        << Questions{required(single(QStringLiteral("S"), two)), simple(QStringLiteral("F"), {QStringLiteral("x")}),
                     required(multi(QStringLiteral("M"), two))}
        << QVariantMap{{"chkShowAdress", true}, {"chkName", true}, {"chkForName", true}}
        << QStringLiteral("<script type=\"text/javascript\">\r\n"
                          "<!--\r\n"
                          "function chkFormular()\r\n"
                          "{\r\n"
                          "var Option = false;\r\n"
                          "for (i = 0;  i < document.PRUVEX.Frage1.length;  i++)\r\n"
                          "  {\r\n"
                          "    if (document.PRUVEX.Frage1[ i ].checked)\r\n"
                          "        Option = true;\r\n"
                          "  }\r\n"
                          "  if (!Option)\r\n"
                          "  {\r\n"
                          "alert(\"Sie haben Frage 1 nicht ausgef\u00fcllt.\");\r\n"
                          "    document.PRUVEX.Frage1[0].focus();\r\n"
                          "    return (false);\r\n"
                          "  }\r\n"
                          "\r\n"
                          "if (document.PRUVEX.Frage3_0.checked == false && document.PRUVEX.Frage3_1.checked == false)\r\n"
                          "    {\r\n"
                          "alert(\"Sie haben Frage 3 nicht ausgef\u00fcllt.\");\r\n"
                          "     document.PRUVEX.Frage3_0.focus();\r\n"
                          "     return false;\r\n"
                          "    }\r\n"
                          "\r\n"
                          "if(document.PRUVEX.LName.value == \"\")  {\r\n"
                          "      alert(\"Bitte das Feld Name ausf\u00fcllen.\")\r\n"
                          "      document.PRUVEX.LName.focus()\r\n"
                          "      return false; }\r\n"
                          "\r\n"
                          " return(true); }//--></script>\r\n");

    // Being required adds nothing when check() has nothing to test, so the frame stays empty.
    QTest::newRow("required free text without answers") << Questions{required(simple(QStringLiteral("F"), {}))} << QVariantMap{}
                                                        << QStringLiteral("<script type=\"text/javascript\">\r\n"
                                                                          "<!--\r\n"
                                                                          "function chkFormular()\r\n"
                                                                          "{\r\n"
                                                                          "\r\n"
                                                                          " return(true); }//--></script>\r\n");
}

void TestPageFragments::formScript()
{
    QFETCH(Questions, questions);
    QFETCH(QVariantMap, settings);
    QFETCH(QString, expected);
    // Settings are applied first and the questions added after, on a fresh Quiz each row.
    Quiz quiz;
    apply(quiz, settings);
    addQuestions(quiz, questions);
    QCOMPARE(PageGenerator(quiz).formScript(), expected);
}

// -------------------------------------------------------------- address block

void TestPageFragments::addressBlock_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QString>("expected");

    // chkShowAdress with no field chosen still writes the heading and an empty table.
    QTest::newRow("no field shown") << QVariantMap{{"chkShowAdress", true}}
                                    << QStringLiteral("<td>\r\n"
                                                      "<b>Bitte geben Sie hier Ihre Daten ein:</b>\r\n"
                                                      "<table width=\"100%\"  border=\"0\" cellspacing=\"1\" cellpadding=\"0\">\r\n"
                                                      "</table>\r\n"
                                                      "<hr height=\"1\" width=\"100%\"></td>\r\n");

    // PLZ comes before e-mail by the block's fixed order, whatever the order of the settings. Each
    // field has a label pointing at the id, and an input with the same name and id, size 25.
    QTest::newRow("PLZ and e-mail") << QVariantMap{{"chkShowAdress", true}, {"chkEmail", true}, {"chkPLZ", true}}
                                    << QStringLiteral("<td>\r\n"
                                                      "<b>Bitte geben Sie hier Ihre Daten ein:</b>\r\n"
                                                      "<table width=\"100%\"  border=\"0\" cellspacing=\"1\" cellpadding=\"0\">\r\n"
                                                      "  <tr>\r\n"
                                                      "    <td align=\"right\"><label for=\"LPLZ\">PLZ:</label></td>\r\n"
                                                      "    <td>&nbsp;<input name=\"LPLZ\" id=\"LPLZ\" type=\"text\" size=\"25\"></td>\r\n"
                                                      "  </tr>\r\n"
                                                      "  <tr>\r\n"
                                                      "    <td align=\"right\"><label for=\"LEMAIL\">E-Mail-Adresse:</label></td>\r\n"
                                                      "    <td>&nbsp;<input name=\"LEMAIL\" id=\"LEMAIL\" type=\"text\" size=\"25\"></td>\r\n"
                                                      "  </tr>\r\n"
                                                      "</table>\r\n"
                                                      "<hr height=\"1\" width=\"100%\"></td>\r\n");

    // Heading and label are plain text: shown as typed.
    QTest::newRow("field class, heading and label as typed")
        << QVariantMap{{"cboStandardFeld", false}, {"chkName", true}, {"edtHeader", "<i>Ihre \"Daten\"</i>"}, {"edtLName", "Name & Titel:"}}
        << QStringLiteral("<td>\r\n"
                          "<b>&lt;i>Ihre \"Daten\"&lt;/i></b>\r\n"
                          "<table width=\"100%\"  border=\"0\" cellspacing=\"1\" cellpadding=\"0\">\r\n"
                          "  <tr>\r\n"
                          "    <td align=\"right\"><label for=\"LName\">Name & Titel:</label></td>\r\n"
                          "    <td>&nbsp;<input class=\"field\"  name=\"LName\" id=\"LName\" type=\"text\" size=\"25\"></td>\r\n"
                          "  </tr>\r\n"
                          "</table>\r\n"
                          "<hr height=\"1\" width=\"100%\"></td>\r\n");

    // Like the row before it, this row does not set chkShowAdress and still gets the table, so
    // addressBlock() writes the block whatever that flag says. The seven fields keep the order
    // Name, Vorname, Strasse, PLZ, Ort, Land, E-Mail, with input names LName, LVorname, LStrasse,
    // LPLZ, LORT, LLAND and LEMAIL.
    QTest::newRow("all seven in their order") << QVariantMap{{"chkName", true}, {"chkVorname", true}, {"chkStrasse", true},
                                                             {"chkPLZ", true},  {"chkOrt", true},     {"chkLand", true},
                                                             {"chkEmail", true}}
                                              << QStringLiteral(
                                                     "<td>\r\n"
                                                     "<b>Bitte geben Sie hier Ihre Daten ein:</b>\r\n"
                                                     "<table width=\"100%\"  border=\"0\" cellspacing=\"1\" cellpadding=\"0\">\r\n"
                                                     "  <tr>\r\n"
                                                     "    <td align=\"right\"><label for=\"LName\">Ihr Name:</label></td>\r\n"
                                                     "    <td>&nbsp;<input name=\"LName\" id=\"LName\" type=\"text\" size=\"25\"></td>\r\n"
                                                     "  </tr>\r\n"
                                                     "  <tr>\r\n"
                                                     "    <td align=\"right\"><label for=\"LVorname\">Ihr Vorname:</label></td>\r\n"
                                                     "    <td>&nbsp;<input name=\"LVorname\" id=\"LVorname\" type=\"text\" size=\"25\"></td>\r\n"
                                                     "  </tr>\r\n"
                                                     "  <tr>\r\n"
                                                     "    <td align=\"right\"><label for=\"LStrasse\">Stra\u00dfe:</label></td>\r\n"
                                                     "    <td>&nbsp;<input name=\"LStrasse\" id=\"LStrasse\" type=\"text\" size=\"25\"></td>\r\n"
                                                     "  </tr>\r\n"
                                                     "  <tr>\r\n"
                                                     "    <td align=\"right\"><label for=\"LPLZ\">PLZ:</label></td>\r\n"
                                                     "    <td>&nbsp;<input name=\"LPLZ\" id=\"LPLZ\" type=\"text\" size=\"25\"></td>\r\n"
                                                     "  </tr>\r\n"
                                                     "  <tr>\r\n"
                                                     "    <td align=\"right\"><label for=\"LORT\">Ort:</label></td>\r\n"
                                                     "    <td>&nbsp;<input name=\"LORT\" id=\"LORT\" type=\"text\" size=\"25\"></td>\r\n"
                                                     "  </tr>\r\n"
                                                     "  <tr>\r\n"
                                                     "    <td align=\"right\"><label for=\"LLAND\">Land:</label></td>\r\n"
                                                     "    <td>&nbsp;<input name=\"LLAND\" id=\"LLAND\" type=\"text\" size=\"25\"></td>\r\n"
                                                     "  </tr>\r\n"
                                                     "  <tr>\r\n"
                                                     "    <td align=\"right\"><label for=\"LEMAIL\">E-Mail-Adresse:</label></td>\r\n"
                                                     "    <td>&nbsp;<input name=\"LEMAIL\" id=\"LEMAIL\" type=\"text\" size=\"25\"></td>\r\n"
                                                     "  </tr>\r\n"
                                                     "</table>\r\n"
                                                     "<hr height=\"1\" width=\"100%\"></td>\r\n");
}

void TestPageFragments::addressBlock()
{
    QFETCH(QVariantMap, settings);
    QFETCH(QString, expected);
    Quiz quiz;
    apply(quiz, settings);
    // addressBlock() gives just the <td> cell. Its surrounding row is not part of it.
    QCOMPARE(PageGenerator(quiz).addressBlock(), expected);
}

void TestPageFragments::addressScript_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QString>("expected");

    // A field that is shown but not marked required (here no chkForName) gets no check.
    QTest::newRow("nothing required") << QVariantMap{{"chkShowAdress", true}, {"chkName", true}} << QString();
    // The Ort input is named LORT, while the alert uses the plain field name "Ort". The block
    // needs both chkOrt to show the field and chkForOrt to require it.
    QTest::newRow("Ort tests LORT") << QVariantMap{{"chkShowAdress", true}, {"chkOrt", true}, {"chkForOrt", true}}
                                    << QStringLiteral("if(document.PRUVEX.LORT.value == \"\")  {\r\n"
                                                      "      alert(\"Bitte das Feld Ort ausf\u00fcllen.\")\r\n"
                                                      "      document.PRUVEX.LORT.focus()\r\n"
                                                      "      return false; }\r\n");
    // Required but not shown: chkForEmail without chkEmail gives no check, since the page would
    // have no LEMAIL input.
    QTest::newRow("required but not shown") << QVariantMap{{"chkShowAdress", true}, {"chkForEmail", true}} << QString();
    // A check of a field that is not on the page would fail on every send.
    QTest::newRow("checked without the block") << QVariantMap{{"chkShowAdress", false}, {"chkName", true}, {"chkForName", true}}
                                               << QString();
    // rdEnd set to false puts the block at no position, so no check is written. The other rows
    // leave rdEnd at the fixture default, under which checks are written.
    QTest::newRow("block at no position")
        << QVariantMap{{"chkShowAdress", true}, {"rdEnd", false}, {"chkName", true}, {"chkForName", true}} << QString();
    // The checks follow the table order, so Strasse comes before E-Mail even though e-mail is set
    // first. Vorname is shown but not required and gets nothing. The alert says "E-Mail", not the
    // table label "E-Mail-Adresse".
    QTest::newRow("table order, own input each")
        << QVariantMap{{"chkShowAdress", true}, {"chkEmail", true}, {"chkForEmail", true}, {"chkStrasse", true}, {"chkForStr", true},
                       {"chkVorname", true}}
        << QStringLiteral("if(document.PRUVEX.LStrasse.value == \"\")  {\r\n"
                          "      alert(\"Bitte das Feld Stra\u00dfe ausf\u00fcllen.\")\r\n"
                          "      document.PRUVEX.LStrasse.focus()\r\n"
                          "      return false; }\r\n"
                          "if(document.PRUVEX.LEMAIL.value == \"\")  {\r\n"
                          "      alert(\"Bitte das Feld E-Mail ausf\u00fcllen.\")\r\n"
                          "      document.PRUVEX.LEMAIL.focus()\r\n"
                          "      return false; }\r\n");
}

void TestPageFragments::addressScript()
{
    QFETCH(QVariantMap, settings);
    QFETCH(QString, expected);
    Quiz quiz;
    apply(quiz, settings);
    // Unlike formScript(), addressScript() gives only the if-blocks, without the function frame
    // and without a trailing empty line.
    QCOMPARE(PageGenerator(quiz).addressScript(), expected);
}

// ------------------------------------------------------------ hidden fields

void TestPageFragments::questionLists()
{
    // Four questions cover all three types plus a free text with no answers. The second text holds
    // markup and an ampersand, and the Ä of the third tests the Latin-1 encoding.
    Quiz quiz;
    addQuestions(quiz, {
                           simple(QStringLiteral("Hauptstadt?"), {QStringLiteral("Berlin"), QStringLiteral("Bonn")}),
                           single(QStringLiteral("<span style=\"color:#FF0000\">Tom & Jerry</span>"),
                                  {{QStringLiteral("ja"), false}, {QStringLiteral("nein"), false}, {QStringLiteral("vielleicht"), true}}),
                           multi(QStringLiteral("Obst?"), {{QStringLiteral("\u00c4pfel"), true}, {QStringLiteral("Birnen"), true}}),
                           simple(QStringLiteral("Leer"), {}),
                       });
    // One generator feeds all five field lists, so every list sees the same questions in the same
    // order.
    const PageGenerator gen(quiz);

    // The hidden fields number questions from 0 by position, while the question rows and checks
    // number them from 1. The value is the type name.
    QCOMPARE(gen.questionTypeFields(), QStringLiteral("  <input type=\"hidden\" name=\"typeFrage0\" value=\"TSimpleQuestion\">\r\n"
                                                    "  <input type=\"hidden\" name=\"typeFrage1\" value=\"TSingleQuestion\">\r\n"
                                                    "  <input type=\"hidden\" name=\"typeFrage2\" value=\"TMultiQuestion\">\r\n"
                                                    "  <input type=\"hidden\" name=\"typeFrage3\" value=\"TSimpleQuestion\">\r\n"));
    // The count is the number of expected answers or options, so the free text without answers
    // gets 0, not a skipped field.
    QCOMPARE(gen.answerCountFields(), QStringLiteral("  <input type=\"hidden\" name=\"countFrage0\" value=\"2\">\r\n"
                                                   "  <input type=\"hidden\" name=\"countFrage1\" value=\"3\">\r\n"
                                                   "  <input type=\"hidden\" name=\"countFrage2\" value=\"2\">\r\n"
                                                   "  <input type=\"hidden\" name=\"countFrage3\" value=\"0\">\r\n"));
    // The question text is escaped for the attribute, so that the browser
    // sends it exactly as typed.
    QCOMPARE(gen.questionTextFields(), QStringLiteral("  <input type=\"hidden\" name=\"beschrFrage0\" value=\"Hauptstadt?\">\r\n"
                                                    "  <input type=\"hidden\" name=\"beschrFrage1\" value=\""
                                                    "&lt;span style=&quot;color:#FF0000&quot;&gt;Tom &amp; Jerry&lt;/span&gt;\">\r\n"
                                                    "  <input type=\"hidden\" name=\"beschrFrage2\" value=\"Obst?\">\r\n"
                                                    "  <input type=\"hidden\" name=\"beschrFrage3\" value=\"Leer\">\r\n"));
    // All options of the choice questions, base64 of their ISO-8859-1 bytes;
    // nothing for the free-text questions.
    QCOMPARE(gen.allAnswerFields(), QStringLiteral("  <input type=\"hidden\" name=\"FA_USER_1_0\" value=\"amE=\">\r\n"
                                                 "  <input type=\"hidden\" name=\"FA_USER_1_1\" value=\"bmVpbg==\">\r\n"
                                                 "  <input type=\"hidden\" name=\"FA_USER_1_2\" value=\"dmllbGxlaWNodA==\">\r\n"
                                                 "  <input type=\"hidden\" name=\"FA_USER_2_0\" value=\"xHBmZWw=\">\r\n"
                                                 "  <input type=\"hidden\" name=\"FA_USER_2_1\" value=\"QmlybmVu\">\r\n"));
    // FA<index> holds the right answers, scrambled and then base64. Its values equal those of the
    // matching rows in rightAnswers. The free text without answers gets a field with an empty
    // value.
    QCOMPARE(gen.rightAnswerFields(),
             QStringLiteral("  <input type=\"hidden\" name=\"FA0\" value=\"VXJle355NFV4eXk=\">\r\n"
                            "  <input type=\"hidden\" name=\"FA1\" value=\"JWthfnJ7e3J+dH9j\">\r\n"
                            "  <input type=\"hidden\" name=\"FA2\" value=\"UWV2cHIkSCdr02dxcns0UWV2cHIkSCZrVX5leXJ5\">\r\n"
                            "  <input type=\"hidden\" name=\"FA3\" value=\"\">\r\n"));

    // With no questions every list is an empty string, not a lone line break.
    const Quiz empty;
    const PageGenerator none(empty);
    QCOMPARE(none.questionTypeFields(), QString());
    QCOMPARE(none.answerCountFields(), QString());
    QCOMPARE(none.questionTextFields(), QString());
    QCOMPARE(none.rightAnswerFields(), QString());
    QCOMPARE(none.allAnswerFields(), QString());
}

// The values before scrambling and encoding are in the row names.
void TestPageFragments::rightAnswers_data()
{
    QTest::addColumn<Questions>("questions");
    QTest::addColumn<QString>("expected");

    // A free text without answers, used to put the choice question at index 1. There its hidden
    // field is FA1, while its radio buttons are named Frage2.
    const QuestionPtr filler = simple(QStringLiteral("F"), {});
    // The answers of a free-text question are joined with # into one value before scrambling.
    QTest::newRow("free text: Berlin#Bonn") << Questions{simple(QStringLiteral("F"), {QStringLiteral("Berlin"), QStringLiteral("Bonn")})}
                                            << QStringLiteral("  <input type=\"hidden\" name=\"FA0\" value=\"VXJle355NFV4eXk=\">\r\n");
    // No answers gives an empty value, and the field itself is still written.
    QTest::newRow("free text without answers: empty")
        << Questions{filler} << QStringLiteral("  <input type=\"hidden\" name=\"FA0\" value=\"\">\r\n");
    // A multiple-choice question with no right option still gets its field, with an empty value.
    QTest::newRow("multiple choice, none right: empty")
        << Questions{multi(QStringLiteral("M"), {{QStringLiteral("a"), false}, {QStringLiteral("b"), false}})}
        << QStringLiteral("  <input type=\"hidden\" name=\"FA0\" value=\"\">\r\n");
    // Each right option is written as Frage<number>_<index>|text, joined with #. The number counts
    // from 1 as in the checkbox names, and the index counts from 0.
    QTest::newRow("multiple choice, 0 and 2 right: Frage1_0|Rot#Frage1_2|Blau")
        << Questions{multi(QStringLiteral("M"),
                           {{QStringLiteral("Rot"), true}, {QStringLiteral("Gelb"), false}, {QStringLiteral("Blau"), true}})}
        << QStringLiteral("  <input type=\"hidden\" name=\"FA0\" value=\"UWV2cHImSCdrRXhjNFFldnByJkgla1V7dmI=\">\r\n");
    // A single-choice answer is index|text. Since the value goes through the Latin-1 encoding, the
    // ä becomes a single byte in it.
    QTest::newRow("single choice at 1, third right: 2|B\u00e4r")
        << Questions{filler,
                     single(QStringLiteral("S"),
                            {{QStringLiteral("Hund"), false}, {QStringLiteral("Katze"), false}, {QStringLiteral("B\u00e4r"), true}})}
        << QStringLiteral("  <input type=\"hidden\" name=\"FA0\" value=\"\">\r\n"
                          "  <input type=\"hidden\" name=\"FA1\" value=\"JWtV82U=\">\r\n");
    // Each right option of a single-choice question gets its own field, so the name FA1 appears
    // twice rather than one value being joined with #.
    QTest::newRow("single choice, first and third right: 0|ja, 2|vielleicht")
        << Questions{filler, single(QStringLiteral("S"),
                                    {{QStringLiteral("ja"), true}, {QStringLiteral("nein"), false}, {QStringLiteral("vielleicht"), true}})}
        << QStringLiteral("  <input type=\"hidden\" name=\"FA0\" value=\"\">\r\n"
                          "  <input type=\"hidden\" name=\"FA1\" value=\"J2t9dg==\">\r\n"
                          "  <input type=\"hidden\" name=\"FA1\" value=\"JWthfnJ7e3J+dH9j\">\r\n");
    // Unlike multiple choice, a single-choice question with no right option gets no field at all.
    QTest::newRow("single choice, none right: no field")
        << Questions{filler, single(QStringLiteral("S"), {{QStringLiteral("ja"), false}, {QStringLiteral("nein"), false}})}
        << QStringLiteral("  <input type=\"hidden\" name=\"FA0\" value=\"\">\r\n");
}

void TestPageFragments::rightAnswers()
{
    QFETCH(Questions, questions);
    QFETCH(QString, expected);
    Quiz quiz;
    addQuestions(quiz, questions);
    QCOMPARE(PageGenerator(quiz).rightAnswerFields(), expected);
}

void TestPageFragments::errorPages_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QString>("expected");

    // Without a captcha error page nothing is written, even with the captcha turned on.
    QTest::newRow("empty, captcha on") << QVariantMap{{"chkCaptcha", true}} << QString();
    // The address is only base64-encoded, without scrambling, unlike the FA fields.
    QTest::newRow("address, Base64 not scrambled")
        << QVariantMap{{"CaptchaErrorPage", "http://localhost/fehler.htm"}}
        << QStringLiteral("  <input type=\"hidden\" name=\"settings_error_captcha\" value=\"aHR0cDovL2xvY2FsaG9zdC9mZWhsZXIuaHRt\">\r\n");
    // Only the captcha error page has a field. The IP and file error pages leave the result empty.
    QTest::newRow("other error pages are not written")
        << QVariantMap{{"IPErrorPage", "http://localhost/ip.htm"}, {"FileErrorPage", "http://localhost/datei.htm"}} << QString();
}

void TestPageFragments::errorPages()
{
    QFETCH(QVariantMap, settings);
    QFETCH(QString, expected);
    Quiz quiz;
    apply(quiz, settings);
    QCOMPARE(PageGenerator(quiz).errorPageFields(), expected);
}

// ---------------------------------------------------------------- captcha row

void TestPageFragments::captchaBlock()
{
    Quiz quiz;
    // Sets the flag directly rather than through apply().
    quiz.setFlag(SettingKey::chkCaptcha, true);
    PageGenerator gen(quiz);
    // The form-id source is swapped for a fixed number so that the id is known. newFormId() draws
    // from that source and returns the number as text.
    gen.setFormIdSource([] { return 4711; });
    QCOMPARE(gen.newFormId(), QStringLiteral("4711"));
    // The image address holds the id last drawn by newFormId(), so newFormId() must come before
    // captchaBlock(). The block is 14 lines, each ending in CR LF.
    QCOMPARE(gen.captchaBlock(),
             QStringLiteral(
                 "<tr>\r\n"
                 "<td colspan=\"2\">\r\n"
                 "<table>\r\n"
                 "  <td class=\"my\" align=\"right\" valign=\"middle\"><p class=\"my\"><label for=\"captcha_input\">Spam-Schutz</label></p></td>\r\n"
                 "  <td class=\"my\" valign=\"middle\">\r\n"
                 " <table width=\"100%\"  border=\"0\" cellspacing=\"0\" cellpadding=\"00\">\r\n"
                 "<tr valign=\"middle\">\r\n"
                 " <td width=\"20%\"><input type=\"text\" name=\"captcha_input\" id=\"captcha_input\" size=\"10\" maxlength=\"5\"></td>\r\n"
                 " <td width=\"80%\">&nbsp;<img src=\"http://localhost:8080/quiz/v13/captcha_img.php?id=4711\" border=\"1\" alt=\"Sicherheitscode\" class=\"captcha\"></td></td>\r\n"
                 "</tr>\r\n"
                 "</table>\r\n"
                 "</table>\r\n"
                 "</td>\r\n"
                 "</tr>\r\n"));
}

// Lines 4, 8 and 9 of the captcha row.
void TestPageFragments::captchaLines_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QString>("captionLine");
    QTest::addColumn<QString>("inputLine");
    QTest::addColumn<QString>("imageLine");

    const QString caption = QStringLiteral("  <td class=\"my\" align=\"right\" valign=\"middle\"><p class=\"my\"><label for=\"captcha_input\">Spam-Schutz</label></p></td>");
    const QString input =
        QStringLiteral(" <td width=\"20%\"><input type=\"text\" name=\"captcha_input\" id=\"captcha_input\" size=\"10\" maxlength=\"5\"></td>");
    // Here the field class comes after maxlength with a single blank, unlike the question inputs,
    // where it comes first with two blanks.
    QTest::newRow("field class") << QVariantMap{{"cboStandardFeld", false}} << caption
                                 << QStringLiteral(
                                        " <td width=\"20%\"><input type=\"text\" name=\"captcha_input\" id=\"captcha_input\" size=\"10\" maxlength=\"5\""
                                        " class=\"field\"></td>")
                                 << QStringLiteral(
                                        " <td width=\"80%\">&nbsp;<img src=\"http://localhost:8080/quiz/v13/captcha_img.php?id=4711\""
                                        " border=\"1\" alt=\"Sicherheitscode\" class=\"captcha\"></td></td>");
    // The caption is escaped as text: each "<" that opens a tag becomes &lt;, and ">" stays.
    QTest::newRow("caption")
        << QVariantMap{{"edtCaptchaText1", "Bitte <b>Code</b> eingeben"}}
        << QStringLiteral("  <td class=\"my\" align=\"right\" valign=\"middle\"><p class=\"my\"><label for=\"captcha_input\">Bitte &lt;b>Code&lt;/b> eingeben</label></p></td>")
        << input
        << QStringLiteral(" <td width=\"80%\">&nbsp;<img src=\"http://localhost:8080/quiz/v13/captcha_img.php?id=4711\""
                          " border=\"1\" alt=\"Sicherheitscode\" class=\"captcha\"></td></td>");
    // An address without quiz.php is used as it stands, with ?id= and the form id appended.
    QTest::newRow("address without quiz.php")
        << QVariantMap{{"cboFormMailer", "https://example.org/cgi-bin/auswertung.pl"}} << caption << input
        << QStringLiteral(" <td width=\"80%\">&nbsp;<img src=\"https://example.org/cgi-bin/auswertung.pl?id=4711\""
                          " border=\"1\" alt=\"Sicherheitscode\" class=\"captcha\"></td></td>");
    // The replacement is case-sensitive: QUIZ.PHP in capitals stays.
    QTest::newRow("QUIZ.PHP in capitals unchanged")
        << QVariantMap{{"cboFormMailer", "http://example.org/QUIZ.PHP"}} << caption << input
        << QStringLiteral(" <td width=\"80%\">&nbsp;<img src=\"http://example.org/QUIZ.PHP?id=4711\" border=\"1\" alt=\"Sicherheitscode\" class=\"captcha\"></td></td>");
    // Every "quiz.php" is replaced, the one inside the host name included, not just the file name.
    QTest::newRow("every quiz.php replaced")
        << QVariantMap{{"cboFormMailer", "http://quiz.php.example.org/quiz.php"}} << caption << input
        << QStringLiteral(" <td width=\"80%\">&nbsp;<img src=\"http://captcha_img.php.example.org/captcha_img.php?id=4711\""
                          " border=\"1\" alt=\"Sicherheitscode\" class=\"captcha\"></td></td>");
}

void TestPageFragments::captchaLines()
{
    QFETCH(QVariantMap, settings);
    QFETCH(QString, captionLine);
    QFETCH(QString, inputLine);
    QFETCH(QString, imageLine);
    Quiz quiz;
    apply(quiz, settings);
    PageGenerator gen(quiz);
    gen.setFormIdSource([] { return 4711; });
    // The returned id is not needed here. The call only draws the id that captchaBlock() writes.
    gen.newFormId();
    // The block ends in CR LF, so the last item of the split is empty.
    const QStringList lines = gen.captchaBlock().split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 15); // 14 lines and the empty rest after the last CR LF
    QCOMPARE(lines.at(3), captionLine);
    QCOMPARE(lines.at(7), inputLine);
    QCOMPARE(lines.at(8), imageLine);
}

// ------------------------------------------------------------------ escaping

// Each context escapes only what would not stand for itself there.
void TestPageFragments::escaping_data()
{
    // context chooses one of the PageText functions in escaping(). "alt" falls to the last branch
    // there.
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // "&" followed by a blank, a lone "<" or ">" and single quotes stand for themselves in all
    // three HTML contexts, so nothing changes.
    const QString harmless = QStringLiteral("Fragen & Antworten, a < b > c, 'x'");
    for (const char *context : {"text", "attribute", "markup"})
        QTest::addRow("%s: harmless text unchanged", context) << context << harmless << harmless;
    // In text, "<" is escaped where it starts a comment or a tag, and the ">" after it stays.
    QTest::newRow("text: comment and end tag") << "text" << QStringLiteral("Quiz <!-- Teil 1 </title>")
                                               << QStringLiteral("Quiz &lt;!-- Teil 1 &lt;/title>");
    // "&" is escaped before "amp;", "#65;" or a name such as "copy", so that a reference shows as
    // typed and is not turned into its character.
    QTest::newRow("text: tag and references") << "text" << QStringLiteral("<b>&amp; &#65; &copy")
                                              << QStringLiteral("&lt;b>&amp;amp; &amp;#65; &amp;copy");
    // In an attribute the double quote becomes &quot;, a reference is escaped as in text, and
    // "<!--" becomes "&lt;!--" so that the FORMID placeholder is no longer a comment. "<b>" stays.
    QTest::newRow("attribute: quote, reference, placeholder")
        << "attribute" << QStringLiteral("Los \"jetzt\" &amp; <!-- FORMID --> <b>")
        << QStringLiteral("Los &quot;jetzt&quot; &amp;amp; &lt;!-- FORMID --> <b>");
    // A comment opener with no closer would hide the rest of the page, so it shows as text.
    QTest::newRow("markup: lone comment shows") << "markup" << QStringLiteral("a <!-- b") << QStringLiteral("a &lt;!-- b");
    // A closed comment stays. Only the later "<!--" without a closer is escaped.
    QTest::newRow("markup: closed comment stays") << "markup" << QStringLiteral("a <!-- b --> c <!-- d")
                                                  << QStringLiteral("a <!-- b --> c &lt;!-- d");
    // "<!-->" and "<!--->" count as closed comments, as HTML parsers treat them, so nothing is
    // escaped.
    QTest::newRow("markup: empty comments are closed") << "markup" << QStringLiteral("<!--> <!---> <i>x</i>")
                                                       << QStringLiteral("<!--> <!---> <i>x</i>");
    // "--!>" ends a comment as well, so the comment counts as closed.
    QTest::newRow("markup: --!> closes") << "markup" << QStringLiteral("<!-- a --!> b") << QStringLiteral("<!-- a --!> b");
    // A raw-text element without its end tag would make the rest of the
    // page its text: its start tag shows instead. Complete ones stay.
    for (const char *element : {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "noscript", "SCRIPT"})
        QTest::addRow("markup: unended <%s> shows", element)
            << "markup" << QStringLiteral("a <%1 class=\"x\">b").arg(QLatin1String(element))
            << QStringLiteral("a &lt;%1 class=\"x\">b").arg(QLatin1String(element));
    // End tags match without regard to case and may have blanks before ">". Inside script, "<b"
    // and "</p>" do not end the element.
    QTest::newRow("markup: whole elements stay")
        << "markup" << QStringLiteral("<style>b { color: red }</style><script>if (a<b) x(\"</p>\")</script><textarea>1 < 2</TEXTAREA >")
        << QStringLiteral("<style>b { color: red }</style><script>if (a<b) x(\"</p>\")</script><textarea>1 < 2</TEXTAREA >");
    // plaintext has no end tag in HTML, so its start tag is always escaped.
    QTest::newRow("markup: plaintext never ends") << "markup" << QStringLiteral("<plaintext>a</plaintext>")
                                                  << QStringLiteral("&lt;plaintext>a</plaintext>");
    // Inside a script, "<!--<script>" makes HTML parsers skip the next "</script>", so the element
    // never ends. Its start tag and the "<!--" show as text.
    QTest::newRow("markup: a script whose end tag is hidden in <!--<script>")
        << "markup" << QStringLiteral("<script><!--<script></script>x") << QStringLiteral("&lt;script>&lt;!--<script></script>x");
    // An end tag with attributes still ends the element, and the quoted ">" inside it does not end
    // the tag early.
    QTest::newRow("markup: an end tag with attributes ends the element")
        << "markup" << QStringLiteral("<title>T</title x=\">\">") << QStringLiteral("<title>T</title x=\">\">");
    // A ">" inside a quoted attribute value does not end the tag. A tag whose quote never closes
    // shows as text.
    QTest::newRow("markup: unended tags and declarations show")
        << "markup" << QStringLiteral("a <b title=\"x>y\">b</b> <i class=\"c") << QStringLiteral("a <b title=\"x>y\">b</b> &lt;i class=\"c");
    // "</" at the very end opens an end tag that never finishes, so it shows as text.
    QTest::newRow("markup: an end tag cut short shows") << "markup" << QStringLiteral("x </") << QStringLiteral("x &lt;/");
    // "<!" and "<?" without a closing ">" show as text.
    QTest::newRow("markup: <! and <? without end show") << "markup" << QStringLiteral("<!DOCTYPE <?php") << QStringLiteral("&lt;!DOCTYPE &lt;?php");
    // Inside a closed comment "<script>" is just comment text, so nothing needs escaping.
    QTest::newRow("markup: a comment holding a tag is whole")
        << "markup" << QStringLiteral("<!-- <script> -->x") << QStringLiteral("<!-- <script> -->x");
    // A "<" followed by a blank, a digit or nothing opens no tag and stays.
    QTest::newRow("markup: < that opens nothing stays") << "markup" << QStringLiteral("1 < 2, a<3, <") << QStringLiteral("1 < 2, a<3, <");
    QTest::newRow("js: quotes, backslash, line breaks")
        << "js" << QStringLiteral("Sag \"Ja\"\r\n'Tab\\t' \u2028\u2029 \\")
        << QStringLiteral("Sag \\\"Ja\\\"\\r\\n'Tab\\\\t' \\u2028\\u2029 \\\\");
    // "</" becomes "<\/" and "<!--" becomes "<\!--", so neither the end of the script nor the
    // placeholder shows up inside the string.
    QTest::newRow("js: end of the script, placeholder")
        << "js" << QStringLiteral("</script><b>x</b><!-- FORMID -->") << QStringLiteral("<\\/script><b>x<\\/b><\\!-- FORMID -->");
    QTest::newRow("js: harmless text unchanged") << "js" << QStringLiteral("Bitte 'eine' w\u00e4hlen & <b>!")
                                                 << QStringLiteral("Bitte 'eine' w\u00e4hlen & <b>!");
    // The alt text is what the browser shows of the question.
    QTest::newRow("alt: an unended comment shows") << "alt" << QStringLiteral("Was bedeutet <!-- in HTML?")
                                                   << QStringLiteral("Was bedeutet &lt;!-- in HTML?");
    // alt removes tags. A ">" inside a quoted attribute does not end the tag, so only the link
    // text is left.
    QTest::newRow("alt: > inside a quoted attribute") << "alt" << QStringLiteral("<a href=\"x>y\">Frage</a>") << QStringLiteral("Frage");
    // The contents of script, style and title and whole comments are dropped along with their
    // tags.
    QTest::newRow("alt: scripts, styles and comments left out")
        << "alt" << QStringLiteral("A<script>var b = \"<b>\";</script><style>i{}</style><!-- c > d -->B<title>T</title>")
        << QStringLiteral("AB");
    // A textarea's tags are removed and its text kept, with "<" left as typed.
    QTest::newRow("alt: a textarea shows its text") << "alt" << QStringLiteral("Frage <textarea>1 < 2</textarea>")
                                                    << QStringLiteral("Frage 1 < 2");
    // A script start tag with no end tag is not a tag that can be removed, so it shows as text
    // along with what follows.
    QTest::newRow("alt: an unended script shows") << "alt" << QStringLiteral("x <script>y") << QStringLiteral("x &lt;script>y");
    // CR LF becomes one blank, the double quote becomes &quot; for the attribute, and the
    // reference &auml; is kept.
    QTest::newRow("alt: tags left out") << "alt" << QStringLiteral("Wie <b>hoch</b> ist \"er\"?\r\n&auml;")
                                        << QStringLiteral("Wie hoch ist &quot;er&quot;? &auml;");
}

void TestPageFragments::escaping()
{
    QFETCH(QString, context);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QString actual;
    // Text, attribute, markup and js map to their own functions. Any other context name falls to
    // markupAsAttribute, which the "alt" rows use.
    if (context == QLatin1String("text"))
        actual = PageText::htmlText(text);
    else if (context == QLatin1String("attribute"))
        actual = PageText::htmlAttribute(text);
    else if (context == QLatin1String("markup"))
        actual = PageText::htmlMarkup(text);
    else if (context == QLatin1String("js"))
        actual = PageText::jsString(text);
    else
        actual = PageText::markupAsAttribute(text);
    QCOMPARE(actual, expected);
}

// Each unended start tag is looked at once: texts of many of them (scripts
// with "<!--" and "<script" in them included) are written at once, not in
// time that grows with the square of their length (which took half a
// minute for these).
void TestPageFragments::manyUnendedElementsTakeLinearTime()
{
    // Each piece, repeated, leaves a long run of start tags or comment openers with no end.
    for (const QString &piece : {QStringLiteral("<script><!--<script>"), QStringLiteral("<textarea>x"), QStringLiteral("<!--"), QStringLiteral("<b")}) {
        // The count is 300000 divided by the piece length, so each text is about 300000
        // characters. "<script><!--<script>" (20 characters) is repeated 15000 times and "<b"
        // 150000 times.
        const QString text = piece.repeated(300000 / int(piece.size()));
        QElapsedTimer timer;
        timer.start();
        const QString markup = PageText::htmlMarkup(text);
        // The limit is 5000 ms, and the piece goes into the failure message.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(piece));
        // Nothing in it reaches past its end: every "<" of a start tag shows.
        QCOMPARE(markup.count(QStringLiteral("&lt;")), text.count(QLatin1Char('<')));
    }
}

// ------------------------------------------------------- scrambling, base64

void TestPageFragments::scramble_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // "true" and "false" stand unencoded in the page: printable ASCII
    // without quotes, ampersand or angle brackets.
    QTest::newRow("true") << QStringLiteral("true") << QStringLiteral("cebr");
    // Each character changes on its own, so the length stays: "false" becomes "qv{dr".
    QTest::newRow("false") << QStringLiteral("false") << QStringLiteral("qv{dr");
    // The empty string is scrambled to the empty string.
    QTest::newRow("empty") << QString() << QString();
    // ä (U+00E4) becomes ó (U+00F3) and stays a single character.
    QTest::newRow("umlaut") << QStringLiteral("\u00e4") << QStringLiteral("\u00f3");
    // The euro sign U+20AC becomes U+20BB: the high byte 0x20 is kept.
    QTest::newRow("only the low byte changes") << QStringLiteral("\u20ac") << QStringLiteral("\u20bb");
}

void TestPageFragments::scramble()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Handoff::scramble(text), expected);
    // Scrambling the expected value must give back the text, so scramble() is its own inverse, and
    // the same function undoes it.
    QCOMPARE(Handoff::scramble(expected), text);
}

void TestPageFragments::base64_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Empty text gives empty base64, with no padding.
    QTest::newRow("empty") << QString() << QString();
    // Four bytes are one full group of three plus one left over, which gives two characters and
    // "==".
    QTest::newRow("ASCII, padded") << QStringLiteral("Quiz") << QStringLiteral("UXVpeg==");
    // ä is encoded as its one Latin-1 byte, not as UTF-8, so a single byte gives "5A==".
    QTest::newRow("umlaut as one byte") << QStringLiteral("\u00e4") << QStringLiteral("5A==");
    // Characters outside Latin-1 become "?" before encoding, so "a€b" is encoded as the three
    // bytes of "a?b".
    QTest::newRow("euro sign becomes ?") << QStringLiteral("a\u20acb") << QStringLiteral("YT9i");
    // ü and ß stay one byte each, while Ω becomes "?".
    QTest::newRow("omega becomes ?") << QStringLiteral("Gr\u00fc\u00dfe \u03a9") << QStringLiteral("R3L832UgPw==");
    // The long text yields one line of base64 with no line breaks; the expected string is only
    // split in the source.
    QTest::newRow("long text on one line")
        << QStringLiteral("Vielen Dank f\u00fcr die Teilnahme an unserem Quiz. Vielen Dank f\u00fcr die Teilnahme an unserem Quiz.")
        << QStringLiteral("VmllbGVuIERhbmsgZvxyIGRpZSBUZWlsbmFobWUgYW4gdW5zZXJlbSBRdWl6LiBWaWVsZW4gRGFuayBm/"
                          "HIgZGllIFRlaWxuYWhtZSBhbiB1bnNlcmVtIFF1aXou");
}

void TestPageFragments::base64()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Handoff::base64(text), expected);
}

// QTEST_GUILESS_MAIN builds main() on a QCoreApplication, with no GUI. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPageFragments)
#include "tst_pagefragments.moc"
