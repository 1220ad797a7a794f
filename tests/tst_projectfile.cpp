// The project file: the exact bytes the writer produces, save and load round
// trips, the reading table with its defaults and required flags, the colour
// values set after a load, and loads that fail without touching the open quiz.

#include "projectfile.h"
#include "testkeys.h"
#include "freetextquestion.h"
#include "multiplechoicequestion.h"
#include "questionlist.h"
#include "singlechoicequestion.h"
#include "quiz.h"
#include "settings.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Checks the project file from both sides: toBytes and saveProjectFile must give byte-exact XML,
// and fromBytes and loadProjectFile must read files back with their defaults, required flags,
// colour pairs and form mailer fallback. ProjectXml builds file texts in which every setting
// differs from its initial value, and single elements can be changed, removed or replaced. The
// describe helpers turn a quiz into one line per setting, colour, mailer list and question, so one
// QCOMPARE checks a whole state. loadBytes writes bytes to a temporary file so loads go through
// loadProjectFile as the program does, and kDataDir and kBinDir come from build macros.
const QString kDataDir = QStringLiteral(PRUVEX_TEST_DATA_DIR);
const QString kBinDir = QStringLiteral(PRUVEX_BIN_DIR);

// Where a folder's permissions do not stop a write.
bool permissionsDoNotBite()
{
#ifdef Q_OS_UNIX
    // A zero effective user id is root, which folder permissions do not stop on Unix, so this is
    // the one case there where saveOverUnreplaceableFileKeepsIt may skip instead of failing.
    return geteuid() == 0;
#else
    // On other systems the answer is always true, so a save into the read-only folder that
    // succeeds there turns into a skip, not a failure.
    return true;
#endif
}

ColorValue rgb(int r, int g, int b)
{
    // Red goes in the lowest byte, green in the next and blue in the third, so rgb(0x1A, 0x2B,
    // 0x3C) is 0x3C2B1A. Every colour check in this file compares quiz.color() against values
    // packed this way.
    return ColorValue(r) | ColorValue(g) << 8 | ColorValue(b) << 16;
}

QString initialOf(const SettingDef &def)
{
    // def.initial is a UTF-8 C string. The flag helpers compare it with "-1" to decide which way
    // to flip a flag.
    return QString::fromUtf8(def.initial);
}

// Builds a project file in the test. By default it holds every setting with
// a value that differs from the initial one (flags flipped, colour texts
// "1A2B3C", other texts "Datei <key>") and one question of each kind.
class ProjectXml
{
public:
    // Walks Settings::all() in table order, so bytes() writes the settings in the same order the
    // writer uses. A flag whose initial text is -1 gets 0 and every other flag gets -1, so a
    // reader that skipped a flag element would leave a value that differs from the file.
    ProjectXml()
    {
        for (const SettingDef &def : Settings::all()) {
            const QString key = QString::fromLatin1(def.key);
            QString value;
            if (def.kind == SettingKind::Flag)
                value = initialOf(def) == QLatin1String("-1") ? QStringLiteral("0") : QStringLiteral("-1");
            else if (def.kind == SettingKind::Color)
                value = QStringLiteral("1A2B3C");
            else
                value = QStringLiteral("Datei ") + key;
            m_settings.append({key, value});
        }
    }

    static QString fileValue(const QString &key)
    {
        // Builds a fresh default file and looks the key up, so the answer is the text the
        // constructor chose. A key that is not in the settings table gives a null QString.
        const ProjectXml p;
        for (const auto &kv : p.m_settings)
            if (kv.first == key)
                return kv.second;
        return {};
    }

    // raw is the element's content as it stands in the file.
    ProjectXml &set(const QString &key, const QString &raw)
    {
        // Changes every entry with this key. An unknown key changes nothing and adds no element.
        // The raw text goes into the file without escaping, so callers can put markup, CDATA, a
        // comment or even a closing and a second opening tag in it.
        for (auto &kv : m_settings)
            if (kv.first == key)
                kv.second = raw;
        return *this;
    }
    ProjectXml &remove(const QString &key)
    {
        // i is stepped back after removeAt so the entry that moves into slot i is checked too.
        // Without that, one of two neighbouring entries with the same key would stay.
        for (int i = 0; i < m_settings.size(); ++i)
            if (m_settings[i].first == key)
                m_settings.removeAt(i--);
        return *this;
    }
    // The whole ItemList element, or an empty text for none.
    ProjectXml &items(const QString &raw)
    {
        // An empty text drops the ItemList element from the file, which the failure table uses for
        // its no-ItemList row.
        m_items = raw;
        return *this;
    }
    ProjectXml &info(const QString &raw)
    {
        // Replaces the whole FileInfo element, tags included. An empty text leaves FileInfo out.
        m_info = raw;
        return *this;
    }
    // Elements of FileContent before the settings.
    ProjectXml &prepend(const QString &raw)
    {
        // This text goes right after the FileContent start tag, ahead of every setting, so it can
        // put in elements the reader has to skip.
        m_prepended = raw;
        return *this;
    }
    ProjectXml &root(const QString &name)
    {
        // The name is used for both the start tag and the end tag of the outermost element.
        m_root = name;
        return *this;
    }

    QByteArray bytes() const
    {
        // The layout is kept small: line breaks only between the root, FileInfo and FileContent
        // tags and after each element, with no indentation, unlike the writer's output. The reader
        // has to accept both.
        QString s = QLatin1Char('<') + m_root + QStringLiteral(">\n") + m_info + QStringLiteral("\n<FileContent>\n") + m_prepended;
        for (const auto &kv : m_settings)
            s += QStringLiteral("<%1>%2</%1>\n").arg(kv.first, kv.second);
        s += m_items + QStringLiteral("\n</FileContent>\n</") + m_root + QStringLiteral(">\n");
        // UTF-8 without a byte-order mark or an XML declaration. The tolerated-file rows put those
        // in front of these bytes.
        return s.toUtf8();
    }

    // One valid forms element per question kind. The failure rows copy one of them and break a
    // single child.
    static const QString validSimple;
    static const QString validMulti;
    static const QString validSingle;

private:
    // The writer's root name. root() changes it, and the tolerated-file rows show that any root
    // name loads.
    QString m_root = QStringLiteral("xml");
    QString m_info = QStringLiteral("<FileInfo><Prog>Pruvex</Prog><Version>2</Version></FileInfo>");
    QString m_prepended;
    // Key and raw content pairs in table order. A list is used so bytes() keeps that order.
    QList<QPair<QString, QString>> m_settings;
    // The default ItemList holds one question of each kind. It reads the static strings defined
    // below, but only when a ProjectXml is built inside a test function, after those strings are
    // set up.
    QString m_items = QStringLiteral("<ItemList>\n") + validSimple + validMulti + validSingle + QStringLiteral("</ItemList>");
};

// With every field filled, describe gives TSimpleQuestion|n1|b1|15|100|pflicht|m1|t1|h1|p1|[a,b]
// for this question, as readsEveryElementTheWriterWrites expects.
const QString ProjectXml::validSimple = QStringLiteral(
    "<forms><typ>TSimpleQuestion</typ><name>n1</name><beschriftung>b1</beschriftung><groesse>15</groesse><maxLaenge>100</maxLaenge>"
    "<pflicht>-1</pflicht><meldung>m1</meldung><tipp>t1</tipp><hinweis>h1</hinweis><bild>p1</bild>"
    "<answers><answer>a</answer><answer>b</answer></answers></forms>\n");
// Empty optional texts are self-closing. Each answer has text and right children, and right -1
// marks x as the right option.
const QString ProjectXml::validMulti = QStringLiteral(
    "<forms><typ>TMultiQuestion</typ><name>n2</name><beschriftung>b2</beschriftung><pflicht>0</pflicht><meldung/><tipp/><hinweis/><bild/>"
    "<answers><answer><text>x</text><right>-1</right></answer><answer><text>y</text><right>0</right></answer></answers></forms>\n");
// Here the second option is the right one, so option order and right flags are both checked
// against [r-,s+].
const QString ProjectXml::validSingle = QStringLiteral(
    "<forms><typ>TSingleQuestion</typ><name>n3</name><beschriftung>b3</beschriftung><pflicht>0</pflicht><meldung/><tipp/><hinweis/><bild/>"
    "<answers><answer><text>r</text><right>0</right></answer><answer><text>s</text><right>-1</right></answer></answers></forms>\n");

