// The quiz document in memory: the settings table, the colour converter,
// the Quiz model (initial state, flags, colours and their cascade, taking
// over a loaded quiz), the question objects and the 8-bit code page.

#include "freetextquestion.h"
#include "testkeys.h"
#include "multiplechoicequestion.h"
#include "questionlist.h"
#include "singlechoicequestion.h"
#include "quiz.h"
#include "rgbtohtml.h"
#include "settings.h"
#include "textcodec.h"

#include <QSet>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QString kRequiredSuffix = QStringLiteral("/quiz/v13/quiz.php");

// Packs red into the low byte, green into bits 8 to 15 and blue into bits 16 to 23. For example,
// rgb(0x12, 0x34, 0x56) is 0x563412. The colour text reads red first, so the text "000080" has the
// value 0x800000.
ColorValue rgb(int r, int g, int b)
{
    return ColorValue(r) | ColorValue(g) << 8 | ColorValue(b) << 16;
}

// Turns each recorded emission into the name in its first argument, so a test can compare the
// signalled keys and their order as a plain string list.
QStringList spiedKeys(const QSignalSpy &spy)
{
    QStringList keys;
    for (const QList<QVariant> &args : spy)
        keys << (args.at(0).canConvert<SettingKey>() && args.at(0).metaType() == QMetaType::fromType<SettingKey>()
                     ? Settings::keyName(args.at(0).value<SettingKey>())
                     : args.at(0).toString());
    return keys;
}

} // namespace

// Qt Test runs each private slot as one test. A slot ending in _data adds rows with QTest::newRow,
// and the slot of the same name then runs once per row, reading the columns with QFETCH.
class TestQuizDocument : public QObject
{
    Q_OBJECT

private slots:
    // The settings table
    void settingsTableHasEveryKeyOnce();
    void settingKinds_data();
    void settingKinds();
    void flagsInitiallyOn();
    void numberRanges_data();
    void numberRanges();
    void itemLists();
    void parseFlag_data();
    void parseFlag();

    // The colour converter
    void freshConverterIsBlack();
    void setHtmlAccepted_data();
    void setHtmlAccepted();
    void setHtmlRejected_data();
    void setHtmlRejected();
    void setColor_data();
    void setColor();
    void colorTextCaseIsTheSameColor();

    // The Quiz model
    void initialTexts_data();
    void initialTexts();
    void initialFlagsAndExtSettings();
    void initialColorValues_data();
    void initialColorValues();
    void setTextSignalsRealChangesOnly();
    void setTextIgnoresFlags();
    void radioRule_data();
    void radioRule();
    void extSettingsMapToTheirKeys();
    void colorCascade_data();
    void colorCascade();
    void typingIntoAColorEditLeavesItsButton();
    void buttonWritesCanonicalTextOnRealChangeOnly();
    void colorsFromTextsSetsAllEightPairs();
    void takeFromSignalsChangedKeysOnly();
    void copySettingsFromLeavesQuestions();

    // Questions
    void createQuestionByClassName_data();
    void createQuestionByClassName();
    void newQuestionIsEmpty();
    void questionListOwnsAndMoves();

    // The 8-bit code page
    void codePage_data();
    void codePage();
    void latin1_data();
    void latin1();
};

// ---------------------------------------------------------------------------
// The settings table

void TestQuizDocument::settingsTableHasEveryKeyOnce()
{
    // The table must hold exactly 77 definitions, and count() and all().size() must agree on that
    // number.
    QCOMPARE(Settings::count(), 77);
    QCOMPARE(int(Settings::all().size()), 77);
    QSet<QString> keys;
    int ext = 0;
    // For every position: the key text is unique, keyOf maps it back to that position, def returns
    // a reference into the same table (checked by address), and the stored id equals the position.
    // Together these show that a SettingKey is a plain index into all().
    for (int i = 0; i < Settings::count(); ++i) {
        const QString key = QString::fromLatin1(Settings::all()[size_t(i)].key);
        QVERIFY2(!keys.contains(key), qPrintable(key));
        keys.insert(key);
        QCOMPARE(Settings::keyOf(key), std::optional<SettingKey>(SettingKey(i)));
        QCOMPARE(&Settings::def(SettingKey(i)), &Settings::all()[size_t(i)]);
        QCOMPARE(Settings::all()[size_t(i)].id, SettingKey(i));
        if (Settings::all()[size_t(i)].store == SettingStore::Ext)
            ++ext;
    }
    // Exactly nine definitions live in the ExtSettings store. The rest are checked as Window in
    // the rows below.
    QCOMPARE(ext, 9);
    // Keys are compared exactly.
    QVERIFY(!Settings::keyOf(QStringLiteral("edtformtitel")));
    QVERIFY(!Settings::keyOf(QStringLiteral("cboBGColor")));
    QVERIFY(!Settings::keyOf(QString()));
}

void TestQuizDocument::settingKinds_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("store");

    // Kinds and stores are compared as ints because the rows carry them in int columns.
    const int window = int(SettingStore::Window);
    const int ext = int(SettingStore::Ext);
    // Names that mislead.
    QTest::newRow("cboStandardButton") << "cboStandardButton" << int(SettingKind::Flag) << window;
    QTest::newRow("cboStandardFeld") << "cboStandardFeld" << int(SettingKind::Flag) << window;
    QTest::newRow("edtRahmenFormField") << "edtRahmenFormField" << int(SettingKind::Choice) << window;
    QTest::newRow("cboRahmenFormField") << "cboRahmenFormField" << int(SettingKind::Choice) << window;
    // One of each other kind.
    QTest::newRow("memoEinleitung") << "memoEinleitung" << int(SettingKind::Lines) << window;
    QTest::newRow("edtSizeFormField") << "edtSizeFormField" << int(SettingKind::Number) << window;
    QTest::newRow("edtHintergrundButton") << "edtHintergrundButton" << int(SettingKind::Color) << window;
    QTest::newRow("edtTabWidth") << "edtTabWidth" << int(SettingKind::Text) << window;
    QTest::newRow("cboFormMailer") << "cboFormMailer" << int(SettingKind::Choice) << window;
    // The nine settings of ExtSettings.
    QTest::newRow("encoding") << "encoding" << int(SettingKind::List) << ext;
    QTest::newRow("IPErrorPage") << "IPErrorPage" << int(SettingKind::Text) << ext;
    QTest::newRow("FileErrorPage") << "FileErrorPage" << int(SettingKind::Text) << ext;
    QTest::newRow("CaptchaErrorPage") << "CaptchaErrorPage" << int(SettingKind::Text) << ext;
    QTest::newRow("ProjectSettings_author") << "ProjectSettings_author" << int(SettingKind::Text) << ext;
    QTest::newRow("ProjectSettings_comment") << "ProjectSettings_comment" << int(SettingKind::Lines) << ext;
    QTest::newRow("ProjectSettings_title") << "ProjectSettings_title" << int(SettingKind::Text) << ext;
    QTest::newRow("ProjectSettings_company") << "ProjectSettings_company" << int(SettingKind::Text) << ext;
    QTest::newRow("ProjectSettings_url") << "ProjectSettings_url" << int(SettingKind::Text) << ext;
}

