// The question-bank formats: what each reader makes of small sources written
// out here (questions and notes), that an exported quiz reads back the same,
// and that hostile files are refused with a message instead of harm.

#include "choicequestion.h"
#include "freetextquestion.h"
#include "multiplechoicequestion.h"
#include "questionbank.h"
#include "singlechoicequestion.h"
#include "textcodec.h"

#include <QRandomGenerator>
#include <QStringEncoder>
#include <QtTest>

using QuestionBank::Format;

namespace {

// A question as one line: kind|name|caption|hint|answers, each answer of a
// choice question marked + (right) or - (wrong), answers joined by ";".
QString describe(const Question &q)
{
    // The else branch covers every kind except FreeText, so any kind that is not FreeText or
    // SingleChoice is labelled "MC" and is cast to ChoiceQuestion.
    QStringList answers;
    QString kind;
    if (q.kind() == QuestionKind::FreeText) {
        kind = QStringLiteral("FT");
        // Free-text answers appear one per field and in order, so a cloze question with four gaps
        // shows as "Paris;4;rot;gr}n".
        answers = static_cast<const FreeTextQuestion &>(q).answers;
    } else {
        kind = q.kind() == QuestionKind::SingleChoice ? QStringLiteral("SC") : QStringLiteral("MC");
        // Only the right flag is shown, so a 50 % answer and a 0 % answer both appear with "-".
        // Partial grades are visible only through the notes checked elsewhere.
        for (const AnswerOption &o : static_cast<const ChoiceQuestion &>(q).options)
            answers << (o.right ? QLatin1Char('+') : QLatin1Char('-')) + o.text;
    }
    // The fields are joined without escaping. A "|" or ";" inside a text would blur the field
    // borders, and the alphabet in randomText contains neither character.
    return QStringList{kind, q.name, q.caption, q.hint, answers.join(QLatin1Char(';'))}.join(QLatin1Char('|'));
}

// Keeps the reader's order, so every comparison against these lines also checks the order of the
// questions.
QStringList describeAll(const QuestionBank::ImportResult &r)
{
    QStringList out;
    for (const auto &q : r.questions)
        out << describe(*q);
    return out;
}

// Notes are compared by a part of each, in order: the exact wording may
// change, what they are about may not.
void compareNotes(const QStringList &notes, const QStringList &expected)
{
    // The sizes are compared first, so a missing or extra note fails at once and the index loop
    // never reads past either list.
    QCOMPARE(notes.size(), expected.size());
    // Each note must contain its expected part as a substring at the same position. On failure the
    // message shows the whole note next to the part it lacks.
    for (qsizetype i = 0; i < notes.size(); ++i)
        QVERIFY2(notes[i].contains(expected[i]), qPrintable(notes[i] + QStringLiteral("  lacks  ") + expected[i]));
}

// Puts the given question elements inside an XML declaration and a quiz root. The argument is
// appended as a C string, so it ends at its first NUL.
QByteArray moodle(const char *questions)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n") + questions + "\n</quiz>\n";
}

} // namespace

// QtTest runs each private slot as a test. A slot named X_data fills rows, and X then runs once
// per row, reading the columns with QFETCH.
class TestQuestionBank : public QObject
{
    Q_OBJECT

private slots:
    void moodleXml_data();
    void moodleXml();
    void gift_data();
    void gift();
    void aiken_data();
    void aiken();
    void refused_data();
    void refused();
    void encodings_data();
    void encodings();
    void roundTrip_data();
    void roundTrip();
    void exportShapes();
    void realisticBanks();
};

