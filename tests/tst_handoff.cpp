// The text rule of the hand-off: every text the quiz script receives comes
// back unchanged, Latin-1 text keeps its bytes, and joined answers split
// unambiguously. Also read back from the hidden fields the generator writes.

#include "generatorfixtures.h"
#include "handoff.h"
#include "pagegenerator.h"

#include <QRegularExpression>
#include <QtTest>

using namespace Fixture;

// Data-driven Qt Test slots: each _data slot fills a table, and the slot of the same name runs
// once per row, reading it by column name through QFETCH. generatedFields instead builds a real
// page from the template in the build directory and reads its hidden fields back.
class TestHandoff : public QObject
{
    Q_OBJECT

private slots:
    void textRule_data();
    void textRule();
    void joinedItems_data();
    void joinedItems();
    void decodeLeavesOtherText_data();
    void decodeLeavesOtherText();
    void generatedFields();
};

// The table of examples for the quiz script: text, its encoded form, and the
// Base64 of the scrambled encoded form (worked out by hand: each byte XOR
// 0x17, then Base64).
void TestHandoff::textRule_data()
{
    // textRule fetches these columns by name and type, so the names and types here must match its
    // QFETCH lines.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    QTest::addColumn<QString>("scrambledBase64");

    // Characters up to U+00FF are left as they are, so the encoded text equals the text. Only code
    // points above that become decimal references.
    QTest::newRow("Latin-1 unchanged") << QStringLiteral("M\u00fcnchen") << QStringLiteral("M\u00fcnchen") << QStringLiteral("Wut5dH9yeQ==");
    // An empty text must stay empty through every step, the scrambled and plain Base64 forms
    // included.
    QTest::newRow("empty") << QString() << QString() << QString();
    // Ł is U+0141 (321) and ź is U+017A (378), so both become references. ó is U+00F3 and stays a
    // character.
    QTest::newRow("Polish") << QStringLiteral("\u0141\u00f3d\u017a") << QStringLiteral("&#321;\u00f3d&#378;")
                            << QStringLiteral("MTQkJSYs5HMxNCQgLyw=");
    // „ is 8222, “ 8220, – 8211 and € 8364. The euro sign is above U+00FF, so it becomes a
    // reference here, although windows-1252 has a byte for it.
    QTest::newRow("quotes, dash and euro") << QStringLiteral("\u201eJa\u201c \u2013 5 \u20ac")
                                           << QStringLiteral("&#8222;Ja&#8220; &#8211; 5 &#8364;") << QStringLiteral("MTQvJSUlLF12MTQvJSUnLDcxNC8lJiYsNyI3MTQvJCEjLA==");
    QTest::newRow("Greek") << QStringLiteral("\u03a9mega") << QStringLiteral("&#937;mega") << QStringLiteral("MTQuJCAsenJwdg==");
    // U+1F600 is 128512 and becomes one reference for the whole code point, not one reference per
    // UTF-16 surrogate half.
    QTest::newRow("outside the BMP") << QStringLiteral("a\U0001F600") << QStringLiteral("a&#128512;")
                                     << QStringLiteral("djE0JiUvIiYlLA==");
    // U+FEFF is a character like any other here, not a byte-order mark.
    QTest::newRow("zero-width no-break space") << QStringLiteral("a\ufeffb") << QStringLiteral("a&#65279;b")
                                               << QStringLiteral("djE0ISIlIC4sdQ==");
    // The & that starts a literal "&#" is written as &#38;, so decodeText gives back "&#65;"
    // rather than "A".
    QTest::newRow("a literal &# is escaped") << QStringLiteral("&#65; bleibt") << QStringLiteral("&#38;#65; bleibt")
                                            << QStringLiteral("MTQkLyw0ISIsN3V7cn51Yw==");
    // Escaping applies only to the pair "&#": a lone & or a lone # is left as it is.
    QTest::newRow("& alone and # alone stay") << QStringLiteral("A & B #1") << QStringLiteral("A & B #1") << QStringLiteral("VjcxN1U3NCY=");
}

void TestHandoff::textRule()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QFETCH(QString, scrambledBase64);
    // The checks go encode, decode back, scramble to the table's value, unscramble back to the
    // encoded text, then a plain Base64 round trip. Both Base64 readers return std::optional, so a
    // failed decode compares unequal to the wrapped expected value.
    QCOMPARE(Handoff::encodeText(text), encoded);
    QCOMPARE(Handoff::decodeText(encoded), text);
    QCOMPARE(Handoff::scrambledBase64(encoded), scrambledBase64);
    QCOMPARE(Handoff::unscrambleBase64(scrambledBase64), std::optional<QString>(encoded));
    // Plain Base64 has no fixed expectation in the table; only the round trip is checked.
    QCOMPARE(Handoff::fromBase64(Handoff::base64(encoded)), std::optional<QString>(encoded));
}