void TestQuizDocument::settingKinds()
{
    QFETCH(QString, key);
    QFETCH(int, kind);
    QFETCH(int, store);
    const SettingDef *def = &Settings::def(settingKey(key));
    QCOMPARE(int(def->kind), kind);
    QCOMPARE(int(def->store), store);
}

// Walks the whole table and looks only at flags. Each flag's initial text must be "-1" (on) or "0"
// (off), and nothing else.
void TestQuizDocument::flagsInitiallyOn()
{
    QSet<QString> on;
    int flags = 0;
    for (const SettingDef &def : Settings::all()) {
        if (def.kind != SettingKind::Flag)
            continue;
        ++flags;
        const QString initial = QString::fromLatin1(def.initial);
        QVERIFY2(initial == QLatin1String("-1") || initial == QLatin1String("0"), def.key);
        if (initial == QLatin1String("-1"))
            on.insert(QString::fromLatin1(def.key));
    }
    // There are exactly 25 flags, and only the five named below start on.
    QCOMPARE(flags, 25);
    const QSet<QString> expected = {QStringLiteral("rdEnd"), QStringLiteral("chkShowAuswertung"), QStringLiteral("chkShowPicDiagramm"),
                                    QStringLiteral("cboStandardButton"), QStringLiteral("cboStandardFeld")};
    QCOMPARE(on, expected);
}

void TestQuizDocument::numberRanges_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("hasRange");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");

    // Only these two number settings carry a range, 0 to 50. The other number settings here have
    // hasRange false, and their minimum and maximum columns are ignored.
    QTest::newRow("edtSizeHeader") << "edtSizeHeader" << true << 0 << 50;
    QTest::newRow("edtSizeForm") << "edtSizeForm" << true << 0 << 50;
    QTest::newRow("edtStaerkeButton") << "edtStaerkeButton" << false << 0 << 0;
    QTest::newRow("edtStaerkeFormField") << "edtStaerkeFormField" << false << 0 << 0;
    QTest::newRow("edtSizeFormField") << "edtSizeFormField" << false << 0 << 0;
}

void TestQuizDocument::numberRanges()
{
    QFETCH(QString, key);
    QFETCH(bool, hasRange);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    const SettingDef *def = &Settings::def(settingKey(key));
    QCOMPARE(def->kind, SettingKind::Number);
    QCOMPARE(def->hasRange, hasRange);
    // Bounds are compared only when a range exists, so the 0, 0 in rows without a range are
    // placeholders.
    if (hasRange) {
        QCOMPARE(def->minimum, minimum);
        QCOMPARE(def->maximum, maximum);
    }
}

void TestQuizDocument::itemLists()
{
    // Each list is compared in full and in order, text exactly as stored, so a choice index maps
    // to the same item.
    QCOMPARE(Settings::items(ItemList::Fonts),
             QStringList({"Arial,Helvetica,Geneva", "Verdana,Arial,Geneva", "Comic Sans MS,Sans Serif,Geneva", "Times New Roman,Serif",
                          "Trebuchet MS,Verdana,Geneva"}));
    QCOMPARE(Settings::items(ItemList::BorderStyles),
             QStringList({"dotted", "dashed", "solid", "groove", "double", "rigde", "inset", "outset"}));
    QCOMPARE(Settings::items(ItemList::Units), QStringList({"px", "pc", "in", "cm", "mm", "em", "ex"}));
    QCOMPARE(Settings::items(ItemList::Encodings), QStringList({"iso-8859-1", "utf-8"}));
    // Choice settings refer to their list by an ItemList value rather than holding their own copy.
    QCOMPARE(Settings::def(SettingKey::edtRahmenFormField).items, ItemList::BorderStyles);
    QCOMPARE(Settings::def(SettingKey::cboSchriftFormEinheit).items, ItemList::Units);
    QCOMPARE(Settings::def(SettingKey::cboFontFormField).items, ItemList::Fonts);
}

void TestQuizDocument::parseFlag_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isFlag");
    QTest::addColumn<bool>("on");

    // Any integer counts as a flag: nonzero is on, zero is off whatever its sign or leading zeros.
    // "true" and "false" are accepted in any letter case.
    QTest::newRow("-1") << "-1" << true << true;
    QTest::newRow("0") << "0" << true << false;
    QTest::newRow("1") << "1" << true << true;
    QTest::newRow("42") << "42" << true << true;
    QTest::newRow("00") << "00" << true << false;
    QTest::newRow("+0") << "+0" << true << false;
    QTest::newRow("-0") << "-0" << true << false;
    QTest::newRow("true") << "true" << true << true;
    QTest::newRow("TRUE") << "TRUE" << true << true;
    QTest::newRow("True") << "True" << true << true;
    QTest::newRow("False") << "False" << true << false;
    QTest::newRow("fALSE") << "fALSE" << true << false;
    // Anything else is rejected, including blanks around an otherwise valid text, a lone sign, a
    // decimal point and words other than true or false.
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("abc") << "abc" << false << false;
    QTest::newRow("leading blank") << " 1" << false << false;
    QTest::newRow("trailing blank") << "1 " << false << false;
    QTest::newRow("sign only") << "-" << false << false;
    QTest::newRow("decimal point") << "1.0" << false << false;
    QTest::newRow("yes") << "yes" << false << false;
    QTest::newRow("true with blank") << "true " << false << false;
}