QString describe(const Question &q)
{
    // Fields are joined with | in a fixed order: type name, name, caption, then size and length
    // for free-text questions only, then pflicht or -, alert text, tip link, hint, picture and the
    // answers in brackets. A | inside a value is not escaped, so two questions compare equal when
    // these strings match.
    QStringList parts = {q.typeName(), q.name, q.caption};
    // The kind decides the cast. FreeText questions are read as FreeTextQuestion, and every other
    // kind as ChoiceQuestion.
    if (q.kind() == QuestionKind::FreeText) {
        const auto &s = static_cast<const FreeTextQuestion &>(q);
        parts << s.fieldSize << s.maxLength;
    }
    parts << (q.required ? QStringLiteral("pflicht") : QStringLiteral("-")) << q.alertText << q.tipLink << q.hint
          << q.picture;
    if (q.kind() == QuestionKind::FreeText) {
        parts << QStringLiteral("[") + static_cast<const FreeTextQuestion &>(q).answers.join(QLatin1Char(',')) + QStringLiteral("]");
    } else {
        // Options get + when right and - when not, so [x+,y-] means x right and y wrong. Entries
        // are joined with commas, so an empty entry shows as two commas in a row.
        QStringList options;
        for (const AnswerOption &o : static_cast<const ChoiceQuestion &>(q).options)
            options << o.text + (o.right ? QStringLiteral("+") : QStringLiteral("-"));
        parts << QStringLiteral("[") + options.join(QLatin1Char(',')) + QStringLiteral("]");
    }
    return parts.join(QLatin1Char('|'));
}

// Everything a load may change, one line per item.
QStringList describe(const Quiz &quiz)
{
    // Gives one line per setting in table order (key=text), one line per colour pair, the mailer
    // list, then one line per question. A failing comparison therefore names the item that
    // differs.
    QStringList out;
    for (const SettingDef &def : Settings::all()) {
        const QString key = QString::fromLatin1(def.key);
        out << key + QLatin1Char('=') + quiz.text(settingKey(key));
    }
    for (const ColorPair &p : Colors::pairs())
        out << QString::fromLatin1(p.button) + QLatin1Char('=') + QString::number(quiz.color(QLatin1String(p.button)), 16);
    // The mailer list is part of the state, because a failed load must keep it and an empty
    // address reads from it.
    out << QStringLiteral("formMailers=") + quiz.formMailers().join(QLatin1Char(','));
    for (const auto &q : quiz.questions())
        out << describe(*q);
    return out;
}

// A quiz with changed settings, colours and two questions.
void prepare(Quiz &quiz)
{
    // Texts, flags, a colour pair, the mailer list and two questions are changed so that a load
    // that wrote any of them would show up in describe. The introduction holds a CR LF pair.
    quiz.setText(SettingKey::edtFormTitel, QStringLiteral("Vorher"));
    quiz.setText(SettingKey::memoEinleitung, QStringLiteral("a\r\nb"));
    quiz.setFlag(SettingKey::rdBegin, true);
    quiz.setFlag(SettingKey::chkCaptcha, true);
    quiz.setFlag(SettingKey::cboStandardButton, false);
    quiz.setText(SettingKey::encoding, QStringLiteral("utf-8"));
    quiz.setText(SettingKey::edtHGColor, QStringLiteral("123456"));
    // colorToButton gives the paired button the colour from the edit's text 123456, so the edit
    // and the button agree before any load.
    quiz.colorToButton(SettingKey::edtHGColor);
    // The button is set by its name and the edit text is left alone.
    quiz.setColor(QStringLiteral("cboButtonColor"), rgb(9, 8, 7));
    quiz.setFormMailers({QStringLiteral("http://erste/quiz.php"), QStringLiteral("http://zweite/quiz.php")});

    // The quiz's list takes each question as a unique_ptr moved into append, and the list owns it
    // from then on.
    auto simple = std::make_unique<FreeTextQuestion>();
    simple->caption = QStringLiteral("alt 1");
    simple->answers << QStringLiteral("x");
    quiz.questions().append(std::move(simple));
    auto single = std::make_unique<SingleChoiceQuestion>();
    single->caption = QStringLiteral("alt 2");
    single->options.push_back({QStringLiteral("o"), true});
    quiz.questions().append(std::move(single));
}

// Loads data through a file, as the program does.
bool loadBytes(Quiz &quiz, const QByteArray &data)
{
    // The file lives in a new temporary folder, which is deleted when dir goes out of scope after
    // loadProjectFile returns, so each call starts from an empty folder.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quiz.pvx"));
    // A write that fails gives false, the same answer as a failed load.
    if (!TestFiles::writeFile(path, data))
        return false;
    return loadProjectFile(quiz, path);
}

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data fills the rows for the slot of
// the same name, which then runs once per row.
class TestProjectFile : public QObject
{
    Q_OBJECT

private slots:
    void writesTheExactFile();
    void emptyListsAreEmptyElements();
    void readsEveryElementTheWriterWrites();
    void roundTripOfAllSettings();
    void roundTripOfValues_data();
    void roundTripOfValues();
    void controlCharactersStillGiveAReadableFile();
    void readingDefaults_data();
    void readingDefaults();
    void flagTexts_data();
    void flagTexts();
    void emptyFormMailer_data();
    void emptyFormMailer();
    void coloursAfterLoad_data();
    void coloursAfterLoad();
    void toleratedFiles_data();
    void toleratedFiles();
    void questionElements_data();
    void questionElements();
    void emptyItemListEmptiesTheQuestions();
    void loneSurrogatesAreWrittenAsQuestionMarks();
    void failedLoadChangesNothing_data();
    void failedLoadChangesNothing();
    void saveIntoMissingFolderFails();
    void saveOverUnreplaceableFileKeepsIt();
    void saveReplacesAnExistingFile();
    void shippedDefaultProjectLoads();
};

// ---------------------------------------------------------------------------

