// The seven tab pages of the main window. Every control that shows a setting
// carries the setting's key as its object name; SettingsBinding ties it to
// the quiz.

#include "artwork.h"
#include "colorbutton.h"
#include "embeddedview.h"
#include "formmailerlinkdialog.h"
#include "links.h"
#include "mainwindow.h"
#include "numberedit.h"
#include "prompts.h"
#include "questionlistview.h"
#include "quiz.h"
#include "settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString captionOf(SettingKey key)
{
    // Reads the caption from the setting's definition as UTF-8 bytes. The page builders use it for
    // labels, check boxes and radio buttons, so a caption changed in the settings table shows up
    // everywhere the setting appears.
    return QString::fromUtf8(Settings::def(key).caption);
}

// Creates a label for a control. With a buddy, the label's mnemonic moves focus to the buddy. The
// label text also becomes the buddy's accessible name, with '&' and ':' removed; for example
// "&E-Mail:" gives "E-Mail".
QLabel *label(const QString &text, QWidget *buddy = nullptr)
{
    auto *l = new QLabel(text);
    if (buddy) {
        l->setBuddy(buddy);
        // Only an empty name is filled in, so the order of calls matters. A name set before
        // label() survives, as for edtSizeHeader on the design page. A name set after label()
        // replaces the derived one, as for the address field edits.
        if (buddy->accessibleName().isEmpty())
            buddy->setAccessibleName(QString(text).remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed());
    }
    return l;
}

QLineEdit *lineEdit(SettingKey key)
{
    auto *e = new QLineEdit;
    // The key's name as object name is what SettingsBinding uses to find this control and tie it
    // to the quiz setting.
    e->setObjectName(Settings::keyName(key));
    // Colour settings take at most six characters. They get a narrow fixed width, and
    // colorButtonFor places a button beside them.
    if (Settings::def(key).kind == SettingKind::Color) {
        e->setMaxLength(6);
        e->setFixedWidth(70);
    }
    return e;
}

QPlainTextEdit *memo(SettingKey key)
{
    auto *m = new QPlainTextEdit;
    m->setObjectName(Settings::keyName(key));
    // Tab leaves the memo instead of inserting a tab character, so keyboard users can move through
    // the page.
    m->setTabChangesFocus(true);
    m->setMinimumHeight(48);
    return m;
}

QComboBox *combo(SettingKey key)
{
    auto *c = new QComboBox;
    c->setObjectName(Settings::keyName(key));
    // Editable but NoInsert: text typed into the combo becomes its current text without being
    // added to the item list. The list keeps only the items from the setting's definition.
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    // Long items must not widen the page beyond the window.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(10);
    // The definition names its item list, and Settings::items turns that into the strings shown.
    c->addItems(Settings::items(Settings::def(key).items));
    return c;
}

NumberEdit *number(SettingKey key)
{
    auto *n = new NumberEdit;
    n->setObjectName(Settings::keyName(key));
    const SettingDef *def = &Settings::def(key);
    // The range is set only when the definition has one; otherwise NumberEdit keeps its own
    // default range.
    if (def->hasRange)
        n->setRange(def->minimum, def->maximum);
    n->setFixedWidth(64);
    return n;
}

QCheckBox *check(SettingKey key, const QString &caption = QString())
{
    // The check uses isNull, not isEmpty. Both the default argument and an explicit QString() fall
    // back to the setting's caption, as chkPrintButton does. Only a non-null empty string would
    // give a box with no text.
    auto *c = new QCheckBox(caption.isNull() ? captionOf(key) : caption);
    c->setObjectName(Settings::keyName(key));
    return c;
}

QPushButton *dotsButton(const char *name, const QString &accessible)
{
    // The visible text is only "...". The accessible name and tooltip carry the meaning for screen
    // readers and for the mouse.
    auto *b = new QPushButton(QStringLiteral("..."));
    b->setObjectName(QLatin1String(name));
    b->setFixedWidth(28);
    b->setAccessibleName(accessible);
    b->setToolTip(accessible);
    return b;
}

QWidget *row(std::initializer_list<QWidget *> widgets, bool stretch = true)
{
    auto *w = new QWidget;
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    // Widgets are laid out left to right in the order of the list. The trailing stretch keeps them
    // together at the left instead of spreading them over the width.
    for (QWidget *x : widgets)
        l->addWidget(x);
    if (stretch)
        l->addStretch(1);
    return w;
}

QFormLayout *compactForm(QWidget *parent = nullptr)
{
    // With a parent, the form becomes that widget's layout. Without one, as for the field form on
    // the CSS page, the caller must add it to another layout itself.
    auto *f = new QFormLayout(parent);
    f->setContentsMargins(6, 6, 6, 6);
    f->setHorizontalSpacing(6);
    f->setVerticalSpacing(4);
    // Only non-fixed fields grow. Fixed-width controls such as number edits and colour edits keep
    // their width inside a stretching form.
    f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    f->setLabelAlignment(Qt::AlignLeft);
    return f;
}