void TestQuizDocument::parseFlag()
{
    QFETCH(QString, text);
    QFETCH(bool, isFlag);
    QFETCH(bool, on);
    // A value that is no flag must not touch the output.
    bool value = !on;
    const bool before = value;
    QCOMPARE(Settings::parseFlag(text, &value), isFlag);
    QCOMPARE(value, isFlag ? on : before);
}

// ---------------------------------------------------------------------------
// The colour converter

void TestQuizDocument::freshConverterIsBlack()
{
    // A converter that was never set holds 0 and reports the six-digit text "000000".
    RgbToHtml c;
    QCOMPARE(c.color(), ColorValue(0));
    QCOMPARE(c.text(), QStringLiteral("000000"));
}

void TestQuizDocument::setHtmlAccepted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ColorValue>("value");

    // setText keeps the text exactly as given, letter case included, and takes the value from it.
    // "1a2B3c" gives rgb(0x1A, 0x2B, 0x3C), which is 0x3C2B1A.
    QTest::newRow("mixed case kept") << "1a2B3c" << rgb(0x1A, 0x2B, 0x3C);
    QTest::newRow("upper") << "FF8040" << rgb(0xFF, 0x80, 0x40);
    QTest::newRow("lower") << "ff8040" << rgb(0xFF, 0x80, 0x40);
    QTest::newRow("black") << "000000" << ColorValue(0);
    QTest::newRow("white") << "ffffff" << ColorValue(0xFFFFFF);
    // In "000080" the last pair is blue, which lands in the top byte of the value: 0x800000.
    QTest::newRow("navy is blue") << "000080" << ColorValue(0x800000);
}

void TestQuizDocument::setHtmlAccepted()
{
    QFETCH(QString, text);
    QFETCH(ColorValue, value);
    RgbToHtml c;
    // The converter is first set to another colour, so matching values prove setText replaced it
    // rather than leaving a fresh black.
    c.setColor(rgb(1, 2, 3));
    c.setText(text);
    QCOMPARE(c.color(), value);
    QCOMPARE(c.text(), text);
}

void TestQuizDocument::setHtmlRejected_data()
{
    QTest::addColumn<QString>("text");

    // A text is rejected unless it is exactly six ASCII hex digits. This shuts out wrong lengths,
    // non-hex letters, blanks, a leading '#', signs, fullwidth digits and umlauts.
    QTest::newRow("empty") << "";
    QTest::newRow("five characters") << "12345";
    QTest::newRow("seven characters") << "1234567";
    QTest::newRow("GG0000") << "GG0000";
    QTest::newRow("blank inside") << "12 456";
    QTest::newRow("leading hash") << "#12345";
    QTest::newRow("with hash") << "#123456";
    QTest::newRow("sign") << "-12345";
    QTest::newRow("fullwidth digits") << QString::fromUtf8("１２３４５６");
    QTest::newRow("umlaut") << QString::fromUtf8("ä12345");
}

void TestQuizDocument::setHtmlRejected()
{
    QFETCH(QString, text);
    RgbToHtml c;
    // A valid text is set first. After the rejected text, both the value 0xC0B0A0 and the
    // mixed-case text "a0B0c0" must still be there, so rejection changes nothing.
    c.setText(QStringLiteral("a0B0c0"));
    c.setText(text);
    QCOMPARE(c.color(), rgb(0xA0, 0xB0, 0xC0));
    QCOMPARE(c.text(), QStringLiteral("a0B0c0"));

    // The value of a rejected text is black.
    QCOMPARE(Colors::valueOf(text), ColorValue(0));
}

void TestQuizDocument::setColor_data()
{
    QTest::addColumn<ColorValue>("value");
    QTest::addColumn<QString>("text");

    // setColor writes upper-case RRGGBB. Red comes first in the text even though it is the low
    // byte of the value.
    QTest::newRow("red 00 green 80 blue FF") << rgb(0x00, 0x80, 0xFF) << "0080FF";
    // rgb(0x0C, 0x0B, 0x0A) is the value 0x0A0B0C, yet its text is "0C0B0A". This row catches a
    // converter that prints the value's bytes in memory order.
    QTest::newRow("byte order") << rgb(0x0C, 0x0B, 0x0A) << "0C0B0A";
    QTest::newRow("black") << ColorValue(0) << "000000";
    QTest::newRow("white") << ColorValue(0xFFFFFF) << "FFFFFF";
    QTest::newRow("upper-case digits") << rgb(0xab, 0xcd, 0xef) << "ABCDEF";
}

void TestQuizDocument::setColor()
{
    QFETCH(ColorValue, value);
    QFETCH(QString, text);
    RgbToHtml c;
    c.setColor(value);
    QCOMPARE(c.color(), value);
    QCOMPARE(c.text(), text);
    // Colors::textOf must agree with the converter for every row.
    QCOMPARE(Colors::textOf(value), text);
}

void TestQuizDocument::colorTextCaseIsTheSameColor()
{
    // Letter case does not change the parsed value, and textOf always writes upper case. So
    // "c0c0c0" read and written back comes out as "C0C0C0".
    QCOMPARE(Colors::valueOf(QStringLiteral("c0c0c0")), Colors::valueOf(QStringLiteral("C0C0C0")));
    QCOMPARE(Colors::textOf(Colors::valueOf(QStringLiteral("c0c0c0"))), QStringLiteral("C0C0C0"));
    QCOMPARE(Colors::fromRgb(0x12, 0x34, 0x56), rgb(0x12, 0x34, 0x56));
    const ColorValue c = rgb(0x12, 0x34, 0x56);
    // red, green and blue undo rgb's packing byte by byte.
    QCOMPARE(Colors::red(c), 0x12);
    QCOMPARE(Colors::green(c), 0x34);
    QCOMPARE(Colors::blue(c), 0x56);
}

// ---------------------------------------------------------------------------
// The Quiz model

