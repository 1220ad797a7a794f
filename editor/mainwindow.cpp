/*
 * Builds and runs the editor's main window: actions, menus, toolbar, tabs whose fields show the
 * quiz's settings, and the question list, all working on one Quiz owned by the window. Changes
 * reach one undo stack in two ways. SettingsRecorder gathers field edits into steps that may stay
 * pending, while question commands are pushed directly, each after a flush so that any pending
 * settings step lands below them. File commands load or write the quiz with the recorder paused,
 * then clear the history and tell the autosave which project it follows. The HTML tab, export,
 * copy and the previews all take the page that generate() leaves in m_page.
 */
#include "mainwindow.h"
#include "version.h"

#include "aboutbox.h"
#include "accessiblecombobox.h"
#include "artwork.h"
#include "autosave.h"
#include "colorbutton.h"
#include "embeddedview.h"
#include "generatedpage.h"
#include "formmailers.h"
#include "pagegenerator.h"
#include "paths.h"
#include "projectfile.h"
#include "prompts.h"
#include "quiz.h"
#include "recentfiles.h"
#include "settings.h"
#include "settingsbinding.h"
#include "splashscreen.h"
#include "advancedsettingsdialog.h"
#include "formmailermanager.h"
#include "htmleditordialog.h"
#include "importpreviewdialog.h"
#include "questionbank.h"
#include "savefile.h"
#include "xmlelement.h"
#include "answerdialog.h"
#include "previewwindow.h"
#include "projectpropertiesdialog.h"
#include "publishdialog.h"
#include "questioncommands.h"
#include "questionlistview.h"
#include "settingsrecorder.h"
#include "freetextquestiondialog.h"
#include "multiplechoicequestiondialog.h"
#include "singlechoicequestiondialog.h"
#include "updatewindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <algorithm>

namespace {

// The name shown for a quiz that has no file yet. While m_saved is false, saveFile asks for a path
// whatever m_savePath holds.
const QString kUntitled = QStringLiteral("unbenannt.pvx");
// The filter of the open and save dialogs; its second entry lets any file be chosen.
const QString kProjectFilter = QStringLiteral("Pruvex Datei (*.pvx);;Alle Dateien (*.*)");

// Which controls a check box shows, and whether it shows them when checked.
struct VisibilityRule {
    // The setting whose flag decides the visibility; applyVisibility reacts only to changes of
    // this key.
    SettingKey key;
    // Object names that are looked up with findChild; a name without a matching widget is skipped.
    QStringList controls;
    // False turns the rule around: the controls show while the flag is off and hide when it is
    // checked.
    bool visibleWhenChecked;
};

const std::vector<VisibilityRule> &visibilityRules()
{
    // The lambda runs only on the first call, and every later call returns the same vector. The
    // address-field rules come from Settings, so the list grows with that table.
    static const std::vector<VisibilityRule> rules = [] {
        std::vector<VisibilityRule> r = {
            {SettingKey::chkShowAdress, {QStringLiteral("gbAdressFields")}, true},
            {SettingKey::chkShowAuswertung,
             {QStringLiteral("chkShowUserAnswers"), QStringLiteral("chkShowUserCorrectAnswers")},
             true},
            {SettingKey::chkPrintButton, {QStringLiteral("edtPrint")}, true},
            {SettingKey::cboStandardButton, {QStringLiteral("pButtonDesign")}, false},
            {SettingKey::cboStandardFeld, {QStringLiteral("pCSSFormularfeld")}, false},
        };
        // Each address field's check box shows its panel.
        for (const AddressField &field : Settings::addressFields())
            r.push_back({field.shown, {QLatin1String(field.panel)}, true});
        return r;
    }();
    return rules;
}

// A chosen file name without an extension gets the dialog's own.
QString withExtension(const QString &path, const QString &suffix)
{
    // Only a missing suffix is added. "quiz" with ".htm" becomes "quiz.htm", while "quiz.txt"
    // keeps its own suffix.
    return QFileInfo(path).suffix().isEmpty() ? path + suffix : path;
}

} // namespace

// Order matters here. The undo stack and recorder must exist before createActions connects to
// them, and createTabs must run before the colour buttons, setting fields and combo box are looked
// up by name below.
MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_quiz(new Quiz(this))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Pruvex " PRUVEX_VERSION));
    setWindowIcon(Artwork::appIcon());
    Paths::ensureUserDataPath();
    AccessibleComboBox::install();

    m_undoStack = new QUndoStack(this);
    // The recorder watches the quiz and the stack; later code flushes, pauses or starts new steps
    // through it.
    m_recorder = new SettingsRecorder(*m_quiz, *m_undoStack, this);

    createActions();
    createMenus();
    createToolBar();
    createTabs();

    auto *status = statusBar();
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(true);
    m_statusLabel = new QLabel(kUntitled);
    m_statusLabel->setObjectName(QStringLiteral("StatusBar1Text"));
    status->addWidget(m_statusLabel, 1);

    // The colour buttons show the quiz's colour values; a pick writes back.
    auto showColor = [this](const QString &name) {
        // The quiz keeps colours as ColorValue; the button is given a QColor built from the
        // value's red, green and blue parts.
        const ColorValue c = m_quiz->color(name);
        findChild<ColorButton *>(name)->setColor(QColor(Colors::red(c), Colors::green(c), Colors::blue(c)));
    };
    // One button per colour pair. Its object name is also the key of the colour in the quiz, so
    // findChild must find a button for every pair.
    for (const ColorPair &pair : Colors::pairs()) {
        const QString name = QLatin1String(pair.button);
        showColor(name);
        connect(findChild<ColorButton *>(name), &ColorButton::colorChanged, this,
                [this, name](const QColor &col) {
                    // The pick is turned back into a ColorValue, so it can be compared with what
                    // the quiz already holds.
                    const ColorValue value = Colors::fromRgb(col.red(), col.green(), col.blue());
                    if (value == m_quiz->color(name))
                        return; // the button follows the quiz
                    // A pick is a step of its own, also after typing into its edit.
                    m_recorder->startNewStep();
                    m_quiz->setColor(name, value);
                });
    }
    // Every colour change in the quiz, including undo and redo, updates its button. If the button
    // reports that change back, the equality check above keeps it from becoming a new step.
    connect(m_quiz, &Quiz::colorChanged, this, showColor);

    m_autosave = new Autosave(*m_quiz, this);
    // A failed background save shows in the status bar for 15 seconds and does not interrupt the
    // user.
    connect(m_autosave, &Autosave::failed, this, [this](const QString &error) {
        statusBar()->showMessage(QStringLiteral("Automatische Sicherung fehlgeschlagen: ") + error, 15000);
    });

    m_binding = new SettingsBinding(*m_quiz, this);
    // Ctrl+Z and Ctrl+Y in a field undo the window's last change, not the
    // field's own typing.
    for (const SettingDef &def : Settings::all())
        if (def.store == SettingStore::Window)
            if (QWidget *control = findChild<QWidget *>(QLatin1String(def.key)))
                control->installEventFilter(this);
    // Each setting change re-applies the rules for that key. The loop below applies every rule
    // once, so the starting state matches the loaded flags.
    connect(m_quiz, &Quiz::settingChanged, this, &MainWindow::applyVisibility);
    for (const VisibilityRule &rule : visibilityRules())
        applyVisibility(rule.key);

    auto fillMailers = [this] {
        const QString current = m_quiz->text(SettingKey::cboFormMailer);
        // Signals are blocked while the list is emptied and refilled, so the combo box reports no
        // edits meanwhile. The text that was set before is put back afterwards.
        const QSignalBlocker block(m_formMailerCombo);
        m_formMailerCombo->clear();
        m_formMailerCombo->addItems(m_quiz->formMailers());
        m_formMailerCombo->setEditText(current);
    };
    fillMailers();
    // The drop-down is rebuilt whenever the quiz's list of form mailers changes.
    connect(m_quiz, &Quiz::formMailersChanged, this, fillMailers);

    // The long-lived windows, created once and reused.
    m_about = new AboutBox(this);
    // The answer dialog is shared: the three question dialogs take a reference to it, so it must
    // be created first.
    m_answerDialog = new AnswerDialog(this);
    m_freeTextDialog = new FreeTextQuestionDialog(*m_answerDialog, this);
    m_preview = new PreviewWindow(*this, this);
    m_multipleChoiceDialog = new MultipleChoiceQuestionDialog(*m_answerDialog, this);
    m_singleChoiceDialog = new SingleChoiceQuestionDialog(*m_answerDialog, this);
    // All three question dialogs edit long texts with the same HTML editor dialog.
    for (QuestionDialog *d : {m_freeTextDialog, m_multipleChoiceDialog, m_singleChoiceDialog})
        d->setHtmlEditor([](QWidget *owner, QString *text) { return HtmlEditorDialog::editText(owner, text); });
    // This needs m_newQuestionMenu and m_questionList from createTabs, and m_duplicateAction from
    // createActions.
    createQuestionCommands();

    // F1 opens the help at the topic of the tab in front.
    auto *f1 = new QShortcut(QKeySequence::HelpContents, this);
    // Each tab page carries its help topic as a property, which openHelp uses as the fragment of
    // the help file's address.
    connect(f1, &QShortcut::activated, this, [this] {
        openHelp(m_tabs->currentWidget()->property(kHelpTopic).toString());
    });

    // The client area below the menu is 668 by 427 at start.
    resize(668, 427 + menuBar()->sizeHint().height());
}