// Each row holds a Moodle XML source, the describe() lines it must yield, and parts of the
// expected notes in order.
void TestQuestionBank::moodleXml_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QStringList>("notes");

    // Fraction 100 marks Berlin right. Bonn's 50 is below full marks, so Bonn counts as wrong and
    // its grade survives only as a note. The general feedback becomes the hint, answer feedback
    // gives a note, "&amp;" arrives as "&", and the CDATA caption keeps its tags.
    QTest::newRow("single choice, HTML, partial grade noted")
        << moodle(R"(<question type="multichoice"><name><text>Hauptstadt</text></name>
<questiontext format="html"><text><![CDATA[<p>Was ist die <b>Hauptstadt</b>?</p>]]></text></questiontext>
<generalfeedback format="html"><text>Berlin seit 1990.</text></generalfeedback>
<single>true</single>
<answer fraction="100" format="html"><text>Berlin</text><feedback><text>Gut</text></feedback></answer>
<answer fraction="50" format="html"><text>Bonn</text></answer>
<answer fraction="0" format="html"><text>M&amp;nchen</text></answer></question>)")
        << QStringList{QStringLiteral("SC|Hauptstadt|<p>Was ist die <b>Hauptstadt</b>?</p>|Berlin seit 1990.|+Berlin;-Bonn;-M&nchen")}
        << QStringList{QStringLiteral("Frage 1: Rückmeldungen"), QStringLiteral("Frage 1: Die Antwort „Bonn“ hat 50 %")};
    // With single false, every positive fraction counts as right: the two 50s give "+", while -100
    // and 0 give "-".
    QTest::newRow("multiple choice: right when above 0")
        << moodle(R"(<question type="multichoice"><name><text>Primzahlen</text></name>
<questiontext format="html"><text>Welche sind prim?</text></questiontext>
<single>false</single>
<answer fraction="50"><text>2</text></answer><answer fraction="50"><text>3</text></answer>
<answer fraction="-100"><text>4</text></answer><answer fraction="0"><text>1</text></answer></question>)")
        << QStringList{QStringLiteral("MC|Primzahlen|Welche sind prim?||+2;+3;-4;-1")} << QStringList();
    // A true/false question becomes single choice with the options Wahr and Falsch in that order.
    // The right one is whichever of true or false carries fraction 100.
    QTest::newRow("true/false, both ways")
        << moodle(R"(<question type="truefalse"><name><text>a</text></name><questiontext format="html"><text>Die Erde ist rund.</text></questiontext>
<answer fraction="100"><text>true</text></answer><answer fraction="0"><text>false</text></answer></question>
<question type="truefalse"><name><text>b</text></name><questiontext format="html"><text>Wale sind Fische.</text></questiontext>
<answer fraction="0"><text>true</text></answer><answer fraction="100"><text>false</text></answer></question>)")
        << QStringList{QStringLiteral("SC|a|Die Erde ist rund.||+Wahr;-Falsch"), QStringLiteral("SC|b|Wale sind Fische.||-Wahr;+Falsch")}
        << QStringList();
    // The first answer with fraction 100 becomes the field's answer, here "Nil" even though
    // "Amazonas" comes first. The other answers are listed in one note, with partial grades in
    // brackets. The numerical tolerance is dropped from the answer and only noted.
    QTest::newRow("short answer and numerical: first full answer, others noted")
        << moodle(R"(<question type="shortanswer"><name><text>Fluss</text></name><questiontext format="html"><text>Längster Fluss?</text></questiontext>
<answer fraction="50"><text>Amazonas</text></answer><answer fraction="100"><text>Nil</text></answer><answer fraction="100"><text>Der Nil</text></answer></question>
<question type="numerical"><name><text>Pi</text></name><questiontext format="html"><text>Pi auf zwei Stellen?</text></questiontext>
<answer fraction="100"><text>3.14</text><tolerance>0.005</tolerance></answer></question>)")
        << QStringList{QStringLiteral("FT|Fluss|Längster Fluss?||Nil"), QStringLiteral("FT|Pi|Pi auf zwei Stellen?||3.14")}
        << QStringList{QStringLiteral("Frage 1: Weitere akzeptierte Antworten werden nicht übernommen: „Amazonas“ (50 %), „Der Nil“"),
                       QStringLiteral("Frage 2: Die Toleranz ±0.005")};
    // An essay has no expected answer, so describe() ends with an empty answer part.
    QTest::newRow("essay: one field without expected answer")
        << moodle(R"(<question type="essay"><name><text>Aufsatz</text></name><questiontext format="html"><text>Beschreibe den Herbst.</text></questiontext></question>)")
        << QStringList{QStringLiteral("FT|Aufsatz|Beschreibe den Herbst.||")} << QStringList();
    // Gaps inside the text become the markers [1] and [2] in order, and each gap's first full
    // answer becomes a field. The ":0" tolerance is not part of the answer "4". The two gaps at
    // the end are cut from the caption along with the trailing space, yet they still give fields 3
    // and 4. "\}" comes out as "}", and "paris" at 50 % gives a note for its gap.
    QTest::newRow("cloze of text gaps: one field per gap, inner gaps numbered, trailing gaps dropped")
        << moodle(R"(<question type="multianswer"><name><text>Lücken</text></name>
<questiontext format="html"><text><![CDATA[<p>Die Hauptstadt von Frankreich ist {1:SHORTANSWER:=Paris~%50%paris} und 2+2 ist {:NUMERICAL:=4:0}.</p> Nenne zwei Farben: {1:SA:=rot} {1:SA:=gr\}n}]]></text></questiontext></question>)")
        << QStringList{QStringLiteral("FT|Lücken|<p>Die Hauptstadt von Frankreich ist [1] und 2+2 ist [2].</p> Nenne zwei Farben:||Paris;4;rot;gr}n")}
        << QStringList{QStringLiteral("Lücke 1: weitere akzeptierte Antworten werden nicht übernommen: „paris“")};
    // A MULTICHOICE gap cannot be a text field, so the whole question is skipped and the note
    // names the gap and its type. With no question left, moodleXml() expects an error too.
    QTest::newRow("cloze with a choice gap is skipped")
        << moodle(R"(<question type="multianswer"><name><text>x</text></name><questiontext format="html"><text>Wähle {1:MULTICHOICE:=a~b}</text></questiontext></question>)")
        << QStringList() << QStringList{QStringLiteral("Frage 1 (Lückentext) wurde übersprungen: die Lücke 1 ist vom Typ MULTICHOICE")};
    // The category gives only a note and takes no question number, so matching is question 1.
    // Skipped questions keep their numbers, which puts the accepted multichoice at 6 (it is absent
    // from the notes) and gapselect at 7. Without a single element the multichoice is read as
    // single choice.
    QTest::newRow("every other type is skipped and named, categories noted")
        << moodle(R"(<question type="category"><category><text>$course$/top/Geographie</text></category></question>
<question type="matching"><name><text>m</text></name></question>
<question type="ordering"><name><text>o</text></name></question>
<question type="ddwtos"><name><text>d</text></name></question>
<question type="calculated"><name><text>c</text></name></question>
<question type="description"><name><text>b</text></name></question>
<question type="multichoice"><name><text>ok</text></name><questiontext><text>t</text></questiontext><answer fraction="100"><text>j</text></answer></question>
<question type="gapselect"><name><text>g</text></name></question>)")
        << QStringList{QStringLiteral("SC|ok|t||+j")}
        << QStringList{QStringLiteral("Kategorie „$course$/top/Geographie“"), QStringLiteral("Frage 1 (Zuordnung) wurde übersprungen"),
                       QStringLiteral("Frage 2 (Anordnung) wurde übersprungen"), QStringLiteral("Frage 3 (Drag and Drop in Text)"),
                       QStringLiteral("Frage 4 (Berechnet)"), QStringLiteral("Frage 5 (Beschreibung)"),
                       QStringLiteral("Frage 7 (Lückentext-Auswahl)")};
    // Plain text is HTML-escaped and its line break becomes "<br>" plus CRLF. Markdown is
    // rendered, bold to strong and the list to ul, with CRLF between the blocks.
    QTest::newRow("plain text and Markdown become HTML")
        << moodle(R"(<question type="essay"><name><text>p</text></name><questiontext format="plain_text"><text>a &lt; b
und c</text></questiontext></question>
<question type="essay"><name><text>m</text></name><questiontext format="markdown"><text>Ein **fettes** Wort

- eins
- zwei</text></questiontext></question>)")
        << QStringList{QStringLiteral("FT|p|a &lt; b<br>\r\nund c||"),
                       QStringLiteral("FT|m|<p>Ein <strong>fettes</strong> Wort</p>\r\n<ul><li>eins</li><li>zwei</li></ul>||")}
        << QStringList();
    // The @@PLUGINFILE@@ reference is matched to the embedded file by its URL-decoded name,
    // "Karte%20A.png" to "Karte A.png". The base64 content is joined across its line break into a
    // data address typed image/png. An img whose file is absent is removed from the text and
    // noted.
    QTest::newRow("embedded picture becomes a data address; a missing one is removed")
        << moodle(R"(<question type="essay"><name><text>bild</text></name>
<questiontext format="html"><text><![CDATA[<p><img src="@@PLUGINFILE@@/Karte%20A.png" alt="Karte"></p>]]></text>
<file name="Karte A.png" path="/" encoding="base64">iVBO
Rw0K</file></questiontext></question>
<question type="essay"><name><text>fehlt</text></name>
<questiontext format="html"><text><![CDATA[<p>Text<img src="@@PLUGINFILE@@/weg.png"></p>]]></text></questiontext></question>)")
        << QStringList{QStringLiteral("FT|bild|<p><img src=\"data:image/png;base64,iVBORw0K\" alt=\"Karte\"></p>||"),
                       QStringLiteral("FT|fehlt|<p>Text</p>||")}
        << QStringList{QStringLiteral("Frage 2: Ein Bild oder eine Datei")};
}