void TestQuizDocument::initialTexts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // Each row is a text that a freshly built Quiz must report, umlauts and ß included.
    QTest::newRow("edtFormTitel") << "edtFormTitel"
                                  << "Online Quiz";
    QTest::newRow("edtSizeHeader") << "edtSizeHeader"
                                   << "12";
    QTest::newRow("edtSizeForm") << "edtSizeForm"
                                 << "10";
    QTest::newRow("edtTabWidth") << "edtTabWidth"
                                 << "500";
    QTest::newRow("memoEinleitung") << "memoEinleitung"
                                    << "Willkommen zu unserem Online Quiz";
    // Some texts start empty, and text() returns them as empty strings.
    QTest::newRow("memoTextEnde") << "memoTextEnde"
                                  << "";
    QTest::newRow("edtLStr") << "edtLStr" << QString::fromUtf8("Straße:");
    QTest::newRow("edtHeader") << "edtHeader"
                               << "Bitte geben Sie hier Ihre Daten ein:";
    QTest::newRow("edtEMail") << "edtEMail"
                              << "";
    QTest::newRow("edtBetreff") << "edtBetreff"
                                << "Online Quiz";
    QTest::newRow("memoAuswertung") << "memoAuswertung" << QString::fromUtf8("Vielen Dank für die Teilnahme an unserem Quiz.");
    QTest::newRow("edtCaptchaText1") << "edtCaptchaText1"
                                     << "Spam-Schutz";
    QTest::newRow("edtCancelButton") << "edtCancelButton" << QString::fromUtf8("Zurücksetzen");
    QTest::newRow("edtSizeFormField") << "edtSizeFormField"
                                      << "12";
    QTest::newRow("cboRahmenButton") << "cboRahmenButton"
                                     << "solid";
    QTest::newRow("cboSchriftFormEinheit") << "cboSchriftFormEinheit"
                                           << "px";
    // Colour texts in the case of the table, not rewritten by the buttons.
    QTest::newRow("edtHGColor") << "edtHGColor"
                                << "C0C0C0";
    QTest::newRow("edtTextColor") << "edtTextColor"
                                  << "000080";
    QTest::newRow("edtHintergrundButton") << "edtHintergrundButton"
                                          << "a0a0a4";
    QTest::newRow("edtHGFormField") << "edtHGFormField"
                                    << "a0a0a4";
    // A flag reads as its file text.
    QTest::newRow("rdEnd") << "rdEnd"
                           << "-1";
    QTest::newRow("rdBegin") << "rdBegin"
                             << "0";
}

void TestQuizDocument::initialTexts()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    Quiz quiz;
    // Each row builds a new Quiz, so no row sees changes from another.
    QCOMPARE(quiz.text(settingKey(key)), value);
}

void TestQuizDocument::initialFlagsAndExtSettings()
{
    Quiz quiz;
    // The initial flags match the table: rdEnd and the four other flags start on, and the rest
    // checked here start off.
    QVERIFY(quiz.flag(SettingKey::rdEnd));
    QVERIFY(!quiz.flag(SettingKey::rdBegin));
    QVERIFY(quiz.flag(SettingKey::chkShowAuswertung));
    QVERIFY(quiz.flag(SettingKey::chkShowPicDiagramm));
    QVERIFY(quiz.flag(SettingKey::cboStandardButton));
    QVERIFY(quiz.flag(SettingKey::cboStandardFeld));
    QVERIFY(!quiz.flag(SettingKey::chkShowAdress));
    QVERIFY(!quiz.flag(SettingKey::chkShowUserCorrectAnswers));
    QVERIFY(!quiz.flag(SettingKey::chkCaptcha));
    QVERIFY(!quiz.flag(SettingKey::chkPrintButton));

    const QString mailer = quiz.text(SettingKey::cboFormMailer);
    // The initial form mailer is pinned only by its scheme and path suffix. The host between them
    // is not checked.
    QVERIFY2(mailer.startsWith(QLatin1String("http://")) && mailer.endsWith(kRequiredSuffix), qPrintable(mailer));

    // All nine ExtSettings fields start empty, and a new quiz has no questions.
    const ExtSettings ext = quiz.extSettings();
    for (const QString &v :
         {ext.encoding, ext.projectProperties.author, ext.projectProperties.comment, ext.projectProperties.title, ext.projectProperties.company,
          ext.projectProperties.url, ext.errorPages.IPErrorPage, ext.errorPages.FileErrorPage, ext.errorPages.CaptchaErrorPage})
        QVERIFY2(v.isEmpty(), qPrintable(v));
    QVERIFY(quiz.questions().isEmpty());
}

void TestQuizDocument::initialColorValues_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<ColorValue>("value");

    // The initial button colours are the values of the initial edit texts. For example,
    // edtTextColor "000080" gives cboTextColor rgb(0, 0, 0x80), and edtHGColor "C0C0C0" gives
    // silver.
    QTest::newRow("cboBGColor silver") << "cboBGColor" << rgb(0xC0, 0xC0, 0xC0);
    QTest::newRow("cboHeadingColor black") << "cboHeadingColor" << ColorValue(0);
    QTest::newRow("cboTextColor navy") << "cboTextColor" << rgb(0, 0, 0x80);
    QTest::newRow("cboTabColor white") << "cboTabColor" << rgb(0xFF, 0xFF, 0xFF);
    QTest::newRow("cboColorHGButton grey") << "cboColorHGButton" << rgb(0xA0, 0xA0, 0xA4);
    QTest::newRow("cboButtonColor black") << "cboButtonColor" << ColorValue(0);
    QTest::newRow("cboHGFormField grey") << "cboHGFormField" << rgb(0xA0, 0xA0, 0xA4);
    QTest::newRow("cboColorFormField black") << "cboColorFormField" << ColorValue(0);
}

void TestQuizDocument::initialColorValues()
{
    QFETCH(QString, button);
    QFETCH(ColorValue, value);
    Quiz quiz;
    // Buttons are looked up by their name as a string, not by SettingKey.
    QCOMPARE(quiz.color(button), value);
}

void TestQuizDocument::setTextSignalsRealChangesOnly()
{
    Quiz quiz;
    QSignalSpy spy(&quiz, &Quiz::settingChanged);
    // Setting the text the key already holds is not a change and emits nothing.
    quiz.setText(SettingKey::edtFormTitel, QStringLiteral("Online Quiz"));
    QCOMPARE(spy.count(), 0);
    // Two blanks differ from the old title, so exactly one settingChanged carries edtFormTitel.
    // The text is stored untrimmed.
    quiz.setText(SettingKey::edtFormTitel, QStringLiteral("  "));
    QCOMPARE(spiedKeys(spy), QStringList{"edtFormTitel"});
    // Text is kept exactly, blanks, line breaks and markup included.
    QCOMPARE(quiz.text(SettingKey::edtFormTitel), QStringLiteral("  "));
    const QString markup = QStringLiteral("<p style=\"x\">a\r\nb</p>");
    quiz.setText(SettingKey::memoTextEnde, markup);
    QCOMPARE(quiz.text(SettingKey::memoTextEnde), markup);
    // A number field holds any text a file brings.
    quiz.setText(SettingKey::edtSizeHeader, QStringLiteral("abc"));
    QCOMPARE(quiz.text(SettingKey::edtSizeHeader), QStringLiteral("abc"));
}