MainWindow::~MainWindow()
{
    // The history is cleared while its children go; the actions may be gone.
    disconnect(m_undoStack, nullptr, this, nullptr);
}

void MainWindow::createActions()
{
    // Creates an action owned by the window and named for findChild, with an icon only when one is
    // given. Shortcuts and connections are added after each call.
    auto make = [this](QAction *&action, const char *name, const QString &text, const char *icon, const QString &tip) {
        action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        if (icon)
            action->setIcon(Artwork::icon(QLatin1String(icon)));
        action->setStatusTip(tip);
    };
    make(m_newAction, "actNeu", QStringLiteral("Neu"), "neu", QStringLiteral("Neues Quiz anlegen"));
    m_newAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    make(m_openAction, "actLoad", QStringLiteral("&Laden"), "laden", QStringLiteral("Quiz-Projekt laden"));
    m_openAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    make(m_saveAction, "actSave", QStringLiteral("&Speichern"), "speichern", QStringLiteral("Quiz-Projekt speichern"));
    m_saveAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    make(m_saveAsAction, "actSaveAs", QStringLiteral("Speichern unter"), nullptr, QStringLiteral("Quiz-Projekt unter neuem Namen speichern"));
    make(m_exportAction, "actHTML", QStringLiteral("HTML Export"), "htmlexport", QStringLiteral("Quiz-Seite als HTML-Datei speichern"));
    make(m_publishAction, "actPublish", QStringLiteral("&Veröffentlichen …"), "veroeffentlichen",
         QStringLiteral("Quiz auf einem Pruvex-Quiz-Server veröffentlichen: Adresse, QR-Code und Zugangscodes"));
    make(m_importQuestionsAction, "actImportQuestions", QStringLiteral("Fragen importieren …"), nullptr,
         QStringLiteral("Fragen aus Moodle XML, GIFT oder Aiken an die Fragenliste anfügen"));
    make(m_exportQuestionsAction, "actExportQuestions", QStringLiteral("Fragen exportieren …"), nullptr,
         QStringLiteral("Die Fragen als Moodle XML oder GIFT speichern"));
    make(m_propertiesAction, "Eigenschaften1", QStringLiteral("Eigensch&aften"), nullptr, QStringLiteral("Formulareigenschaften"));
    m_propertiesAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    make(m_advancedAction, "ErweiterteEinstellungen1", QStringLiteral("&Erweiterte Einstellungen"), nullptr,
         QStringLiteral("Erweiterte Formulareinstellungen"));
    make(m_exitAction, "actExit", QStringLiteral("&Beenden"), "beenden", QStringLiteral("Pruvex beenden"));
    make(m_copyHtmlAction, "actCopyHtml", QStringLiteral("Quelltext kopieren"), nullptr,
         QStringLiteral("HTML-Quelltext in die Zwischenablage kopieren"));
    make(m_formMailersAction, "FormmailerLinksverwalten1", QStringLiteral("Formmailer-Links verwalten"), nullptr,
         QStringLiteral("Liste der QuizScript-Adressen bearbeiten"));
    make(m_previewWindowAction, "actPreviewWindows", QStringLiteral("Vorschau Fenster"), "vorschau", QStringLiteral("Vorschau-Fenster öffnen"));
    make(m_helpAction, "actHelp", QStringLiteral("&Hilfe"), "hilfe", QStringLiteral("Hilfe öffnen"));
    make(m_updateAction, "AufneueVersionprfen1", QStringLiteral("Auf neue Version prüfen"), nullptr,
         QStringLiteral("Im Internet nach einer neuen Version suchen"));
    make(m_aboutAction, "actInfo", QStringLiteral("&Info"), "info", QStringLiteral("Informationen über Pruvex"));
    make(m_duplicateAction, "actDuplicate", QStringLiteral("Duplizieren"), "duplizieren",
         QStringLiteral("Ausgewählte Fragen duplizieren"));
    m_duplicateAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    connect(m_duplicateAction, &QAction::triggered, this, &MainWindow::duplicateQuestions);
    make(m_undoAction, "actUndo", QStringLiteral("Rückgängig"), "rueckgaengig", QStringLiteral("Letzte Änderung rückgängig machen"));
    m_undoAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    make(m_redoAction, "actRedo", QStringLiteral("Wiederholen"), "wiederholen", QStringLiteral("Rückgängig gemachte Änderung wiederholen"));
    // Redo answers both Ctrl+Y and Ctrl+Shift+Z. eventFilter checks the whole shortcut list, so
    // both also work inside the fields.
    m_redoAction->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Y")), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))});
    connect(m_undoAction, &QAction::triggered, this, &MainWindow::undo);
    connect(m_redoAction, &QAction::triggered, this, &MainWindow::redo);
    // The enabled state and tool tips follow the stack and the recorder. pendingChanged matters
    // because a field edit that has not been pushed yet can already be undone.
    connect(m_undoStack, &QUndoStack::indexChanged, this, &MainWindow::updateUndoActions);
    connect(m_undoStack, &QUndoStack::cleanChanged, this, &MainWindow::updateUndoActions);
    connect(m_recorder, &SettingsRecorder::pendingChanged, this, &MainWindow::updateUndoActions);
    updateUndoActions();

    // The lambdas drop the bool of triggered and the return values of the file commands.
    connect(m_newAction, &QAction::triggered, this, [this] { newFile(); });
    connect(m_openAction, &QAction::triggered, this, [this] { openFile(); });
    connect(m_saveAction, &QAction::triggered, this, [this] { saveFile(); });
    connect(m_saveAsAction, &QAction::triggered, this, [this] { saveFileAs(); });
    connect(m_exportAction, &QAction::triggered, this, &MainWindow::exportHtml);
    connect(m_publishAction, &QAction::triggered, this, &MainWindow::publish);
    connect(m_importQuestionsAction, &QAction::triggered, this, &MainWindow::importQuestions);
    connect(m_exportQuestionsAction, &QAction::triggered, this, &MainWindow::exportQuestions);
    // Quitting goes through close(), so closeEvent still asks about saving.
    connect(m_exitAction, &QAction::triggered, this, &QWidget::close);
    connect(m_copyHtmlAction, &QAction::triggered, this, &MainWindow::copyHtml);
    connect(m_previewWindowAction, &QAction::triggered, this, &MainWindow::showPreviewWindow);
    connect(m_helpAction, &QAction::triggered, this, &MainWindow::showHelp);
    connect(m_updateAction, &QAction::triggered, this, &MainWindow::checkForUpdate);
    connect(m_aboutAction, &QAction::triggered, this, &MainWindow::showAbout);
    connect(m_propertiesAction, &QAction::triggered, this, [this] { ProjectPropertiesDialog::edit(this, *m_quiz); });
    connect(m_advancedAction, &QAction::triggered, this, [this] { AdvancedSettingsDialog::edit(this, *m_quiz); });
    connect(m_formMailersAction, &QAction::triggered, this, [this] {
        FormMailerManager::manage(this);
        // The drop-down follows the file, whatever the answer was.
        loadFormMailers();
    });
}