// A row that expects no questions expects an error, and a row with questions expects none. Every
// source must also be detected as Moodle XML.
void TestQuestionBank::moodleXml()
{
    QFETCH(QByteArray, source);
    QFETCH(QStringList, questions);
    QFETCH(QStringList, notes);
    // The format is forced here, so a wrong detection cannot hide the parse result. Detection is
    // checked on its own in the last step.
    const QuestionBank::ImportResult r = QuestionBank::read(source, Format::MoodleXml);
    if (questions.isEmpty())
        QVERIFY(!r.error.isEmpty());
    else
        QCOMPARE(r.error, QString());
    QCOMPARE(describeAll(r), questions);
    compareNotes(r.notes, notes);
    QCOMPARE(QuestionBank::detect(source), Format::MoodleXml);
}

// Same columns as moodleXml_data, for GIFT sources. Line numbers in the notes count from 1 in the
// source text.
void TestQuestionBank::gift_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QStringList>("notes");

    QTest::newRow("single choice with title, comment, category and general feedback")
        << QByteArray("// Geographie\n$CATEGORY: $course$/Erdkunde\n\n::Hauptstadt::Was ist die Hauptstadt?\n{\n  =Berlin#Richtig\n  ~Bonn\n  ~%50%Hamburg\n  ####Seit 1990.\n}\n")
        << QStringList{QStringLiteral("SC|Hauptstadt|Was ist die Hauptstadt?|Seit 1990.|+Berlin;-Bonn;-Hamburg")}
        << QStringList{QStringLiteral("Zeile 2: Die Kategorie „$course$/Erdkunde“"), QStringLiteral("Frage 1 (Zeile 4): Rückmeldungen"),
                       QStringLiteral("Frage 1 (Zeile 4): Die Antwort „Hamburg“ hat 50 %")};
    // There is no "=" answer, but several positive weights, so the question becomes multiple
    // choice and "%-100%" marks 4 wrong. Without a "::" title the name part stays empty.
    QTest::newRow("weights without = make a multiple choice")
        << QByteArray("Welche sind prim? {~%50%2 ~%50%3 ~%-100%4}")
        << QStringList{QStringLiteral("MC||Welche sind prim?||+2;+3;-4")} << QStringList();
    // T, TRUE, F and FALSE are all accepted. The "#Ja" feedback after TRUE produces no note, since
    // this row expects none.
    QTest::newRow("true and false in all spellings")
        << QByteArray("A {T}\n\nB {FALSE}\n\nC {TRUE#Ja}\n\nD {F}")
        << QStringList{QStringLiteral("SC||A||+Wahr;-Falsch"), QStringLiteral("SC||B||-Wahr;+Falsch"),
                       QStringLiteral("SC||C||+Wahr;-Falsch"), QStringLiteral("SC||D||-Wahr;+Falsch")}
        << QStringList();
    // Answers with "=" but no "~" make a short answer: the first is kept and the second noted. A
    // bare word in braces counts as a single short answer.
    QTest::newRow("short answers: =a =b and a bare answer")
        << QByteArray("Wer schrieb Faust? {=Goethe =J. W. von Goethe}\n\nHauptstadt von Italien? {Rom}")
        << QStringList{QStringLiteral("FT||Wer schrieb Faust?||Goethe"), QStringLiteral("FT||Hauptstadt von Italien?||Rom")}
        << QStringList{QStringLiteral("Frage 1 (Zeile 1): Weitere akzeptierte Antworten werden nicht übernommen: „J. W. von Goethe“")};
    // The tolerance ":0.01" and the range "1..5" give notes. The expected answer 3 for the range
    // lies midway between 1 and 5. A second numeric answer is noted in its raw form "-3:0" with
    // its weight.
    QTest::newRow("numerical: tolerance, range and several answers noted")
        << QByteArray("Pi? {#3.14:0.01}\n\nZahl zwischen 1 und 5? {#1..5}\n\nWurzel aus 9? {#=3:0 =%50%-3:0}")
        << QStringList{QStringLiteral("FT||Pi?||3.14"), QStringLiteral("FT||Zahl zwischen 1 und 5?||3"), QStringLiteral("FT||Wurzel aus 9?||3")}
        << QStringList{QStringLiteral("Frage 1 (Zeile 1): Die Toleranz ±0.01"), QStringLiteral("Frage 2 (Zeile 3): Der Bereich 1..5"),
                       QStringLiteral("Frage 3 (Zeile 5): Weitere akzeptierte Antworten werden nicht übernommen: „-3:0“ (50 %)")};
    // "{}" makes an essay. Answers in the middle of a sentence make a missing-word question whose
    // gap shows as "_____". The matching question and the text without braces are skipped but
    // still numbered 3 and 4.
    QTest::newRow("essay, missing word, matching and description")
        << QByteArray("Schreibe über Herbst. {}\n\nMoodle kostet {~viel =nichts} zum Herunterladen.\n\nOrdne zu {=Hund -> bellt =Katze -> miaut}\n\nNur ein Text ohne Antwort.")
        << QStringList{QStringLiteral("FT||Schreibe über Herbst.||"), QStringLiteral("SC||Moodle kostet _____ zum Herunterladen.||-viel;+nichts")}
        << QStringList{QStringLiteral("Frage 3 (Zeile 5, Zuordnung) wurde übersprungen"), QStringLiteral("Frage 4 (Zeile 7, Beschreibung) wurde übersprungen")};
    // Backslash escapes ":", "=", "{", "}", "#" and "~" in the title, the text and the answers.
    // Both the escaped "\n" and the real line break become "<br>" plus CRLF.
    QTest::newRow("escapes and line breaks")
        << QByteArray("::Zeichen\\: alle::Was ergibt 1 \\= 1 \\{ \\} \\# \\~ ?\\nZweite Zeile\nDritte Zeile {=wahr\\~lich ~a\\=b}")
        << QStringList{QStringLiteral("SC|Zeichen: alle|Was ergibt 1 = 1 { } # ~ ?<br>\r\nZweite Zeile<br>\r\nDritte Zeile||+wahr~lich;-a=b")}
        << QStringList();
    // [html] keeps the tags in both question and answers, [plain] escapes "<", and [markdown]
    // renders emphasis and code spans in the question and in the answers.
    QTest::newRow("formats: html kept, plain escaped, markdown converted")
        << QByteArray("[html]<b>fett</b> {=<i>a</i> ~b}\n\n[plain]a < b {=ja ~nein}\n\n[markdown]Ein *kursives* Wort {=`x` ~y}")
        << QStringList{QStringLiteral("SC||<b>fett</b>||+<i>a</i>;-b"), QStringLiteral("SC||a &lt; b||+ja;-nein"),
                       QStringLiteral("SC||Ein <em>kursives</em> Wort||+<code>x</code>;-y")}
        << QStringList();
    QTest::newRow("unbalanced braces skip only that question")
        << QByteArray("Offen {=a ~b\n\nZu viel } {=a}\n\nDoppelt {=a} {=b}\n\nGut {=ja ~nein}")
        << QStringList{QStringLiteral("SC||Gut||+ja;-nein")}
        << QStringList{QStringLiteral("Frage 1 (Zeile 1): Die geschweifte Klammer „{“ wird nicht geschlossen"),
                       QStringLiteral("Frage 2 (Zeile 3): Die geschweiften Klammern sind nicht paarweise gesetzt"),
                       QStringLiteral("Frage 3 (Zeile 5): Die geschweiften Klammern sind nicht paarweise gesetzt")};
}