void TestHandoff::joinedItems_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("joined");

    // Items are joined with a bare '#', so answers without special characters join as plain text.
    QTest::newRow("German answers as before") << QStringList{QStringLiteral("Berlin"), QStringLiteral("Bonn")}
                                              << QStringLiteral("Berlin#Bonn");
    // A '#' inside an item becomes &#35; and a '|' becomes &#124;. That leaves every bare '#' in
    // the joined text as a separator.
    QTest::newRow("# and | inside answers") << QStringList{QStringLiteral("C#"), QStringLiteral("x|y"), QStringLiteral("x")}
                                            << QStringLiteral("C&#35;#x&#124;y#x");
    // The item "&#35;" becomes "&#38;&#35;35;": its & is escaped because a # follows, then that #
    // is escaped as well.
    QTest::newRow("outside Latin-1 and a literal &#")
        << QStringList{QStringLiteral("\u0141\u00f3d\u017a"), QStringLiteral("&#35;")}
        << QStringLiteral("&#321;\u00f3d&#378;#&#38;&#35;35;");
    // The joiner places a '#' after "A&", so the & is escaped to keep "&#65;" from forming.
    // splitItems must then cut only at the '#' after "&#38;", giving "A&#38;" and "65;".
    QTest::newRow("& at the end of an item") << QStringList{QStringLiteral("A&"), QStringLiteral("65;")} << QStringLiteral("A&#38;#65;");
    // An empty join must split back into one empty item, not into an empty list.
    QTest::newRow("one empty item") << QStringList{QString()} << QString();
}

void TestHandoff::joinedItems()
{
    QFETCH(QStringList, items);
    QFETCH(QString, joined);
    QCOMPARE(Handoff::joinItems(items), joined);
    // Split first, then decode each item.
    QStringList back;
    // Decoding before splitting would turn &#35; back into a bare '#' and cut "C#" in two.
    for (const QString &item : Handoff::splitItems(joined))
        back << Handoff::decodeText(item);
    QCOMPARE(back, items);
}

void TestHandoff::decodeLeavesOtherText_data()
{
    QTest::addColumn<QString>("text");
    // Text that is not a complete decimal reference must come back unchanged from decodeText.
    QTest::newRow("no number") << QStringLiteral("&#;");
    QTest::newRow("no semicolon") << QStringLiteral("&#65 x");
    // Only the decimal form is read; the hexadecimal form stays as written.
    QTest::newRow("hexadecimal") << QStringLiteral("&#x41;");
    // 1114112 is one past the last Unicode code point, 1114111.
    QTest::newRow("beyond Unicode") << QStringLiteral("&#1114112;");
    // 55296 is U+D800, a surrogate, which is not a character on its own.
    QTest::newRow("a surrogate") << QStringLiteral("&#55296;");
    QTest::newRow("named") << QStringLiteral("&amp;");
}

void TestHandoff::decodeLeavesOtherText()
{
    QFETCH(QString, text);
    // The input must come back unchanged.
    QCOMPARE(Handoff::decodeText(text), text);
}