// A page whose contents scroll when the window is smaller than they need.
QWidget *scrollPage(QWidget *header, QWidget *content)
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    if (header)
        v->addWidget(header);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Not a tab stop of its own: Tab goes to the controls, and the area
    // scrolls to the one that has the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    // setWidgetResizable lets the content take the area's width and height when the window is
    // large enough. Scroll bars appear only when the content's minimum size does not fit.
    scroll->setWidget(content);
    v->addWidget(scroll, 1);
    return page;
}

// The two groups of the page "CSS / Buttons" hold controls of the same names;
// each name gets its group, so that a screen reader tells them apart.
void nameByGroup(QWidget *group, const QString &groupName)
{
    // Skips widgets that Tab cannot reach, widgets that hand their focus to a proxy, and the inner
    // line edit of an editable combo. Only the combo itself gets the group suffix, and labels are
    // skipped because they take no Tab focus.
    for (QWidget *w : group->findChildren<QWidget *>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || qobject_cast<QComboBox *>(w->parentWidget()))
            continue;
        // Any name already set is reused, including one that label() copied from a buddy label.
        // This function must therefore run after every row of the group is built, or later names
        // lose the suffix.
        QString name = w->accessibleName();
        if (name.isEmpty())
            if (auto *b = qobject_cast<QAbstractButton *>(w))
                name = b->text().remove(QLatin1Char('&'));
        // Example: a combo named "Rahmen" in the button group becomes "Rahmen (Button)". A control
        // that still has no name after the button-text fallback is left unnamed.
        if (!name.isEmpty())
            w->setAccessibleName(QStringLiteral("%1 (%2)").arg(name, groupName));
    }
}

// A caption as a name: without the mnemonic and the colon.
QString nameOf(const QString &caption)
{
    // Removes the same characters as label() does for buddies: "Stärke:" gives "Stärke". Names
    // built here, such as the unit combos' "Einheit …", then match the names that label() derives.
    return QString(caption).remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed();
}

} // namespace

QWidget *MainWindow::headerStrip(const QString &caption)
{
    // The header strip is a bold label one point larger than the default font. Its style sheet
    // paints it white on dark blue across the page's full width.
    auto *l = new QLabel(caption);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() + 1);
    l->setFont(f);
    l->setContentsMargins(8, 4, 8, 4);
    // autoFillBackground together with the style sheet's background fills the whole label
    // rectangle, margins included.
    l->setAutoFillBackground(true);
    l->setStyleSheet(QStringLiteral("QLabel { background: #1F4E79; color: white; }"));
    return l;
}

ColorButton *MainWindow::colorButtonFor(SettingKey edit)
{
    auto *b = new ColorButton;
    // The button's object name comes from the colour pair that belongs to the edit, so it is
    // dereferenced without a check. Only edits that have a pair may be passed here.
    b->setObjectName(QLatin1String(Colors::pairOfEdit(edit)->button));
    // Example: an edit captioned "Hintergrund:" gives the button the accessible name "Hintergrund
    // Farbwahl".
    b->setAccessibleName(nameOf(captionOf(edit)) + QStringLiteral(" Farbwahl"));
    return b;
}

void MainWindow::createTabs()
{
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    m_tabs->setAccessibleName(QStringLiteral("Registerkarten"));
    m_tabs->tabBar()->setAccessibleName(QStringLiteral("Registerkarten"));
    struct Page {
        QWidget *widget;
        const char *name;
        const char *caption;
        // onTabChanged or the help command reads this through the kHelpTopic property, which the
        // loop below stores on each page.
        const char *helpTopic; // the anchor of the tab's chapter in the help page
    };
    // The array initialiser runs the create functions in this order. createQuestionsPage uses
    // m_duplicateAction, so createActions must have run before createTabs.
    const Page pages[] = {
        {createQuestionsPage(), "ts2", "Fragen", "fragen"},
        {createEvaluationPage(), "TabSheet3", "Auswertung + Spamschutz", "auswertung"},
        {createDesignPage(), "ts1", "Design", "design"},
        {createCssPage(), "TabSheet1", "CSS / Buttons", "css"},
        {createAddressPage(), "Formularfelder", "Adressfelder", "adressfelder"},
        {createHtmlPage(), "tsHTML", "HTML", "html"},
        {createPreviewPage(), "tsVorschau", "Vorschau", "vorschau"},
    };
    // Each page gets its object name and help topic before it is added, so the tab's index follows
    // its place in the array: "Fragen" is 0 and "Vorschau" is 6.
    for (const Page &p : pages) {
        p.widget->setObjectName(QLatin1String(p.name));
        p.widget->setProperty(kHelpTopic, QLatin1String(p.helpTopic));
        m_tabs->addTab(p.widget, QString::fromUtf8(p.caption));
    }
    m_tabs->setCurrentIndex(0);
    setCentralWidget(m_tabs);
    // The signal is connected only after all tabs exist and the first is current. Adding the first
    // tab already emits currentChanged, so onTabChanged never sees a half-built tab widget.
    connect(m_tabs, &QTabWidget::currentChanged, this, &MainWindow::onTabChanged);
}