// Every GIFT row must read without error and be detected as GIFT.
void TestQuestionBank::gift()
{
    QFETCH(QByteArray, source);
    QFETCH(QStringList, questions);
    QFETCH(QStringList, notes);
    const QuestionBank::ImportResult r = QuestionBank::read(source, Format::Gift);
    QCOMPARE(r.error, QString());
    QCOMPARE(describeAll(r), questions);
    compareNotes(r.notes, notes);
    QCOMPARE(QuestionBank::detect(source), Format::Gift);
}

// The Aiken rows use the same columns, but aiken() passes no format, so these rows also rely on
// detection.
void TestQuestionBank::aiken_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QStringList>("notes");

    // Both "A." and "A)" mark options. The question text is HTML-escaped, and ANSWER names the
    // right option by its letter.
    QTest::newRow("two questions, both option styles, escaped text")
        << QByteArray("Was ist 2 < 3?\nA. wahr\nB. falsch\nANSWER: A\n\nWelche Farbe hat der Himmel?\nA) Grün\nB) Blau\nC) Rot\nANSWER: B\n")
        << QStringList{QStringLiteral("SC||Was ist 2 &lt; 3?||+wahr;-falsch"), QStringLiteral("SC||Welche Farbe hat der Himmel?||-Grün;+Blau;-Rot")}
        << QStringList();
    // The braces could pass for GIFT answer blocks. The source must still be read as Aiken, with
    // "{}" kept as a literal option.
    QTest::newRow("braces in the text are no GIFT")
        << QByteArray("Welche Menge ist leer?\nA. {1, 2}\nB. {}\nANSWER: B\n")
        << QStringList{QStringLiteral("SC||Welche Menge ist leer?||-{1, 2};+{}")} << QStringList();
    // An answer letter with no matching option, and options with no ANSWER line, skip the question
    // and name the line where it starts. A lower-case "b" is accepted.
    QTest::newRow("broken questions are skipped with their line")
        << QByteArray("Ohne Lösung\nA. x\nB. y\nANSWER: C\n\nGut\nA. eins\nB. zwei\nANSWER: b\n\nAm Ende\nA. p\n")
        << QStringList{QStringLiteral("SC||Gut||-eins;+zwei")}
        << QStringList{QStringLiteral("Frage 1 (Zeile 1): Die Lösung C ist keine der Antworten"),
                       QStringLiteral("Frage 3 (Zeile 11): Die Lösung „ANSWER: …“ fehlt")};
}