void MainWindow::createMenus()
{
    QMenuBar *bar = menuBar();
    QMenu *file = bar->addMenu(QStringLiteral("&Datei"));
    file->addAction(m_newAction);
    file->addAction(m_openAction);
    m_recentMenu = file->addMenu(QStringLiteral("&Zuletzt geöffnet"));
    m_recentMenu->setObjectName(QStringLiteral("mnuRecent"));
    // Whether a file still exists is looked at each time the menu opens.
    connect(m_recentMenu, &QMenu::aboutToShow, this, &MainWindow::fillRecentMenu);
    // Filled once now as well, so the menu has its entries before it is first opened.
    fillRecentMenu();
    file->addAction(m_saveAction);
    file->addAction(m_saveAsAction);
    file->addSeparator();
    file->addAction(m_exportAction);
    file->addAction(m_publishAction);
    file->addSeparator();
    file->addAction(m_importQuestionsAction);
    file->addAction(m_exportQuestionsAction);
    file->addSeparator();
    file->addAction(m_propertiesAction);
    file->addSeparator();
    file->addAction(m_advancedAction);
    file->addSeparator();
    file->addAction(m_exitAction);
    QMenu *edit = bar->addMenu(QStringLiteral("&Bearbeiten"));
    edit->addAction(m_undoAction);
    edit->addAction(m_redoAction);
    edit->addSeparator();
    edit->addAction(m_copyHtmlAction);
    bar->addMenu(QStringLiteral("Einstellungen"))->addAction(m_formMailersAction);
    bar->addMenu(QStringLiteral("&Ansicht"))->addAction(m_previewWindowAction);
    QMenu *help = bar->addMenu(QStringLiteral("&Hilfe"));
    help->addAction(m_helpAction);
    help->addAction(m_updateAction);
    help->addAction(m_aboutAction);
}

void MainWindow::createToolBar()
{
    QToolBar *bar = addToolBar(QStringLiteral("Werkzeugleiste"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(16, 16));
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    // An entry with a null action stands for a separator.
    const struct {
        QAction *action;
        const char *caption;
    } buttons[] = {{m_newAction, "Neu"},          {m_openAction, "Laden"},        {m_saveAction, "Speichern"},
                   {m_exportAction, "HTML Export"}, {m_publishAction, "Veröffentlichen"}, {nullptr, nullptr},          {m_undoAction, "Rückgängig"},
                   {m_redoAction, "Wiederholen"},  {nullptr, nullptr},          {m_helpAction, "Hilfe"},
                   {m_previewWindowAction, "Vorschau"}, {m_aboutAction, "Info"}, {nullptr, nullptr},
                   {m_exitAction, "Beenden"}};
    // The toolbar shows the menu's own actions; where its caption differs
    // from the menu's, the action's icon text holds it.
    for (const auto &b : buttons) {
        if (!b.action) {
            bar->addSeparator();
            continue;
        }
        const QString caption = QString::fromUtf8(b.caption);
        // The icon text is written only where it differs from the caption, so matching actions are
        // left alone.
        if (b.action->iconText() != caption)
            b.action->setIconText(caption);
        bar->addAction(b.action);
        // widgetForAction gives the tool button created for the action; the size and name are set
        // on each button.
        if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(b.action))) {
            // Undo, redo and publishing show their icons alone, so that the
            // whole bar fits the window's start width; the tool tip names them.
            const bool arrowOnly = b.action == m_undoAction || b.action == m_redoAction || b.action == m_publishAction;
            if (arrowOnly)
                button->setToolButtonStyle(Qt::ToolButtonIconOnly);
            // Captioned buttons are at least 62 pixels wide (a caption that
            // needs more gets more): at 70 the bar with undo, redo and
            // publishing would not fit the window's start width.
            button->setMinimumSize(arrowOnly ? 32 : 62, 36);
            button->setMaximumHeight(36);
            // The icon-only buttons still carry a caption for assistive technology.
            button->setAccessibleName(caption);
        }
    }
}

// ---- Start-up ----

void MainWindow::startUp(const QString &projectPath, bool showSplash)
{
    // The splash screen shows modally for 2000 ms before anything is loaded.
    if (showSplash)
        SplashScreen::showModal(2000);
    QString reason;
    // Loading changes every setting. With the recorder paused, none of these changes becomes an
    // undo step.
    SettingsRecorder::Pause pause(*m_recorder);
    if (!projectPath.isEmpty()) {
        // The status text and the save path both take the absolute path, so the recent list and
        // the autosave see the same form of it.
        if (openProject(*m_quiz, projectPath, &reason))
            setCurrentFile(true, QFileInfo(projectPath).absoluteFilePath(), QFileInfo(projectPath).absoluteFilePath());
        else
            reportUnreadableProject(reason);
    } else {
        // Without a project the default quiz is made. A failure is reported, but the window still
        // starts as an untitled quiz.
        if (!newQuiz(*m_quiz, &reason))
            reportUnreadableProject(reason);
        // The save path is empty here, while newFile stores kUntitled. Both count as unsaved, so
        // saving asks for a path either way.
        setCurrentFile(false, QString(), kUntitled);
    }
    // The history starts empty, so the loaded state cannot be undone.
    clearHistory();
    refreshItemList();
    m_autosave->clean();
    // Recovery is offered last, once the window holds a quiz that a restored one may replace.
    offerRecovery();
}