void TestQuizDocument::setTextIgnoresFlags()
{
    Quiz quiz;
    QSignalSpy spy(&quiz, &Quiz::settingChanged);
    // setText on a flag key and setFlag on a text key both leave the value as it was and emit
    // nothing. Texts and flags can each be changed only through their own setter.
    quiz.setText(SettingKey::rdEnd, QStringLiteral("0"));
    QVERIFY(quiz.flag(SettingKey::rdEnd));
    quiz.setFlag(SettingKey::edtFormTitel, true);
    QCOMPARE(quiz.text(SettingKey::edtFormTitel), QStringLiteral("Online Quiz"));
    QCOMPARE(spy.count(), 0);
}

void TestQuizDocument::radioRule_data()
{
    QTest::addColumn<bool>("beginBefore");
    QTest::addColumn<bool>("endBefore");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("beginAfter");
    QTest::addColumn<bool>("endAfter");
    QTest::addColumn<QStringList>("signalled");

    // rdBegin and rdEnd work as a radio pair. Turning one on turns the other off, signalled after
    // the key itself. Turning one off leaves the other alone, so both can be off. Setting a value
    // that is already held emits nothing.
    QTest::newRow("rdBegin on turns rdEnd off") << false << true << "rdBegin" << true << true << false << QStringList{"rdBegin", "rdEnd"};
    QTest::newRow("rdEnd on turns rdBegin off") << true << false << "rdEnd" << true << false << true << QStringList{"rdEnd", "rdBegin"};
    QTest::newRow("rdEnd on again changes nothing") << false << true << "rdEnd" << true << false << true << QStringList{};
    QTest::newRow("rdEnd off leaves rdBegin off") << false << true << "rdEnd" << false << false << false << QStringList{"rdEnd"};
    QTest::newRow("rdBegin off leaves rdEnd off") << true << false << "rdBegin" << false << false << false << QStringList{"rdBegin"};
    QTest::newRow("rdBegin on from both off") << false << false << "rdBegin" << true << true << false << QStringList{"rdBegin"};
    // Any other flag is outside the pair and changes only itself.
    QTest::newRow("another flag leaves both") << false << true << "chkShowAdress" << true << false << true << QStringList{"chkShowAdress"};
}

void TestQuizDocument::radioRule()
{
    QFETCH(bool, beginBefore);
    QFETCH(bool, endBefore);
    QFETCH(QString, key);
    QFETCH(bool, on);
    QFETCH(bool, beginAfter);
    QFETCH(bool, endAfter);
    QFETCH(QStringList, signalled);

    // A new quiz has rdEnd on and rdBegin off. Turning rdBegin on switches rdEnd off through the
    // radio rule, which gives the begin-on, end-off start. The state with both on is never needed
    // and cannot be reached.
    Quiz quiz;
    // Reach the state before: both off is possible only by turning one off.
    if (beginBefore)
        quiz.setFlag(SettingKey::rdBegin, true);
    if (!endBefore)
        quiz.setFlag(SettingKey::rdEnd, false);
    QCOMPARE(quiz.flag(SettingKey::rdBegin), beginBefore);
    QCOMPARE(quiz.flag(SettingKey::rdEnd), endBefore);

    // The spy starts only after the setup, so the compared list holds only the signals of the flag
    // under test, in emission order.
    QSignalSpy spy(&quiz, &Quiz::settingChanged);
    quiz.setFlag(settingKey(key), on);
    QCOMPARE(quiz.flag(SettingKey::rdBegin), beginAfter);
    QCOMPARE(quiz.flag(SettingKey::rdEnd), endAfter);
    QCOMPARE(spiedKeys(spy), signalled);
}

// setExtSettings stores each field under its own setting key, where text() can read it.
// extSettings reads all nine back unchanged, CR LF included.
void TestQuizDocument::extSettingsMapToTheirKeys()
{
    Quiz quiz;
    ExtSettings e;
    e.encoding = QStringLiteral("utf-8");
    e.projectProperties.author = QStringLiteral("A");
    e.projectProperties.comment = QStringLiteral("C\r\nC");
    e.projectProperties.title = QStringLiteral("T");
    e.projectProperties.company = QStringLiteral("F");
    e.projectProperties.url = QStringLiteral("U");
    e.errorPages.IPErrorPage = QStringLiteral("IP");
    e.errorPages.FileErrorPage = QStringLiteral("FILE");
    e.errorPages.CaptchaErrorPage = QStringLiteral("CAPTCHA");
    quiz.setExtSettings(e);

    const QList<QPair<QString, QString>> expected = {
        {"encoding", "utf-8"},          {"ProjectSettings_author", "A"},  {"ProjectSettings_comment", "C\r\nC"},
        {"ProjectSettings_title", "T"}, {"ProjectSettings_company", "F"}, {"ProjectSettings_url", "U"},
        {"IPErrorPage", "IP"},          {"FileErrorPage", "FILE"},        {"CaptchaErrorPage", "CAPTCHA"},
    };
    for (const auto &kv : expected)
        QCOMPARE(quiz.text(settingKey(kv.first)), kv.second);

    const ExtSettings back = quiz.extSettings();
    QCOMPARE(back.encoding, e.encoding);
    QCOMPARE(back.projectProperties.author, e.projectProperties.author);
    QCOMPARE(back.projectProperties.comment, e.projectProperties.comment);
    QCOMPARE(back.projectProperties.title, e.projectProperties.title);
    QCOMPARE(back.projectProperties.company, e.projectProperties.company);
    QCOMPARE(back.projectProperties.url, e.projectProperties.url);
    QCOMPARE(back.errorPages.IPErrorPage, e.errorPages.IPErrorPage);
    QCOMPARE(back.errorPages.FileErrorPage, e.errorPages.FileErrorPage);
    QCOMPARE(back.errorPages.CaptchaErrorPage, e.errorPages.CaptchaErrorPage);
}