// No format is passed, so detection decides, and no row may end in an error.
void TestQuestionBank::aiken()
{
    QFETCH(QByteArray, source);
    QFETCH(QStringList, questions);
    QFETCH(QStringList, notes);
    const QuestionBank::ImportResult r = QuestionBank::read(source);
    QCOMPARE(r.error, QString());
    QCOMPARE(describeAll(r), questions);
    compareNotes(r.notes, notes);
}

// Each row holds a source, the format to force, and a part of the expected error. An empty error
// part means the source must be read after all.
void TestQuestionBank::refused_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("error");

    // 300 nested elements, more than the 256 levels the expected message names.
    QByteArray deep = "<quiz>";
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    // Grows past 50 MiB in 15-byte copies, about 3.5 million of them. Reserving first avoids
    // repeated reallocation while appending.
    QByteArray bigGift;
    bigGift.reserve(50 * 1024 * 1024 + 64);
    while (bigGift.size() < 50 * 1024 * 1024)
        bigGift += "Frage {=a ~b}\n\n";
    // The generator has a fixed seed, 7, so every run feeds the same 4096 bytes.
    QByteArray garbage(4096, 0);
    QRandomGenerator rng(7);
    for (char &c : garbage)
        c = char(rng.bounded(256));

    // Any DOCTYPE that declares an entity must be refused, and the message names entities.
    QTest::newRow("entity declaration") << moodle("<!DOCTYPE quiz [<!ENTITY x \"y\">]>") << int(Format::MoodleXml)
                                        << QStringLiteral("Entitäten");
    QTest::newRow("too deep") << deep << int(Format::MoodleXml) << QStringLiteral("tiefer als 256 Ebenen");
    QTest::newRow("not well-formed names the line")
        << moodle("<question type=\"essay\">\n<name><text>x</name>\n</question>") << int(Format::MoodleXml) << QStringLiteral("Zeile 4:");
    // Well-formed XML whose root is not quiz is refused, naming the root it found.
    QTest::newRow("another XML file") << QByteArray("<?xml version=\"1.0\"?>\n<xml><quiz/></xml>") << int(Format::MoodleXml)
                                      << QStringLiteral("Wurzelelement heißt „xml“");
    QTest::newRow("GIFT of 50 MB") << bigGift << int(Format::Gift) << QStringLiteral("größer als 32 MB");
    // prepend changes bigGift itself after the GIFT row has been streamed, and the six extra bytes
    // keep the size above 32 MB.
    QTest::newRow("Moodle XML of 50 MB") << bigGift.prepend("<quiz>") << int(Format::MoodleXml) << QStringLiteral("größer als 32 MB");
    // When the only question is skipped, the result is an error, not an empty success.
    QTest::newRow("only broken braces") << QByteArray("Frage {=a ~b\n") << int(Format::Gift) << QStringLiteral("keine Frage");
    // The same random bytes are refused as binary whether detected or forced as GIFT. Forced as
    // Moodle XML they fail as invalid XML instead.
    QTest::newRow("binary garbage, recognised") << garbage << int(Format::Unknown) << QStringLiteral("Binärdaten");
    QTest::newRow("binary garbage as GIFT") << garbage << int(Format::Gift) << QStringLiteral("Binärdaten");
    QTest::newRow("binary garbage as Moodle XML") << garbage << int(Format::MoodleXml) << QStringLiteral("kein gültiges XML");
    QTest::newRow("unknown format names the line") << QByteArray("Nur Text.\nNoch mehr.") << int(Format::Unknown)
                                                   << QStringLiteral("Zeile 1: Das Format der Datei ist unbekannt");
    // Read once, not searched to the end from each gap or reference.
    QTest::newRow("cloze of many unclosed gaps")
        << moodle(QByteArray("<question type=\"multianswer\"><questiontext><text>" + QByteArray("{1:SA:=a ").repeated(200000)
                             + "</text></questiontext></question>")
                      .constData())
        << int(Format::MoodleXml) << QStringLiteral("keine Frage");
    // 100000 escaped links to a file that is never embedded. The row expects success, and
    // refused() then checks that no reference is left in the caption.
    QTest::newRow("many references to a missing picture")
        << moodle(QByteArray("<question type=\"truefalse\"><questiontext><text>"
                             + QByteArray("&lt;a href=\"@@PLUGINFILE@@/x.png\"&gt;").repeated(100000) + "</text></questiontext></question>")
                      .constData())
        << int(Format::MoodleXml) << QString();
    // An empty source forced as GIFT yields the "no question" error.
    QTest::newRow("empty file") << QByteArray() << int(Format::Gift) << QStringLiteral("keine Frage");
}

