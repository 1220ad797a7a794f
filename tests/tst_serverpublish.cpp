// Publishing on the quiz server, over HTTP on loopback: teacher accounts
// and their tokens, which role may use which route, publishing and
// withdrawing, the served page without the key, forged posts, and the
// access rules (window, time limit, access codes).

#include "accounts.h"
#include "formbody.h"
#include "handoff.h"
#include "quizserver.h"
#include "resultsexport.h"
#include "publishfixture.h"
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
#include <atomic>
#include <thread>

using namespace PublishFixture;

// Qt Test runs each private slot in declaration order. Every test slot after initTestCase builds
// its own RunningServer and moves time by changing s.now instead of waiting.
class TestServerPublish : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. Account setup must succeed, and the fixture's passwordHash()
    // must give a non-empty value before any test adds a user.
    void initTestCase()
    {
        QVERIFY(Accounts::init());
        QVERIFY(!passwordHash().isEmpty());
    }

    // No password and no token in any table; the hash is Argon2id.
    void secretsAreStoredAsHashes()
    {
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        const auto r = login(c, QStringLiteral("lehrerin"));
        QCOMPARE(r->status, 200);
        const QString t = json(r).value(QStringLiteral("token")).toString();
        // The token must decode as unpadded-safe Base64url to at least 16 bytes. A shorter token
        // would fail here even if it worked for requests.
        QVERIFY(QByteArray::fromBase64(t.toLatin1(), QByteArray::Base64UrlEncoding).size() >= 16);
        // The expiry is the server clock at login plus 12 × 3600 = 43200 seconds, written as an
        // ISO date in UTC.
        QCOMPARE(json(r).value(QStringLiteral("expires")).toString(),
                 QDateTime::fromSecsSinceEpoch(s.now + 12 * 3600, Qt::UTC).toString(Qt::ISODate));
        // Three access codes are asked for, so the secret search below also covers codes and not
        // just the password and token.
        const Published p = publishAs(s, t, project(), QStringLiteral("codes=3"));
        QCOMPARE(p.codes.size(), 3);

        // Every text cell of the tables holding secrets, read raw.
        QStringList cells;
        // These four tables are read with SELECT *, so a secret in any column counts, including
        // columns added later.
        for (const char *table : {"users", "sessions", "access_codes", "login_failures"}) {
            QSqlQuery q = query(s, QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)));
            while (q.next())
                for (int i = 0; i < q.record().count(); ++i)
                    cells << q.value(i).toString();
        }
        const QString all = cells.join(QLatin1Char('\n'));
        // At least one cell must hold an Argon2id hash string. This shows the search really saw
        // the stored password hash.
        QVERIFY(all.contains(QStringLiteral("$argon2id$")));
        // The plain password, the session token and each of the three codes must appear in no
        // cell, even as a substring of a longer value.
        for (const QString &secret : QStringList{QString::fromLatin1(kPassword), t} + p.codes)
            QVERIFY2(!all.contains(secret), qPrintable(secret));
    }

    void loginAndSessions()
    {
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        const auto wrong = login(c, QStringLiteral("lehrerin"), QStringLiteral("falsch-falsch"));
        const auto unknown = login(c, QStringLiteral("niemand"), QString::fromLatin1(kPassword));
        QCOMPARE(wrong->status, 401);
        QCOMPARE(unknown->status, 401);
        // The answer does not tell whether the user exists.
        QCOMPARE(body(wrong), body(unknown));
        // An empty password is refused as a bad request (400), not as failed credentials (401).
        QCOMPARE(login(c, QStringLiteral("lehrerin"), QString())->status, 400);
        // A body that is not JSON is also 400, so the login route parses the body before it checks
        // any credentials.
        QCOMPARE(c.Post((kBase + "api/login").c_str(), "kein json", "application/json")->status, 400);

        // A token works until logout, and no longer.
        const QString t = token(c, QStringLiteral("lehrerin"));
        QCOMPARE(c.Get((kBase + "api/quizzes").c_str(), bearer(t))->status, 200);
        // Logout takes the token from the bearer header and needs no body.
        QCOMPARE(c.Post((kBase + "api/logout").c_str(), bearer(t), "", "application/json")->status, 200);
        QCOMPARE(c.Get((kBase + "api/quizzes").c_str(), bearer(t))->status, 401);

        // A token ends after 12 hours on the server's clock.
        const QString u = token(c, QStringLiteral("lehrerin"));
        // The token u was issued at the current s.now, so 43199 seconds later it is still valid,
        // and one second more reaches the 43200-second limit.
        s.now += 12 * 3600 - 1;
        QCOMPARE(c.Get((kBase + "api/quizzes").c_str(), bearer(u))->status, 200);
        s.now += 1;
        const auto expired = c.Get((kBase + "api/quizzes").c_str(), bearer(u));
        QCOMPARE(expired->status, 401);
        // An expired token gets 401 together with a WWW-Authenticate: Bearer header, so clients
        // can tell they must log in again.
        QCOMPARE(expired->get_header_value("WWW-Authenticate"), std::string("Bearer"));

        // A new password ends the sessions of the old one.
        const QString v = token(c, QStringLiteral("lehrerin"));
        QString error;
        // The password is changed directly in the store, bypassing HTTP. The earlier token v must
        // still stop working, because the change ends existing sessions.
        QCOMPARE(s.store->setPassword(QStringLiteral("lehrerin"), Accounts::hashPassword(QStringLiteral("ganz-neues-passwort")), &error),
                 Store::Outcome::Done);
        QCOMPARE(c.Get((kBase + "api/quizzes").c_str(), bearer(v))->status, 401);
    }

    // Ten failures for a user or from an address lock it for 15 minutes,
    // whatever the password and whether the user exists.
    void lockout_data()
    {
        // True spreads ten failures for one name over ten addresses. False sends ten different
        // names from one address.
        QTest::addColumn<bool>("sameUser"); // else the same address, other names
        QTest::addColumn<QString>("victim");
        QTest::newRow("one user from ten addresses") << true << "lehrerin";
        QTest::newRow("one address, ten names") << false << "lehrerin";
        // The lock applies even to a name with no account, so lockout behaviour does not reveal
        // whether a user exists.
        QTest::newRow("an unknown user") << true << "niemand";
    }
    void lockout()
    {
        QFETCH(bool, sameUser);
        QFETCH(QString, victim);
        // With loopback listed as a trusted proxy, the test relies on the server taking the
        // X-Forwarded-For header as the client's address. That lets one client pose as many
        // addresses.
        RunningServer s([](ServerConfig &c) { c.trustedProxies = {QStringLiteral("127.0.0.1")}; });
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        // Address i is 192.0.2.i. Address 99 is the single address of the "one address" row, and
        // 50, 51, 52 and 7 are addresses not used in the failure loop.
        auto from = [](int i) { return httplib::Headers{{"X-Forwarded-For", "192.0.2." + std::to_string(i)}}; };
        for (int i = 0; i < 10; ++i) {
            const auto r = sameUser ? login(c, victim, QStringLiteral("falsch-%1").arg(i), from(i))
                                    : login(c, QStringLiteral("name%1").arg(i), QStringLiteral("falsch"), from(99));
            // All ten attempts are still answered 401. Only the attempt after the tenth failure is
            // refused with 429.
            QCOMPARE(r->status, 401);
        }
        // Now locked: the right password from the locked side gets 429.
        const auto locked = sameUser ? login(c, victim, QString::fromLatin1(kPassword), from(50))
                                     : login(c, QStringLiteral("lehrerin"), QString::fromLatin1(kPassword), from(99));
        QCOMPARE(locked->status, 429);
        QVERIFY(!locked->get_header_value("Retry-After").empty());
        QVERIFY(body(locked).contains(QStringLiteral("Zu viele fehlgeschlagene Anmeldungen")));
        // After an address lock, the same account logs in from another address (7). The address
        // lock therefore does not lock the account itself.
        if (!sameUser) // others are not locked out with the address
            QCOMPARE(login(c, QStringLiteral("lehrerin"), QString::fromLatin1(kPassword), from(7))->status, 200);
        // 15 × 60 − 1 = 899 seconds after locking, the lock still holds. The next second (900)
        // releases it.
        s.now += 15 * 60 - 1;
        QCOMPARE(login(c, sameUser ? victim : QStringLiteral("lehrerin"), QString::fromLatin1(kPassword), from(sameUser ? 51 : 99))->status, 429);
        s.now += 1;
        // After the lock expires the real account logs in from another fresh address (52), or
        // again from the locked address 99.
        QCOMPARE(login(c, QStringLiteral("lehrerin"), QString::fromLatin1(kPassword), from(sameUser ? 52 : 99))->status, 200);
    }

    // Every route against every role: no token, a forged token, the owner,
    // another teacher, an admin. Another's quiz is 404, never 403.
    void authorisation_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("route"); // "{id}": the owner's quiz
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("contains");
        // Text expected in every 401 body, whether the token is missing or forged.
        const QString login = QStringLiteral("Bitte melden Sie sich an");
        const QString none = QStringLiteral("Unter dieser Adresse gibt es nichts.");
        struct Route
        {
            const char *method, *route;
            // Expected statuses for the quiz owner, another teacher and an admin. Another teacher
            // gets 404 on the owner's quiz, so the route does not reveal that the quiz exists.
            int owner, other, admin;
        };
        const Route routes[] = {
            {"GET", "api/quizzes", 200, 200, 200},         {"POST", "api/quizzes", 201, 201, 201},
            {"POST", "api/quizzes?replace={id}", 200, 404, 200}, {"GET", "api/quizzes/{id}", 200, 404, 200},
            {"DELETE", "api/quizzes/{id}", 200, 404, 200}, {"POST", "api/logout", 200, 200, 200},
        };
        // Each route gives five rows (no token, forged token, owner, other, admin), so the six
        // routes yield 30 rows before the special cases below.
        for (const Route &r : routes) {
            const QString name = QStringLiteral("%1 %2").arg(QLatin1String(r.method), QLatin1String(r.route));
            QTest::addRow("%s: no token", qPrintable(name)) << r.method << r.route << "none" << 401 << login;
            QTest::addRow("%s: forged token", qPrintable(name)) << r.method << r.route << "forged" << 401 << login;
            QTest::addRow("%s: owner", qPrintable(name)) << r.method << r.route << "owner" << r.owner << QString();
            // When another teacher is refused with 404, the body must contain the same not-found
            // wording as for ids that do not exist.
            QTest::addRow("%s: other teacher", qPrintable(name))
                << r.method << r.route << "other" << r.other << (r.other == 404 ? QStringLiteral("gibt es") : QString());
            QTest::addRow("%s: admin", qPrintable(name)) << r.method << r.route << "admin" << r.admin << QString();
        }
        // An id that no quiz has answers 404 even for its owner or an admin.
        QTest::newRow("GET api/quizzes/unknown: owner") << "GET" << "api/quizzes/AAAAAAAAAAAAAAAA" << "owner" << 404 << none;
        QTest::newRow("DELETE api/quizzes/unknown: admin") << "DELETE" << "api/quizzes/AAAAAAAAAAAAAAAA" << "admin" << 404 << none;
        QTest::newRow("GET api/login") << "GET" << "api/login" << "owner" << 405 << QString();
        QTest::newRow("PUT api/quizzes") << "PUT" << "api/quizzes" << "owner" << 405 << QString();
        QTest::newRow("GET api/other") << "GET" << "api/other" << "owner" << 404 << none;
        // The student page under q/ needs no token, and its body must carry the signed field.
        QTest::newRow("GET q/{id}: anyone") << "GET" << "q/{id}" << "none" << 200 << QStringLiteral("pruvex_signed");
        QTest::newRow("POST q/{id}") << "POST" << "q/{id}" << "none" << 405 << QString();
    }
    void authorisation()
    {
        QFETCH(QString, method);
        QFETCH(QString, route);
        QFETCH(QString, role);
        QFETCH(int, status);
        QFETCH(QString, contains);
        RunningServer s;
        addUser(s, QStringLiteral("owner"));
        addUser(s, QStringLiteral("other"));
        addUser(s, QStringLiteral("admin"), true);
        auto c = s.client();
        const QString ownerToken = token(c, QStringLiteral("owner"));
        const Published p = publishAs(s, ownerToken);
        QVERIFY(!p.id.isEmpty());
        // "none" sends no Authorization header. "forged" sends a random 32-character token the
        // server never issued. The names "other" and "admin" are the accounts added above, so they
        // log in by name.
        const QString t = role == QLatin1String("none")     ? QString()
                          : role == QLatin1String("forged") ? Accounts::randomToken(32)
                          : role == QLatin1String("owner")  ? ownerToken
                                                            : token(c, role);
        // "{id}" in the route is replaced by the id of the owner's freshly published quiz,
        // including inside the replace= query.
        const std::string path = kBase + QString(route).replace(QStringLiteral("{id}"), p.id).toStdString();
        const httplib::Headers h = t.isEmpty() ? httplib::Headers() : bearer(t);
        const std::string xml = project().toStdString();
        // POST and PUT send the same project XML, so a 405 on PUT comes from the method and not
        // from the body. Any method not listed falls through to PUT.
        httplib::Result r = method == QLatin1String("GET")      ? c.Get(path.c_str(), h)
                            : method == QLatin1String("POST")   ? c.Post(path.c_str(), h, xml, "application/xml")
                            : method == QLatin1String("DELETE") ? c.Delete(path.c_str(), h)
                                                                : c.Put(path.c_str(), h, xml, "application/xml");
        QVERIFY(r);
        QCOMPARE(r->status, status);
        QVERIFY2(body(r).contains(contains), qPrintable(body(r)));

        // The list: the owner's quiz for the owner and the admin only.
        if (method == QLatin1String("GET") && route == QLatin1String("api/quizzes") && status == 200) {
            const QJsonArray list = json(r).value(QStringLiteral("quizzes")).toArray();
            QCOMPARE(list.size(), role == QLatin1String("other") ? 0 : 1);
            if (!list.isEmpty()) {
                QCOMPARE(list.at(0).toObject().value(QStringLiteral("id")).toString(), p.id);
                // The list JSON must not contain a string starting with FA. That is the prefix of
                // the key field names, which must not leak through the list.
                QVERIFY(!QJsonDocument(list).toJson().contains("\"FA"));
            }
        }
        // What a refused request would have changed is unchanged.
        if (status >= 400) {
            QCOMPARE(servedFields(s, p.id).isEmpty(), false);
            Store::Published stored;
            QString error;
            QCOMPARE(s.store->published(p.id, &stored, &error), Store::Outcome::Done);
            QCOMPARE(stored.version, 1);
        }
    }

    // Broken and hostile project files are refused with the reader's reason.
    void refusedProjects_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("status");
        QTest::newRow("empty") << QByteArray() << 400;
        QTest::newRow("no XML") << QByteArray("Hallo") << 400;
        QByteArray entities = project();
        // A DOCTYPE with an internal entity is inserted right after the XML declaration's closing
        // "?>".
        entities.insert(entities.indexOf("?>") + 2, "<!DOCTYPE xml [<!ENTITY e \"x\">]>");
        QTest::newRow("entities") << entities << 400;
        QByteArray deep = project();
        // 300 nested <a> elements are put in front of ItemList to go past the reader's nesting
        // limit.
        deep.replace("<ItemList>", QByteArray("<a>").repeated(300) + "<ItemList>");
        QTest::newRow("too deep") << deep << 400;
        // 65 × 1024 = 66560 bytes of padding alone exceed the 64 KB limit set for this server
        // (65536 bytes). The server answers 413 before any parsing, so no reader reason is checked
        // for this row.
        QTest::newRow("too large") << QByteArray(65 * 1024, ' ') + project() << 413;
    }
    void refusedProjects()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, status);
        // The limit is set explicitly, so the too-large row does not depend on the server's
        // default.
        RunningServer s([](ServerConfig &c) { c.maxQuizKb = 64; });
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        const auto r = publish(c, token(c, QStringLiteral("lehrerin")), data);
        QCOMPARE(r->status, status);
        if (status == 400) {
            Quiz quiz;
            QString reason;
            // The same reader refuses the same bytes locally. Its reason must appear in the
            // server's error after the standard not-a-project message.
            QVERIFY(!ProjectFile::fromBytes(quiz, data, &reason));
            const QString error = json(r).value(QStringLiteral("error")).toString();
            QVERIFY2(error.startsWith(ProjectFile::notAProjectMessage()) && error.contains(reason), qPrintable(error));
        }
        // A refused upload leaves no quiz row and no version row behind.
        QCOMPARE(count(s, QStringLiteral("SELECT COUNT(*) FROM quizzes")), 0);
        QCOMPARE(count(s, QStringLiteral("SELECT COUNT(*) FROM quiz_versions")), 0);
    }

    // A new version replaces the page; a page of the old one is still
    // scored with the old one's key; withdrawal gives 410.
    void versionsAndWithdrawal()
    {
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        const QString t = token(c, QStringLiteral("lehrerin"));
        const Published p = publishAs(s, t);
        const auto first = c.Get(pagePath(p.id).c_str());
        QCOMPARE(first->status, 200);
        // The page is sent with no-cache and an ETag, so browsers revalidate it. An unchanged page
        // then comes back as 304 with no body.
        QCOMPARE(first->get_header_value("Cache-Control"), std::string("no-cache"));
        const std::string etag = first->get_header_value("ETag");
        QVERIFY(!etag.empty());
        QCOMPARE(c.Get(pagePath(p.id).c_str(), {{"If-None-Match", etag}})->status, 304);
        // The hidden fields of the version-1 page are kept, to post them after version 2 has
        // replaced it.
        const Fields oldPage = hiddenFields(body(first));

        // Version 2: another title, and Hamburg is the capital of Bavaria.
        const QByteArray second = project(false, [](Quiz &q) {
            q.setText(SettingKey::edtFormTitel, QStringLiteral("Zweite Fassung"));
            for (auto &question : q.questions())
                if (question->kind() == QuestionKind::FreeText && static_cast<FreeTextQuestion &>(*question).answers == QStringList{QStringLiteral("München")})
                    static_cast<FreeTextQuestion &>(*question).answers = {QStringLiteral("Hamburg")};
        });
        // replace= keeps the quiz id and form id but raises the version from 1 to 2.
        const auto replaced = publish(c, t, second, QStringLiteral("replace=") + p.id);
        QCOMPARE(replaced->status, 200);
        QCOMPARE(json(replaced).value(QStringLiteral("version")).toInt(), 2);
        QCOMPARE(json(replaced).value(QStringLiteral("id")).toString(), p.id);
        QCOMPARE(json(replaced).value(QStringLiteral("formId")).toString(), p.formId);
        // The old ETag now gets 200 with the new page, because the content and its ETag have
        // changed.
        const auto now = c.Get(pagePath(p.id).c_str(), {{"If-None-Match", etag}});
        QCOMPARE(now->status, 200);
        QVERIFY(body(now).contains(QStringLiteral("Zweite Fassung")));
        QVERIFY(now->get_header_value("ETag") != etag);

        // The old page's post counts with the old key, the new one's with the new.
        QCOMPARE(postForm(c, oldPage + answers())->status, 200);
        QCOMPARE(postForm(c, hiddenFields(body(now)) + answers())->status, 200);
        QString error;
        const auto rows = s.store->submissions(QString(), &error);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].right, trueMarks(answers()));
        QCOMPARE(rows[0].quizVersion, 1);
        QCOMPARE(rows[1].right, trueMarks(answers(), second));
        // The same answers score one more mark under version 2 than under version 1. This shows
        // the changed key decides the marks, not the fields the form sent.
        QCOMPARE(rows[1].right, rows[0].right + 1);
        QCOMPARE(rows[1].quizVersion, 2);

        // Withdrawn: the page and its posts answer 410, nothing more is stored.
        QCOMPARE(c.Delete((kBase + "api/quizzes/" + p.id.toStdString()).c_str(), bearer(t))->status, 200);
        // After withdrawal the page answers 410 Gone, not 404.
        QCOMPARE(c.Get(pagePath(p.id).c_str())->status, 410);
        QCOMPARE(postForm(c, hiddenFields(body(now)) + answers())->status, 410);
        // A post stripped of its key fields is also 410, so the refusal does not depend on what
        // the form carries.
        QCOMPARE(postForm(c, withoutKey(hiddenFields(body(now))) + answers())->status, 410);
        // Still only the two submissions from before the withdrawal.
        QCOMPARE(s.stored(), 2);
        // A second DELETE and a replace of a withdrawn quiz are both 410, so a withdrawn quiz
        // cannot be published again under its id.
        QCOMPARE(c.Delete((kBase + "api/quizzes/" + p.id.toStdString()).c_str(), bearer(t))->status, 410);
        QCOMPARE(publish(c, t, second, QStringLiteral("replace=") + p.id)->status, 410);
        // The withdrawn quiz stays in the owner's list, with its two submissions counted and
        // "withdrawn" set to a string.
        const QJsonArray list = json(c.Get((kBase + "api/quizzes").c_str(), bearer(t))).value(QStringLiteral("quizzes")).toArray();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.at(0).toObject().value(QStringLiteral("submissions")).toInt(), 2);
        QVERIFY(list.at(0).toObject().value(QStringLiteral("withdrawn")).isString());
    }

    // The served page holds no right answer in any form the hand-off knows.
    void noRightAnswerInThePage()
    {
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        // project(true) is the variant with a captcha, which is why the page must link the captcha
        // image for this form id.
        const QByteArray bytes = project(true);
        const Published p = publishAs(s, token(c, QStringLiteral("lehrerin")), bytes);
        const auto r = c.Get(pagePath(p.id).c_str());
        QCOMPARE(r->status, 200);
        const QString page = body(r);
        QVERIFY(page.contains(QStringLiteral("captcha_img.php?id=") + p.formId));
        // The form posts to quiz.php one level up from the page's q/ path.
        QVERIFY(page.contains(QStringLiteral("action=\"../quiz.php\"")));
        // No field named FA followed by digits, the key fields a classic page would carry.
        QVERIFY(!page.contains(QRegularExpression(QStringLiteral("name=\"FA\\d+\""))));

        using namespace Handoff;
        Quiz quiz;
        QVERIFY(ProjectFile::fromBytes(quiz, bytes));
        // Every right answer, and the items the key would hold for it.
        QStringList secrets;
        // k counts the questions from 0. The multi-item form below names a question Frage(k + 1),
        // so the first question is Frage1.
        int k = 0;
        for (const auto &q : quiz.questions()) {
            if (q->kind() == QuestionKind::FreeText) {
                const QStringList a = static_cast<const FreeTextQuestion &>(*q).answers;
                // For free text, each accepted answer is a secret alone, and so is the joined item
                // list.
                secrets += a;
                secrets << joinItems(a);
            } else {
                const auto &options = static_cast<const ChoiceQuestion &>(*q).options;
                QStringList items;
                for (size_t j = 0; j < options.size(); ++j)
                    if (options[j].right) {
                        // For each right option j, two items count as secrets: the bare index form
                        // "j|text" and the form that names the question. The named items of one
                        // question are also joined with '#' as one more secret.
                        const QString item = QStringLiteral("%1|").arg(j) + encodeItem(options[j].text);
                        const QString multi = QStringLiteral("Frage%1_%2|").arg(k + 1).arg(j) + encodeItem(options[j].text);
                        secrets << item << multi;
                        items << multi;
                    }
                if (!items.isEmpty())
                    secrets << items.join(QLatin1Char('#'));
            }
            ++k;
        }
        // More than 10 secrets must be collected, so the search below cannot pass simply because
        // the quiz held no right answers.
        QVERIFY(secrets.size() > 10);
        for (const QString &secret : std::as_const(secrets)) {
            // Each secret is searched plain and in five encodings: the hand-off's base64 of
            // encodeText, scrambledBase64, scramble, base64 of the text, and Qt's standard Base64
            // of the UTF-8 bytes.
            for (const QString &form : {secret, base64(encodeText(secret)), scrambledBase64(secret), scramble(secret),
                                        base64(secret), QString::fromLatin1(secret.toUtf8().toBase64())}) {
                // Option texts stand on the page as options: only what ties
                // them to being right counts, so choice items are searched
                // whole and free-text answers alone.
                if (form.size() < 3)
                    continue;
                QVERIFY2(!page.contains(form, Qt::CaseInsensitive), qPrintable(secret + QStringLiteral(" as ") + form));
            }
        }
    }

    // Posts that try to set their own key: the stored marks are the
    // server's for a published quiz, the form's (marked so) for a classic page.
    void forgery_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        // "server" means the stored marks come from the server's key. "form" means they come from
        // the key the posted form carried.
        QTest::addColumn<QString>("keySource"); // empty: nothing stored
        QTest::newRow("honest post") << "honest" << 200 << "server";
        QTest::newRow("FAk added to the served page") << "add key" << 200 << "server";
        QTest::newRow("signature taken out, form id kept") << "unsigned" << 200 << "server";
        QTest::newRow("signature changed") << "forged signature" << 400 << "";
        QTest::newRow("signature with another quiz id") << "rewritten quiz" << 400 << "";
        // "other quiz" uses a real, valid signature, but one taken from a different quiz's page.
        QTest::newRow("signature of another quiz") << "other quiz" << 400 << "";
        QTest::newRow("signature of a later version") << "later version" << 400 << "";
        QTest::newRow("two signatures") << "two signatures" << 400 << "";
        QTest::newRow("classic page with its key rewritten") << "classic" << 200 << "form";
    }
    void forgery()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QString, keySource);
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        const QString t = token(c, QStringLiteral("lehrerin"));
        const Published p = publishAs(s, t);
        // A second quiz by the same teacher supplies the id and the signature that the "rewritten
        // quiz" and "other quiz" rows swap in.
        const Published other = publishAs(s, t);
        const Fields page = servedFields(s, p.id);
        const QString sig = signedField(page);
        QVERIFY(!sig.isEmpty());
        const QString name = QLatin1String(QuizServer::signedFieldName());
        // Key fields that the test's forgedKey builds from answers(). Where believed, they give
        // all 6 marks, as the classic row below expects.
        const Fields forged = forgedKey(page, answers());

        Fields sent;
        if (kind == QLatin1String("honest")) {
            // The plain case: the served page's fields with the answers, and nothing forged.
            sent = page + answers();
        } else if (kind == QLatin1String("add key")) {
            // The forged key is added next to a valid signature. The server must ignore it and
            // score with its own key.
            sent = page + forged + answers();
        } else if (kind == QLatin1String("unsigned")) {
            // The third argument of with() lists names to drop. The signature is removed while the
            // page's other fields, including its form id, stay with the forged key added.
            sent = with(page, forged, {name}) + answers();
        } else if (kind == QLatin1String("forged signature")) {
            QString bad = sig;
            // One character near the end is switched between A and B, so the signature text
            // differs from the one the server issued.
            bad[bad.size() - 2] = bad[bad.size() - 2] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
            sent = with(page, {{name, bad}}) + forged + answers();
        } else if (kind == QLatin1String("rewritten quiz")) {
            // The signed text contains the quiz id. Replacing it with the other quiz's id breaks
            // the signature for this page.
            sent = with(page, {{name, QString(sig).replace(p.id, other.id)}}) + forged + answers();
        } else if (kind == QLatin1String("other quiz")) {
            sent = with(page, {{name, signedField(servedFields(s, other.id))}}) + forged + answers();
        } else if (kind == QLatin1String("later version")) {
            // The signed text holds the id followed by ".1."; rewriting that to ".2." names a
            // version that was never published.
            sent = with(page, {{name, QString(sig).replace(p.id + QStringLiteral(".1."), p.id + QStringLiteral(".2."))}}) + forged + answers();
        } else if (kind == QLatin1String("two signatures")) {
            // The page already carries its signature, so this post sends the same field twice.
            sent = page + Fields{{name, sig}} + answers();
        } else {
            // A classic page that posts straight to quiz.php, never published on this server, with
            // its key fields overwritten by the forged ones.
            sent = with(hiddenFields(samplePage(QStringLiteral("http://127.0.0.1/quiz/v13/quiz.php"), false)), forged) + answers();
        }
        const auto r = postForm(c, sent);
        QCOMPARE(r->status, status);
        QString error;
        const auto rows = s.store->submissions(QString(), &error);
        // Every refused kind stores nothing and answers with the invalid-signature text.
        if (keySource.isEmpty()) {
            QCOMPARE(rows.size(), 0);
            QVERIFY(body(r).contains(QStringLiteral("keine gültige Signatur")));
            return;
        }
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].keySource, keySource);
        const int truth = trueMarks(answers());
        // The honest score must lie strictly between 0 and 6. Only then do the server's marks and
        // the forged key's 6 marks give different results.
        QVERIFY(truth > 0 && truth < 6);
        if (keySource == QLatin1String("server")) {
            QCOMPARE(rows[0].right, truth);
            QCOMPARE(rows[0].quizId, p.id);
            QVERIFY(body(r).contains(QStringLiteral("Sie haben %1 von 6").arg(truth)));
        } else {
            // The form's key is believed, and the export says so.
            QCOMPARE(rows[0].right, 6);
            // A submission scored with the form's key is labelled as such in the CSV export.
            QVERIFY(ResultsExport::csv(rows).contains("Schlüssel aus dem Formular"));
        }
        const QJsonArray exported = QJsonDocument::fromJson(ResultsExport::json(rows)).array();
        // The JSON export carries the same keySource value as the stored row, for both sources.
        QCOMPARE(exported.at(0).toObject().value(QStringLiteral("keySource")).toString(), keySource);
    }

    void unpublishedPagesCanBeRefused()
    {
        // With acceptUnpublished off, a classic page's post is refused with 403 and a reason,
        // while published quizzes still work.
        RunningServer s([](ServerConfig &c) { c.acceptUnpublished = false; });
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        const auto classic = postForm(c, hiddenFields(samplePage(QStringLiteral("http://127.0.0.1/quiz/v13/quiz.php"), false)) + answers());
        QCOMPARE(classic->status, 403);
        QVERIFY(body(classic).contains(QStringLiteral("nur Quizze aus, die auf ihm veröffentlicht")));
        QCOMPARE(s.stored(), 0);
        const Published p = publishAs(s, token(c, QStringLiteral("lehrerin")));
        // A signed post from a published quiz is still accepted on this server.
        QCOMPARE(postForm(c, servedFields(s, p.id) + answers())->status, 200);
        QCOMPARE(s.stored(), 1);
    }

    // Open from / until on the server's clock: outside, neither the page
    // nor a post gets through, and nothing is stored.
    void window()
    {
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        // The quiz opens one hour from the current clock and closes one hour after opening.
        const qint64 start = s.now + 3600;
        auto isoAt = [](qint64 t) { return QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(Qt::ISODate); };
        const Published p =
            publishAs(s, token(c, QStringLiteral("lehrerin")), project(), QStringLiteral("open=%1&close=%2").arg(isoAt(start), isoAt(start + 3600)));
        QVERIFY(!p.id.isEmpty());
        const auto before = c.Get(pagePath(p.id).c_str());
        // Before opening, the page itself is refused with 403 and the text that it is only
        // available from a later time.
        QCOMPARE(before->status, 403);
        QVERIFY(body(before).contains(QStringLiteral("erst ab")));
        s.now = start;
        // The fields are loaded exactly at the opening second, so opening is inclusive.
        const Fields page = servedFields(s, p.id);
        QVERIFY(!page.isEmpty());
        QCOMPARE(postForm(c, page + answers())->status, 200);
        // At exactly start + 3600 both the page and a post from the earlier page are refused, so
        // the close time is exclusive.
        s.now = start + 3600;
        QCOMPARE(c.Get(pagePath(p.id).c_str())->status, 403);
        const auto late = postForm(c, page + answers());
        QCOMPARE(late->status, 403);
        QVERIFY(body(late).contains(QStringLiteral("nimmt keine Antworten mehr an")));
        // Only the one post made inside the window was stored.
        QCOMPARE(s.stored(), 1);
    }

    // The time limit counts from the load the signature names; after it
    // and two minutes' grace a post is stored, marked late.
    void timeLimit_data()
    {
        // Seconds between loading the page and posting it. The limit is 10 minutes (600 s) and the
        // grace is 2 minutes, so up to 720 s still counts as on time.
        QTest::addColumn<int>("after"); // seconds from the page load
        QTest::addColumn<bool>("reloaded"); // with an access code, the page loaded again before the post
        QTest::addColumn<bool>("late");
        QTest::newRow("within the limit") << 9 * 60 << false << false;
        QTest::newRow("within the grace") << 12 * 60 << false << false;
        // 721 seconds is one second past limit plus grace, so the post is stored but marked late.
        QTest::newRow("after the grace") << 12 * 60 + 1 << false << true;
        // Reloading the code's page just before posting does not restart the clock. The post after
        // 721 seconds is still late.
        QTest::newRow("after the grace, the code's page loaded again") << 12 * 60 + 1 << true << true;
        QTest::newRow("within the grace, the code's page loaded again") << 12 * 60 << true << false;
    }
    void timeLimit()
    {
        QFETCH(int, after);
        QFETCH(bool, reloaded);
        QFETCH(bool, late);
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        const Published p =
            publishAs(s, token(c, QStringLiteral("lehrerin")), project(), reloaded ? QStringLiteral("minutes=10&codes=1") : QStringLiteral("minutes=10"));
        const QString code = p.codes.value(0);
        Fields page = servedFields(s, p.id, code);
        // A browser's copy names its own load: it is not confirmed with 304.
        const std::string etag = c.Get(pagePath(p.id, code).c_str())->get_header_value("ETag");
        QCOMPARE(c.Get(pagePath(p.id, code).c_str(), {{"If-None-Match", etag}})->status, 200);
        // Time is moved forward only after the page load that the signature records.
        s.now += after;
        if (reloaded)
            page = servedFields(s, p.id, code);
        const auto r = postForm(c, page + answers());
        // Late posts are still stored with 200. Only the reply text and the row's late flag
        // differ.
        QCOMPARE(r->status, 200);
        QCOMPARE(body(r).contains(QStringLiteral("nach Ablauf der Bearbeitungszeit")), late);
        QString error;
        const auto rows = s.store->submissions(QString(), &error);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].late, late);
        // An exported page cannot prove when it was loaded.
        QCOMPARE(postForm(c, withoutKey(with(page, {}, {QLatin1String(QuizServer::signedFieldName())})) + answers())->status, 403);
    }

    // Each code opens one accepted submission; used, unknown and withdrawn
    // codes are refused with a German page.
    void accessCodes()
    {
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        const QString t = token(c, QStringLiteral("lehrerin"));
        // Publishing with codes=3 returns three codes, which must all match the pattern on the
        // next line.
        const Published p = publishAs(s, t, project(), QStringLiteral("codes=3"));
        QCOMPARE(p.codes.size(), 3);
        for (const QString &code : p.codes)
            QVERIFY(QRegularExpression(QStringLiteral("^[ACDEFGHJKMNPQRTUVWXY34679]{8}$")).match(code).hasMatch());

        // Without a code the page asks for one and carries no signed field, so it cannot be
        // posted.
        const auto ask = c.Get(pagePath(p.id).c_str());
        QCOMPARE(ask->status, 200);
        QVERIFY(body(ask).contains(QStringLiteral("Zugangscode")));
        QVERIFY(!body(ask).contains(QLatin1String(QuizServer::signedFieldName())));
        // A code that is well-formed but was never issued for this quiz gets 403 and an
        // explanation.
        const auto unknown = c.Get(pagePath(p.id, QStringLiteral("ABCDEFGH")).c_str());
        QCOMPARE(unknown->status, 403);
        QVERIFY(body(unknown).contains(QStringLiteral("gibt es für dieses Quiz nicht")));

        // Typed in lower case with a blank, the code still opens the page.
        QString typed = p.codes[0].toLower();
        // A '+' in a URL query decodes to a blank. Together with lower case, this shows the code
        // is normalised before lookup.
        typed.insert(4, QLatin1Char('+'));
        const Fields page = servedFields(s, p.id, typed);
        QVERIFY(!page.isEmpty());
        const auto first = postForm(c, page + answers());
        QCOMPARE(first->status, 200);
        // Posting the same signed page again is refused, because the code is used up after one
        // accepted submission.
        const auto again = postForm(c, page + answers());
        QCOMPARE(again->status, 403);
        QVERIFY(body(again).contains(QStringLiteral("schon Antworten abgegeben")));
        // A used code also no longer opens the page.
        QCOMPARE(c.Get(pagePath(p.id, p.codes[0]).c_str())->status, 403);
        // A post without a code (an exported page) is refused too.
        QCOMPARE(postForm(c, withoutKey(with(page, {}, {QLatin1String(QuizServer::signedFieldName())})) + answers())->status, 403);
        QString error;
        auto rows = s.store->submissions(QString(), &error);
        QCOMPARE(rows.size(), 1);
        // The stored row records which code it was submitted under, in its original upper-case
        // form.
        QCOMPARE(rows[0].accessCode, p.codes[0]);

        // New codes withdraw the unused old ones; the used one stays used.
        const Fields loadedBefore = servedFields(s, p.id, p.codes[1]);
        // Replacing with codes=2 issues two new codes and withdraws the two unused ones. The used
        // first code stays used.
        const auto renewed = publish(c, t, project(), QStringLiteral("replace=%1&codes=2").arg(p.id));
        QCOMPARE(renewed->status, 200);
        QCOMPARE(json(renewed).value(QStringLiteral("codes")).toArray().size(), 2);
        const auto withdrawn = c.Get(pagePath(p.id, p.codes[1]).c_str());
        QCOMPARE(withdrawn->status, 403);
        QVERIFY(body(withdrawn).contains(QStringLiteral("zurückgezogen")));
        QCOMPARE(postForm(c, loadedBefore + answers())->status, 403);
        QCOMPARE(s.stored(), 1);
    }

    // Two servers on one database take the same code at the same moment:
    // exactly one submission is accepted.
    void codeRace()
    {
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        const Published p = publishAs(s, token(c, QStringLiteral("lehrerin")), project(), QStringLiteral("codes=8"));
        // A second store is opened with the same options and served by a second QuizServer on its
        // own port. Both servers then share one database.
        Store secondStore(s.storeOptions);
        QString error;
        QVERIFY2(secondStore.open(&error), qPrintable(error));
        QuizServer second(s.config, secondStore);
        // The second server's clock reads the same s.now as the first server, so signatures and
        // timing agree between them.
        second.setClock([&s] { return s.now.load(); });
        const int secondPort = second.bind(&error);
        QVERIFY2(secondPort > 0, qPrintable(error));
        std::thread secondThread([&second] { second.run(); });

        // Each code is raced once. Eight codes give eight separate races.
        int wins = 0, refused = 0;
        for (const QString &code : p.codes) {
            // The one body both requests send is built once per code, from a page loaded on the
            // first server.
            const std::string b = formBody(servedFields(s, p.id, code) + answers()).toStdString();
            std::atomic<int> ready{0};
            int statuses[2] = {0, 0};
            // Each thread counts itself ready, then yields until both are ready (up to 100000000
            // times) before posting. This makes the two requests leave at nearly the same moment.
            auto send = [&](int i, int port) {
                httplib::Client client("127.0.0.1", port);
                client.set_read_timeout(20, 0);
                ++ready;
                for (int spin = 0; ready.load() < 2 && spin < 100000000; ++spin)
                    std::this_thread::yield();
                const auto r = client.Post((kBase + "quiz.php").c_str(), b, "application/x-www-form-urlencoded");
                // A request with no response is recorded as -1, which counts as neither a win nor
                // a refusal.
                statuses[i] = r ? r->status : -1;
            };
            std::thread a(send, 0, s.port), bThread(send, 1, secondPort);
            a.join();
            bThread.join();
            for (int st : statuses) {
                wins += st == 200;
                refused += st == 403;
            }
        }
        // The second server is stopped before its thread is joined, or run() would not return.
        second.stop();
        secondThread.join();
        // Each race must give exactly one 200 and one 403. So with eight codes, wins and refusals
        // are both eight.
        QCOMPARE(wins, int(p.codes.size()));
        QCOMPARE(refused, int(p.codes.size()));
        QCOMPARE(s.stored(), int(p.codes.size()));
        // Each code ends up in the used state with a submission attached.
        QCOMPARE(count(s, QStringLiteral("SELECT COUNT(*) FROM access_codes WHERE state = 'used' AND submission_id IS NOT NULL")),
                 int(p.codes.size()));
    }

    // A published quiz with a captcha needs the code whatever the form says.
    void publishedCaptchaIsRequired()
    {
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        const Published p = publishAs(s, token(c, QStringLiteral("lehrerin")), project(true));
        const Fields page = servedFields(s, p.id);
        // The form claims it has no captcha; the server's key says it has.
        const auto without = postForm(c, with(page, {{QStringLiteral("settingsc"), Handoff::scrambledBase64(QStringLiteral("false"))}}) + answers());
        QCOMPARE(without->status, 403);
        QCOMPARE(s.stored(), 0);
        // Fetching the captcha image sets a cookie. Only its name=value part, before the first
        // ';', is sent back.
        const auto picture = c.Get((kBase + "captcha_img.php?id=" + p.formId.toStdString()).c_str());
        QCOMPARE(picture->status, 200);
        const std::string cookie = picture->get_header_value("Set-Cookie").substr(0, picture->get_header_value("Set-Cookie").find(';'));
        // The code posted is the one the fixture recorded for this form id, sent together with the
        // cookie from the image request.
        const auto with_ = c.Post((kBase + "quiz.php").c_str(), {{"Cookie", cookie}},
                                  formBody(page + answers() + Fields{{QStringLiteral("captcha_input"), s.lastCode(p.formId)}}).toStdString(),
                                  "application/x-www-form-urlencoded");
        QCOMPARE(with_->status, 200);
        QCOMPARE(s.stored(), 1);
    }

    // The programs: accounts from the command line, publishing from pruvex-cli.
    void commandLine()
    {
        QTemporaryDir dir;
        // Starts a program from the build's binary folder, writes the input to its standard input
        // and closes it, then waits up to 60 seconds. Standard output and standard error are
        // collected together. A crash returns -1 instead of an exit code.
        auto run = [&](const QString &program, const QStringList &args, const QByteArray &input, QByteArray *out = nullptr) {
            QProcess p;
            p.start(QStringLiteral(PRUVEX_BIN_DIR "/") + program, args);
            p.write(input);
            p.closeWriteChannel();
            p.waitForFinished(60000);
            if (out)
                *out = p.readAllStandardOutput() + p.readAllStandardError();
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };
        // Every user command gets the temporary folder as its data folder, so earlier runs in this
        // test see each other's accounts.
        const QStringList data = {QStringLiteral("--data"), dir.path()};
        QByteArray out;
        // A password shorter than 10 characters is refused with exit code 1.
        QCOMPARE(run(QStringLiteral("pruvex-server"), QStringList{QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("lehrerin"),
                                                                   QStringLiteral("--password-stdin")} + data,
                     "kurz\n", &out),
                 1);
        QVERIFY(out.contains("mindestens 10 Zeichen"));
        QCOMPARE(run(QStringLiteral("pruvex-server"), QStringList{QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("lehrerin"),
                                                                   QStringLiteral("--password-stdin")} + data,
                     QByteArray(kPassword) + "\n"),
                 0);
        QCOMPARE(run(QStringLiteral("pruvex-server"), QStringList{QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("chef"),
                                                                   QStringLiteral("--admin"), QStringLiteral("--password-stdin")} + data,
                     QByteArray(kPassword) + "\n"),
                 0);
        // Adding an existing user again is refused with exit code 1.
        QCOMPARE(run(QStringLiteral("pruvex-server"), QStringList{QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("lehrerin"),
                                                                   QStringLiteral("--password-stdin")} + data,
                     QByteArray(kPassword) + "\n", &out),
                 1);
        QVERIFY(out.contains("gibt es schon"));
        QCOMPARE(run(QStringLiteral("pruvex-server"), QStringList{QStringLiteral("user"), QStringLiteral("list")} + data, {}, &out), 0);
        // The list shows admins with "(admin)" and plain users followed by a tab.
        QVERIFY2(out.contains("chef (admin)") && out.contains("lehrerin\t"), out.constData());
        // Setting a password for an unknown user gives exit code 1.
        QCOMPARE(run(QStringLiteral("pruvex-server"), QStringList{QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("niemand"),
                                                                   QStringLiteral("--password-stdin")} + data,
                     QByteArray(kPassword) + "\n", &out),
                 1);
        QCOMPARE(run(QStringLiteral("pruvex-server"), QStringList{QStringLiteral("user"), QStringLiteral("remove"), QStringLiteral("chef")} + data, {}), 0);
        // This combination of options is not accepted and gives exit code 2, not the 1 used for
        // refused actions.
        QCOMPARE(run(QStringLiteral("pruvex-server"), QStringList{QStringLiteral("user"), QStringLiteral("remove"), QStringLiteral("--admin"),
                                                                   QStringLiteral("x")} + data, {}),
                 2);

        // The server on that data folder; pruvex-cli publishes to it.
        // The server's own database, with the same account.
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        // The base URL ends in /quiz/v13/, so the published url must be this base followed by q/
        // and the id.
        const QString server = QStringLiteral("http://127.0.0.1:%1/quiz/v13/").arg(s.port);
        const QString file = dir.filePath(QStringLiteral("quiz.pvx"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(project());
        f.close();
        const QStringList args = {QStringLiteral("publish"), file, QStringLiteral("--server"), server, QStringLiteral("--user"), QStringLiteral("lehrerin"),
                                  QStringLiteral("--password-stdin")};
        // --open is given with a +01:00 offset. The server reports the same instant in UTC, one
        // hour earlier, with a Z.
        QCOMPARE(run(QStringLiteral("pruvex-cli"), args + QStringList{QStringLiteral("--codes"), QStringLiteral("2"), QStringLiteral("--open"),
                                                                       QStringLiteral("2025-12-10T20:00:00+01:00")},
                     QByteArray(kPassword) + "\n", &out),
                 0);
        const QJsonObject o = QJsonDocument::fromJson(out).object();
        QCOMPARE(o.value(QStringLiteral("version")).toInt(), 1);
        QCOMPARE(o.value(QStringLiteral("codes")).toArray().size(), 2);
        QCOMPARE(o.value(QStringLiteral("open")).toString(), QStringLiteral("2025-12-10T19:00:00Z"));
        const QString id = o.value(QStringLiteral("id")).toString();
        QCOMPARE(o.value(QStringLiteral("url")).toString(), server + QStringLiteral("q/") + id);
        // --replace with the returned id publishes version 2 of the same quiz.
        QCOMPARE(run(QStringLiteral("pruvex-cli"), args + QStringList{QStringLiteral("--replace"), id}, QByteArray(kPassword) + "\n", &out), 0);
        QCOMPARE(QJsonDocument::fromJson(out).object().value(QStringLiteral("version")).toInt(), 2);
        // A wrong password from standard input makes pruvex-cli exit with 1 and print the server's
        // login error.
        QCOMPARE(run(QStringLiteral("pruvex-cli"), args, "falsch-falsch\n", &out), 1);
        QVERIFY2(out.contains("Benutzername oder Passwort ist falsch"), out.constData());
        // Replacing an id that does not exist exits with 1 and the server's not-found message.
        QCOMPARE(run(QStringLiteral("pruvex-cli"), args + QStringList{QStringLiteral("--replace"), QStringLiteral("AAAAAAAAAAAAAAAA")},
                     QByteArray(kPassword) + "\n", &out),
                 1);
        QVERIFY2(out.contains("gibt es nicht"), out.constData());
        // The login of each run ended with it.
        QCOMPARE(count(s, QStringLiteral("SELECT COUNT(*) FROM sessions")), 0);
    }
};

// Generates main(), which creates the Qt application object and runs every test slot of the class.
QTEST_MAIN(TestServerPublish)
#include "tst_serverpublish.moc"
