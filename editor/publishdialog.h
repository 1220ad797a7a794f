#pragma once

#include "publishclient.h"
#include "qrcode.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class Quiz;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTreeWidget;

// "Datei" → "Veröffentlichen …": sends the open project, as the editor
// saves it, to a Pruvex quiz server, as a new quiz or a new version of one
// of the user's published quizzes, with its access rules; then shows the
// public address, its QR code and the access codes for printing.
// Publishing changes nothing in the project. The server addresses are
// remembered in the user's "pruvex.ini"; the password never leaves memory,
// and the login (a token) lasts as long as the editor runs.
class PublishDialog : public QDialog
{
    Q_OBJECT

public:
    PublishDialog(const Quiz &quiz, QWidget *parent = nullptr);

    // The servers used before, newest first, and the user name last used.
    static QStringList rememberedServers();
    static QString rememberedUser();
    static void rememberServer(const QString &base, const QString &user);

    // The base address the server field names, or empty.
    QString base() const;
    bool isBusy() const { return m_client->isRunning(); }
    PublishClient *client() const { return m_client; }
    // The answer of the last publishing: address and access codes.
    QString publishedAddress() const { return m_url; }
    QStringList accessCodes() const { return m_codes; }
    QrCode::Matrix qrMatrix() const { return m_qr; }
    // The status line below the controls.
    QString statusText() const;

    // The printable page of access codes: one cut-out slip for each code,
    // with the quiz's title, its address and its QR code.
    static QString codesPage(const QString &title, const QString &url, const QStringList &codes);

    // The commands of the buttons.
    void login();
    void refreshList();
    void publish();
    void logout();
    void copyAddress();
    void openAddress();
    bool saveQrPng(const QString &path = QString());
    bool saveQrSvg(const QString &path = QString());
    bool saveCodes(const QString &path = QString());

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    // Asks about plain http once per server and run; false: stop.
    bool allowedToSend(const QString &base);
    // Runs then once logged in to base, logging in first when needed.
    void withLogin(const QString &base, const std::function<void(const QString &token)> &then);
    void run(const std::function<void()> &call, const QString &status, const std::function<void(const PublishClient::Reply &)> &done);
    void onFinished(const PublishClient::Reply &reply);
    void fail(const PublishClient::Reply &reply);
    void setBusy(bool busy, const QString &status = QString());
    void setStatus(const QString &text, bool error = false);
    void serverChanged();
    void fillList(const QJsonObject &answer);
    void targetChanged();
    QUrlQuery rules() const;
    void showResult(const QJsonObject &answer);
    bool writeFile(const QString &path, const QByteArray &bytes);

    const Quiz &m_quiz;
    PublishClient *m_client;
    std::function<void(const PublishClient::Reply &)> m_done;
    QString m_url;
    QString m_title;
    QStringList m_codes;
    QrCode::Matrix m_qr;
    QImage m_qrImage;

    QComboBox *m_server = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_loginState = nullptr;
    QPushButton *m_loginButton = nullptr;
    QPushButton *m_logoutButton = nullptr;
    QTreeWidget *m_list = nullptr;
    QCheckBox *m_openCheck = nullptr;
    QCheckBox *m_closeCheck = nullptr;
    QDateTimeEdit *m_open = nullptr;
    QDateTimeEdit *m_close = nullptr;
    QSpinBox *m_minutes = nullptr;
    QSpinBox *m_codeCount = nullptr;
    QLabel *m_codesHint = nullptr;
    QProgressBar *m_busy = nullptr;
    QLabel *m_status = nullptr;
    QGroupBox *m_result = nullptr;
    QLineEdit *m_address = nullptr;
    QLabel *m_qrLabel = nullptr;
    QPushButton *m_saveCodesButton = nullptr;
    QPushButton *m_publishButton = nullptr;
    QPushButton *m_abortButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QList<QWidget *> m_inputs; // disabled while a call runs
};
