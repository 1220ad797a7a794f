// The results area's frame, over HTTP on loopback: signing in and out, the
// session cookie and its flags, the form token of every post, and the
// lockout it shares with the publishing API.

#include "publishfixture.h"
#include "serverrunner.h"

#include <QtTest>

using namespace PublishFixture;

class TestServerAdmin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(Accounts::init()); }

    // Sign-in sets a fresh cookie with the right flags; over a trusted
    // proxy that says https it is Secure too. The page allows no script.
    void signInAndCookieFlags_data()
    {
        QTest::addColumn<bool>("viaProxy");
        QTest::addColumn<bool>("secure");
        QTest::newRow("plain http") << false << false;
        QTest::newRow("https behind a trusted proxy") << true << true;
    }
    void signInAndCookieFlags()
    {
        QFETCH(bool, viaProxy);
        QFETCH(bool, secure);
        RunningServer s([&](ServerConfig &c) {
            if (viaProxy)
                c.trustedProxies = {QStringLiteral("127.0.0.1")};
        });
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        httplib::Headers headers;
        if (viaProxy)
            headers = {{"X-Forwarded-Proto", "https"}, {"X-Forwarded-For", "192.0.2.7"}};
        const auto r = c.Post(adminPath(QStringLiteral("anmelden")).c_str(), headers,
                              formBody({{QStringLiteral("user"), QStringLiteral("lehrerin")}, {QStringLiteral("password"), QString::fromLatin1(kPassword)}})
                                  .toStdString(),
                              "application/x-www-form-urlencoded");
        QVERIFY(r);
        QCOMPARE(r->status, 303);
        const QString cookie = QString::fromStdString(r->get_header_value("Set-Cookie"));
        QVERIFY2(cookie.contains(QLatin1String("; HttpOnly")) && cookie.contains(QLatin1String("; SameSite=Strict")) &&
                     cookie.contains(QLatin1String("; Path=/quiz/v13/admin/")) && cookie.contains(QLatin1String("Max-Age=28800")),
                 qPrintable(cookie));
        QCOMPARE(cookie.contains(QLatin1String("; Secure")), secure);
        // The cookie's value is kept only as a hash.
        const QString value = cookie.section(QLatin1Char(';'), 0, 0).section(QLatin1Char('='), 1);
        QCOMPARE(value.size(), 43);
        QCOMPARE(count(s, QStringLiteral("SELECT COUNT(*) FROM sessions WHERE token_hash LIKE '%%1%'").arg(value)), 0);

        const AdminSession session = signIn(s, QStringLiteral("lehrerin"));
        const auto page = adminGet(s, session, QString());
        QVERIFY(page);
        QCOMPARE(page->status, 200);
        QVERIFY(page->get_header_value("Content-Security-Policy").find("script-src 'none'") != std::string::npos);
        QVERIFY(!page->body.empty() && page->body.find("<script") == std::string::npos);
    }

    // Without a session every page sends the browser to the sign-in and
    // every form is refused; a bearer token of the API opens nothing here,
    // nor does the cookie open the API.
    void noSessionNoEntry()
    {
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        for (const QString &rest : {QString(), QStringLiteral("datenschutz"), QStringLiteral("quiz/abc")}) {
            const auto r = c.Get(adminPath(rest).c_str());
            QVERIFY(r);
            QCOMPARE(r->status, 303);
            QCOMPARE(r->get_header_value("Location"), adminPath(QStringLiteral("anmelden")));
        }
        const auto post = c.Post(adminPath(QStringLiteral("abmelden")).c_str(), "", "application/x-www-form-urlencoded");
        QVERIFY(post);
        QCOMPARE(post->status, 401);

        const QString bearerToken = token(c, QStringLiteral("lehrerin"));
        QVERIFY(!bearerToken.isEmpty());
        const auto withToken = c.Get(adminPath().c_str(), {{"Cookie", "pruvex_admin=" + bearerToken.toStdString()}});
        QVERIFY(withToken);
        QCOMPARE(withToken->status, 303);

        const AdminSession session = signIn(s, QStringLiteral("lehrerin"));
        const std::string cookieValue = session.cookie.substr(session.cookie.find('=') + 1);
        const auto api = c.Get((kBase + "api/quizzes").c_str(), {{"Authorization", "Bearer " + cookieValue}});
        QVERIFY(api);
        QCOMPARE(api->status, 401);
    }

    // A form without the session's token, or with another's, changes
    // nothing; signing out with the token ends the session.
    void formTokenAndSignOut_data()
    {
        QTest::addColumn<QString>("csrf");
        QTest::addColumn<int>("status");
        QTest::newRow("missing") << QStringLiteral("") << 403;
        QTest::newRow("wrong") << QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA") << 403;
        QTest::newRow("another session's") << QStringLiteral("other") << 403;
        QTest::newRow("right") << QStringLiteral("own") << 200;
    }
    void formTokenAndSignOut()
    {
        QFETCH(QString, csrf);
        QFETCH(int, status);
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        addUser(s, QStringLiteral("kollege"));
        const AdminSession session = signIn(s, QStringLiteral("lehrerin"));
        const AdminSession other = signIn(s, QStringLiteral("kollege"));
        QVERIFY(!session.csrf.isEmpty() && session.csrf != other.csrf);
        if (csrf == QLatin1String("own"))
            csrf = session.csrf;
        else if (csrf == QLatin1String("other"))
            csrf = other.csrf;
        const auto r = adminPost(s, session, QStringLiteral("abmelden"), {{QStringLiteral("csrf"), csrf}});
        QVERIFY(r);
        QCOMPARE(r->status, status);
        const auto after = adminGet(s, session, QString());
        QVERIFY(after);
        QCOMPARE(after->status, status == 200 ? 303 : 200);
    }

    // The browser's cookie from before the sign-in is not taken over: the
    // session gets a new id and the old one ends.
    void noSessionFixation()
    {
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        const AdminSession first = signIn(s, QStringLiteral("lehrerin"));
        const AdminSession second = signIn(s, QStringLiteral("lehrerin"), QString::fromLatin1(kPassword), first.headers());
        QVERIFY(!second.cookie.empty());
        QVERIFY(second.cookie != first.cookie);
        QCOMPARE(adminGet(s, first, QString())->status, 303);
        QCOMPARE(adminGet(s, second, QString())->status, 200);
    }

    // Failed sign-ins count with the API's failed logins; ten lock both.
    void lockoutIsShared()
    {
        RunningServer s;
        addUser(s, QStringLiteral("lehrerin"));
        auto c = s.client();
        for (int i = 0; i < 5; ++i)
            QCOMPARE(login(c, QStringLiteral("lehrerin"), QStringLiteral("falsch-falsch"))->status, 401);
        for (int i = 0; i < 5; ++i) {
            const auto r = c.Post(adminPath(QStringLiteral("anmelden")).c_str(),
                                  formBody({{QStringLiteral("user"), QStringLiteral("lehrerin")}, {QStringLiteral("password"), QStringLiteral("falsch-falsch")}})
                                      .toStdString(),
                                  "application/x-www-form-urlencoded");
            QCOMPARE(r->status, 401);
            QVERIFY(r->body.find("Benutzername oder Passwort ist falsch.") != std::string::npos);
        }
        QVERIFY(signIn(s, QStringLiteral("lehrerin")).cookie.empty());
        QCOMPARE(login(c, QStringLiteral("lehrerin"))->status, 429);
        s.now += 16 * 60;
        QVERIFY(!signIn(s, QStringLiteral("lehrerin")).cookie.empty());
    }
};

QTEST_GUILESS_MAIN(TestServerAdmin)
#include "tst_serveradmin.moc"