// The four rows of the cascade, on a Design pair and on a CSS pair.
void TestQuizDocument::colorCascade_data()
{
    // Columns are: the colour edit, its button, the button colour before, the text typed into the
    // edit, the button colour and edit text after colorToButton, and whether colorChanged fires.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("button");
    QTest::addColumn<ColorValue>("buttonBefore");
    QTest::addColumn<QString>("editText");
    QTest::addColumn<ColorValue>("buttonAfter");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<bool>("colorSignal");

    const ColorValue silver = rgb(0xC0, 0xC0, 0xC0);
    const ColorValue navy = rgb(0, 0, 0x80);
    // A valid text with a different colour moves the button to that colour and rewrites the edit
    // in canonical upper case. The same colour in other letters changes nothing, and the edit
    // keeps the typed case.
    QTest::newRow("valid, other colour") << "edtHGColor"
                                         << "cboBGColor" << silver << "ff0000" << rgb(0xFF, 0, 0) << "FF0000" << true;
    QTest::newRow("valid, same colour in other case") << "edtHGColor"
                                                      << "cboBGColor" << silver << "c0c0c0" << silver << "c0c0c0" << false;
    // A rejected or empty text turns a non-black button black and rewrites the edit to "000000".
    // If the button is already black, nothing changes and the bad text stays.
    QTest::newRow("rejected, button not black") << "edtTextColor"
                                                << "cboTextColor" << navy << "xyz" << ColorValue(0) << "000000" << true;
    QTest::newRow("rejected, button black") << "edtHeaderColor"
                                            << "cboHeadingColor" << ColorValue(0) << "xyz" << ColorValue(0) << "xyz" << false;
    QTest::newRow("empty, button not black") << "edtTabColor"
                                             << "cboTabColor" << rgb(0xFF, 0xFF, 0xFF) << "" << ColorValue(0) << "000000" << true;
    // CSS pairs follow the same four rules as the design pairs.
    QTest::newRow("CSS pair, valid") << "edtHintergrundButton"
                                     << "cboColorHGButton" << rgb(0xA0, 0xA0, 0xA4) << "ff8040" << rgb(0xFF, 0x80, 0x40) << "FF8040"
                                     << true;
    QTest::newRow("CSS pair, same colour") << "edtHGFormField"
                                           << "cboHGFormField" << rgb(0xA0, 0xA0, 0xA4) << "A0a0A4" << rgb(0xA0, 0xA0, 0xA4) << "A0a0A4"
                                           << false;
    QTest::newRow("CSS pair, rejected, not black")
        << "edtHGFormField"
        << "cboHGFormField" << rgb(0xA0, 0xA0, 0xA4) << "1234567" << ColorValue(0) << "000000" << true;
    QTest::newRow("CSS pair, rejected, black") << "edtColorFormField"
                                               << "cboColorFormField" << ColorValue(0) << "#00ff0" << ColorValue(0) << "#00ff0" << false;
}

void TestQuizDocument::colorCascade()
{
    QFETCH(QString, edit);
    QFETCH(QString, button);
    QFETCH(ColorValue, buttonBefore);
    QFETCH(QString, editText);
    QFETCH(ColorValue, buttonAfter);
    QFETCH(QString, textAfter);
    QFETCH(bool, colorSignal);

    Quiz quiz;
    QCOMPARE(quiz.color(button), buttonBefore);
    // The text is typed before the spies start, so only the effects of colorToButton are counted.
    quiz.setText(settingKey(edit), editText);
    QSignalSpy colors(&quiz, &Quiz::colorChanged);
    QSignalSpy settings(&quiz, &Quiz::settingChanged);
    quiz.colorToButton(settingKey(edit));
    QCOMPARE(quiz.color(button), buttonAfter);
    QCOMPARE(quiz.text(settingKey(edit)), textAfter);
    QCOMPARE(colors.count(), colorSignal ? 1 : 0);
    if (colorSignal)
        QCOMPARE(colors.at(0).at(0).toString(), button);
    // settingChanged fires for the edit exactly when colorToButton rewrote its text, and never
    // otherwise.
    QCOMPARE(spiedKeys(settings), textAfter == editText ? QStringList() : QStringList{edit});
}

void TestQuizDocument::typingIntoAColorEditLeavesItsButton()
{
    Quiz quiz;
    // Typing alone never moves a button. Both buttons keep their initial black and silver until
    // colorToButton or colorsFromTexts runs.
    quiz.setText(SettingKey::edtFarbeButton, QStringLiteral("ff0000"));
    quiz.setText(SettingKey::edtHGColor, QStringLiteral("00ff00"));
    QCOMPARE(quiz.color(QStringLiteral("cboButtonColor")), ColorValue(0));
    QCOMPARE(quiz.color(QStringLiteral("cboBGColor")), rgb(0xC0, 0xC0, 0xC0));
}

void TestQuizDocument::buttonWritesCanonicalTextOnRealChangeOnly()
{
    Quiz quiz;
    quiz.setText(SettingKey::edtFarbeButton, QStringLiteral("typed"));
    // setColor on a button writes its colour into the paired edit as canonical text, replacing
    // whatever was typed. For example, rgb(0x12, 0xAB, 0xCD) gives "12ABCD".
    quiz.setColor(QStringLiteral("cboButtonColor"), rgb(0x12, 0xAB, 0xCD));
    QCOMPARE(quiz.text(SettingKey::edtFarbeButton), QStringLiteral("12ABCD"));
    QCOMPARE(quiz.color(QStringLiteral("cboButtonColor")), rgb(0x12, 0xAB, 0xCD));

    // Setting the colour it already has is no change: the edit keeps its text.
    quiz.setText(SettingKey::edtFarbeButton, QStringLiteral("typed"));
    QSignalSpy spy(&quiz, &Quiz::colorChanged);
    // The colour is unchanged, so there is no colorChanged and the typed text "typed" survives.
    quiz.setColor(QStringLiteral("cboButtonColor"), rgb(0x12, 0xAB, 0xCD));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(quiz.text(SettingKey::edtFarbeButton), QStringLiteral("typed"));

    // Only the button's own edit follows.
    QCOMPARE(quiz.text(SettingKey::edtColorFormField), QStringLiteral("000000"));
}