void TestProjectFile::writesTheExactFile()
{
    // The values hold &, < and >, a CR LF pair, umlauts and a URL with & in its query, so the
    // expected bytes show escaping, line breaks and UTF-8 in one file.
    Quiz quiz;
    quiz.setText(SettingKey::edtFormTitel, QStringLiteral("Fragen & <Antworten>"));
    quiz.setText(SettingKey::memoEinleitung, QStringLiteral("Zeile 1\r\nZeile 2"));
    quiz.setFlag(SettingKey::rdBegin, true);
    quiz.setFlag(SettingKey::chkCaptcha, true);
    quiz.setText(SettingKey::encoding, QStringLiteral("utf-8"));
    quiz.setText(SettingKey::ProjectSettings_url, QStringLiteral("http://example.org/?a=1&b=2"));

    auto simple = std::make_unique<FreeTextQuestion>();
    simple->name = QStringLiteral("F1");
    simple->caption = QStringLiteral("Hauptstadt von <b>Frankreich</b>?");
    // Field size and maximum length are texts and are written as they stand.
    simple->fieldSize = QStringLiteral("15");
    simple->maxLength = QStringLiteral("100");
    simple->required = true;
    simple->tipLink = QStringLiteral("http://tipp.example/");
    simple->answers << QStringLiteral("Paris") << QStringLiteral("paris");
    quiz.questions().append(std::move(simple));

    auto multi = std::make_unique<MultipleChoiceQuestion>();
    multi->name = QStringLiteral("F2");
    multi->caption = QStringLiteral("Welche sind Primzahlen?");
    multi->alertText = QString::fromUtf8("Bitte wählen");
    multi->picture = QStringLiteral("bild.png");
    multi->options = {{QStringLiteral("2"), true}, {QStringLiteral("4"), false}};
    quiz.questions().append(std::move(multi));

    // This question has no name, so the writer gives <name/>.
    auto single = std::make_unique<SingleChoiceQuestion>();
    single->caption = QString::fromUtf8("Größte Zahl?\r\nBitte eine wählen.");
    single->required = true;
    single->hint = QStringLiteral("Tipp: \"drei\"");
    single->options = {{QStringLiteral("1"), false}, {QStringLiteral("3"), true}};
    quiz.questions().append(std::move(single));

    // Two blanks of indentation per level, one element per line, and empty texts as self-closing
    // elements. & < > become entities while a double quote stays as it is, and each CR LF inside a
    // value is written as CR CR LF. Settings that were not set keep their initial values in table
    // order, and flags are -1 for on and 0 for off, as rdBegin and rdEnd show.
    const QByteArray expected = "<xml>\n"
                                "  <FileInfo>\n"
                                "    <Prog>Pruvex</Prog>\n"
                                "    <Version>2</Version>\n"
                                "  </FileInfo>\n"
                                "  <FileContent>\n"
                                "    <edtFormTitel>Fragen &amp; &lt;Antworten&gt;</edtFormTitel>\n"
                                "    <cboFontHeader>Arial,Helvetica,Geneva</cboFontHeader>\n"
                                "    <edtSizeHeader>12</edtSizeHeader>\n"
                                "    <cboFontForm>Arial,Helvetica,Geneva</cboFontForm>\n"
                                "    <edtSizeForm>10</edtSizeForm>\n"
                                "    <memoEinleitung>Zeile 1\r\r\nZeile 2</memoEinleitung>\n"
                                "    <memoTextEnde/>\n"
                                "    <edtBGPicture/>\n"
                                "    <edtHGColor>C0C0C0</edtHGColor>\n"
                                "    <edtHeaderColor>000000</edtHeaderColor>\n"
                                "    <edtTextColor>000080</edtTextColor>\n"
                                "    <edtTabColor>FFFFFF</edtTabColor>\n"
                                "    <IPErrorPage/>\n"
                                "    <FileErrorPage/>\n"
                                "    <CaptchaErrorPage/>\n"
                                "    <encoding>utf-8</encoding>\n"
                                "    <ProjectSettings_author/>\n"
                                "    <ProjectSettings_comment/>\n"
                                "    <ProjectSettings_title/>\n"
                                "    <ProjectSettings_company/>\n"
                                "    <ProjectSettings_url>http://example.org/?a=1&amp;b=2</ProjectSettings_url>\n"
                                "    <chkShowAdress>0</chkShowAdress>\n"
                                "    <chkName>0</chkName>\n"
                                "    <chkVorname>0</chkVorname>\n"
                                "    <chkStrasse>0</chkStrasse>\n"
                                "    <chkPLZ>0</chkPLZ>\n"
                                "    <chkOrt>0</chkOrt>\n"
                                "    <chkLand>0</chkLand>\n"
                                "    <chkEmail>0</chkEmail>\n"
                                "    <chkForName>0</chkForName>\n"
                                "    <chkForVorname>0</chkForVorname>\n"
                                "    <chkForStr>0</chkForStr>\n"
                                "    <chkForPlz>0</chkForPlz>\n"
                                "    <chkForOrt>0</chkForOrt>\n"
                                "    <chkForLand>0</chkForLand>\n"
                                "    <chkForEmail>0</chkForEmail>\n"
                                "    <rdBegin>-1</rdBegin>\n"
                                "    <rdEnd>0</rdEnd>\n"
                                "    <edtLName>Ihr Name:</edtLName>\n"
                                "    <edtLVorname>Ihr Vorname:</edtLVorname>\n"
                                "    <edtLStr>Straße:</edtLStr>\n"
                                "    <edtLPLZ>PLZ:</edtLPLZ>\n"
                                "    <edtLOrt>Ort:</edtLOrt>\n"
                                "    <edtLLand>Land:</edtLLand>\n"
                                "    <edtLEmail>E-Mail-Adresse:</edtLEmail>\n"
                                "    <edtHeader>Bitte geben Sie hier Ihre Daten ein:</edtHeader>\n"
                                "    <edtEMail/>\n"
                                "    <edtBetreff>Online Quiz</edtBetreff>\n"
                                "    <edtTabWidth>500</edtTabWidth>\n"
                                "    <chkShowAuswertung>-1</chkShowAuswertung>\n"
                                "    <chkShowUserAnswers>0</chkShowUserAnswers>\n"
                                "    <chkShowUserCorrectAnswers>0</chkShowUserCorrectAnswers>\n"
                                "    <edtAuswertungHeader>Auswertung Quiz</edtAuswertungHeader>\n"
                                "    <memoAuswertung>Vielen Dank für die Teilnahme an unserem Quiz.</memoAuswertung>\n"
                                "    <cboFormMailer>http://localhost:8080/quiz/v13/quiz.php</cboFormMailer>\n"
                                "    <chkShowPicDiagramm>-1</chkShowPicDiagramm>\n"
                                "    <chkCaptcha>-1</chkCaptcha>\n"
                                "    <edtCaptchaText1>Spam-Schutz</edtCaptchaText1>\n"
                                "    <cboStandardButton>-1</cboStandardButton>\n"
                                "    <edtHintergrundButton>a0a0a4</edtHintergrundButton>\n"
                                "    <edtFarbeButton>000000</edtFarbeButton>\n"
                                "    <cboRahmenButton>solid</cboRahmenButton>\n"
                                "    <edtStaerkeButton>1</edtStaerkeButton>\n"
                                "    <cboStaerkeRahmen>px</cboStaerkeRahmen>\n"
                                "    <edtSendenButton>Absenden</edtSendenButton>\n"
                                "    <edtCancelButton>Zurücksetzen</edtCancelButton>\n"
                                "    <edtPrint>Drucken</edtPrint>\n"
                                "    <chkPrintButton>0</chkPrintButton>\n"
                                "    <cboStandardFeld>-1</cboStandardFeld>\n"
                                "    <edtHGFormField>a0a0a4</edtHGFormField>\n"
                                "    <edtColorFormField>000000</edtColorFormField>\n"
                                "    <edtRahmenFormField>solid</edtRahmenFormField>\n"
                                "    <edtStaerkeFormField>1</edtStaerkeFormField>\n"
                                "    <cboRahmenFormField>px</cboRahmenFormField>\n"
                                "    <cboFontFormField>Arial,Helvetica,Geneva</cboFontFormField>\n"
                                "    <edtSizeFormField>12</edtSizeFormField>\n"
                                "    <cboSchriftFormEinheit>px</cboSchriftFormEinheit>\n"
                                "    <ItemList>\n"
                                "      <forms>\n"
                                "        <typ>TSimpleQuestion</typ>\n"
                                "        <name>F1</name>\n"
                                "        <beschriftung>Hauptstadt von &lt;b&gt;Frankreich&lt;/b&gt;?</beschriftung>\n"
                                "        <groesse>15</groesse>\n"
                                "        <maxLaenge>100</maxLaenge>\n"
                                "        <pflicht>-1</pflicht>\n"
                                "        <meldung/>\n"
                                "        <tipp>http://tipp.example/</tipp>\n"
                                "        <hinweis/>\n"
                                "        <bild/>\n"
                                "        <answers>\n"
                                "          <answer>Paris</answer>\n"
                                "          <answer>paris</answer>\n"
                                "        </answers>\n"
                                "      </forms>\n"
                                "      <forms>\n"
                                "        <typ>TMultiQuestion</typ>\n"
                                "        <name>F2</name>\n"
                                "        <beschriftung>Welche sind Primzahlen?</beschriftung>\n"
                                "        <pflicht>0</pflicht>\n"
                                "        <meldung>Bitte wählen</meldung>\n"
                                "        <tipp/>\n"
                                "        <hinweis/>\n"
                                "        <bild>bild.png</bild>\n"
                                "        <answers>\n"
                                "          <answer>\n"
                                "            <text>2</text>\n"
                                "            <right>-1</right>\n"
                                "          </answer>\n"
                                "          <answer>\n"
                                "            <text>4</text>\n"
                                "            <right>0</right>\n"
                                "          </answer>\n"
                                "        </answers>\n"
                                "      </forms>\n"
                                "      <forms>\n"
                                "        <typ>TSingleQuestion</typ>\n"
                                "        <name/>\n"
                                "        <beschriftung>Größte Zahl?\r\r\nBitte eine wählen.</beschriftung>\n"
                                "        <pflicht>-1</pflicht>\n"
                                "        <meldung/>\n"
                                "        <tipp/>\n"
                                "        <hinweis>Tipp: \"drei\"</hinweis>\n"
                                "        <bild/>\n"
                                "        <answers>\n"
                                "          <answer>\n"
                                "            <text>1</text>\n"
                                "            <right>0</right>\n"
                                "          </answer>\n"
                                "          <answer>\n"
                                "            <text>3</text>\n"
                                "            <right>-1</right>\n"
                                "          </answer>\n"
                                "        </answers>\n"
                                "      </forms>\n"
                                "    </ItemList>\n"
                                "  </FileContent>\n"
                                "</xml>\n";

    // toBytes alone must give these bytes, without any file.
    QCOMPARE(ProjectFile::toBytes(quiz), expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quiz.pvx"));
    QString error;
    // saveProjectFile must put exactly the toBytes output on disk.
    QVERIFY(saveProjectFile(quiz, path, &error));
    QCOMPARE(TestFiles::readFile(path), expected);

    // And it reads back as it was.
    Quiz loaded;
    QVERIFY(loadProjectFile(loaded, path));
    // A fresh Quiz loaded from the saved file matches in every setting, colour, the mailer list
    // and all three questions.
    QCOMPARE(describe(loaded), describe(quiz));
}

// A quiz without questions has an empty ItemList, a question without answer
// entries an empty answers element: nothing between the tags, since the
// reader keeps blanks and line breaks inside an element as its value.
void TestProjectFile::emptyListsAreEmptyElements()
{
    Quiz quiz;
    const QByteArray noQuestions = "    <cboSchriftFormEinheit>px</cboSchriftFormEinheit>\n"
                                   "    <ItemList/>\n"
                                   "  </FileContent>\n"
                                   "</xml>\n";
    QByteArray bytes = ProjectFile::toBytes(quiz);
    // Only the tail is compared, so the settings above may change without touching this test. A
    // fresh Quiz has no questions, so ItemList must be self-closing.
    QCOMPARE(bytes.right(noQuestions.size()), noQuestions);

    // The expected tail shows that createQuestion gives a free-text question with no answers,
    // which the writer puts down as <answers/>.
    quiz.questions().append(createQuestion(QuestionKind::FreeText));
    const QByteArray noAnswers = "        <hinweis/>\n"
                                 "        <bild/>\n"
                                 "        <answers/>\n"
                                 "      </forms>\n"
                                 "    </ItemList>\n"
                                 "  </FileContent>\n"
                                 "</xml>\n";
    bytes = ProjectFile::toBytes(quiz);
    QCOMPARE(bytes.right(noAnswers.size()), noAnswers);
}

void TestProjectFile::readsEveryElementTheWriterWrites()
{
    Quiz quiz;
    // Every setting in the default file differs from its initial value, so any element the reader
    // skipped fails the loop below.
    QVERIFY(ProjectFile::fromBytes(quiz, ProjectXml().bytes()));
    for (const SettingDef &def : Settings::all()) {
        const QString key = QString::fromLatin1(def.key);
        // quiz.text gives the stored text for flags and colours too. After the load it must be the
        // file content itself, such as -1 or 0 for flags and 1A2B3C for colours.
        QCOMPARE(quiz.text(settingKey(key)), ProjectXml::fileValue(key));
    }
    QCOMPARE(quiz.questions().count(), 3);
    QCOMPARE(describe(*quiz.questions().at(0)), QStringLiteral("TSimpleQuestion|n1|b1|15|100|pflicht|m1|t1|h1|p1|[a,b]"));
    // Self-closing optional elements read back as empty texts, which gives the runs of | in the
    // expected line.
    QCOMPARE(describe(*quiz.questions().at(1)), QStringLiteral("TMultiQuestion|n2|b2|-|||||[x+,y-]"));
    QCOMPARE(describe(*quiz.questions().at(2)), QStringLiteral("TSingleQuestion|n3|b3|-|||||[r-,s+]"));
}

void TestProjectFile::roundTripOfAllSettings()
{
    Quiz quiz;
    // i counts the settings in table order, so each colour setting gets its own value. For example
    // i = 5 gives rgb(5, 5, 0x10), which is 0x100505, and each text gets its number and key, a CR
    // LF and a trailing blank.
    int i = 0;
    for (const SettingDef &def : Settings::all()) {
        const QString key = QString::fromLatin1(def.key);
        // Each flag is set to the opposite of its initial value, so a flag that fell back to its
        // default after the load would differ.
        if (def.kind == SettingKind::Flag)
            quiz.setFlag(settingKey(key), initialOf(def) != QLatin1String("-1"));
        else if (def.kind == SettingKind::Color)
            quiz.setText(settingKey(key), Colors::textOf(rgb(i, i, 0x10)));
        else
            quiz.setText(settingKey(key), QString::fromUtf8("Wert %1 für\r\n%2 ").arg(i).arg(key));
        ++i;
    }
    // colorsFromTexts gives the buttons the colours from the texts just set, so the colour lines
    // of describe can match those of the loaded quiz.
    quiz.colorsFromTexts();

    const QByteArray first = ProjectFile::toBytes(quiz);
    Quiz loaded;
    QVERIFY(ProjectFile::fromBytes(loaded, first));
    QCOMPARE(describe(loaded), describe(quiz));
    // A second cycle writes the same file.
    QCOMPARE(ProjectFile::toBytes(loaded), first);
}

// A value stored in a setting, in question texts and in answers comes back
// exactly as it was saved.
void TestProjectFile::roundTripOfValues_data()
{
    // Each row is one text that goes into three settings, question texts, field size, picture and
    // tip link, and a free-text answer and a choice option.
    QTest::addColumn<QString>("value");

    QTest::newRow("two lines") << QStringLiteral("Zeile 1\r\nZeile 2");
    QTest::newRow("three line breaks in a row") << QStringLiteral("a\r\n\r\n\r\nb");
    QTest::newRow("ends with a line break") << QStringLiteral("a\r\n");
    QTest::newRow("blanks only") << QStringLiteral("  ");
    QTest::newRow("line break only") << QStringLiteral("\r\n");
    QTest::newRow("two line breaks only") << QStringLiteral("\r\n\r\n");
    QTest::newRow("blank and line break") << QStringLiteral(" \r\n ");
    QTest::newRow("tab") << QStringLiteral("\t");
    QTest::newRow("leading and trailing blanks") << QStringLiteral("  a  ");
    QTest::newRow("umlauts and euro") << QString::fromUtf8("Grüße, ÄÖÜ ß €");
    QTest::newRow("markup with quotes") << QStringLiteral("<span style=\"color:#FF0000\">rot</span> & 'x' > y");
    QTest::newRow("entities as text") << QStringLiteral("&amp; &#65; &lt;");
    // The three characters that end a CDATA section must come back unchanged.
    QTest::newRow("CDATA end") << QStringLiteral("]]>");
    QTest::newRow("outside the BMP") << QString::fromUtf8("😀 中");
    // A null QString. It compares equal to the empty text that comes back, because QString treats
    // null and empty as equal.
    QTest::newRow("empty") << QString();
    // Lone CRs and a CR just before CR LF must not be confused with the CR CR LF the writer uses
    // for a line break, so they test the reverse mapping in the reader.
    QTest::newRow("lone CRs") << QStringLiteral("eins\rzwei\r\rdrei\r");
    QTest::newRow("CR before a line break") << QStringLiteral("a\r\r\nb");
}

void TestProjectFile::roundTripOfValues()
{
    QFETCH(QString, value);
    Quiz quiz;
    quiz.setText(SettingKey::memoEinleitung, value);
    quiz.setText(SettingKey::edtFormTitel, value);
    quiz.setText(SettingKey::ProjectSettings_comment, value);
    // The mailer address is fixed because an empty one would take the first entry of the mailer
    // list on load, as emptyFormMailer shows, and the row's value may be empty.
    quiz.setText(SettingKey::cboFormMailer, QStringLiteral("http://x/quiz.php"));

    auto simple = std::make_unique<FreeTextQuestion>();
    simple->caption = value;
    simple->hint = value;
    simple->fieldSize = value;
    simple->answers << value << QStringLiteral("b");
    quiz.questions().append(std::move(simple));
    auto multi = std::make_unique<MultipleChoiceQuestion>();
    multi->name = value;
    multi->alertText = value;
    multi->tipLink = value;
    multi->picture = value;
    multi->options = {{value, true}, {QStringLiteral("n"), false}};
    quiz.questions().append(std::move(multi));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wert.pvx"));
    QVERIFY(saveProjectFile(quiz, path));
    Quiz loaded;
    QVERIFY(loadProjectFile(loaded, path));
    // This setting is compared on its own first, so a failure here shows the text itself instead
    // of a long list.
    QCOMPARE(loaded.text(SettingKey::memoEinleitung), value);
    QCOMPARE(describe(loaded), describe(quiz));

    // A second cycle keeps the text.
    QVERIFY(saveProjectFile(loaded, path));
    Quiz again;
    QVERIFY(loadProjectFile(again, path));
    QCOMPARE(describe(again), describe(quiz));
}

// A pasted control character cannot stand in an XML file; the file must
// still load, with the character left out.
void TestProjectFile::controlCharactersStillGiveAReadableFile()
{
    Quiz quiz;
    // The literal is split after each escape because a hex escape takes every hex digit that
    // follows it: \x0Bb would be read as one escape. \x0B, \x01, \x1F and \x0C are among the code
    // points below 0x20 that XML 1.0 forbids (only tab, LF and CR are allowed).
    quiz.setText(SettingKey::edtFormTitel, QStringLiteral("a\x0B"
                                                                "b\x01"
                                                                "c"));
    auto q = std::make_unique<FreeTextQuestion>();
    q->caption = QStringLiteral("x\x1Fy");
    // An answer made only of a form feed still comes back as one empty answer, not as no answer.
    q->answers << QStringLiteral("\x0C");
    quiz.questions().append(std::move(q));

    Quiz loaded;
    QVERIFY(ProjectFile::fromBytes(loaded, ProjectFile::toBytes(quiz)));
    QCOMPARE(loaded.text(SettingKey::edtFormTitel), QStringLiteral("abc"));
    QCOMPARE(loaded.questions().count(), 1);
    const auto *back = static_cast<const FreeTextQuestion *>(loaded.questions().at(0));
    QCOMPARE(back->caption, QStringLiteral("xy"));
    QCOMPARE(back->answers, QStringList{QString()});
}

// A lone surrogate (from a paste, or "\ud800" in the JSON of build) is
// written as "?", as QString::toUtf8() writes it, and a pair as its
// character, also where an escaped character stands next to them.
void TestProjectFile::loneSurrogatesAreWrittenAsQuestionMarks()
{
    Quiz quiz;
    // In order: a lone high surrogate, an escaped &, a lone low surrogate, a full pair given as
    // four UTF-8 bytes, an escaped < and a high surrogate at the end. The expected text is
    // a?&amp;?, then those four bytes, then &lt;?.
    quiz.setText(SettingKey::edtFormTitel, QStringLiteral("a") + QChar(0xD800) + QStringLiteral("&") + QChar(0xDC00) +
                                               QString::fromUtf8("\xf0\x9f\x98\x80<") + QChar(0xD83D));
    // A control character, which is left out, does not join two halves.
    quiz.setText(SettingKey::edtBetreff, QStringLiteral("b") + QChar(0xD800) + QChar(0x01) + QChar(0xDC00) + QStringLiteral("c"));
    const QByteArray bytes = ProjectFile::toBytes(quiz);
    // If the check fails, QVERIFY2 prints the first 400 bytes of the file so the written title can
    // be seen.
    QVERIFY2(bytes.contains("<edtFormTitel>a?&amp;?\xf0\x9f\x98\x80&lt;?</edtFormTitel>"), bytes.left(400).constData());
    QVERIFY2(bytes.contains("<edtBetreff>b??c</edtBetreff>"), bytes.constData());
}

// The file holds the required flags only. Before the load the quiz holds the
// initial values, or every flag flipped.
void TestProjectFile::readingDefaults_data()
{
    // flipped chooses the quiz state before the load. The last two columns give the text after a
    // load into the initial quiz and into the flipped one.
    QTest::addColumn<bool>("flipped");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // Where both columns agree, the load sets the value from the file or the reader's default.
    // Where they differ, the quiz's own value survives a missing element, as with
    // cboStandardButton, chkPrintButton and cboStandardFeld. edtCaptchaText1, encoding,
    // ProjectSettings_url and ProjectSettings_author are set to other texts before the load, so
    // their rows show that the reader's default replaces them.
    const QList<std::tuple<QString, QString, QString>> rows = {
        // key, after a load into the initial quiz, after a load into the flipped one
        {"chkShowUserAnswers", "0", "0"},
        {"chkShowUserCorrectAnswers", "-1", "-1"},
        {"chkShowPicDiagramm", "-1", "-1"},
        {"chkCaptcha", "0", "0"},
        {"cboStandardButton", "-1", "0"},
        {"chkPrintButton", "0", "-1"},
        {"cboStandardFeld", "-1", "0"},
        {"edtCaptchaText1", "Spam-Schutz", "Spam-Schutz"},
        {"encoding", "iso-8859-1", "iso-8859-1"},
        {"ProjectSettings_url", "http://", "http://"},
        {"ProjectSettings_author", "", ""},
        {"IPErrorPage", "", ""},
        {"edtFormTitel", "", ""},
        {"memoEinleitung", "", ""},
        {"edtTabWidth", "", ""},
        {"edtSendenButton", "", ""},
        {"edtSizeHeader", "", ""},
        {"cboFontFormField", "", ""},
        // A missing colour text is empty, which gives black; the edit shows
        // "000000" where the button was not black before.
        {"edtHGColor", "000000", "000000"},
        {"edtHeaderColor", "", ""},
        {"edtHintergrundButton", "000000", "000000"},
        {"edtColorFormField", "", ""},
        // An empty address takes the list's first entry.
        {"cboFormMailer", "http://erste/quiz.php", "http://erste/quiz.php"},
        // The required flags as the file holds them.
        {"chkShowAdress", "-1", "-1"},
        {"chkVorname", "0", "0"},
        {"rdBegin", "-1", "-1"},
        {"rdEnd", "0", "0"},
        {"chkShowAuswertung", "0", "0"},
    };
    for (const auto &row : rows) {
        // Each key gives two rows, named after the key with ", initial" or ", flipped".
        QTest::addRow("%s, initial", qPrintable(std::get<0>(row))) << false << std::get<0>(row) << std::get<1>(row);
        QTest::addRow("%s, flipped", qPrintable(std::get<0>(row))) << true << std::get<0>(row) << std::get<2>(row);
    }
}

void TestProjectFile::readingDefaults()
{
    QFETCH(bool, flipped);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    Quiz quiz;
    // The mailer list gives the address that an empty or missing cboFormMailer falls back to,
    // which is why the row expects its first entry.
    quiz.setFormMailers({QStringLiteral("http://erste/quiz.php"), QStringLiteral("http://zweite/quiz.php")});
    // These texts differ from what the reader puts in, so the rows show the load overwrote them
    // instead of keeping them.
    quiz.setText(SettingKey::edtCaptchaText1, QStringLiteral("vorher"));
    quiz.setText(SettingKey::encoding, QStringLiteral("utf-8"));
    quiz.setText(SettingKey::ProjectSettings_url, QStringLiteral("ftp://vorher"));
    quiz.setText(SettingKey::ProjectSettings_author, QStringLiteral("vorher"));
    // Only flags are flipped, each to the opposite of its initial value. That separates flags the
    // reader resets from flags that keep the quiz's value when the file leaves them out.
    if (flipped) {
        for (const SettingDef &def : Settings::all())
            if (def.kind == SettingKind::Flag)
                quiz.setFlag(def.id, initialOf(def) != QLatin1String("-1"));
    }

    QVERIFY(loadProjectFile(quiz, kDataDir + QStringLiteral("/required-flags-only.pvx")));
    QCOMPARE(quiz.text(settingKey(key)), expected);
}

void TestProjectFile::flagTexts_data()
{
    // before is the quiz's flag ahead of the load, loads says whether the load must succeed, and
    // after is the flag once it returns. In every row where loads is false, after equals before.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("raw"); // element content; a null text leaves the element out
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<bool>("after");

    // A null QString, so flagTexts removes the element instead of writing it empty.
    const QString missing;
    // Required flags.
    QTest::newRow("required 1") << "chkName"
                                << "1" << false << true << true;
    QTest::newRow("required true") << "chkName"
                                   << "true" << false << true << true;
    QTest::newRow("required TRUE") << "chkName"
                                   << "TRUE" << false << true << true;
    QTest::newRow("required -1") << "chkName"
                                 << "-1" << false << true << true;
    QTest::newRow("required 7") << "chkForEmail"
                                << "7" << false << true << true;
    QTest::newRow("required False") << "chkName"
                                    << "False" << true << true << false;
    QTest::newRow("required 0") << "chkName"
                                << "0" << true << true << false;
    QTest::newRow("required empty") << "chkName"
                                    << "" << false << false << false;
    QTest::newRow("required abc") << "rdEnd"
                                  << "abc" << true << false << true;
    QTest::newRow("required holding an element") << "chkShowAdress"
                                                 << "<b>1</b>" << false << false << false;
    QTest::newRow("required missing") << "chkForPlz" << missing << false << false << false;
    // chkShowAuswertung must also be present and readable: a missing element or the text yes fails
    // the load.
    QTest::newRow("chkShowAuswertung missing") << "chkShowAuswertung" << missing << true << false << true;
    QTest::newRow("chkShowAuswertung yes") << "chkShowAuswertung"
                                           << "yes" << true << false << true;
    // Flags with a reader's default.
    QTest::newRow("chkShowUserAnswers TRUE") << "chkShowUserAnswers"
                                             << "TRUE" << false << true << true;
    QTest::newRow("chkShowUserAnswers abc") << "chkShowUserAnswers"
                                            << "abc" << true << true << false;
    QTest::newRow("chkShowUserAnswers empty") << "chkShowUserAnswers"
                                              << "" << true << true << false;
    QTest::newRow("chkShowUserCorrectAnswers abc") << "chkShowUserCorrectAnswers"
                                                   << "abc" << false << true << true;
    QTest::newRow("chkShowUserCorrectAnswers 0") << "chkShowUserCorrectAnswers"
                                                 << "0" << true << true << false;
    QTest::newRow("chkShowPicDiagramm False") << "chkShowPicDiagramm"
                                              << "False" << true << true << false;
    QTest::newRow("chkShowPicDiagramm missing") << "chkShowPicDiagramm" << missing << false << true << true;
    // chkCaptcha: off when missing, a failure when present but not a flag.
    QTest::newRow("chkCaptcha 1") << "chkCaptcha"
                                  << "1" << false << true << true;
    QTest::newRow("chkCaptcha missing") << "chkCaptcha" << missing << true << true << false;
    QTest::newRow("chkCaptcha empty") << "chkCaptcha"
                                      << "" << false << false << false;
    QTest::newRow("chkCaptcha blanks") << "chkCaptcha"
                                       << "  " << false << false << false;
    QTest::newRow("chkCaptcha abc") << "chkCaptcha"
                                    << "abc" << false << false << false;
    // Flags that keep their value.
    QTest::newRow("cboStandardButton 0") << "cboStandardButton"
                                         << "0" << true << true << false;
    QTest::newRow("cboStandardButton abc, on") << "cboStandardButton"
                                               << "abc" << true << true << true;
    QTest::newRow("cboStandardButton abc, off") << "cboStandardButton"
                                                << "abc" << false << true << false;
    QTest::newRow("cboStandardButton missing, on") << "cboStandardButton" << missing << true << true << true;
    QTest::newRow("chkPrintButton true") << "chkPrintButton"
                                         << "true" << false << true << true;
    QTest::newRow("chkPrintButton empty, on") << "chkPrintButton"
                                              << "" << true << true << true;
    QTest::newRow("cboStandardFeld missing, off") << "cboStandardFeld" << missing << false << true << false;
}

void TestProjectFile::flagTexts()
{
    QFETCH(QString, key);
    QFETCH(QString, raw);
    QFETCH(bool, before);
    QFETCH(bool, loads);
    QFETCH(bool, after);

    // The default file is used with only this one flag element changed, so the result depends on
    // that text alone.
    ProjectXml file;
    if (raw.isNull())
        file.remove(key);
    else
        file.set(key, raw);
    Quiz quiz;
    // The flag is set first so a reader that leaves it alone can be told apart from one that
    // writes it.
    quiz.setFlag(settingKey(key), before);
    QCOMPARE(loadBytes(quiz, file.bytes()), loads);
    QCOMPARE(quiz.flag(settingKey(key)), after);
    // The title shows whether any setting was applied: the file's text after a successful load,
    // and a fresh quiz's text Online Quiz after a failed one.
    if (loads)
        QCOMPARE(quiz.text(SettingKey::edtFormTitel), QStringLiteral("Datei edtFormTitel"));
    else
        QCOMPARE(quiz.text(SettingKey::edtFormTitel), QStringLiteral("Online Quiz"));
}

void TestProjectFile::emptyFormMailer_data()
{
    QTest::addColumn<QString>("raw"); // null: element left out
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("expected");

    // An empty or missing address takes the list's first entry, even when that entry is itself
    // empty. Blanks count as an address and are kept, and a filled address stays as written.
    const QStringList two = {"http://erste/quiz.php", "http://zweite/quiz.php"};
    QTest::newRow("empty, list of two") << "" << two << "http://erste/quiz.php";
    QTest::newRow("missing, list of two") << QString() << two << "http://erste/quiz.php";
    QTest::newRow("empty, empty list") << "" << QStringList() << "";
    QTest::newRow("empty, list with an empty first entry") << "" << QStringList{"", "http://b"} << "";
    QTest::newRow("own address kept") << "http://eigene/quiz.php" << two << "http://eigene/quiz.php";
    QTest::newRow("blanks are not empty") << "  " << two << "  ";
}

void TestProjectFile::emptyFormMailer()
{
    QFETCH(QString, raw);
    QFETCH(QStringList, list);
    QFETCH(QString, expected);

    ProjectXml file;
    if (raw.isNull())
        file.remove(QStringLiteral("cboFormMailer"));
    else
        file.set(QStringLiteral("cboFormMailer"), raw);
    Quiz quiz;
    quiz.setFormMailers(list);
    // fromBytes works on bytes in memory, without a file.
    QVERIFY(ProjectFile::fromBytes(quiz, file.bytes()));
    QCOMPARE(quiz.text(SettingKey::cboFormMailer), expected);
    // The list itself comes out of the load unchanged. Only the address text is taken from it.
    QCOMPARE(quiz.formMailers(), list);
}

// Loaded into a quiz with the initial colours; the other colour texts of the
// file are "1A2B3C".
void TestProjectFile::coloursAfterLoad_data()
{
    // edit and button name one colour pair, color is the button's value after the load, and text
    // is the edit's text after it.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("raw"); // null: element left out
    QTest::addColumn<QString>("button");
    QTest::addColumn<ColorValue>("color");
    QTest::addColumn<QString>("text");

    // All rows follow one rule. The file text sets the button colour, with unreadable, empty or
    // missing text giving 0. The edit text is rewritten as six upper-case hex digits only when the
    // button's colour changes, and otherwise keeps the file's spelling. So zzz over the grey
    // a0a0a4 button gives 000000, zzz over an already black button stays zzz, and c0c0c0 over a
    // c0c0c0 button stays lower case.
    QTest::newRow("CSS pair, lower case") << "edtHintergrundButton"
                                          << "ff8040"
                                          << "cboColorHGButton" << rgb(0xFF, 0x80, 0x40) << "FF8040";
    QTest::newRow("CSS pair, rejected, button grey") << "edtHintergrundButton"
                                                     << "zzz"
                                                     << "cboColorHGButton" << ColorValue(0) << "000000";
    QTest::newRow("CSS pair, rejected, button black") << "edtFarbeButton"
                                                      << "zzz"
                                                      << "cboButtonColor" << ColorValue(0) << "zzz";
    QTest::newRow("field colour") << "edtColorFormField"
                                  << "00ff00"
                                  << "cboColorFormField" << rgb(0, 0xFF, 0) << "00FF00";
    QTest::newRow("field background, same colour") << "edtHGFormField"
                                                   << "A0a0a4"
                                                   << "cboHGFormField" << rgb(0xA0, 0xA0, 0xA4) << "A0a0a4";
    QTest::newRow("Design pair, same colour") << "edtHGColor"
                                              << "c0c0c0"
                                              << "cboBGColor" << rgb(0xC0, 0xC0, 0xC0) << "c0c0c0";
    QTest::newRow("Design pair, other colour") << "edtTextColor"
                                               << "ff0000"
                                               << "cboTextColor" << rgb(0xFF, 0, 0) << "FF0000";
    QTest::newRow("Design pair, missing, button white") << "edtTabColor" << QString() << "cboTabColor" << ColorValue(0) << "000000";
    QTest::newRow("Design pair, empty, button black") << "edtHeaderColor"
                                                      << ""
                                                      << "cboHeadingColor" << ColorValue(0) << "";
    QTest::newRow("unchanged file text") << "edtTabColor"
                                         << "1A2B3C"
                                         << "cboTabColor" << rgb(0x1A, 0x2B, 0x3C) << "1A2B3C";
}

void TestProjectFile::coloursAfterLoad()
{
    QFETCH(QString, edit);
    QFETCH(QString, raw);
    QFETCH(QString, button);
    QFETCH(ColorValue, color);
    QFETCH(QString, text);

    ProjectXml file;
    if (raw.isNull())
        file.remove(edit);
    else
        file.set(edit, raw);
    Quiz quiz;
    // The quiz starts with the initial colours, which is what the rule above compares against.
    QVERIFY(ProjectFile::fromBytes(quiz, file.bytes()));
    QCOMPARE(quiz.color(button), color);
    QCOMPARE(quiz.text(settingKey(edit)), text);
    // Every pair agrees after a load.
    for (const ColorPair &p : Colors::pairs()) {
        // The pair under test is skipped. Every other pair holds the file's 1A2B3C, so its button
        // must be rgb(0x1A, 0x2B, 0x3C), which is 0x3C2B1A.
        if (p.edit == settingKey(edit))
            continue;
        QCOMPARE(quiz.color(QLatin1String(p.button)), rgb(0x1A, 0x2B, 0x3C));
        QCOMPARE(quiz.text(settingKey(p.edit)), QStringLiteral("1A2B3C"));
    }
}

// Files that differ from what the writer writes but load all the same.
void TestProjectFile::toleratedFiles_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("title");

    // Every row except two expects the file's own title, which shows the load still read the
    // settings.
    const QString title = QStringLiteral("Datei edtFormTitel");
    QTest::newRow("as built") << ProjectXml().bytes() << title;
    // A UTF-8 byte-order mark in front of the root element.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") + ProjectXml().bytes() << title;
    QTest::newRow("XML declaration") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + ProjectXml().bytes() << title;
    QTest::newRow("other root name") << ProjectXml().root(QStringLiteral("Projekt")).bytes() << title;
    // Version may be missing or any number, and may come before Prog.
    QTest::newRow("no Version") << ProjectXml().info(QStringLiteral("<FileInfo><Prog>Pruvex</Prog></FileInfo>")).bytes() << title;
    QTest::newRow("other Version")
        << ProjectXml().info(QStringLiteral("<FileInfo><Version>9</Version><Prog>Pruvex</Prog></FileInfo>")).bytes() << title;
    // The file is built without FileInfo, and one is then added just before the closing root tag,
    // so FileInfo may follow FileContent.
    QTest::newRow("FileInfo after FileContent")
        << QByteArray(ProjectXml().info(QString()).bytes()).replace("</xml>", "<FileInfo><Prog>Pruvex</Prog></FileInfo></xml>") << title;
    // The raw text closes the element and opens another one, so the file holds two edtFormTitel
    // elements, and the text of the first one is the one read.
    QTest::newRow("first of two elements wins")
        << ProjectXml().set(QStringLiteral("edtFormTitel"), QStringLiteral("erster</edtFormTitel><edtFormTitel>zweiter")).bytes()
        << "erster";
    // Names are matched case-sensitively. edtformtitel is an unknown element, so the title still
    // comes from the real edtFormTitel that follows it.
    QTest::newRow("unknown elements ignored")
        << ProjectXml().prepend(QStringLiteral("<Unbekannt>y</Unbekannt><edtformtitel>z</edtformtitel>")).bytes() << title;
    // The comment splits the text into two parts, and the reader joins them into Datei
    // edtFormTitel again.
    QTest::newRow("comment inside a value")
        << ProjectXml().set(QStringLiteral("edtFormTitel"), QStringLiteral("Datei <!-- Notiz -->edtFormTitel")).bytes() << title;
    // A CDATA section gives its content as it stands, markup and & included.
    QTest::newRow("CDATA value") << ProjectXml().set(QStringLiteral("edtFormTitel"), QStringLiteral("<![CDATA[a <b> & c]]>")).bytes()
                                 << "a <b> & c";
    QTest::newRow("character references") << ProjectXml().set(QStringLiteral("edtFormTitel"), QStringLiteral("&#228;&#x20AC;")).bytes()
                                          << QString::fromUtf8("ä€");
    // Removing every LF also joins each forms element to the next. None of the values hold a line
    // break, so every value stays the same.
    QTest::newRow("no layout at all") << QByteArray(ProjectXml().bytes()).replace('\n', QByteArray()) << title;
    // Every LF becomes CR LF. These breaks lie between elements, so they must not end up in any
    // value.
    QTest::newRow("CR LF layout") << QByteArray(ProjectXml().bytes()).replace("\n", "\r\n") << title;
}