void MainWindow::loadFormMailers()
{
    FormMailers::loadInto(*m_quiz);
}

void MainWindow::colorToButton(SettingKey edit)
{
    m_quiz->colorToButton(edit);
}

// ---- Views that follow the quiz ----

void MainWindow::refreshItemList()
{
    // The selection and rows are cleared first, so nothing stale survives when the list gets
    // shorter.
    m_questionList->clearSelection();
    m_questionList->setRowCount(0);
    const QuestionList &list = m_quiz->questions();
    m_questionList->setRowCount(list.count());
    for (int i = 0; i < list.count(); ++i) {
        const Question *q = list.at(i);
        auto *caption = new QTableWidgetItem(q->caption);
        QString type;
        switch (q->kind()) {
        case QuestionKind::FreeText:
            type = QStringLiteral("Einfache Frage");
            break;
        case QuestionKind::MultipleChoice:
            type = QStringLiteral("Multible Choice Frage");
            break;
        case QuestionKind::SingleChoice:
            type = QStringLiteral("Single Choice Frage");
            break;
        }
        m_questionList->setItem(i, 0, caption);
        m_questionList->setItem(i, 1, new QTableWidgetItem(type));
    }
    // No cell is current after a rebuild; showQuestionRows selects rows afterwards where needed.
    m_questionList->setCurrentCell(-1, -1);
}

void MainWindow::applyVisibility(SettingKey key)
{
    // Every rule with a matching key is applied, not only the first one.
    for (const VisibilityRule &rule : visibilityRules()) {
        if (key != rule.key)
            continue;
        // The controls are visible when the flag equals visibleWhenChecked. With cboStandardButton
        // checked, the false rule hides pButtonDesign.
        const bool visible = m_quiz->flag(key) == rule.visibleWhenChecked;
        for (const QString &name : rule.controls)
            if (QWidget *w = findChild<QWidget *>(name))
                w->setVisible(visible);
    }
}