QWidget *MainWindow::createQuestionsPage()
{
    auto *content = new QWidget;
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(4);

    auto *sbNew = new QToolButton;
    sbNew->setObjectName(QStringLiteral("sbNew"));
    sbNew->setText(QStringLiteral("Neu"));
    sbNew->setIcon(Artwork::icon(QStringLiteral("frage-neu")));
    sbNew->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // InstantPopup opens the menu on any click on the button. The button itself triggers no
    // command of its own.
    sbNew->setPopupMode(QToolButton::InstantPopup);
    // The menu is a child of the button, so it is destroyed with the page. It is created empty
    // here and reached later through m_newQuestionMenu.
    m_newQuestionMenu = new QMenu(sbNew);
    m_newQuestionMenu->setObjectName(QStringLiteral("PopupNew"));
    sbNew->setMenu(m_newQuestionMenu);
    sbNew->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click on the button opens the same menu at the mouse position.
    connect(sbNew, &QWidget::customContextMenuRequested, this, [this] { m_newQuestionMenu->popup(QCursor::pos()); });

    auto makeButton = [](const char *name, const QString &text, const char *icon, const QString &accessible) {
        auto *b = new QToolButton;
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setIcon(Artwork::icon(QLatin1String(icon)));
        // Buttons without text, such as up and down, show only the icon. Their meaning then rests
        // on the accessible name and tooltip set just below.
        b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        b->setAccessibleName(accessible);
        b->setToolTip(accessible);
        // StrongFocus lets both Tab and a click give these tool buttons the keyboard focus.
        b->setFocusPolicy(Qt::StrongFocus);
        return b;
    };
    sbNew->setFocusPolicy(Qt::StrongFocus);
    sbNew->setAccessibleName(QStringLiteral("Neue Frage"));
    QToolButton *sbEditField =
        makeButton("sbEditField", QStringLiteral("Bearbeiten"), "frage-bearbeiten", QStringLiteral("Frage bearbeiten"));
    QToolButton *sbDelField = makeButton("sbDelField", QStringLiteral("Löschen"), "frage-loeschen", QStringLiteral("Frage löschen"));
    QToolButton *sbUp = makeButton("sbUp", QString(), "hoch", QStringLiteral("Frage nach oben"));
    QToolButton *sbDown = makeButton("sbDown", QString(), "runter", QStringLiteral("Frage nach unten"));
    connect(sbEditField, &QToolButton::clicked, this, &MainWindow::editQuestion);
    connect(sbDelField, &QToolButton::clicked, this, &MainWindow::deleteQuestion);
    connect(sbUp, &QToolButton::clicked, this, &MainWindow::moveQuestionUp);
    connect(sbDown, &QToolButton::clicked, this, &MainWindow::moveQuestionDown);
    auto *sbDuplicate = new QToolButton;
    sbDuplicate->setObjectName(QStringLiteral("sbDuplicate"));
    // Through the default action, the button follows m_duplicateAction for text, icon and enabled
    // state, and clicking it triggers that action. This is why the action must already exist here.
    sbDuplicate->setDefaultAction(m_duplicateAction);
    sbDuplicate->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sbDuplicate->setAccessibleName(QStringLiteral("Frage duplizieren"));
    sbDuplicate->setFocusPolicy(Qt::StrongFocus);
    v->addWidget(row({sbNew, sbEditField, sbDelField, sbDuplicate, sbUp, sbDown}));

    m_questionList = new QuestionListView;
    m_questionList->setObjectName(QStringLiteral("itemList"));
    m_questionList->setHorizontalHeaderLabels({QStringLiteral("Beschriftung"), QStringLiteral("Typ")});
    m_questionList->verticalHeader()->hide();
    m_questionList->setShowGrid(true);
    m_questionList->setWordWrap(false);
    // Row height is the font's line height plus 8 pixels. For example, a 15-pixel font gives
    // 23-pixel rows, so rows scale with the system font.
    m_questionList->verticalHeader()->setDefaultSectionSize(m_questionList->fontMetrics().height() + 8);
    // Because column 0 stretches (set below), its 455 is only a starting width. The type column
    // keeps 200 and column 0 takes the rest.
    m_questionList->setColumnWidth(0, 455);
    m_questionList->setColumnWidth(1, 200);
    // The caption column takes what the type column leaves, so that the list
    // needs no horizontal scrolling at the start size.
    m_questionList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_questionList->horizontalHeader()->setHighlightSections(false);
    m_questionList->setAccessibleName(QStringLiteral("Fragenliste"));
    // The list only emits customContextMenuRequested. Whatever handles that signal provides the
    // menu.
    m_questionList->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(m_questionList, 1);

    auto *page = new QWidget;
    auto *pv = new QVBoxLayout(page);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(0);
    pv->addWidget(headerStrip(QStringLiteral("Fragen")));
    pv->addWidget(content, 1);
    return page;
}