void TestProjectFile::toleratedFiles()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, title);
    Quiz quiz;
    QVERIFY(loadBytes(quiz, data));
    QCOMPARE(quiz.text(SettingKey::edtFormTitel), title);
    // A second setting and the three questions show that the rest of FileContent and the ItemList
    // were read too.
    QCOMPARE(quiz.text(SettingKey::memoTextEnde), QStringLiteral("Datei memoTextEnde"));
    QCOMPARE(quiz.questions().count(), 3);
}

void TestProjectFile::questionElements_data()
{
    QTest::addColumn<QString>("forms");
    QTest::addColumn<QString>("expected");

    // Each text child has its own one-letter value, so its place in the describe line shows which
    // element filled which field.
    const QString common = QStringLiteral("<name>n</name><beschriftung>b</beschriftung><pflicht>0</pflicht><meldung>m</meldung>"
                                          "<tipp>t</tipp><hinweis>h</hinweis><bild>p</bild>");
    // Choice questions ignore groesse and maxLaenge, even a maxLaenge holding x.
    QTest::newRow("groesse in a choice question ignored")
        << "<forms><typ>TSingleQuestion</typ>" + common + "<groesse>15</groesse><maxLaenge>x</maxLaenge><answers/></forms>"
        << "TSingleQuestion|n|b|-|m|t|h|p|[]";
    // Neither the forms element's name nor the order of its children matters. groesse keeps the
    // text abc, so field size is not checked as a number.
    QTest::newRow("forms of another name, children in another order")
        << "<frage><answers><answer>x</answer></answers><maxLaenge>100</maxLaenge>" + common +
               "<groesse>abc</groesse><typ>TSimpleQuestion</typ></frage>"
        << "TSimpleQuestion|n|b|abc|100|-|m|t|h|p|[x]";
    // Answers of a free-text question are read in order whatever their element name. A
    // self-closing one gives an empty answer and blanks are kept, which gives [1,,  ].
    QTest::newRow("answers of any name") << "<forms><typ>TSimpleQuestion</typ>" + common +
                                                "<groesse/><maxLaenge/><answers><a>1</a><b/><answer>  </answer></answers></forms>"
                                         << "TSimpleQuestion|n|b|||-|m|t|h|p|[1,,  ]";
    // pflicht TRUE and right 1 count as on, right false as off, and text and right may come in
    // either order.
    QTest::newRow("pflicht TRUE, right 1 and false")
        << "<forms><typ>TMultiQuestion</typ>" + QString(common).replace("<pflicht>0</pflicht>", "<pflicht>TRUE</pflicht>") +
               "<answers><x><right>1</right><text>eins</text></x><y><text>zwei</text><right>false</right></y></answers></forms>"
        << "TMultiQuestion|n|b|pflicht|m|t|h|p|[eins+,zwei-]";
    QTest::newRow("unknown children ignored")
        << "<forms><typ>TSingleQuestion</typ><extra>e</extra>" + common +
               "<answers><answer><text>a</text><right>-1</right><farbe>rot</farbe></answer></answers></forms>"
        << "TSingleQuestion|n|b|-|m|t|h|p|[a+]";
    // A CR CR LF in a question text or option reads back as CR LF, the reverse of what the writer
    // does.
    QTest::newRow("line breaks in question texts")
        << "<forms><typ>TSingleQuestion</typ>" + QString(common).replace("<hinweis>h</hinweis>", "<hinweis>h1\r\r\nh2</hinweis>") +
               "<answers><answer><text>a\r\r\nb</text><right>-1</right></answer></answers></forms>"
        << "TSingleQuestion|n|b|-|m|t|h1\r\nh2|p|[a\r\nb+]";
}

