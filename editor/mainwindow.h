#pragma once

#include "aboutbox.h"
#include "generatedpage.h"
#include "pagesource.h"
#include "previewwindow.h"
#include "publishdialog.h"

#include "questionlist.h"
#include "settings.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>

class Quiz;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QMenu;
class QUndoStack;
class QuestionListView;
class SettingsRecorder;
class EmbeddedView;
class SettingsBinding;
class PreviewWindow;
class AboutBox;
class ColorButton;
class AnswerDialog;
class QuestionDialog;
class Autosave;
enum class QuestionKind;

// The editor's main window. It owns the one open quiz for the whole run and
// every command of the program starts here.
class MainWindow : public QMainWindow, public PageSource
{
    Q_OBJECT

public:
    // The property of a tab page that names its chapter in the help page.
    static constexpr const char *kHelpTopic = "helpTopic";

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    Quiz &quiz() { return *m_quiz; }

    // The show step of the start-up: splash, address list, start project.
    void startUp(const QString &projectPath, bool showSplash);

    // PageSource: the page as every consumer takes it.
    bool generateHtml() override;
    bool generateHtmlQuietly() override;
    Quiz *pageQuiz() override { return m_quiz; }
    void previewPageGenerated(const GeneratedPage &page) override;
    const GeneratedPage &page() const override;
    QString failureText() const override { return m_failureText; }
    QString pageText() const { return m_page.text; }

    void refreshItemList();
    void loadFormMailers();
    void colorToButton(SettingKey edit);

    // The commands. Those that can be stopped tell whether they went through.
    bool newFile();
    bool openFile();
    bool saveFile();
    bool saveFileAs();
    // Opens a project of "Zuletzt geöffnet" as Load does, without the dialog.
    bool openRecentFile(const QString &path);
    // Loads a project as Load does once the file is chosen.
    bool openPath(const QString &path);
    // Offers each recovery file that a crashed run left behind.
    void offerRecovery();
    Autosave *autosave() const { return m_autosave; }
    void exportHtml();
    // "Veröffentlichen …": the dialog that publishes the quiz on a quiz
    // server, opened window-modal; it stays until closed.
    PublishDialog *publish();
    PublishDialog *publishDialog() const { return m_publishDialog; }
    // "Fragen importieren …" and "Fragen exportieren …": question banks of
    // learning platforms in and out.
    void importQuestions();
    void exportQuestions();
    void copyHtml();
    void showHelp();
    void openHelp(const QString &topic);
    void showAbout();
    void checkForUpdate();
    void showPreviewWindow();
    void showPreviewTab();

    // Whether the open project has a file that Save writes to, and its path.
    bool isSaved() const { return m_saved; }
    QString savePath() const { return m_savePath; }
    QString statusText() const;
    PreviewWindow *previewWindow() const { return m_preview; }
    AboutBox *aboutBox() const { return m_about; }

    // Undo and redo of the changes made in the window. New and Load start
    // a new history.
    void undo();
    void redo();
    QUndoStack *undoStack() const { return m_undoStack; }

    // The question list on the tab "Fragen". The commands act on all
    // selected questions; editing opens the current one.
    void newQuestion(QuestionKind kind);
    void editQuestion();
    void deleteQuestion();
    void duplicateQuestions();
    void moveQuestionUp();
    void moveQuestionDown();
    // Moves the questions at rows (ascending) before the question at target
    // (count() for the end), keeping their order; one undo step.
    void moveQuestions(const QList<int> &rows, int target);
    // Appends questions at the end of the list as one undo step (an import).
    void appendQuestions(QuestionList questions);
    // The first selected row, or -1.
    int selectedQuestion() const;
    QList<int> selectedQuestions() const;
    QuestionDialog *questionDialog(QuestionKind kind) const;
    AnswerDialog *answerDialog() const { return m_answerDialog; }