QWidget *MainWindow::createEvaluationPage()
{
    auto *content = new QWidget;
    // The grid holds the e-mail group at (0,0) and the spam group at (1,0). The script group spans
    // both rows of column 1, and both columns stretch equally.
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(6);

    // E-Mail Einstellungen
    auto *mail = new QGroupBox(QStringLiteral("E-Mail Einstellungen"));
    auto *mf = compactForm(mail);
    QLineEdit *edtEMail = lineEdit(SettingKey::edtEMail);
    QLineEdit *edtBetreff = lineEdit(SettingKey::edtBetreff);
    mf->addRow(label(captionOf(SettingKey::edtEMail), edtEMail), edtEMail);
    mf->addRow(label(captionOf(SettingKey::edtBetreff), edtBetreff), edtBetreff);
    // One paragraph that wraps to the column: fixed line breaks would break
    // again inside a narrow column and leave single words on a line.
    auto *note = new QLabel(QStringLiteral("an diese E-Mail-Adressen wird das Ergebnis geschickt "
                                           "lassen Sie das E-Mail Feld leer, wenn Sie das Ergebnis nicht "
                                           "per E-Mail zugeschickt bekommen wollen."));
    QFont small = note->font();
    small.setPointSizeF(small.pointSizeF() - 1);
    note->setFont(small);
    note->setWordWrap(true);
    // The note wraps to the column's width instead of widening the page.
    QSizePolicy notePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    notePolicy.setHeightForWidth(true);
    note->setSizePolicy(notePolicy);
    mf->addRow(note);
    mf->addRow(check(SettingKey::chkShowAuswertung));
    mf->addRow(check(SettingKey::chkShowUserAnswers));
    mf->addRow(check(SettingKey::chkShowUserCorrectAnswers));
    grid->addWidget(mail, 0, 0);

    // Spamschutz
    auto *spam = new QGroupBox(QStringLiteral("Spamschutz"));
    auto *sg = new QGridLayout(spam);
    sg->setContentsMargins(6, 6, 6, 6);
    sg->setAlignment(Qt::AlignTop);
    // The captcha check spans both columns. Its text edit sits in row 1 and the sample image under
    // the edit in row 2.
    sg->addWidget(check(SettingKey::chkCaptcha), 0, 0, 1, 2);
    QLineEdit *edtCaptchaText1 = lineEdit(SettingKey::edtCaptchaText1);
    sg->addWidget(label(captionOf(SettingKey::edtCaptchaText1), edtCaptchaText1), 1, 0);
    sg->addWidget(edtCaptchaText1, 1, 1);
    auto *sample = new QLabel;
    sample->setPixmap(Artwork::captchaSample());
    sample->setAccessibleName(QStringLiteral("Beispiel eines Captchas"));
    // The sample picture gets an accessible name because a screen reader cannot describe a pixmap.
    sg->addWidget(sample, 2, 1, Qt::AlignLeft);
    sg->setColumnStretch(1, 1);
    grid->addWidget(spam, 1, 0);

    // Einstellungen Auswertungsseite / QuizScript
    auto *script = new QGroupBox(QStringLiteral("Einstellungen Auswertungsseite / QuizScript"));
    auto *sf = new QGridLayout(script);
    sf->setContentsMargins(6, 6, 6, 6);
    sf->setSpacing(4);
    QLineEdit *edtAuswertungHeader = lineEdit(SettingKey::edtAuswertungHeader);
    sf->addWidget(label(captionOf(SettingKey::edtAuswertungHeader), edtAuswertungHeader), 0, 0);
    sf->addWidget(edtAuswertungHeader, 0, 1, 1, 2);
    QPlainTextEdit *memoAuswertung = memo(SettingKey::memoAuswertung);
    // The explicit line breaks keep this label narrow in column 0. The label is top-aligned so it
    // stays next to the start of the memo.
    sf->addWidget(label(QStringLiteral("Text Auswertung:\n(HTML-Code\nerlaubt)"), memoAuswertung), 1, 0, Qt::AlignTop);
    sf->addWidget(memoAuswertung, 1, 1);
    QPushButton *btHtmlAuswertung = dotsButton("btHtmlAuswertung", QStringLiteral("Text Auswertung im HTML-Editor bearbeiten"));
    sf->addWidget(btHtmlAuswertung, 1, 2, Qt::AlignTop);
    // The address of the quiz script gets a row of its own under its label.
    QComboBox *cboFormMailer = combo(SettingKey::cboFormMailer);
    // The combo is also kept as a member so loadFormMailers can refill its list from the address
    // list later.
    m_formMailerCombo = cboFormMailer;
    // The label spans all three columns in row 2, and the combo with its buttons takes row 3
    // beneath it. A long address then gets the group's full width.
    sf->addWidget(label(captionOf(SettingKey::cboFormMailer), cboFormMailer), 2, 0, 1, 3);
    auto *linkTestButton = new QToolButton;
    linkTestButton->setObjectName(QStringLiteral("btGOCaptcha"));
    linkTestButton->setIcon(Artwork::icon(QStringLiteral("linktest")));
    linkTestButton->setAutoRaise(true);
    linkTestButton->setToolTip(QStringLiteral("Link testen"));
    linkTestButton->setAccessibleName(QStringLiteral("Link testen"));
    linkTestButton->setFocusPolicy(Qt::StrongFocus);
    auto *btHelpFormMail = new QPushButton(QStringLiteral("&Hilfe"));
    btHelpFormMail->setObjectName(QStringLiteral("btHelpFormMail"));
    btHelpFormMail->setAccessibleDescription(QStringLiteral("Hilfe zum QuizScript im Browser öffnen"));
    connect(linkTestButton, &QToolButton::clicked, this,
            [this] { FormMailerLinkDialog::testLink(this, m_quiz->text(SettingKey::cboFormMailer)); });
    connect(btHelpFormMail, &QPushButton::clicked, this, [] { Prompts::openUrl(QUrl(QString::fromLatin1(Links::support))); });
    auto *scriptRow = new QWidget;
    auto *sr = new QHBoxLayout(scriptRow);
    sr->setContentsMargins(0, 0, 0, 0);
    sr->setSpacing(4);
    sr->addWidget(cboFormMailer, 1);
    sr->addWidget(linkTestButton);
    sr->addWidget(btHelpFormMail);
    sf->addWidget(scriptRow, 3, 0, 1, 3);
    sf->addWidget(check(SettingKey::chkShowPicDiagramm), 4, 0, 1, 3);
    sf->setColumnStretch(1, 1);
    // Row 1, the memo, takes all extra height of the group. The other rows keep their natural
    // height.
    sf->setRowStretch(1, 1);
    grid->addWidget(script, 0, 1, 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    // The dots button opens the memo's whole text in the HTML text editor through editLongText.
    connect(btHtmlAuswertung, &QPushButton::clicked, this, [this] { editLongText(SettingKey::memoAuswertung); });
    return scrollPage(nullptr, content);
}

QWidget *MainWindow::createDesignPage()
{
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);

    auto *texts = new QWidget;
    auto *tf = compactForm(texts);
    tf->setContentsMargins(0, 0, 0, 0);
    QLineEdit *edtFormTitel = lineEdit(SettingKey::edtFormTitel);
    tf->addRow(label(captionOf(SettingKey::edtFormTitel), edtFormTitel), edtFormTitel);
    QComboBox *cboFontHeader = combo(SettingKey::cboFontHeader);
    NumberEdit *edtSizeHeader = number(SettingKey::edtSizeHeader);
    // The size edit is named before label() runs in the row below. This name survives instead of
    // the one the label would derive.
    edtSizeHeader->setAccessibleName(QStringLiteral("Größe Überschrift"));
    cboFontHeader->setMinimumWidth(220);
    tf->addRow(label(captionOf(SettingKey::cboFontHeader), cboFontHeader),
               row({cboFontHeader, label(captionOf(SettingKey::edtSizeHeader), edtSizeHeader), edtSizeHeader}));
    QComboBox *cboFontForm = combo(SettingKey::cboFontForm);
    NumberEdit *edtSizeForm = number(SettingKey::edtSizeForm);
    edtSizeForm->setAccessibleName(QStringLiteral("Größe Quiz"));
    cboFontForm->setMinimumWidth(220);
    tf->addRow(label(captionOf(SettingKey::cboFontForm), cboFontForm), row({cboFontForm, label(captionOf(SettingKey::edtSizeForm), edtSizeForm), edtSizeForm}));
    QLineEdit *edtBGPicture = lineEdit(SettingKey::edtBGPicture);
    tf->addRow(label(captionOf(SettingKey::edtBGPicture), edtBGPicture), edtBGPicture);
    QLineEdit *edtTabWidth = lineEdit(SettingKey::edtTabWidth);
    // The width edit holds a percentage or a pixel count. It is shown at the same fixed width as
    // colour edits.
    edtTabWidth->setFixedWidth(70);
    auto *widthNote = new QLabel(QStringLiteral("Angabe z.B. 50% für 50% der Fensterbreite\nAngabe z.B. von 500 für 500 Pixel Breite"));
    QFont small = widthNote->font();
    small.setPointSizeF(small.pointSizeF() - 1);
    widthNote->setFont(small);
    tf->addRow(label(captionOf(SettingKey::edtTabWidth), edtTabWidth), row({edtTabWidth, widthNote}));
    grid->addWidget(texts, 0, 0);

    auto *colors = new QGroupBox(QStringLiteral("Farben"));
    auto *cf = new QGridLayout(colors);
    cf->setContentsMargins(6, 4, 6, 4);
    cf->setVerticalSpacing(3);
    cf->setHorizontalSpacing(6);
    int i = 0;
    // Only pairs flagged for the design page appear here; the CSS page builds its colour rows on
    // its own.
    for (const ColorPair &p : Colors::pairs()) {
        if (!p.design)
            continue;
        QLineEdit *e = lineEdit(p.edit);
        // Two colours per row, each taking label, edit and button in columns c to c+2. Example:
        // i=0 goes to row 0, column 0; i=1 to row 0, column 4; i=2 to row 1, column 0.
        const int r = i / 2;
        const int c = (i % 2) * 4;
        cf->addWidget(label(captionOf(p.edit), e), r, c);
        cf->addWidget(e, r, c + 1);
        cf->addWidget(colorButtonFor(p.edit), r, c + 2);
        // The window filters events of each design colour edit, so MainWindow::eventFilter sees
        // them before the edit does.
        e->installEventFilter(this);
        ++i;
    }
    // Column 3 stays empty as a gap of at least 16 pixels between the two colour columns. Column 7
    // takes the spare width, so the colours stay packed at the left.
    cf->setColumnMinimumWidth(3, 16);
    cf->setColumnStretch(7, 1);
    grid->addWidget(colors, 1, 0);

    auto *memos = new QWidget;
    auto *mg = new QGridLayout(memos);
    mg->setContentsMargins(0, 0, 0, 0);
    mg->setSpacing(4);
    QPlainTextEdit *memoEinleitung = memo(SettingKey::memoEinleitung);
    QPlainTextEdit *memoTextEnde = memo(SettingKey::memoTextEnde);
    QPushButton *btHtmlEinleitungstext = dotsButton("btHtmlEinleitungstext", QStringLiteral("Einleitungstext im HTML-Editor bearbeiten"));
    QPushButton *btHtmlEditTextEnde = dotsButton("btHtmlEditTextEnde", QStringLiteral("Text Ende im HTML-Editor bearbeiten"));
    mg->addWidget(label(captionOf(SettingKey::memoEinleitung), memoEinleitung), 0, 0);
    mg->addWidget(label(captionOf(SettingKey::memoTextEnde), memoTextEnde), 0, 2);
    // Both memos sit in row 1 under their labels in row 0. Each has its dots button beside it, and
    // the two memo columns share extra width equally.
    mg->addWidget(memoEinleitung, 1, 0);
    mg->addWidget(btHtmlEinleitungstext, 1, 1, Qt::AlignTop);
    mg->addWidget(memoTextEnde, 1, 2);
    mg->addWidget(btHtmlEditTextEnde, 1, 3, Qt::AlignTop);
    mg->setColumnStretch(0, 1);
    mg->setColumnStretch(2, 1);
    grid->addWidget(memos, 2, 0);
    // The memo row takes all extra height of the page, so the memos grow with the window.
    grid->setRowStretch(2, 1);

    connect(btHtmlEinleitungstext, &QPushButton::clicked, this, [this] { editLongText(SettingKey::memoEinleitung); });
    connect(btHtmlEditTextEnde, &QPushButton::clicked, this, [this] { editLongText(SettingKey::memoTextEnde); });
    return scrollPage(headerStrip(QStringLiteral("Design Einstellungen")), content);
}