// Every hand-off field of a generated page, read back as the quiz script
// reads it, gives the texts as typed.
void TestHandoff::generatedFields()
{
    const QString lodz = QStringLiteral("\u0141\u00f3d\u017a");
    const QString yes = QStringLiteral("\u201eJa\u201c \u2013 5 \u20ac");
    Quiz quiz;
    // The e-mail address starts with ł, which is above U+00FF, so the admin field carries a
    // reference.
    quiz.setText(SettingKey::edtEMail, QStringLiteral("\u0142ukasz@example.org"));
    // The text mixes a CR LF, a literal "&#1;", a lone & and "#br". Each must survive encoding
    // apart from the line-break marker and from real references.
    quiz.setText(SettingKey::memoAuswertung, QStringLiteral("Danke, ") + lodz + QStringLiteral("!\r\n&#1; & #br"));
    // A non-Latin-1 character in the error page address checks the plain Base64 path for text
    // outside Latin-1.
    quiz.setText(SettingKey::CaptchaErrorPage, QStringLiteral("http://localhost/\u0444.htm"));
    // Three question types, whose answers hold '#' and '|' and characters outside Latin-1, so
    // every list field has something to escape.
    addQuestions(quiz, {simple(QStringLiteral("F"), {lodz, QStringLiteral("C#"), QStringLiteral("x")}),
                        multi(QStringLiteral("M"), {{yes, true}, {QStringLiteral("a|b"), false}, {QStringLiteral("#"), true}}),
                        single(QStringLiteral("S"), {{QStringLiteral("no"), false}, {QStringLiteral("1|") + lodz, true}})});
    PageGenerator gen(quiz);
    // PRUVEX_BIN_DIR comes from the build, so the test reads the template that is delivered, not a
    // fixture.
    gen.setTemplatePath(QStringLiteral(PRUVEX_BIN_DIR "/template.htm"));
    QString page;
    QVERIFY(gen.generate(&page));

    QMultiMap<QString, QString> fields;
    // Only hidden inputs written exactly in this form are collected: this attribute order and
    // double quotes. An empty value still matches.
    const QRegularExpression hidden(QStringLiteral("<input type=\"hidden\" name=\"([^\"]+)\" value=\"([^\"]*)\">"));
    for (auto it = hidden.globalMatch(page); it.hasNext();) {
        const auto m = it.next();
        fields.insert(m.captured(1), m.captured(2));
    }
    // A field whose value does not unscramble shows as "(none)", which no expected text equals.
    auto scrambled = [&](const QString &name) { return Handoff::unscrambleBase64(fields.value(name)).value_or(QStringLiteral("(none)")); };
    // Fields that are only Base64, not scrambled, are decoded here; a failed decode gives an empty
    // text.
    auto plain = [&](const QString &name) { return Handoff::decodeText(Handoff::fromBase64(fields.value(name)).value_or(QString())); };
    // Each item is split at its first bare separator into a raw key and a decoded value joined
    // with '='. An item without one is decoded whole, so "Frage2_0" plus the encoded „Ja“ text
    // gives "Frage2_0=„Ja“ – 5 €".
    auto items = [](const QString &joined) {
        QStringList out;
        for (const QString &item : Handoff::splitItems(joined)) {
            const qsizetype bar = item.indexOf(QChar(Handoff::itemSeparator));
            out << (bar < 0 ? Handoff::decodeText(item) : item.left(bar) + QLatin1Char('=') + Handoff::decodeText(item.mid(bar + 1)));
        }
        return out;
    };

    // The admin field is scrambled, and its text is encoded as well, so it needs both steps.
    QCOMPARE(Handoff::decodeText(scrambled(QStringLiteral("admin"))), QStringLiteral("\u0142ukasz@example.org"));
    // In this field the page replaces line breaks with the marker, so the test turns the marker
    // back into CR LF before comparing with the setting.
    QCOMPARE(plain(QStringLiteral("auswertung_text")).replace(Handoff::lineBreakMarker(), QStringLiteral("\r\n")),
             quiz.text(SettingKey::memoAuswertung));
    QCOMPARE(plain(QStringLiteral("settings_error_captcha")), QStringLiteral("http://localhost/\u0444.htm"));
    // For the simple question, FA0 lists every answer in order.
    QCOMPARE(items(scrambled(QStringLiteral("FA0"))), (QStringList{lodz, QStringLiteral("C#"), QStringLiteral("x")}));
    // For the multiple-choice question, only the correct answers are listed, here answers 0 and 2.
    // They are keyed by the visible field name, which counts questions from 1, so the second
    // question is Frage2.
    QCOMPARE(items(scrambled(QStringLiteral("FA1"))), (QStringList{QStringLiteral("Frage2_0=") + yes, QStringLiteral("Frage2_2=#")}));
    // For the single-choice question, the key is the index of the correct answer. The '|' in the
    // answer was encoded, so it survives the split and stays in the value.
    QCOMPARE(items(scrambled(QStringLiteral("FA2"))), (QStringList{QStringLiteral("1=1|") + lodz}));
    // FA_USER_<question>_<answer> holds every answer as plain Base64, the wrong ones as well, such
    // as "a|b".
    QCOMPARE(plain(QStringLiteral("FA_USER_1_0")), yes);
    QCOMPARE(plain(QStringLiteral("FA_USER_1_1")), QStringLiteral("a|b"));
    QCOMPARE(plain(QStringLiteral("FA_USER_2_1")), QStringLiteral("1|") + lodz);
    // The settings field is a scrambled flag; for this quiz it must unscramble to true.
    QCOMPARE(Handoff::unscrambleFlag(fields.value(QStringLiteral("settings"))), std::optional<bool>(true));
    // settingsc is scrambled text, and for this quiz it must read "false".
    QCOMPARE(scrambled(QStringLiteral("settingsc")), QStringLiteral("false"));
}

// A QCoreApplication is enough for these tests; no GUI is needed.
QTEST_GUILESS_MAIN(TestHandoff)
#include "tst_handoff.moc"