void TestProjectFile::questionElements()
{
    QFETCH(QString, forms);
    QFETCH(QString, expected);
    Quiz quiz;
    // The default file with its whole ItemList replaced by one forms element.
    QVERIFY(loadBytes(quiz, ProjectXml().items(QStringLiteral("<ItemList>") + forms + QStringLiteral("</ItemList>")).bytes()));
    QCOMPARE(quiz.questions().count(), 1);
    QCOMPARE(describe(*quiz.questions().at(0)), expected);
}

void TestProjectFile::emptyItemListEmptiesTheQuestions()
{
    // Both a self-closing ItemList and one holding only blanks and line breaks count as an empty
    // list.
    for (const QString &items : {QStringLiteral("<ItemList/>"), QStringLiteral("<ItemList>\n  \n</ItemList>")}) {
        Quiz quiz;
        // prepare gives the quiz two questions, so the load has something to remove.
        prepare(quiz);
        QSignalSpy spy(&quiz, &Quiz::questionsChanged);
        QVERIFY(loadBytes(quiz, ProjectXml().items(items).bytes()));
        QVERIFY(quiz.questions().isEmpty());
        // Exactly one questionsChanged signal comes for the whole load, although two questions are
        // removed.
        QCOMPARE(spy.count(), 1);
    }
}