void TestQuizDocument::colorsFromTextsSetsAllEightPairs()
{
    Quiz quiz;
    // Edits and buttons are listed in matching order, pair by pair. colorsFromTexts must emit
    // colorChanged once per button, in this order.
    const QStringList edits = {"edtHGColor",           "edtHeaderColor", "edtTextColor",   "edtTabColor",
                               "edtHintergrundButton", "edtFarbeButton", "edtHGFormField", "edtColorFormField"};
    const QStringList buttons = {"cboBGColor",       "cboHeadingColor", "cboTextColor",   "cboTabColor",
                                 "cboColorHGButton", "cboButtonColor",  "cboHGFormField", "cboColorFormField"};
    for (int i = 0; i < edits.size(); ++i)
        quiz.setText(settingKey(edits[i]), Colors::textOf(rgb(i + 1, 0, i + 1)));
    QSignalSpy spy(&quiz, &Quiz::colorChanged);
    quiz.colorsFromTexts();
    QCOMPARE(spiedKeys(spy), buttons);
    for (int i = 0; i < edits.size(); ++i)
        QCOMPARE(quiz.color(buttons[i]), rgb(i + 1, 0, i + 1));
}

void TestQuizDocument::takeFromSignalsChangedKeysOnly()
{
    Quiz quiz;
    // The target starts with a question of its own. After takeFrom only the loaded question
    // remains, so takeFrom replaces the list rather than appending to it.
    auto kept = std::make_unique<FreeTextQuestion>();
    kept->caption = QStringLiteral("alt");
    quiz.questions().append(std::move(kept));

    Quiz loaded;
    loaded.setText(SettingKey::edtFormTitel, QStringLiteral("Neu"));
    // Turning rdBegin on in the loaded quiz also turns its rdEnd off. That is why rdEnd appears
    // among the changed keys below.
    loaded.setFlag(SettingKey::rdBegin, true);
    loaded.setText(SettingKey::edtTabColor, QStringLiteral("00ff00"));
    // colorToButton rewrites the loaded edit to "00FF00" and moves its button to green, so both
    // the text and the button differ from the target's.
    loaded.colorToButton(SettingKey::edtTabColor);
    loaded.setFormMailers({QStringLiteral("http://a/quiz.php")});
    auto q = std::make_unique<MultipleChoiceQuestion>();
    Question *question = q.get();
    loaded.questions().append(std::move(q));

    QSignalSpy settings(&quiz, &Quiz::settingChanged);
    QSignalSpy colors(&quiz, &Quiz::colorChanged);
    QSignalSpy questions(&quiz, &Quiz::questionsChanged);
    QSignalSpy mailers(&quiz, &Quiz::formMailersChanged);
    quiz.takeFrom(loaded);

    QStringList keys = spiedKeys(settings);
    // The keys are sorted because the test does not pin the order in which takeFrom emits
    // settingChanged.
    keys.sort();
    QCOMPARE(keys, QStringList({"edtFormTitel", "edtTabColor", "rdBegin", "rdEnd"}));
    QCOMPARE(spiedKeys(colors), QStringList{"cboTabColor"});
    // questionsChanged and formMailersChanged fire once each, not once per item.
    QCOMPARE(questions.count(), 1);
    QCOMPARE(mailers.count(), 1);

    QCOMPARE(quiz.text(SettingKey::edtFormTitel), QStringLiteral("Neu"));
    QVERIFY(quiz.flag(SettingKey::rdBegin));
    QVERIFY(!quiz.flag(SettingKey::rdEnd));
    QCOMPARE(quiz.text(SettingKey::edtTabColor), QStringLiteral("00FF00"));
    QCOMPARE(quiz.color(QStringLiteral("cboTabColor")), rgb(0, 0xFF, 0));
    QCOMPARE(quiz.formMailers(), QStringList{"http://a/quiz.php"});
    QCOMPARE(quiz.questions().count(), 1);
    // The pointer is the same object, so the question was moved into the target, not copied, and
    // the loaded quiz is left with an empty list.
    QCOMPARE(quiz.questions().at(0), question);
    QVERIFY(loaded.questions().isEmpty());
}

void TestQuizDocument::copySettingsFromLeavesQuestions()
{
    Quiz source;
    source.setText(SettingKey::memoTextEnde, QStringLiteral("Ende"));
    source.setFlag(SettingKey::chkCaptcha, true);
    // Setting the colour also writes "010203" into edtHGFormField, and copySettingsFrom carries
    // that text across with the colour.
    source.setColor(QStringLiteral("cboHGFormField"), rgb(1, 2, 3));
    source.setFormMailers({QStringLiteral("x"), QStringLiteral("y")});
    source.questions().append(std::make_unique<SingleChoiceQuestion>());

    Quiz copy;
    // Texts, flags, colours and form mailers are copied. Neither question list is touched: the
    // copy stays empty and the source keeps its one question.
    copy.copySettingsFrom(source);
    QCOMPARE(copy.text(SettingKey::memoTextEnde), QStringLiteral("Ende"));
    QVERIFY(copy.flag(SettingKey::chkCaptcha));
    QCOMPARE(copy.color(QStringLiteral("cboHGFormField")), rgb(1, 2, 3));
    QCOMPARE(copy.text(SettingKey::edtHGFormField), QStringLiteral("010203"));
    QCOMPARE(copy.formMailers(), QStringList({"x", "y"}));
    QVERIFY(copy.questions().isEmpty());
    QCOMPARE(source.questions().count(), 1);
}

// ---------------------------------------------------------------------------
// Questions

void TestQuizDocument::createQuestionByClassName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("created");
    QTest::addColumn<int>("kind");

    // Only these three class names create a question. Matching is exact and case-sensitive, so the
    // base class name, an empty name and a name with a trailing blank all give null.
    QTest::newRow("TSimpleQuestion") << "TSimpleQuestion" << true << int(QuestionKind::FreeText);
    QTest::newRow("TMultiQuestion") << "TMultiQuestion" << true << int(QuestionKind::MultipleChoice);
    QTest::newRow("TSingleQuestion") << "TSingleQuestion" << true << int(QuestionKind::SingleChoice);
    QTest::newRow("letter case counts") << "tsimplequestion" << false << 0;
    QTest::newRow("base class") << "TQuestion" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("trailing blank") << "TSingleQuestion " << false << 0;
}