    // Edits a memo's whole text in the HTML text editor.
    void editLongText(SettingKey memoKey);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void createTabs();
    void createQuestionCommands();
    QWidget *createQuestionsPage();
    QWidget *createEvaluationPage();
    QWidget *createDesignPage();
    QWidget *createCssPage();
    QWidget *createAddressPage();
    QWidget *createHtmlPage();
    QWidget *createPreviewPage();
    QWidget *headerStrip(const QString &caption);
    // The colour button paired with a colour edit.
    ColorButton *colorButtonFor(SettingKey edit);

    void applyVisibility(SettingKey key);
    void onTabChanged(int index);
    void setCurrentFile(bool saved, const QString &path, const QString &status);
    void fillRecentMenu();
    // The question before New, Load and closing. True when the caller may go on.
    bool askSaveChanges();
    bool loadProject(const QString &path);
    void reportUnreadableProject(const QString &reason = QString());
    bool writeProject(const QString &path);
    // The save dialog; the chosen path with ".pvx" when it had no extension,
    // or empty when cancelled.
    QString askSavePath();
    void showError(const QString &text);
    bool generate(bool reportErrors);
    // Rebuilds the list view and selects rows, after a step of the history.
    void showQuestionRows(const QList<int> &rows);
    // Puts the questions into a new order as one step; false when the order is unchanged.
    bool reorderQuestions(const std::vector<int> &order, const QList<int> &rowsAfter);
    // Forgets the history (New, Load, start-up).
    void clearHistory();
    void updateUndoActions();

    Quiz *m_quiz;
    bool m_saved = false;
    QString m_savePath;
    SettingsBinding *m_binding = nullptr;
    QTabWidget *m_tabs = nullptr;
    QuestionListView *m_questionList = nullptr;
    QUndoStack *m_undoStack = nullptr;
    SettingsRecorder *m_recorder = nullptr;
    QComboBox *m_formMailerCombo = nullptr; // the quiz script's address, its list from the address list
    QPlainTextEdit *m_htmlText = nullptr;
    GeneratedPage m_page; // the last generated page, as the HTML tab shows it
    QString m_failureText; // why the last generation failed, for the previews
    EmbeddedView *m_previewView = nullptr;
    QLabel *m_statusLabel = nullptr;
    QPointer<PreviewWindow> m_preview;
    QPointer<AboutBox> m_about;
    QPointer<PublishDialog> m_publishDialog;
    AnswerDialog *m_answerDialog = nullptr;
    QuestionDialog *m_freeTextDialog = nullptr;
    QuestionDialog *m_multipleChoiceDialog = nullptr;
    QuestionDialog *m_singleChoiceDialog = nullptr;
    QMenu *m_newQuestionMenu = nullptr;
    QMenu *m_recentMenu = nullptr;
    Autosave *m_autosave = nullptr;
    QString m_lastSaveName = QStringLiteral("quiz.pvx");
    QString m_lastLoadName;
    QString m_lastHtmlName = QStringLiteral("quiz.htm");
    QString m_lastImportName;
    QString m_lastQuestionExportName = QStringLiteral("fragen.xml");

    QAction *m_newAction = nullptr, *m_openAction = nullptr, *m_saveAction = nullptr, *m_saveAsAction = nullptr, *m_exportAction = nullptr;
    QAction *m_publishAction = nullptr;
    QAction *m_propertiesAction = nullptr, *m_advancedAction = nullptr, *m_exitAction = nullptr, *m_copyHtmlAction = nullptr;
    QAction *m_formMailersAction = nullptr, *m_previewWindowAction = nullptr, *m_helpAction = nullptr;
    QAction *m_updateAction = nullptr, *m_aboutAction = nullptr;
    QAction *m_undoAction = nullptr, *m_redoAction = nullptr, *m_duplicateAction = nullptr;
    QAction *m_importQuestionsAction = nullptr, *m_exportQuestionsAction = nullptr;
};