void MainWindow::onTabChanged(int index)
{
    // A Design colour typed but not yet taken over has followed the focus,
    // which left the hidden page before this runs.
    QWidget *page = m_tabs->widget(index);
    // The HTML tab generates the page anew each time it is shown and reports errors; the preview
    // tab refreshes its view from its file.
    if (page->objectName() == QLatin1String("tsHTML"))
        generateHtml();
    else if (page->objectName() == QLatin1String("tsVorschau"))
        showPreviewTab();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // ShortcutOverride comes first. Ignoring it lets the window's shortcut fire instead of the
    // field taking the key, and a KeyPress that still arrives is handled here directly.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        // A field would take Ctrl+Z for its own undo; the window's history
        // holds every change of the field already.
        const QKeySequence pressed(static_cast<QKeyEvent *>(event)->keyCombination());
        const bool isUndo = m_undoAction->shortcuts().contains(pressed);
        const bool isRedo = m_redoAction->shortcuts().contains(pressed);
        if (isUndo || isRedo) {
            if (event->type() == QEvent::ShortcutOverride) {
                event->ignore(); // the window's shortcut runs
            } else if (isUndo) {
                undo();
            } else {
                redo();
            }
            // Returning true keeps the key from the field, so the field's own undo never runs.
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut) {
        // The Design colours are taken over when their edit loses the focus,
        // not when a menu opens over it or another program is activated.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // The widget's object name leads back to a setting. Only an edit paired with a Design
        // colour takes its value over here.
        const std::optional<SettingKey> key = Settings::keyOf(watched->objectName());
        const ColorPair *pair = key ? Colors::pairOfEdit(*key) : nullptr;
        if (pair && pair->design && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            colorToButton(*key);
    } else if (watched == m_htmlText && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl+A in the HTML text is handled here and swallowed, and the text selects all of
        // itself.
        if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier)) {
            m_htmlText->selectAll();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- The page ----

bool MainWindow::generateHtml()
{
    return generate(true);
}

bool MainWindow::generateHtmlQuietly()
{
    return generate(false);
}

bool MainWindow::generate(bool reportErrors)
{
    QString error;
    PageGenerator::Failure failure = PageGenerator::Failure::None;
    // Cleared on every run, so the previews only see a failure of the latest generation.
    m_failureText.clear();
    // m_page is overwritten only on success; after a failure it still holds the last good page.
    if (!generatePage(*m_quiz, &m_page, &error, {}, &failure)) {
        // Only a page too large or out of memory is shown by the previews.
        if (failure == PageGenerator::Failure::Template)
            error = QStringLiteral("Die Vorlage \"template.htm\" kann nicht gelesen werden.\n") + error;
        else
            m_failureText = error;
        // The quiet variant, used where a failure should not open a message box, still records
        // m_failureText.
        if (reportErrors)
            showError(error);
        return false;
    }
    // Export, copy and the previews always generate first, so the page they
    // take is the one just put into the memo; it is kept, not read back.
    m_htmlText->setPlainText(m_page.text);
    return true;
}

void MainWindow::previewPageGenerated(const GeneratedPage &page)
{
    // Filling the HTML tab takes long for a large quiz, and the tab is filled
    // anew whenever it is shown: the preview window's page goes there only
    // while the tab is in view.
    if (!m_htmlText->isVisible())
        return;
    m_page = page;
    m_htmlText->setPlainText(m_page.text);
}

const GeneratedPage &MainWindow::page() const
{
    return m_page;
}

PublishDialog *MainWindow::publish()
{
    // Window-modal and not exec(): the calls to the server run while the
    // dialog shows, and the editor's window stays responsive to repaint.
    if (!m_publishDialog) {
        // Created only when there is none. WA_DeleteOnClose deletes it once it is closed.
        m_publishDialog = new PublishDialog(*m_quiz, this);
        m_publishDialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_publishDialog->open();
    m_publishDialog->raise();
    m_publishDialog->activateWindow();
    return m_publishDialog;
}

void MainWindow::exportHtml()
{
    // The page is generated first, so the file holds the current quiz. If that fails, the error
    // has been shown and nothing is asked.
    if (!generateHtml())
        return;
    QString path = Prompts::saveFileName(this, QStringLiteral("HTML Export"), m_lastHtmlName, QStringLiteral("HTML Datei (*.htm)"));
    if (path.isEmpty())
        return;
    // A name without an extension gets ".htm"; the full name is kept as the next dialog's starting
    // point.
    path = withExtension(path, QStringLiteral(".htm"));
    m_lastHtmlName = path;
    QString error;
    if (!exportPage(m_page, path, &error))
        showError(error);
}

void MainWindow::importQuestions()
{
    const QString path = Prompts::openFileName(this, QStringLiteral("Fragen importieren"), m_lastImportName,
                                               QStringLiteral("Moodle XML (*.xml);;GIFT (*.gift *.txt);;Aiken (*.txt);;Alle Dateien (*)"));
    if (path.isEmpty())
        return;
    m_lastImportName = path;
    QFile file(path);
    QByteArray bytes;
    QString error;
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
    } else {
        // At most the XML size limit is read. A larger file is refused instead of being read in
        // part.
        switch (readAtMost(file, XmlLimits::kMaxFileBytes, &bytes)) {
        case SizeLimitedRead::Ok:
            break;
        case SizeLimitedRead::TooLarge:
            // The limit is shown in whole megabytes; the integer division rounds down.
            error = QStringLiteral("Die Datei ist größer als %1 MB.").arg(XmlLimits::kMaxFileBytes / (1024 * 1024));
            break;
        case SizeLimitedRead::Failed:
            error = file.errorString();
            break;
        }
    }
    // The format is found from the content, not from the extension the user picked.
    const QuestionBank::Format format = error.isEmpty() ? QuestionBank::detect(bytes) : QuestionBank::Format::Unknown;
    QuestionBank::ImportResult result;
    if (error.isEmpty()) {
        result = QuestionBank::read(bytes, format);
        error = result.error;
        // When reading fails, the reader's notes are added to the message, since the preview that
        // would show them never opens.
        if (!error.isEmpty() && !result.notes.isEmpty())
            error += QStringLiteral("\n\n") + result.notes.join(QLatin1Char('\n'));
    }
    if (!error.isEmpty()) {
        Prompts::message(this, QStringLiteral("Fragen importieren"),
                         QStringLiteral("Die Datei %1 kann nicht importiert werden:\n").arg(QFileInfo(path).fileName()) + error,
                         Prompts::Warning);
        return;
    }
    // The dialog gets the questions by reference, and chosen() returns indexes into that same
    // vector.
    ImportPreviewDialog preview(QFileInfo(path).fileName(), QuestionBank::displayName(format), result.questions, result.notes, this);
    if (preview.exec() != QDialog::Accepted)
        return;
    // The chosen questions go in as one step that "Rückgängig" takes back.
    QuestionList chosen;
    // The ticked rows come back ascending, so imported questions keep their order in the file.
    // Questions left unticked are dropped together with result.
    for (int i : preview.chosen())
        chosen.append(std::move(result.questions[size_t(i)]));
    appendQuestions(std::move(chosen));
}

void MainWindow::exportQuestions()
{
    const QString path = Prompts::saveFileName(this, QStringLiteral("Fragen exportieren"), m_lastQuestionExportName,
                                               QStringLiteral("Moodle XML (*.xml);;GIFT (*.gift)"));
    if (path.isEmpty())
        return;
    // The extension chooses the format; without one the file is Moodle XML.
    const QString suffix = QFileInfo(path).suffix().toLower();
    // "gift" or "txt" chooses GIFT. Any other suffix, including none or "xml", chooses the XML
    // format.
    const QuestionBank::Format format =
        suffix == QLatin1String("gift") || suffix == QLatin1String("txt") ? QuestionBank::Format::Gift : QuestionBank::Format::MoodleXml;
    // Only a name without an extension gets ".xml". "fragen" is written as "fragen.xml" in XML,
    // while "fragen.gift" stays as it is.
    const QString target = withExtension(path, QStringLiteral(".xml"));
    m_lastQuestionExportName = target;
    std::vector<const Question *> questions;
    for (const auto &q : m_quiz->questions())
        questions.push_back(q.get());
    const QuestionBank::ExportResult out = QuestionBank::write(questions, format);
    QString error;
    if (!writeFileSafely(target, out.data, &error)) {
        showError(error);
        return;
    }
    // The user is told only when the writer left notes; a plain success shows nothing.
    if (!out.notes.isEmpty())
        Prompts::message(this, QStringLiteral("Fragen exportieren"),
                         QStringLiteral("Die Fragen wurden als %1 gespeichert. Hinweise:\n").arg(QuestionBank::displayName(format))
                             + out.notes.join(QLatin1Char('\n')),
                         Prompts::Information);
}

void MainWindow::copyHtml()
{
    // The page is generated before copying, so the clipboard gets the page of the current quiz.
    if (!generateHtml())
        return;
    QApplication::clipboard()->setText(m_page.text);
    Prompts::message(this, QStringLiteral("Quelltext kopiert"), QStringLiteral("Quelltext wurde in die Zwischenablage kopiert."),
                     Prompts::Information);
}

void MainWindow::showPreviewTab()
{
    refreshPreview(*this, *m_previewView, previewTabFilePath());
}

void MainWindow::showPreviewWindow()
{
    m_preview->open();
}

// ---- File commands ----

void MainWindow::setCurrentFile(bool saved, const QString &path, const QString &status)
{
    m_saved = saved;
    m_savePath = path;
    m_statusLabel->setText(status);
    // The autosave gets the project path only once the quiz is saved; an unsaved quiz is backed up
    // without one.
    m_autosave->setProject(saved ? path : QString());
    // Every saved path goes to the recent list, and the menu is rebuilt at once.
    if (saved) {
        RecentFiles::add(path);
        fillRecentMenu();
    }
}

QString MainWindow::statusText() const
{
    return m_statusLabel->text();
}

bool MainWindow::askSaveChanges()
{
    switch (Prompts::question(this, QStringLiteral("Speichern?"), QStringLiteral("Soll die aktuelle Datei gespeichert werden?"), true,
                              Prompts::Information)) {
    // Yes saves. If the user cancels the save dialog or writing fails, the calling command stops.
    case Prompts::Yes:
        // The command goes on only when the quiz was really saved.
        return saveFile();
    case Prompts::No:
        return true;
    // Cancelling, or closing the box, stops the calling command.
    default:
        return false;
    }
}

void MainWindow::reportUnreadableProject(const QString &reason)
{
    // A reason, when there is one, follows the standard message on its own line.
    Prompts::message(this, QStringLiteral("Pruvex"),
                     reason.isEmpty() ? ProjectFile::notAProjectMessage() : ProjectFile::notAProjectMessage() + QLatin1Char('\n') + reason);
}

bool MainWindow::loadProject(const QString &path)
{
    QString reason;
    if (loadProjectFile(*m_quiz, path, &reason))
        return true;
    reportUnreadableProject(reason);
    return false;
}

bool MainWindow::writeProject(const QString &path)
{
    QString error;
    // The recovery copy is removed once the file holds the same state.
    if (saveProjectFile(*m_quiz, path, &error)) {
        m_autosave->clean();
        return true;
    }
    showError(error);
    return false;
}

void MainWindow::showError(const QString &text)
{
    Prompts::message(this, QStringLiteral("Fehler"), text, Prompts::Critical);
}

bool MainWindow::newFile()
{
    if (!askSaveChanges())
        return false;
    QString reason;
    {
        SettingsRecorder::Pause pause(*m_recorder);
        // The :: selects the free function. If the default project cannot be read, the message
        // shows and the window still goes on as a new untitled quiz.
        if (!::loadDefaultProject(*m_quiz, &reason))
            reportUnreadableProject(reason);
    }
    clearHistory();
    // With saved false, the next saveFile asks for a path even though kUntitled is stored.
    setCurrentFile(false, kUntitled, kUntitled);
    refreshItemList();
    m_autosave->clean();
    return true;
}

bool MainWindow::openFile()
{
    if (!askSaveChanges())
        return false;
    const QString path = Prompts::openFileName(this, QStringLiteral("Öffnen"), m_lastLoadName, kProjectFilter);
    if (path.isEmpty())
        return false;
    m_lastLoadName = path;
    // A typed name of a file that does not exist ends the command without a message.
    if (!QFileInfo::exists(path))
        return false;
    return openPath(path);
}

bool MainWindow::openPath(const QString &path)
{
    // A pending field edit is pushed as its own step before loading, so the paused recorder never
    // mixes it with the load.
    m_recorder->flush();
    bool ok = false;
    {
        SettingsRecorder::Pause pause(*m_recorder);
        ok = loadProject(path);
    }
    // A failed load changed nothing, so the current file and the history
    // stay as they were.
    if (ok) {
        clearHistory();
        setCurrentFile(true, QFileInfo(path).absoluteFilePath(), QFileInfo(path).absoluteFilePath());
        m_autosave->clean();
    }
    // The list is rebuilt whether or not the load succeeded.
    refreshItemList();
    return ok;
}

bool MainWindow::openRecentFile(const QString &path)
{
    // A missing file is reported and removed before the save question, so the user is not asked
    // about saving for a file that cannot be opened.
    if (!QFileInfo::exists(path)) {
        Prompts::message(this, QStringLiteral("Pruvex"),
                         QStringLiteral("Die Datei \"%1\" wurde nicht gefunden. Sie wird aus der Liste entfernt.")
                             .arg(QDir::toNativeSeparators(path)));
        RecentFiles::remove(path);
        fillRecentMenu();
        return false;
    }
    if (!askSaveChanges())
        return false;
    return openPath(path);
}

void MainWindow::fillRecentMenu()
{
    m_recentMenu->clear();
    const QStringList paths = RecentFiles::list();
    bool anyMissing = false;
    for (int i = 0; i < paths.size(); ++i) {
        const QString path = paths.at(i);
        const bool exists = QFileInfo::exists(path);
        anyMissing |= !exists;
        // Entries are numbered from 1, with & as the mnemonic marker. An & in the path is doubled
        // so it shows as written: "C:\A&B\q.pvx" becomes "&1 C:\A&&B\q.pvx".
        QString text = QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(path).replace(QLatin1Char('&'), QStringLiteral("&&")));
        if (!exists)
            text += QStringLiteral(" (nicht gefunden)");
        QAction *a = m_recentMenu->addAction(text);
        a->setData(path);
        // A missing file is shown greyed; "Fehlende Dateien entfernen" drops it.
        a->setEnabled(exists);
        // The path is captured by value, so this action keeps opening the same file however the
        // list changes later.
        connect(a, &QAction::triggered, this, [this, path] { openRecentFile(path); });
    }
    if (paths.isEmpty())
        m_recentMenu->addAction(QStringLiteral("(keine)"))->setEnabled(false);
    m_recentMenu->addSeparator();
    QAction *removeMissing = m_recentMenu->addAction(QStringLiteral("&Fehlende Dateien entfernen"));
    removeMissing->setObjectName(QStringLiteral("actRecentRemoveMissing"));
    // "Remove missing" is enabled only when some entry is missing, and "clear" only while the list
    // has entries.
    removeMissing->setEnabled(anyMissing);
    connect(removeMissing, &QAction::triggered, this, [this] {
        RecentFiles::removeMissing();
        fillRecentMenu();
    });
    QAction *clear = m_recentMenu->addAction(QStringLiteral("Liste &leeren"));
    clear->setObjectName(QStringLiteral("actRecentClear"));
    clear->setEnabled(!paths.isEmpty());
    connect(clear, &QAction::triggered, this, [this] {
        RecentFiles::clear();
        fillRecentMenu();
    });
}

void MainWindow::offerRecovery()
{
    // Recovery files are offered one after another until one is restored.
    for (const Autosave::Orphan &orphan : Autosave::orphans()) {
        const QString project = orphan.project.isEmpty() ? kUntitled : QDir::toNativeSeparators(orphan.project);
        const QString text = QStringLiteral("Pruvex wurde zuletzt nicht ordnungsgemäß beendet. Vom Projekt \"%1\" gibt es eine "
                                            "automatische Sicherung vom %2 um %3 Uhr.\n\n"
                                            "Wiederherstellen: die Sicherung wird geöffnet.\n"
                                            "Verwerfen: die Sicherung wird gelöscht.")
                                 .arg(project, orphan.savedAt.toString(QStringLiteral("dd.MM.yyyy")),
                                      orphan.savedAt.toString(QStringLiteral("HH:mm:ss")));
        const Prompts::Answer answer = Prompts::choice(this, QStringLiteral("Wiederherstellung"), text, QStringLiteral("&Wiederherstellen"),
                                                       QStringLiteral("&Verwerfen"), Prompts::Warning);
        // The second button, "Verwerfen", answers No, and the recovery file is deleted.
        if (answer == Prompts::No) {
            Autosave::discard(orphan);
            continue;
        }
        if (answer != Prompts::Yes)
            continue; // closed without a choice: offered again at the next start
        bool loaded = false;
        {
            SettingsRecorder::Pause pause(*m_recorder);
            loaded = loadProject(orphan.file);
        }
        // If the recovery file cannot be read, loadProject has shown why, and the next file is
        // offered.
        if (!loaded)
            continue;
        clearHistory();
        // A recovery file of an untitled quiz is restored as unsaved. Otherwise the quiz takes its
        // project's path, although its content differs from that file.
        if (orphan.project.isEmpty())
            setCurrentFile(false, QString(), kUntitled);
        else
            setCurrentFile(true, orphan.project, orphan.project);
        refreshItemList();
        // The restored quiz differs from its project: this run keeps its own
        // copy before the old one goes. One quiz is open at a time, so further
        // recovery files wait for the next start.
        if (m_autosave->saveNow())
            Autosave::discard(orphan);
        return;
    }
}

QString MainWindow::askSavePath()
{
    const QString path = Prompts::saveFileName(this, QStringLiteral("Speichern unter"), m_lastSaveName, kProjectFilter);
    if (path.isEmpty())
        return path;
    // The completed name is stored, so the next save dialog starts there.
    m_lastSaveName = withExtension(path, QStringLiteral(".pvx"));
    return m_lastSaveName;
}

bool MainWindow::saveFile()
{
    // A quiz that is already saved is written to its known path without asking.
    if (m_saved && !m_savePath.isEmpty())
        return writeProject(m_savePath);
    const QString path = askSavePath();
    if (path.isEmpty() || !writeProject(path))
        return false;
    setCurrentFile(true, path, path);
    return true;
}

bool MainWindow::saveFileAs()
{
    const QString path = askSavePath();
    if (path.isEmpty())
        return false;
    // Unlike saveFile, the new path becomes current before the file is written.
    setCurrentFile(true, path, path);
    return writeProject(path);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Declining the save question, or a save that fails, keeps the window open.
    if (!askSaveChanges()) {
        event->ignore();
        return;
    }
    // The preview window is closed together with the main window.
    if (m_preview)
        m_preview->close();
    // A normal end leaves no recovery file behind.
    m_autosave->clean();
    event->accept();
}

// ---- Help, info, update ----

void MainWindow::showHelp()
{
    openHelp(QString());
}

void MainWindow::openHelp(const QString &topic)
{
    // The help file lies among the program's files. A topic becomes the fragment, so the topic
    // "fragen" opens the file at "#fragen".
    QUrl url = QUrl::fromLocalFile(Paths::programFile(QStringLiteral("pruvex-hilfe.html")));
    if (!topic.isEmpty())
        url.setFragment(topic);
    Prompts::openUrl(url);
}

void MainWindow::showAbout()
{
    m_about->exec();
}

void MainWindow::checkForUpdate()
{
    UpdateWindow::check(this);
}

// ---- Undo and redo ----

void MainWindow::undo()
{
    // Flushing first turns a pending field edit into a step, so undo takes back exactly that edit.
    m_recorder->flush();
    m_undoStack->undo();
}

void MainWindow::redo()
{
    // Flushing a pending edit pushes it, and a push on QUndoStack drops the steps above it, so
    // redo then finds nothing to redo. updateUndoActions disables redo while an edit is pending
    // for this reason.
    m_recorder->flush();
    m_undoStack->redo();
}

void MainWindow::clearHistory()
{
    m_recorder->flush();
    // The flush comes before clear, so a pending step cannot land in the fresh history afterwards.
    m_undoStack->clear();
    updateUndoActions();
}

void MainWindow::updateUndoActions()
{
    // A change not yet pushed can be undone as well.
    const bool pending = m_recorder->hasPending();
    m_undoAction->setEnabled(m_undoStack->canUndo() || pending);
    m_redoAction->setEnabled(m_undoStack->canRedo() && !pending);
    // While an edit is pending, the stack's texts would name the wrong step, so the tool tips show
    // only the plain labels.
    const QString undoText = pending ? QString() : m_undoStack->undoText();
    const QString redoText = pending ? QString() : m_undoStack->redoText();
    m_undoAction->setToolTip(undoText.isEmpty() ? QStringLiteral("Rückgängig") : QStringLiteral("Rückgängig: ") + undoText);
    m_redoAction->setToolTip(redoText.isEmpty() ? QStringLiteral("Wiederholen") : QStringLiteral("Wiederholen: ") + redoText);
}

// ---- The question list ----

void MainWindow::createQuestionCommands()
{
    // The menu lists single choice, multiple choice and free text, in that order.
    const struct {
        const char *caption;
        QuestionKind kind;
    } kinds[] = {{"Single Choice Frage", QuestionKind::SingleChoice},
                 {"Multiple Choice Frage", QuestionKind::MultipleChoice},
                 {"Einfache Frage", QuestionKind::FreeText}};
    for (const auto &k : kinds) {
        QAction *a = m_newQuestionMenu->addAction(QString::fromUtf8(k.caption));
        const QuestionKind kind = k.kind;
        // kind is copied into each lambda, so every menu entry opens its own dialog.
        connect(a, &QAction::triggered, this, [this, kind] { newQuestion(kind); });
    }
    auto *popupFelder = new QMenu(m_questionList);
    popupFelder->setObjectName(QStringLiteral("PopupFelder"));
    QAction *neu = popupFelder->addAction(Artwork::icon(QStringLiteral("frage-neu")), QStringLiteral("&Neu"));
    QAction *edit = popupFelder->addAction(Artwork::icon(QStringLiteral("frage-bearbeiten")), QStringLiteral("&Bearbeiten"));
    QAction *del = popupFelder->addAction(Artwork::icon(QStringLiteral("frage-loeschen")), QStringLiteral("&Löschen"));
    // "Neu" opens the menu of question kinds at the mouse position.
    connect(neu, &QAction::triggered, this, [this] { m_newQuestionMenu->popup(QCursor::pos()); });
    connect(edit, &QAction::triggered, this, &MainWindow::editQuestion);
    connect(del, &QAction::triggered, this, &MainWindow::deleteQuestion);
    // Ctrl+D works while the list has the focus, so that the fields keep theirs.
    m_duplicateAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_questionList->addAction(m_duplicateAction);
    popupFelder->addAction(m_duplicateAction);
    // Qt emits this signal only when the list's context menu policy is Qt::CustomContextMenu; the
    // menu opens where the mouse is.
    connect(m_questionList, &QWidget::customContextMenuRequested, this, [popupFelder] { popupFelder->popup(QCursor::pos()); });
    connect(m_questionList, &QuestionListView::openRequested, this, &MainWindow::editQuestion);
    connect(m_questionList, &QuestionListView::deleteRequested, this, &MainWindow::deleteQuestion);
    connect(m_questionList, &QuestionListView::moveRequested, this, &MainWindow::moveQuestions);
}

QuestionDialog *MainWindow::questionDialog(QuestionKind kind) const
{
    switch (kind) {
    case QuestionKind::FreeText:
        return m_freeTextDialog;
    case QuestionKind::MultipleChoice:
        return m_multipleChoiceDialog;
    case QuestionKind::SingleChoice:
        return m_singleChoiceDialog;
    }
    // Reached only for a value outside the three kinds, so callers then get nullptr.
    return nullptr;
}

QList<int> MainWindow::selectedQuestions() const
{
    return m_questionList->selectedRowList();
}

int MainWindow::selectedQuestion() const
{
    const QList<int> rows = selectedQuestions();
    // -1 when nothing is selected.
    return rows.isEmpty() ? -1 : rows.first();
}

void MainWindow::showQuestionRows(const QList<int> &rows)
{
    // The table is rebuilt before the rows are selected. The commands call this after doing and
    // undoing, so the affected rows show as selected.
    refreshItemList();
    m_questionList->selectRowList(rows);
}

void MainWindow::newQuestion(QuestionKind kind)
{
    QuestionDialog *dialog = questionDialog(kind);
    // The shared dialog is cleared, since it may still hold the last question.
    dialog->clear();
    if (dialog->exec() == QDialog::Accepted) {
        std::unique_ptr<Question> q = createQuestion(kind);
        dialog->saveQuestion(*q);
        InsertQuestionsCommand::Placed placed;
        // The new question goes to the end: with 4 questions it is placed at index 4.
        placed.emplace_back(m_quiz->questions().count(), std::move(q));
        // A pending field edit becomes its own step below this one, so undo order matches the
        // order of the changes. QUndoStack::push runs the command, which inserts the question.
        m_recorder->flush();
        m_undoStack->push(new InsertQuestionsCommand(*m_quiz, [this](const QList<int> &rows) { showQuestionRows(rows); },
                                                     QStringLiteral("Frage hinzufügen"), std::move(placed), false));
    }
    // The list is rebuilt also when the dialog was cancelled.
    refreshItemList();
}

void MainWindow::editQuestion()
{
    const QList<int> rows = selectedQuestions();
    if (rows.isEmpty())
        return;
    // With several rows selected, the one the keyboard or mouse is on.
    const int current = m_questionList->currentRow();
    // With rows 2 and 5 selected and the cursor on 5, question 5 is edited. With the cursor on row
    // 3, which is not selected, question 2 is edited.
    const int i = rows.contains(current) ? current : rows.first();
    Question *q = m_quiz->questions().at(i);
    QuestionDialog *dialog = questionDialog(q->kind());
    dialog->clear();
    dialog->loadQuestion(*q);
    if (dialog->exec() == QDialog::Accepted) {
        // A copy taken before saving lets the command undo the edit. When the dialog saved nothing
        // different, no step is pushed at all.
        std::unique_ptr<Question> before = q->clone();
        dialog->saveQuestion(*q);
        if (!q->sameContent(*before)) {
            m_recorder->flush();
            m_undoStack->push(new EditQuestionCommand(*m_quiz, [this](const QList<int> &r) { showQuestionRows(r); }, i, std::move(before)));
            m_quiz->notifyQuestionsChanged();
        }
    }
    refreshItemList();
}

void MainWindow::deleteQuestion()
{
    const QList<int> rows = selectedQuestions();
    if (rows.isEmpty())
        return;
    const QString text = rows.size() == 1
                             ? QStringLiteral("Soll der Eintrag wirklich gelöscht werden?")
                             : QStringLiteral("Sollen die %1 Einträge wirklich gelöscht werden?").arg(rows.size());
    if (Prompts::question(this, QStringLiteral("Pruvex"), text, false, Prompts::Information) == Prompts::Yes) {
        m_recorder->flush();
        // One command removes all selected rows, so a single undo brings them all back.
        m_undoStack->push(new RemoveQuestionsCommand(*m_quiz, [this](const QList<int> &r) { showQuestionRows(r); },
                                                     rows.size() == 1 ? QStringLiteral("Frage löschen") : QStringLiteral("Fragen löschen"),
                                                     rows));
    }
    refreshItemList();
}

void MainWindow::duplicateQuestions()
{
    const QList<int> rows = selectedQuestions();
    if (rows.isEmpty())
        return;
    // The copies follow the last selected question, in the list's order,
    // and are selected afterwards.
    InsertQuestionsCommand::Placed placed;
    // With rows 1 and 3 selected, the copies go to 4 and 5: the copy of 1 at 4 and the copy of 3
    // at 5.
    int at = rows.last() + 1;
    for (int r : rows)
        placed.emplace_back(at++, m_quiz->questions().at(r)->clone());
    m_recorder->flush();
    m_undoStack->push(new InsertQuestionsCommand(*m_quiz, [this](const QList<int> &r) { showQuestionRows(r); },
                                                 rows.size() == 1 ? QStringLiteral("Frage duplizieren") : QStringLiteral("Fragen duplizieren"),
                                                 std::move(placed), true));
}

void MainWindow::appendQuestions(QuestionList questions)
{
    if (questions.isEmpty())
        return;
    InsertQuestionsCommand::Placed placed;
    // Questions are taken from the front, so their order is kept. With 10 questions, three
    // imported ones land at 10, 11 and 12.
    int at = m_quiz->questions().count();
    while (!questions.isEmpty())
        placed.emplace_back(at++, questions.take(0));
    m_recorder->flush();
    m_undoStack->push(new InsertQuestionsCommand(*m_quiz, [this](const QList<int> &r) { showQuestionRows(r); },
                                                 QStringLiteral("Fragen importieren"), std::move(placed), true));
}

// order[i] is the old position of the question that ends up at i. An order that changes nothing
// pushes no step and returns false.
bool MainWindow::reorderQuestions(const std::vector<int> &order, const QList<int> &rowsAfter)
{
    bool changed = false;
    // Once changed is true, the comparison is skipped for the remaining entries.
    for (size_t i = 0; i < order.size(); ++i)
        changed = changed || order[i] != int(i);
    if (!changed)
        return false;
    // The selection before the move lets undo restore it; rowsAfter is what is selected after the
    // move.
    const QList<int> rowsBefore = selectedQuestions();
    m_recorder->flush();
    m_undoStack->push(new ReorderQuestionsCommand(*m_quiz, [this](const QList<int> &r) { showQuestionRows(r); },
                                                  rowsBefore.size() == 1 ? QStringLiteral("Frage verschieben")
                                                                         : QStringLiteral("Fragen verschieben"),
                                                  order, rowsBefore, rowsAfter));
    return true;
}

void MainWindow::moveQuestionUp()
{
    const QList<int> rows = selectedQuestions();
    // Nothing moves when the first selected row is already at the top.
    if (rows.isEmpty() || rows.first() == 0)
        return;
    // Each selected question changes place with the one above it.
    std::vector<int> order(static_cast<size_t>(m_quiz->questions().count()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    QList<int> after;
    for (int r : rows) {
        std::swap(order[size_t(r - 1)], order[size_t(r)]);
        after << r - 1;
    }
    reorderQuestions(order, after);
}

void MainWindow::moveQuestionDown()
{
    const QList<int> rows = selectedQuestions();
    const int count = m_quiz->questions().count();
    if (rows.isEmpty() || rows.last() >= count - 1)
        return;
    std::vector<int> order(static_cast<size_t>(count));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    QList<int> after;
    // Rows are taken bottom up, so a block of neighbouring rows moves as one. With 4 questions and
    // rows 1 and 2 selected, the order is [0,3,1,2] and rows 2 and 3 are selected.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        std::swap(order[size_t(*it)], order[size_t(*it + 1)]);
        after.prepend(*it + 1);
    }
    reorderQuestions(order, after);
}

// Rows out of range are ignored, duplicate rows count once, and the target is clamped to 0..count.
// With 5 questions, rows 0 and 1 dropped at 4 give [2,3,0,1,4], with rows 2 and 3 selected.
void MainWindow::moveQuestions(const QList<int> &rows, int target)
{
    const int count = m_quiz->questions().count();
    std::vector<bool> moved(size_t(count), false);
    for (int r : rows)
        if (r >= 0 && r < count)
            moved[size_t(r)] = true;
    target = std::clamp(target, 0, count);
    // The others before the target, the moved block, the others after it.
    std::vector<int> order;
    order.reserve(size_t(count));
    for (int i = 0; i < target; ++i)
        if (!moved[size_t(i)])
            order.push_back(i);
    const int blockStart = int(order.size());
    for (int i = 0; i < count; ++i)
        if (moved[size_t(i)])
            order.push_back(i);
    const int blockEnd = int(order.size());
    for (int i = target; i < count; ++i)
        if (!moved[size_t(i)])
            order.push_back(i);
    QList<int> after;
    for (int i = blockStart; i < blockEnd; ++i)
        after << i;
    // When the order did not change, the dragged rows are selected again, since no command will
    // select them.
    if (!reorderQuestions(order, after))
        m_questionList->selectRowList(rows);
}

void MainWindow::editLongText(SettingKey memoKey)
{
    QString text = m_quiz->text(memoKey);
    // The text is written back only when the editor reports that it was accepted.
    if (HtmlEditorDialog::editText(this, &text))
        m_quiz->setText(memoKey, text);
}