void TestQuizDocument::createQuestionByClassName()
{
    QFETCH(QString, name);
    QFETCH(bool, created);
    QFETCH(int, kind);
    const std::unique_ptr<Question> q = createQuestion(name);
    QCOMPARE(bool(q), created);
    if (created) {
        QCOMPARE(int(q->kind()), kind);
        // typeName returns exactly the name the question was created from.
        QCOMPARE(q->typeName(), name);
    }
}

void TestQuizDocument::newQuestionIsEmpty()
{
    // Every kind starts with empty texts, not required and no answers. A free-text question's
    // field size and maximum length are empty texts, not numbers.
    for (QuestionKind kind : {QuestionKind::FreeText, QuestionKind::MultipleChoice, QuestionKind::SingleChoice}) {
        const std::unique_ptr<Question> q = createQuestion(kind);
        QVERIFY(q);
        QVERIFY(q->name.isEmpty() && q->caption.isEmpty() && q->hint.isEmpty() && q->tipLink.isEmpty() &&
                q->picture.isEmpty() && q->alertText.isEmpty());
        QVERIFY(!q->required);
        QCOMPARE(q->answerCount(), 0);
        if (kind == QuestionKind::FreeText) {
            const auto *s = static_cast<const FreeTextQuestion *>(q.get());
            QVERIFY(s->fieldSize.isEmpty() && s->maxLength.isEmpty());
        }
    }
    // The kinds are apart: no kind is a special case of another.
    const std::unique_ptr<Question> single = createQuestion(QuestionKind::SingleChoice);
    // A single-choice question is not derived from the multiple-choice or free-text classes, so
    // dynamic_cast to either gives null.
    QVERIFY(!dynamic_cast<MultipleChoiceQuestion *>(single.get()));
    QVERIFY(!dynamic_cast<FreeTextQuestion *>(single.get()));
}

void TestQuizDocument::questionListOwnsAndMoves()
{
    // The list owns its questions through unique_ptr. at() hands out raw pointers that stay valid
    // while the list keeps them.
    QuestionList list;
    for (const char *name : {"eins", "zwei", "drei"}) {
        auto q = std::make_unique<MultipleChoiceQuestion>();
        q->name = QString::fromLatin1(name);
        q->options.push_back({QStringLiteral("a"), true});
        list.append(std::move(q));
    }
    Question *first = list.at(0);
    Question *third = list.at(2);
    // swap exchanges positions but not objects, so the same pointers reappear at the swapped
    // indices.
    list.swap(0, 2);
    QCOMPARE(list.at(0), third);
    QCOMPARE(list.at(2), first);
    // After the swap the order is drei, zwei, eins. Removing index 1 drops zwei and leaves drei,
    // eins.
    list.removeAt(1);
    QCOMPARE(list.count(), 2);
    QCOMPARE(list.at(0)->name, QStringLiteral("drei"));
    QCOMPARE(list.at(1)->name, QStringLiteral("eins"));

    // A clone is deep: changing it leaves the original.
    QuestionList copy = list.cloned();
    QCOMPARE(copy.count(), 2);
    QVERIFY(copy.at(0) != list.at(0));
    static_cast<MultipleChoiceQuestion *>(copy.at(0))->options[0].text = QStringLiteral("geändert");
    copy.at(0)->name = QStringLiteral("x");
    QCOMPARE(static_cast<MultipleChoiceQuestion *>(list.at(0))->options[0].text, QStringLiteral("a"));
    QCOMPARE(list.at(0)->name, QStringLiteral("drei"));
    // The clone keeps the dynamic kind of each question.
    QCOMPARE(copy.at(0)->kind(), QuestionKind::MultipleChoice);
}

// ---------------------------------------------------------------------------
// The 8-bit code page

void TestQuizDocument::codePage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    // Characters that Latin-1 shares keep their byte. The euro sign becomes 0x80, and the
    // typographic quotes become 0x84 and 0x93, as the rows show.
    QTest::newRow("ASCII") << "Quiz <b>" << QByteArray("Quiz <b>");
    QTest::newRow("euro sign") << QString::fromUtf8("€") << QByteArray("\x80");
    QTest::newRow("umlauts") << QString::fromUtf8("äöüßÄ") << QByteArray("\xE4\xF6\xFC\xDF\xC4");
    QTest::newRow("typographic quotes") << QString::fromUtf8("„x“") << QByteArray("\x84x\x93");
    // A character with no byte in the code page becomes one '?'.
    QTest::newRow("CJK character") << QString::fromUtf8("a中b") << QByteArray("a?b");
    // A character outside the BMP is a surrogate pair in QString but still gives a single '?'.
    QTest::newRow("emoji is one character") << QString::fromUtf8("a😀b") << QByteArray("a?b");
    QTest::newRow("emoji then CJK then euro") << QString::fromUtf8("😀中€") << QByteArray("??\x80");
    // An unpaired high or low surrogate also becomes one '?' and does not swallow the following
    // 'x'.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("x") << QByteArray("?x");
    QTest::newRow("lone low surrogate") << QString(QChar(0xDC00)) + QStringLiteral("x") << QByteArray("?x");
    // Line breaks pass through as they are. CR LF is not converted.
    QTest::newRow("CR LF") << "a\r\nb" << QByteArray("a\r\nb");
}

void TestQuizDocument::codePage()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(TextCodec::toCodePage(text), bytes);
}

void TestQuizDocument::latin1_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    // The e is written as \x65 because in a C++ string a plain 'e' after \xDF would be read as
    // part of that hex escape.
    QTest::newRow("umlaut") << QString::fromUtf8("Grüße") << QByteArray("Gr\xFC\xDF\x65");
    // Unlike toCodePage, toLatin1 has no byte for the euro sign and gives '?'.
    QTest::newRow("euro sign") << QString::fromUtf8("5 €") << QByteArray("5 ?");
    QTest::newRow("CJK character") << QString::fromUtf8("中") << QByteArray("?");
    // One character, one byte: a surrogate pair gives one "?".
    QTest::newRow("emoji is one character") << QString::fromUtf8("a😀b") << QByteArray("a?b");
}

void TestQuizDocument::latin1()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(TextCodec::toLatin1(text), bytes);
}

QTEST_GUILESS_MAIN(TestQuizDocument)
#include "tst_quizdocument.moc"