QWidget *MainWindow::createCssPage()
{
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(6);

    // A colour row is label, edit and colour button. The edit is the label's buddy and gets its
    // accessible name from the caption.
    auto colorRow = [this](QFormLayout *form, SettingKey edit) {
        QLineEdit *e = lineEdit(edit);
        form->addRow(label(captionOf(edit), e), row({e, colorButtonFor(edit)}));
    };
    // Builds two form rows: a border style combo, then a width number with its unit combo. The
    // unit combo is named after the width's caption, because no label of its own points at it.
    auto borderRows = [](QFormLayout *form, SettingKey style, SettingKey width, SettingKey unit) {
        QComboBox *s = combo(style);
        form->addRow(label(captionOf(style), s), s);
        NumberEdit *w = number(width);
        QComboBox *u = combo(unit);
        u->setAccessibleName(QStringLiteral("Einheit ") + nameOf(captionOf(width)));
        u->setFixedWidth(64);
        form->addRow(label(captionOf(width), w), row({w, u}));
    };

    // Einstellungen Button
    auto *buttons = new QGroupBox(QStringLiteral("Einstellungen Button"));
    auto *bv = new QVBoxLayout(buttons);
    bv->setContentsMargins(6, 6, 6, 6);
    bv->setSpacing(4);
    // The check box comes before pButtonDesign, which holds the controls for the custom button
    // look.
    bv->addWidget(check(SettingKey::cboStandardButton));
    auto *pButtonDesign = new QWidget;
    pButtonDesign->setObjectName(QStringLiteral("pButtonDesign"));
    auto *bf = compactForm(pButtonDesign);
    bf->setContentsMargins(0, 0, 0, 0);
    colorRow(bf, SettingKey::edtHintergrundButton);
    colorRow(bf, SettingKey::edtFarbeButton);
    borderRows(bf, SettingKey::cboRahmenButton, SettingKey::edtStaerkeButton, SettingKey::cboStaerkeRahmen);
    bv->addWidget(pButtonDesign);
    auto *captions = new QGroupBox(QStringLiteral("Button Beschriftungen"));
    auto *capf = compactForm(captions);
    QLineEdit *edtSendenButton = lineEdit(SettingKey::edtSendenButton);
    capf->addRow(label(captionOf(SettingKey::edtSendenButton), edtSendenButton), edtSendenButton);
    QLineEdit *edtCancelButton = lineEdit(SettingKey::edtCancelButton);
    capf->addRow(label(captionOf(SettingKey::edtCancelButton), edtCancelButton), edtCancelButton);
    // QString() here acts like the default, so the box shows the setting's caption. The accessible
    // name set on the next line is in place before label() could fill it.
    QCheckBox *chkPrintButton = check(SettingKey::chkPrintButton, QString());
    chkPrintButton->setAccessibleName(QStringLiteral("Drucken-Button anzeigen"));
    QLineEdit *edtPrint = lineEdit(SettingKey::edtPrint);
    // The row's label names edtPrint but is the buddy of the check box. The label's mnemonic
    // therefore focuses the check box, and edtPrint is named separately below.
    capf->addRow(label(captionOf(SettingKey::edtPrint), chkPrintButton), row({chkPrintButton, edtPrint}, false));
    edtPrint->setAccessibleName(QStringLiteral("Beschriftung Drucken"));
    bv->addWidget(captions);
    bv->addStretch(1);
    // Runs after every row of the group exists. Example: "Beschriftung Drucken" becomes
    // "Beschriftung Drucken (Button)", distinct from same-named controls in the fields group.
    nameByGroup(buttons, QStringLiteral("Button"));
    grid->addWidget(buttons, 0, 0);

    // Einstellungen Felder
    auto *fields = new QGroupBox(QStringLiteral("Einstellungen Felder"));
    auto *fv = new QVBoxLayout(fields);
    fv->setContentsMargins(6, 6, 6, 6);
    fv->setSpacing(4);
    fv->addWidget(check(SettingKey::cboStandardFeld));
    auto *pCSSFormularfeld = new QWidget;
    pCSSFormularfeld->setObjectName(QStringLiteral("pCSSFormularfeld"));
    auto *pv = new QVBoxLayout(pCSSFormularfeld);
    pv->setContentsMargins(0, 0, 0, 0);
    // Built without a parent and added to pv below with addLayout.
    auto *ff = compactForm();
    ff->setContentsMargins(0, 0, 0, 0);
    colorRow(ff, SettingKey::edtHGFormField);
    colorRow(ff, SettingKey::edtColorFormField);
    borderRows(ff, SettingKey::edtRahmenFormField, SettingKey::edtStaerkeFormField, SettingKey::cboRahmenFormField);
    pv->addLayout(ff);
    auto *font = new QGroupBox(QStringLiteral("Schrifteinstellungen"));
    auto *fof = compactForm(font);
    QComboBox *cboFontFormField = combo(SettingKey::cboFontFormField);
    fof->addRow(label(captionOf(SettingKey::cboFontFormField), cboFontFormField), cboFontFormField);
    NumberEdit *edtSizeFormField = number(SettingKey::edtSizeFormField);
    QComboBox *cboSchriftFormEinheit = combo(SettingKey::cboSchriftFormEinheit);
    cboSchriftFormEinheit->setAccessibleName(QStringLiteral("Einheit ") + nameOf(captionOf(SettingKey::edtSizeFormField)));
    cboSchriftFormEinheit->setFixedWidth(64);
    fof->addRow(label(captionOf(SettingKey::edtSizeFormField), edtSizeFormField), row({edtSizeFormField, cboSchriftFormEinheit}));
    pv->addWidget(font);
    fv->addWidget(pCSSFormularfeld);
    fv->addStretch(1);
    // Names the field controls with "(Felder)", so each matches the button group's control of the
    // same name only up to its suffix.
    nameByGroup(fields, QStringLiteral("Felder"));
    grid->addWidget(fields, 0, 1);

    auto *illustration = new QLabel;
    illustration->setPixmap(Artwork::cssIllustration());
    illustration->setAccessibleName(QStringLiteral("Beispiel eines gestalteten Buttons und Eingabefelds"));
    // The illustration sits in a third column that does not stretch. Columns 0 and 1 share the
    // extra width.
    grid->addWidget(illustration, 0, 2, Qt::AlignTop);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return scrollPage(headerStrip(QStringLiteral("CSS / Button Einstellungen")), content);
}