void TestQuestionBank::refused()
{
    QFETCH(QByteArray, source);
    QFETCH(int, format);
    QFETCH(QString, error);
    // Every row is timed. An input that makes a reader rescan the text for each gap or reference
    // goes over 10 s and fails the row.
    QElapsedTimer timer;
    timer.start();
    const QuestionBank::ImportResult r = QuestionBank::read(source, Format(format));
    QVERIFY2(timer.elapsed() < 10000, "hostile input takes too long");
    // Only the missing-picture row has an empty error part, and it yields at least one question
    // whose caption is inspected.
    if (error.isEmpty()) {
        // Read, and nothing left that refers to the missing file.
        QCOMPARE(r.error, QString());
        QVERIFY(!r.questions.front()->caption.contains(QLatin1String("PLUGINFILE")));
        return;
    }
    // On failure the whole error is printed. A refused source must give no questions at all, not a
    // partial list.
    QVERIFY2(r.error.contains(error), qPrintable(r.error));
    QVERIFY(r.questions.empty());
}

// Each row holds one text in a given encoding, the describe() line it must give, and whether a
// Windows-1252 note is expected.
void TestQuestionBank::encodings_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("noted"); // the Windows-1252 note

    const QString gift = QStringLiteral("Größe über 1 €? {=ja ~nein}");
    const QString xml = QStringLiteral("<?xml version=\"1.0\"?><quiz><question type=\"truefalse\"><name><text>ä</text></name>"
                                       "<questiontext><text>Größe €?</text></questiontext><answer fraction=\"100\"><text>true</text></answer></question></quiz>");
    // With WriteBom the byte order mark comes first. With Default it is left out, so the reader
    // must tell UTF-16 and its byte order from the bytes alone.
    auto utf16 = [](const QString &s, QStringConverter::Encoding e, bool bom) {
        QStringEncoder enc(e, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return QByteArray(enc(s));
    };
    const QString giftQuestion = QStringLiteral("SC||Größe über 1 €?||+ja;-nein");
    // toUtf8 writes no byte order mark, so the three UTF-8 BOM bytes are prepended by hand.
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xef\xbb\xbf") + gift.toUtf8() << giftQuestion << false;
    QTest::newRow("UTF-16LE with BOM") << utf16(gift, QStringConverter::Utf16LE, true) << giftQuestion << false;
    QTest::newRow("UTF-16BE with BOM") << utf16(gift, QStringConverter::Utf16BE, true) << giftQuestion << false;
    QTest::newRow("UTF-16LE without BOM") << utf16(gift, QStringConverter::Utf16LE, false) << giftQuestion << false;
    QTest::newRow("UTF-16BE without BOM") << utf16(gift, QStringConverter::Utf16BE, false) << giftQuestion << false;
    QTest::newRow("Windows-1252") << TextCodec::toCodePage(gift) << giftQuestion << true;
    const QString xmlQuestion = QStringLiteral("SC|ä|Größe €?||+Wahr;-Falsch");
    QTest::newRow("Moodle XML in UTF-16 with BOM") << utf16(xml, QStringConverter::Utf16LE, true) << xmlQuestion << false;
    QTest::newRow("Moodle XML in UTF-16 without BOM") << utf16(xml, QStringConverter::Utf16BE, false) << xmlQuestion << false;
    // The XML declaration names no encoding, so the reader cannot take UTF-8 for granted, and it
    // must say in a note that it read Windows-1252.
    QTest::newRow("Moodle XML in Windows-1252 without declaration") << TextCodec::toCodePage(xml) << xmlQuestion << true;
}

void TestQuestionBank::encodings()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, question);
    QFETCH(bool, noted);
    // No format is given, so detection has to work in every encoding.
    const QuestionBank::ImportResult r = QuestionBank::read(source);
    QCOMPARE(r.error, QString());
    QCOMPARE(describeAll(r), QStringList{question});
    // The notes are joined first, so the check holds if any note mentions Windows-1252.
    QCOMPARE(r.notes.join(QLatin1Char(' ')).contains(QLatin1String("Windows-1252")), noted);
}

namespace {

// A text of characters that the formats reserve, HTML, umlauts and line
// breaks; no white space at either end (the plain-text formats trim it).
QString randomText(QRandomGenerator &rng, bool lineBreaks)
{
    // Mixes the characters that GIFT and Moodle XML reserve with HTML specials, a space and
    // non-ASCII letters. It has no "|" or ";", so describe() stays unambiguous.
    static const QString alphabet = QStringLiteral("abcXYZ019 äöüß€<>&\"'~=#{}:\\[]%/_.*");
    // bounded(24) gives 0 to 23, so a text has 1 to 24 positions before trimming.
    const int n = 1 + int(rng.bounded(24));
    QString s;
    for (int i = 0; i < n; ++i) {
        // When lineBreaks is set, about one position in twelve becomes a CRLF, which uses up one
        // of the n positions.
        if (lineBreaks && rng.bounded(12) == 0)
            s += QLatin1String("\r\n");
        else
            s += alphabet[int(rng.bounded(int(alphabet.size())))];
    }
    // A weight-like start ("%5%") is the formats' own syntax.
    while (s.startsWith(QLatin1Char('%')) || s != s.trimmed())
        s = s.trimmed().remove(QRegularExpression(QStringLiteral("^%+")));
    // Trimming and stripping can empty the text. " %" becomes "%" and then "", and "x" is returned
    // so that no field is empty.
    return s.isEmpty() ? QStringLiteral("x") : s;
}

// Builds 40 questions from a fixed seed. Without severalFields a free-text question gets at most
// one random field, since GIFT splits questions with several fields.
std::vector<std::unique_ptr<Question>> randomQuiz(quint32 seed, bool severalFields)
{
    QRandomGenerator rng(seed);
    std::vector<std::unique_ptr<Question>> quiz;
    for (int i = 0; i < 40; ++i) {
        std::unique_ptr<Question> q;
        // bounded(3) gives 0, 1 or 2, and cases 1 and 2 share the choice branch, so about two
        // thirds of the questions are choice questions.
        switch (rng.bounded(3)) {
        case 0: {
            auto f = std::make_unique<FreeTextQuestion>();
            const int fields = severalFields ? 1 + int(rng.bounded(3)) : int(rng.bounded(2));
            for (int j = 0; j < fields; ++j)
                f->answers << randomText(rng, false);
            // A free-text question with no random field still gets one empty answer, the shape an
            // essay takes after reading ("FT|Aufsatz|…||").
            if (fields == 0)
                f->answers << QString();
            // describe() does not show these values, so the round trip does not compare them.
            f->fieldSize = QStringLiteral("15");
            f->maxLength = QStringLiteral("100");
            q = std::move(f);
            break;
        }
        case 1:
        case 2: {
            std::unique_ptr<ChoiceQuestion> c;
            const bool single = rng.bounded(2) == 0;
            if (single)
                c = std::make_unique<SingleChoiceQuestion>();
            else
                c = std::make_unique<MultipleChoiceQuestion>();
            const int n = 2 + int(rng.bounded(4));
            // Single choice gets exactly one right option. Multiple choice keeps that one and adds
            // others at random, so at least one option is always right.
            const int rightOne = int(rng.bounded(n));
            for (int j = 0; j < n; ++j)
                c->options.push_back({randomText(rng, false), single ? j == rightOne : (j == rightOne || rng.bounded(2) == 0)});
            q = std::move(c);
            break;
        }
        }
        // The name is empty in about a quarter of the questions and the hint in half. Only the
        // caption and the hint can hold line breaks.
        q->name = rng.bounded(4) == 0 ? QString() : randomText(rng, false);
        q->caption = randomText(rng, true);
        q->hint = rng.bounded(2) == 0 ? QString() : randomText(rng, true);
        quiz.push_back(std::move(q));
    }
    return quiz;
}

} // namespace

