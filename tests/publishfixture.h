#pragma once

// Publishing for the server tests: the sample quiz as a project file, test
// accounts and their tokens, publishing through the API, the served page's
// fields and forged keys, and a teacher signed in to the results area.

#include "accounts.h"
#include "formbody.h"
#include "handoff.h"
#include "quizserver.h"
#include "resultsexport.h"
#include "serverfixtures.h"
#include "serverrunner.h"
#include "submission.h"

#include "freetextquestion.h"
#include "multiplechoicequestion.h"
#include "questionlist.h"
#include "singlechoicequestion.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <httplib.h>
#include <algorithm>
#include <atomic>
#include <thread>

namespace PublishFixture {

using namespace ServerFixture;

inline const std::string kBase = "/quiz/v13/";
inline const char *const kPassword = "richtig-geheim-1";

// The sample quiz as a project file, with or without its captcha; edit
// changes it first.
inline QByteArray project(bool captcha = false, const std::function<void(Quiz &)> &edit = {})
{
    Quiz quiz;
    if (!loadProjectFile(quiz, QStringLiteral(PRUVEX_BIN_DIR "/beispiel.pvx")))
        return {};
    quiz.setFlag(SettingKey::chkCaptcha, captcha);
    if (edit)
        edit(quiz);
    return ProjectFile::toBytes(quiz);
}

// One hash for every test account: Argon2id is slow on purpose.
inline QString passwordHash()
{
    static const QString hash = Accounts::hashPassword(QString::fromLatin1(kPassword));
    return hash;
}

inline void addUser(RunningServer &s, const QString &name, bool admin = false)
{
    QString error;
    QCOMPARE(s.store->addUser(name, passwordHash(), admin, s.now, &error), Store::Outcome::Done);
}

inline QJsonObject json(const httplib::Result &r)
{
    return r ? QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object() : QJsonObject();
}

inline QString body(const httplib::Result &r)
{
    return r ? QString::fromStdString(r->body) : QString();
}

inline httplib::Result login(httplib::Client &c, const QString &user, const QString &password = QString::fromLatin1(kPassword),
                      const httplib::Headers &headers = {})
{
    const QByteArray b = QJsonDocument(QJsonObject{{QStringLiteral("user"), user}, {QStringLiteral("password"), password}}).toJson();
    return c.Post((kBase + "api/login").c_str(), headers, b.toStdString(), "application/json");
}

inline QString token(httplib::Client &c, const QString &user)
{
    return json(login(c, user)).value(QStringLiteral("token")).toString();
}

inline httplib::Headers bearer(const QString &token)
{
    return {{"Authorization", "Bearer " + token.toStdString()}};
}

inline httplib::Result publish(httplib::Client &c, const QString &token, const QByteArray &bytes, const QString &query = QString())
{
    const std::string path = kBase + "api/quizzes" + (query.isEmpty() ? std::string() : "?" + query.toStdString());
    return c.Post(path.c_str(), bearer(token), bytes.toStdString(), "application/xml");
}

// The path of a published quiz's page.
inline std::string pagePath(const QString &id, const QString &code = QString())
{
    return kBase + "q/" + id.toStdString() + (code.isEmpty() ? std::string() : "?code=" + code.toStdString());
}

inline httplib::Result postForm(httplib::Client &c, const Fields &fields)
{
    return c.Post((kBase + "quiz.php").c_str(), formBody(fields).toStdString(), "application/x-www-form-urlencoded");
}

// Answers of which only some are right: Rhein is, Dresden alone is not,
// Hamburg is not, Watzmann is not, none of the neighbours is not, Ostsee
// and Nordsee are.
inline Fields answers()
{
    return {{QStringLiteral("Frage1"), QStringLiteral("2")},        {QStringLiteral("Frage2_0"), QStringLiteral("set")},
            {QStringLiteral("Frage3_0"), QStringLiteral("Hamburg")}, {QStringLiteral("Frage4"), QStringLiteral("0")},
            {QStringLiteral("Frage6_0"), QStringLiteral("Ostsee")},  {QStringLiteral("Frage6_1"), QStringLiteral("Nordsee")},
            {QStringLiteral("LName"), QStringLiteral("Muster")}};
}

// The marks of answers as the true key gives them: read from a classic
// page of the same quiz, by the same reader the server uses.
inline int trueMarks(const Fields &given, const QByteArray &projectBytes = project())
{
    Quiz quiz;
    if (!ProjectFile::fromBytes(quiz, projectBytes))
        return -1;
    PageOptions o;
    o.templatePath = QStringLiteral(PRUVEX_BIN_DIR "/template.htm");
    GeneratedPage page;
    generatePage(quiz, &page, nullptr, o);
    FormBody form;
    form.parse(formBody(hiddenFields(page.text) + given).toStdString(), 100000);
    const auto r = SubmissionReader::read(form, 1000);
    return r.outcome == SubmissionReader::Outcome::Ok ? r.submission.right : -1;
}

// A key that makes every given answer right, as a participant would write
// it into the page: FAk fields built from the page's own fields.
inline Fields forgedKey(const Fields &page, const Fields &given)
{
    using namespace Handoff;
    auto value = [&](const Fields &f, const QString &name) {
        for (const auto &[n, v] : f)
            if (n == name)
                return v;
        return QString();
    };
    auto has = [&](const QString &name) {
        return std::any_of(given.begin(), given.end(), [&](const auto &f) { return f.first == name; });
    };
    Fields out;
    const int count = value(page, QStringLiteral("questioncount")).toInt();
    for (int k = 0; k < count; ++k) {
        const QString type = value(page, QStringLiteral("typeFrage%1").arg(k));
        const int n = value(page, QStringLiteral("countFrage%1").arg(k)).toInt();
        const QString fa = QStringLiteral("FA%1").arg(k);
        auto option = [&](int j) { return decodeText(*fromBase64(value(page, QStringLiteral("FA_USER_%1_%2").arg(k).arg(j)))); };
        if (type == QLatin1String("TSimpleQuestion")) {
            QStringList typed;
            for (int j = 0; j < n; ++j)
                typed << value(given, QStringLiteral("Frage%1_%2").arg(k + 1).arg(j));
            out.append({fa, scrambledBase64(joinItems(typed))});
        } else if (type == QLatin1String("TMultiQuestion")) {
            QStringList items;
            for (int j = 0; j < n; ++j)
                if (has(QStringLiteral("Frage%1_%2").arg(k + 1).arg(j)))
                    items << QStringLiteral("Frage%1_%2|").arg(k + 1).arg(j) + encodeItem(option(j));
            out.append({fa, scrambledBase64(items.join(QLatin1Char('#')))});
        } else if (has(QStringLiteral("Frage%1").arg(k + 1))) {
            const int j = value(given, QStringLiteral("Frage%1").arg(k + 1)).toInt();
            out.append({fa, scrambledBase64(QString::number(j) + QLatin1Char('|') + encodeItem(option(j)))});
        }
    }
    return out;
}

inline Fields withoutKey(Fields fields)
{
    static const QRegularExpression key(QStringLiteral("^FA\\d+$"));
    fields.removeIf([](const auto &f) { return key.match(f.first).hasMatch(); });
    return fields;
}

// A published quiz: its id and the hidden fields of its served page.
struct Published
{
    QString id;
    QString formId;
    int version = 0;
    QStringList codes;
};

inline Published publishAs(RunningServer &s, const QString &token, const QByteArray &bytes = project(), const QString &query = QString())
{
    auto c = s.client();
    const auto r = publish(c, token, bytes, query);
    const QJsonObject o = json(r);
    Published p;
    p.id = o.value(QStringLiteral("id")).toString();
    p.formId = o.value(QStringLiteral("formId")).toString();
    p.version = o.value(QStringLiteral("version")).toInt();
    for (const QJsonValue &v : o.value(QStringLiteral("codes")).toArray())
        p.codes << v.toString();
    return p;
}

inline Fields servedFields(RunningServer &s, const QString &id, const QString &code = QString())
{
    auto c = s.client();
    const auto r = c.Get(pagePath(id, code).c_str());
    return r && r->status == 200 ? hiddenFields(QString::fromUtf8(QByteArray::fromStdString(r->body))) : Fields();
}

inline QString signedField(const Fields &fields)
{
    for (const auto &[n, v] : fields)
        if (n == QLatin1String(QuizServer::signedFieldName()))
            return v;
    return {};
}

inline QSqlQuery query(RunningServer &s, const QString &sql)
{
    QSqlQuery q(s.store->connection());
    q.exec(sql);
    return q;
}

inline int count(RunningServer &s, const QString &sql)
{
    QSqlQuery q = query(s, sql);
    return q.next() ? q.value(0).toInt() : -1;
}



// A post of the published quiz's served page with the given answers (and
// the access code the page was opened with); the answer of the server.
// A page that did not come makes a post without the quiz's fields.
inline httplib::Result takeQuiz(RunningServer &s, const QString &id, const Fields &given, const QString &code = QString())
{
    auto c = s.client();
    return postForm(c, servedFields(s, id, code) + given);
}

// A teacher signed in to the results area: the session cookie and the
// form token of its pages.
struct AdminSession
{
    std::string cookie; // "pruvex_admin=..."
    QString csrf;
    httplib::Headers headers() const { return {{"Cookie", cookie}}; }
};

inline std::string adminPath(const QString &rest = QString())
{
    return kBase + "admin/" + rest.toStdString();
}

// The value of the first hidden field "csrf" of a page.
inline QString csrfOf(const QString &page)
{
    static const QRegularExpression field(QStringLiteral("name=\"csrf\" value=\"([^\"]+)\""));
    return field.match(page).captured(1);
}

inline AdminSession signIn(RunningServer &s, const QString &user, const QString &password = QString::fromLatin1(kPassword),
                           const httplib::Headers &headers = {})
{
    auto c = s.client();
    const QByteArray body = formBody({{QStringLiteral("encoding"), QStringLiteral("utf-8")},
                                      {QStringLiteral("user"), user},
                                      {QStringLiteral("password"), password}});
    const auto r = c.Post(adminPath(QStringLiteral("anmelden")).c_str(), headers, body.toStdString(), "application/x-www-form-urlencoded");
    AdminSession session;
    if (!r || r->status != 303)
        return session;
    const std::string setCookie = r->get_header_value("Set-Cookie");
    session.cookie = setCookie.substr(0, setCookie.find(';'));
    const auto page = c.Get(adminPath().c_str(), session.headers());
    if (page)
        session.csrf = csrfOf(QString::fromStdString(page->body));
    return session;
}

// A form of the results area posted with the session (and its token
// unless fields bring their own "csrf").
inline httplib::Result adminPost(RunningServer &s, const AdminSession &session, const QString &rest, Fields fields = {})
{
    auto c = s.client();
    if (std::none_of(fields.begin(), fields.end(), [](const auto &f) { return f.first == QLatin1String("csrf"); }))
        fields.append({QStringLiteral("csrf"), session.csrf});
    fields.append({QStringLiteral("encoding"), QStringLiteral("utf-8")});
    return c.Post(adminPath(rest).c_str(), session.headers(), formBody(fields).toStdString(), "application/x-www-form-urlencoded");
}

inline httplib::Result adminGet(RunningServer &s, const AdminSession &session, const QString &rest)
{
    auto c = s.client();
    return c.Get(adminPath(rest).c_str(), session.headers());
}

} // namespace PublishFixture