void TestProjectFile::failedLoadChangesNothing_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("path"); // a fixture, or a path that is no file; used when data is null

    const QString simple = ProjectXml::validSimple;
    const QString multi = ProjectXml::validMulti;
    // The valid question comes first and the broken one second, so the error is met only after one
    // question has already been read, and the quiz must still keep its old list.
    auto withSecond = [](const QString &bad) {
        return ProjectXml().items(QStringLiteral("<ItemList>") + ProjectXml::validSimple + bad + QStringLiteral("</ItemList>")).bytes();
    };
    // The whole default file, which the cut-off row halves.
    const QByteArray whole = ProjectXml().bytes();

    QTest::newRow("not XML") << QByteArray("Das ist keine Pruvex Datei.") << QString();
    QTest::newRow("empty file") << QByteArray("") << QString();
    QTest::newRow("cut off") << whole.left(whole.size() / 2) << QString();
    // Null data makes failedLoadChangesNothing pass the path straight to loadProjectFile. The path
    // is one that does not exist, a folder, or a prepared file.
    QTest::newRow("missing file") << QByteArray() << QStringLiteral("/nonexistent/quiz.pvx");
    QTest::newRow("a folder") << QByteArray() << kDataDir;
    QTest::newRow("no FileContent") << QByteArray("<xml><FileInfo><Prog>Pruvex</Prog><Version>2</Version></FileInfo></xml>") << QString();
    // FileContent must be a direct child of the root. One level deeper, the file is rejected.
    QTest::newRow("FileContent deeper down")
        << QByteArray(whole).replace("<FileContent>", "<Daten><FileContent>").replace("</FileContent>", "</FileContent></Daten>")
        << QString();
    QTest::newRow("no FileInfo") << ProjectXml().info(QString()).bytes() << QString();
    QTest::newRow("no Prog") << ProjectXml().info(QStringLiteral("<FileInfo><Version>2</Version></FileInfo>")).bytes() << QString();
    // Prog must be exactly Pruvex: lower case or a trailing blank fails, while Version may be left
    // out.
    QTest::newRow("Prog pruvex") << ProjectXml().info(QStringLiteral("<FileInfo><Prog>pruvex</Prog></FileInfo>")).bytes() << QString();
    QTest::newRow("Prog with a blank") << ProjectXml().info(QStringLiteral("<FileInfo><Prog>Pruvex </Prog></FileInfo>")).bytes()
                                       << QString();
    QTest::newRow("Prog of another program") << ProjectXml().info(QStringLiteral("<FileInfo><Prog>Quizmaker</Prog></FileInfo>")).bytes()
                                             << QString();
    QTest::newRow("missing chkShowAdress") << QByteArray() << kDataDir + QStringLiteral("/missing-chkShowAdress.pvx");
    // A required flag that is present but empty fails, and so does chkCaptcha, which may only be
    // missing.
    QTest::newRow("rdEnd empty") << ProjectXml().set(QStringLiteral("rdEnd"), QString()).bytes() << QString();
    QTest::newRow("chkShowAuswertung not a flag") << ProjectXml().set(QStringLiteral("chkShowAuswertung"), "ja").bytes() << QString();
    QTest::newRow("chkCaptcha present but empty") << ProjectXml().set(QStringLiteral("chkCaptcha"), QString()).bytes() << QString();
    // ItemList is required, although an empty one is accepted.
    QTest::newRow("no ItemList") << ProjectXml().items(QString()).bytes() << QString();
    // Each question row removes one required child or gives it text that is not allowed. typ must
    // match one of the three names exactly, including case.
    QTest::newRow("question without beschriftung")
        << withSecond(QString(multi).replace("<beschriftung>b2</beschriftung>", "")) << QString();
    QTest::newRow("question without bild") << withSecond(QString(multi).replace("<bild/>", "")) << QString();
    QTest::newRow("free-text question without groesse") << withSecond(QString(simple).replace("<groesse>15</groesse>", "")) << QString();
    // The pattern matches from the first <answers> to the last </answers>, and the text of multi
    // holds only one answers element.
    QTest::newRow("question without answers") << withSecond(QString(multi).replace(QRegularExpression("<answers>.*</answers>"), ""))
                                              << QString();
    QTest::newRow("pflicht not a flag") << withSecond(QString(multi).replace("<pflicht>0</pflicht>", "<pflicht>ja</pflicht>")) << QString();
    QTest::newRow("pflicht empty") << withSecond(QString(multi).replace("<pflicht>0</pflicht>", "<pflicht/>")) << QString();
    QTest::newRow("right missing") << withSecond(QString(multi).replace("<right>0</right>", "")) << QString();
    QTest::newRow("right not a flag") << withSecond(QString(multi).replace("<right>0</right>", "<right>falsch</right>")) << QString();
    QTest::newRow("option text missing") << withSecond(QString(multi).replace("<text>y</text>", "")) << QString();
    QTest::newRow("free-text answer holding an element")
        << withSecond(QString(simple).replace("<answer>b</answer>", "<answer><b>b</b></answer>")) << QString();
    QTest::newRow("beschriftung holding an element")
        << withSecond(QString(multi).replace("<beschriftung>b2</beschriftung>", "<beschriftung><b>b2</b></beschriftung>")) << QString();
    QTest::newRow("typ missing") << withSecond(QString(multi).replace("<typ>TMultiQuestion</typ>", "")) << QString();
    QTest::newRow("unknown typ") << withSecond(QString(multi).replace("TMultiQuestion", "TFreeQuestion")) << QString();
    QTest::newRow("typ in other case") << withSecond(QString(multi).replace("TMultiQuestion", "tmultiquestion")) << QString();
}