// Five seeds for each of the two formats that roundTrip writes and reads back.
void TestQuestionBank::roundTrip_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 2u, 3u, 4u, 5u}) {
        QTest::addRow("Moodle XML, seed %u", seed) << int(Format::MoodleXml) << seed;
        QTest::addRow("GIFT, seed %u", seed) << int(Format::Gift) << seed;
    }
}

void TestQuestionBank::roundTrip()
{
    QFETCH(int, format);
    QFETCH(quint32, seed);
    // GIFT writes a question of several fields as several questions.
    const auto quiz = randomQuiz(seed, Format(format) == Format::MoodleXml);
    // The pointers borrow from quiz, which lives until the end of the test.
    std::vector<const Question *> list;
    QStringList expected;
    for (const auto &q : quiz) {
        list.push_back(q.get());
        // The expected lines come from the questions before export, so every part describe() shows
        // must come back unchanged.
        expected << describe(*q);
    }
    const QuestionBank::ExportResult out = QuestionBank::write(list, Format(format));
    // A clean export adds no notes, and reading it back must give none either.
    QCOMPARE(out.notes, QStringList());
    QCOMPARE(QuestionBank::detect(out.data), Format(format));
    const QuestionBank::ImportResult in = QuestionBank::read(out.data, Format(format));
    QCOMPARE(in.error, QString());
    const QStringList got = describeAll(in);
    // The lines are compared up to the shorter list first, so a mismatch names the first differing
    // question before the counts are compared.
    for (qsizetype i = 0; i < std::min(got.size(), expected.size()); ++i)
        QCOMPARE(got[i], expected[i]);
    QCOMPARE(got.size(), expected.size());
    QCOMPARE(in.notes, QStringList());
}

void TestQuestionBank::exportShapes()
{
    // What the platform sees of the three kinds: the grades, the type of a
    // free-text question by its fields, and GIFT's split of several fields.
    SingleChoiceQuestion single;
    // One question of each shape: single choice, multiple choice with three right options out of
    // four, and free text with one field, two fields or one empty answer.
    single.caption = QStringLiteral("S");
    single.options = {{QStringLiteral("a"), true}, {QStringLiteral("b"), false}};
    MultipleChoiceQuestion multi;
    multi.caption = QStringLiteral("M");
    multi.options = {{QStringLiteral("a"), true}, {QStringLiteral("b"), true}, {QStringLiteral("c"), true}, {QStringLiteral("d"), false}};
    FreeTextQuestion one, two, none;
    one.caption = QStringLiteral("E");
    one.answers = {QStringLiteral("x")};
    two.caption = QStringLiteral("Z");
    two.answers = {QStringLiteral("x"), QStringLiteral("y")};
    none.caption = QStringLiteral("N");
    none.answers = {QString()};
    const std::vector<const Question *> all{&single, &multi, &one, &two, &none};

    // In Moodle XML, single choice writes 100 and 0. Multiple choice splits 100 among three right
    // options as 33.33333, five decimals of 100/3, and gives the wrong one -100. One field gives
    // shortanswer, two fields give multianswer with SHORTANSWER gaps after the caption, and an
    // empty answer gives essay.
    const QString xml = QString::fromUtf8(QuestionBank::write(all, Format::MoodleXml).data);
    for (const char *part : {"<question type=\"multichoice\">", "<single>true</single>", "<answer fraction=\"100\" format=\"html\">",
                             "<answer fraction=\"0\" format=\"html\">", "<single>false</single>",
                             "<answer fraction=\"33.33333\" format=\"html\">", "<answer fraction=\"-100\" format=\"html\">",
                             "<question type=\"shortanswer\">", "<question type=\"multianswer\">",
                             "Z {1:SHORTANSWER:=x} {1:SHORTANSWER:=y}", "<question type=\"essay\">"})
        QVERIFY2(xml.contains(QLatin1String(part)), part);

    // In GIFT, answers are tab-indented after an [html] marker. The multiple-choice weights are
    // written with "~" as %33.33333% and %-100%. The two-field question is split into "Z [1]" and
    // "Z [2]", and the empty answer is written as "{}".
    const QuestionBank::ExportResult gift = QuestionBank::write(all, Format::Gift);
    const QString text = QString::fromUtf8(gift.data);
    for (const char *part : {"[html]S {\n\t=a\n\t~b\n}", "\t~%33.33333%a\n", "\t~%-100%d\n", "[html]E {\n\t=x\n}", "[html]Z [1] {\n\t=x\n}",
                             "[html]Z [2] {\n\t=y\n}", "[html]N {}"})
        QVERIFY2(text.contains(QLatin1String(part)), part);
    // Only the split question gives a note, numbered 4 after its place in the list.
    QCOMPARE(gift.notes, QStringList{QStringLiteral("Frage 4: Die 2 Felder werden als 2 einzelne Kurzantwort-Fragen geschrieben.")});
}