QWidget *MainWindow::createAddressPage()
{
    auto *content = new QWidget;
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(4);
    v->addWidget(check(SettingKey::chkShowAdress));

    auto *group = new QGroupBox(QStringLiteral("Adressfelder"));
    group->setObjectName(QStringLiteral("gbAdressFields"));
    auto *g = new QGridLayout(group);
    g->setContentsMargins(6, 6, 6, 6);
    g->setVerticalSpacing(2);
    // One grid row per address field. Each row has the "shown" check in column 0 and, in column 1,
    // a panel with caption edit and required check. r counts these rows, so the position and
    // header rows go after them.
    const auto &fields = Settings::addressFields();
    int r = 0;
    for (const AddressField &field : fields) {
        QCheckBox *shown = check(field.shown);
        shown->setMinimumWidth(90);
        auto *panel = new QWidget;
        // The panel gets its own object name from the field table. Other code can reach a field's
        // panel by that name.
        panel->setObjectName(QLatin1String(field.panel));
        auto *pl = new QHBoxLayout(panel);
        pl->setContentsMargins(0, 0, 0, 0);
        QLineEdit *e = lineEdit(field.label);
        pl->addWidget(label(QStringLiteral("Beschriftung:"), e));
        // This replaces the plain "Beschriftung" that label() just gave the edit. The name now
        // includes the field's caption, so screen readers tell the rows apart.
        e->setAccessibleName(QStringLiteral("Beschriftung ") + shown->text());
        pl->addWidget(e, 1);
        QCheckBox *req = check(field.required);
        req->setAccessibleName(QStringLiteral("Überprüfung ") + shown->text());
        pl->addWidget(req);
        g->addWidget(shown, r, 0);
        g->addWidget(panel, r, 1);
        ++r;
    }
    auto *position = new QWidget;
    auto *ph = new QHBoxLayout(position);
    ph->setContentsMargins(0, 6, 0, 0);
    auto *rdBegin = new QRadioButton(captionOf(SettingKey::rdBegin));
    rdBegin->setObjectName(QStringLiteral("rdBegin"));
    auto *rdEnd = new QRadioButton(captionOf(SettingKey::rdEnd));
    rdEnd->setObjectName(QStringLiteral("rdEnd"));
    // The group makes the two radio buttons exclusive. As a child of the position widget it lives
    // as long as the row.
    auto *positionGroup = new QButtonGroup(position);
    positionGroup->addButton(rdBegin);
    positionGroup->addButton(rdEnd);
    auto *positionLabel = new QLabel(QStringLiteral("Adresseingabe erscheint:"));
    ph->addWidget(positionLabel);
    ph->addWidget(rdBegin);
    ph->addWidget(rdEnd);
    ph->addStretch(1);
    // Both radio buttons carry the row's caption as their description, since the label is not a
    // buddy of either.
    rdBegin->setAccessibleDescription(positionLabel->text());
    rdEnd->setAccessibleDescription(positionLabel->text());
    // The position row and the header row each span both columns and take the next free rows after
    // the fields.
    g->addWidget(position, r++, 0, 1, 2);
    QLineEdit *edtHeader = lineEdit(SettingKey::edtHeader);
    auto *headerRow = new QWidget;
    auto *hh = new QHBoxLayout(headerRow);
    hh->setContentsMargins(0, 0, 0, 0);
    hh->addWidget(label(captionOf(SettingKey::edtHeader), edtHeader));
    // The header edit is named explicitly after the label is built, so this name replaces the one
    // label() would derive from the caption.
    edtHeader->setAccessibleName(QStringLiteral("Überschrift Adressfelder"));
    hh->addWidget(edtHeader, 1);
    g->addWidget(headerRow, r++, 0, 1, 2);
    g->setColumnStretch(1, 1);
    v->addWidget(group);
    v->addStretch(1);
    return scrollPage(headerStrip(QStringLiteral("Adressfelder")), content);
}