void TestProjectFile::failedLoadChangesNothing()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, path);

    Quiz quiz;
    // prepare makes the quiz differ from the default file, so any part of a failed load that was
    // applied would show in describe.
    prepare(quiz);
    const QStringList before = describe(quiz);
    // The first question's address is kept to show that the question objects themselves were not
    // replaced, not just that their content looks the same.
    const Question *firstQuestion = quiz.questions().at(0);
    // All three change signals are watched, so a load that changed a value and set it back would
    // still be caught.
    QSignalSpy settings(&quiz, &Quiz::settingChanged);
    QSignalSpy colors(&quiz, &Quiz::colorChanged);
    QSignalSpy questions(&quiz, &Quiz::questionsChanged);

    if (data.isNull())
        QVERIFY(!loadProjectFile(quiz, path));
    else
        QVERIFY(!loadBytes(quiz, data));

    QCOMPARE(describe(quiz), before);
    QCOMPARE(quiz.questions().at(0), firstQuestion);
    QCOMPARE(settings.count(), 0);
    QCOMPARE(colors.count(), 0);
    QCOMPARE(questions.count(), 0);
    // The message for a file that cannot be loaded is fixed text, the same in every row.
    QCOMPARE(ProjectFile::notAProjectMessage(), QStringLiteral("Die Datei scheint keine Pruvex Datei zu sein."));
}