void TestQuestionBank::realisticBanks()
{
    // Banks as a teacher's platform exports them, written after the formats'
    // documentation: every supported question intact, every other one named.
    const QString dir = QStringLiteral(PRUVEX_TEST_DATA_DIR "/banks/");
    QFile xmlFile(dir + QStringLiteral("biologie-moodle.xml"));
    QVERIFY(xmlFile.open(QIODevice::ReadOnly));
    // No format is passed, so the file's detection is tested along with its content.
    const QuestionBank::ImportResult xml = QuestionBank::read(xmlFile.readAll());
    QCOMPARE(xml.error, QString());
    QCOMPARE(describeAll(xml),
             (QStringList{QStringLiteral("SC|Zellkern|<p>Welche Aufgabe hat der <strong>Zellkern</strong>?</p>|<p>Der Zellkern enthält die DNA.</p>|"
                                         "+Er steuert die Zelle;-Er speichert Stärke;-Er erzeugt Energie"),
                          QStringLiteral("MC|Organellen|<p>Welche Organellen haben Pflanzenzellen, Tierzellen aber nicht?</p>||"
                                         "+Chloroplasten;+Zellwand;-Mitochondrien;-Ribosomen"),
                          QStringLiteral("SC|Photosynthese|<p>Bei der Photosynthese wird Sauerstoff frei.</p>||+Wahr;-Falsch"),
                          QStringLiteral("FT|Fachbegriff|<p>Wie heißt der grüne Farbstoff der Pflanzen?</p>||Chlorophyll"),
                          QStringLiteral("FT|Chromosomen|<p>Wie viele Chromosomen hat eine menschliche Körperzelle?</p>||46"),
                          QStringLiteral("FT|Versuch|<p>Beschreibe den Versuch mit der Wasserpest.</p>||"),
                          QStringLiteral("FT|Zellteilung|<p>Die Teilung des Zellkerns heißt [1], die der ganzen Zelle [2].</p>||Mitose;Zytokinese")}));
    // Note numbers count the questions in file order, skipped ones included and categories
    // excluded, so questions 8 and 9 are named after the seven kept ones.
    compareNotes(xml.notes, {QStringLiteral("Kategorie „$course$/top/Biologie/Zelle“"), QStringLiteral("Frage 1: Rückmeldungen"),
                             QStringLiteral("Frage 4: Rückmeldungen"), QStringLiteral("Frage 4: Weitere akzeptierte Antworten"),
                             QStringLiteral("Frage 7: Lücke 2"), QStringLiteral("Frage 8 (Zuordnung) wurde übersprungen"),
                             QStringLiteral("Frage 9 (Drag and Drop in Text) wurde übersprungen")});

    QFile giftFile(dir + QStringLiteral("geschichte.gift"));
    QVERIFY(giftFile.open(QIODevice::ReadOnly));
    const QuestionBank::ImportResult gift = QuestionBank::read(giftFile.readAll());
    QCOMPARE(gift.error, QString());
    // Seven questions are kept while the notes number skipped questions 7 and 8, so an index into
    // gift.questions is not the question's number in the file.
    QCOMPARE(gift.questions.size(), size_t(7));
    QCOMPARE(describe(*gift.questions[0]), QStringLiteral("SC|Mauerfall|In welchem Jahr fiel die Berliner Mauer?|Am 9. November 1989.|-1961;+1989;-1990"));
    QCOMPARE(describe(*gift.questions[6]), QStringLiteral("FT|Essay|Was bedeutete die Reformation für die Bauern?||"));
    compareNotes(gift.notes, {QStringLiteral("Zeile 4: Die Kategorie „$course$/top/Geschichte/Neuzeit“"),
                              QStringLiteral("Frage 1 (Zeile 7): Rückmeldungen"),
                              QStringLiteral("Frage 4 (Zeile 22): Weitere akzeptierte Antworten werden nicht übernommen: „Adenauer“"),
                              QStringLiteral("Zeile 24: Die Kategorie"), QStringLiteral("Frage 7 (Zeile 30, Zuordnung) wurde übersprungen"),
                              QStringLiteral("Frage 8 (Zeile 36, Beschreibung) wurde übersprungen")});
    // A missing-word question with a short-answer gap becomes free text with "_____" in its
    // caption.
    QCOMPARE(describe(*gift.questions[4]), QStringLiteral("FT|Karl|Karl der Große wurde im Jahr _____ zum Kaiser gekrönt.||800"));
    QCOMPARE(describe(*gift.questions[5]),
             QStringLiteral("SC|Luther|Wann schlug <strong>Luther</strong> seine Thesen in Wittenberg an?||+1517;-1492;-1648"));
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication. The moc include is needed because
// this .cpp declares a Q_OBJECT class.
QTEST_GUILESS_MAIN(TestQuestionBank)
#include "tst_questionbank.moc"