QWidget *MainWindow::createHtmlPage()
{
    m_htmlText = new QPlainTextEdit;
    m_htmlText->setObjectName(QStringLiteral("memoHtml"));
    // No wrapping and scroll bars always on keep each line of the generated HTML as one screen
    // line. The view does not jump when a scroll bar appears.
    m_htmlText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_htmlText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_htmlText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::TypeWriter);
    // If the font resolved for "Courier New" is not fixed-pitch, the system's fixed font is used
    // instead. The source text therefore always shows in a fixed-pitch font.
    if (!QFontInfo(mono).fixedPitch())
        mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_htmlText->setFont(mono);
    m_htmlText->setAccessibleName(QStringLiteral("HTML Quelltext"));
    // The window filters the source text's events too, so MainWindow::eventFilter sees them before
    // the editor does.
    m_htmlText->installEventFilter(this);

    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(headerStrip(QStringLiteral("HTML Quelltext Formular")));
    v->addWidget(m_htmlText, 1);
    return page;
}

QWidget *MainWindow::createPreviewPage()
{
    // The preview tab has no header strip. The embedded view fills the whole page.
    m_previewView = new EmbeddedView(EmbeddedView::Role::Preview);
    m_previewView->setObjectName(QStringLiteral("WebBrowser"));
    m_previewView->setAccessibleName(QStringLiteral("Vorschau"));
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(m_previewView);
    return page;
}