void TestProjectFile::saveIntoMissingFolderFails()
{
    QTemporaryDir dir;
    // The subfolder fehlt is never created, so no file can be opened there.
    const QString path = dir.filePath(QStringLiteral("fehlt/quiz.pvx"));
    Quiz quiz;
    QString error;
    QVERIFY(!saveProjectFile(quiz, path, &error));
    QVERIFY(!error.isEmpty());
    // The save reports a message and leaves no file at the target path.
    QVERIFY(!QFile::exists(path));
}

void TestProjectFile::saveOverUnreplaceableFileKeepsIt()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("schreibgeschuetzt"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/quiz.pvx");
    const QByteArray old("<xml>alt</xml>\n");
    QVERIFY(TestFiles::writeFile(path, old));
    // Read and execute only: the old file can still be read, but no entry in the folder can be
    // added or replaced.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));

    Quiz quiz;
    QString error;
    const bool saved = saveProjectFile(quiz, path, &error);
    // The listing is taken before permissions are given back, so it shows what the save left in
    // the folder. Hidden also lists dot files that could sit next to the target.
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // Write permission comes back before any check can end the test early, so QTemporaryDir can
    // still delete the folder.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A successful save turns into a skip only where permissions are not enforced. Anywhere else
    // the checks below fail on it.
    if (saved && permissionsDoNotBite())
        QSKIP("the folder's permissions do not stop the write here (running as root)");

    QVERIFY(!saved);
    QVERIFY(!error.isEmpty());
    QCOMPARE(TestFiles::readFile(path), old);
    // Only the old file is left, unchanged, and no other file was added next to it.
    QCOMPARE(entries, QStringList{"quiz.pvx"});
}

void TestProjectFile::saveReplacesAnExistingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quiz.pvx"));
    // 100000 bytes, far more than the empty quiz's file, so the check below shows the old content
    // was fully replaced and not just partly overwritten.
    QVERIFY(TestFiles::writeFile(path, QByteArray(100000, 'x')));
    Quiz quiz;
    QString error;
    QVERIFY(saveProjectFile(quiz, path, &error));
    QVERIFY(error.isEmpty());
    QCOMPARE(TestFiles::readFile(path), ProjectFile::toBytes(quiz));
    // The folder holds only the target afterwards, with no extra files beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"quiz.pvx"});
}

void TestProjectFile::shippedDefaultProjectLoads()
{
    Quiz initial;
    Quiz quiz;
    // default.pvx is expected in the build's output folder, and it must load with no questions.
    QVERIFY(loadProjectFile(quiz, kBinDir + QStringLiteral("/default.pvx")));
    QVERIFY(quiz.questions().isEmpty());
    // Only settings stored with the window are compared with a fresh Quiz. Settings of other
    // stores are not checked.
    for (const SettingDef &def : Settings::all()) {
        if (def.store != SettingStore::Window)
            continue;
        QCOMPARE(quiz.text(def.id), initial.text(def.id));
    }
    // Every button colour must equal the one in a fresh Quiz after the load.
    for (const ColorPair &p : Colors::pairs())
        QCOMPARE(quiz.color(QLatin1String(p.button)), initial.color(QLatin1String(p.button)));
}

// QTEST_GUILESS_MAIN builds a main with a QCoreApplication, so no display is needed. The moc
// include after it supplies the Q_OBJECT code for a class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestProjectFile)
#include "tst_projectfile.moc"
