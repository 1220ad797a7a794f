// The quiz server driven over HTTP on a free loopback port: every route,
// the limits, the captcha flow, what is stored and what is not, the export,
// hostile texts, and the program itself with its command line and signals.

#include "handoff.h"
#include "quizserver.h"
#include "resultsexport.h"
#include "serverconfig.h"
#include "serverfixtures.h"
#include "serverrunner.h"
#include "store.h"
#include "version.h"

#include <QJsonDocument>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <httplib.h>
#include <atomic>
#include <csignal>
#include <thread>

using namespace ServerFixture;

namespace {

// Every request path in these tests is built on this prefix, so it must match the base path the
// fixture's server serves; the routes table shows that a path outside it, such as "/quiz.php",
// answers 404.
const std::string kBase = "/quiz/v13/";
// Quiz posts must carry this content type: the "multipart" row sends the same sample body as
// multipart/form-data and gets 400 "Kein Quiz-Formular".
const std::string kForm = "application/x-www-form-urlencoded";

// Answers for the six questions of the sample page, which score 3 of 6: questions 1, 3 and 6 right
// and 2 and 4 wrong, as the export golden shows. Question 5 gets no field at all, so it is
// exported with an empty answer list and counted wrong. LName and LEMAIL are not answers; they
// come back in the stored row's address map.
Fields sampleAnswers()
{
    return {{QStringLiteral("Frage1"), QStringLiteral("2")},    {QStringLiteral("Frage2_0"), QStringLiteral("set")},
            {QStringLiteral("Frage2_2"), QStringLiteral("set")}, {QStringLiteral("Frage3_0"), QStringLiteral("München")},
            {QStringLiteral("Frage4"), QStringLiteral("0")},    {QStringLiteral("Frage6_0"), QStringLiteral("Ostsee")},
            {QStringLiteral("Frage6_1"), QStringLiteral("Nordsee")}, {QStringLiteral("LName"), QStringLiteral("Muster")},
            {QStringLiteral("LEMAIL"), QStringLiteral("a@example.org")}};
}

// Builds a full post: the hidden fields the fixture reads out of its sample page, followed by the
// participant's answers. With captcha true the page itself asks for a code; this is the "pageAsks"
// column of captchaDecidedByServer. The form id becomes the stored formId and is also the id the
// captcha picture is fetched for.
Fields sampleForm(bool captcha = false, int formId = 4711)
{
    return hiddenFields(samplePage(QStringLiteral("http://127.0.0.1/quiz/v13/quiz.php"), captcha, formId)) + sampleAnswers();
}

// URL-encodes the fields into a request body in the order given, duplicates included.
std::string bodyOf(const Fields &fields)
{
    return formBody(fields).toStdString();
}

// Posts to quiz.php with the form content type. Tests pass extra headers here, such as
// X-Forwarded-For, Cookie, Origin or Referer.
httplib::Result post(httplib::Client &c, const Fields &fields, const httplib::Headers &headers = {})
{
    return c.Post((kBase + "quiz.php").c_str(), headers, bodyOf(fields), kForm.c_str());
}

// A failed request gives an empty string, so a later contains() check fails with a readable
// message instead of dereferencing a null result.
QString body(const httplib::Result &r)
{
    return r ? QString::fromStdString(r->body) : QString();
}

// The cookie the server set, as a browser sends it back.
std::string cookieOf(const httplib::Result &r)
{
    // If the response set no cookie this is empty, and the substr below then returns an empty
    // string.
    const std::string set = r->get_header_value("Set-Cookie");
    // Keeps only "name=value" and drops the attributes after the first ';'. For example, "x=abc;
    // Path=/quiz/v13/; Max-Age=1200" becomes "x=abc".
    return set.substr(0, set.find(';'));
}

} // namespace

// Each test starts its own RunningServer from the fixture, so state such as stored rows, rate
// counters and issued captcha codes never carries over between tests. s.stored() is the number of
// stored submissions, and s.now is the server's clock, which tests move forward.
class TestServerHttp : public QObject
{
    Q_OBJECT

private slots:
    // One row per request, giving the method, the path, the expected status and a fragment the
    // HTML body must contain. The rows cover the GET routes, unknown paths, path climbing and
    // methods a route does not allow.
    void routes_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("contains");
        const QString checked = QStringLiteral("Das Quiz-Skript antwortet");
        QTest::newRow("quiz.php") << "GET" << "/quiz/v13/quiz.php" << 200 << "An diese Adresse senden mit Pruvex erstellte Quiz-Seiten";
        QTest::newRow("checkurl") << "GET" << "/quiz/v13/quiz.php?action=checkurl" << 200 << checked;
        // The checkurl action is still found when the query holds a second '?', before or after
        // it, and when it sits among other parameters.
        QTest::newRow("checkurl after a query") << "GET" << "/quiz/v13/quiz.php?quiz=3?action=checkurl" << 200 << checked;
        QTest::newRow("checkurl before a query") << "GET" << "/quiz/v13/quiz.php?action=checkurl?x=1" << 200 << checked;
        QTest::newRow("checkurl among others") << "GET" << "/quiz/v13/quiz.php?a=1&action=checkurl&b=2" << 200 << checked;
        // With no configuration the checkurl page reports the captcha setting as required=auto,
        // the same default mode the captchaDecidedByServer rows call Auto.
        QTest::newRow("checkurl says what is set up")
            << "GET" << "/quiz/v13/quiz.php?action=checkurl" << 200
            << "<tr><td>Captcha</td><td>eingerichtet: jedes Formular, zu dem dieser Server ein Captcha-Bild ausgegeben hat, braucht "
               "einen Sicherheitscode (required=auto)</td></tr>";
        QTest::newRow("other action") << "GET" << "/quiz/v13/quiz.php?action=other" << 200 << "Pruvex-Quiz-Skript";
        QTest::newRow("captcha without id") << "GET" << "/quiz/v13/captcha_img.php" << 400 << "Formular-ID";
        QTest::newRow("unknown page") << "GET" << "/quiz/v13/other.php" << 404 << "Seite nicht gefunden";
        // A file name under the base is not looked up on disk; anything other than the two known
        // pages is 404.
        QTest::newRow("no file from disk") << "GET" << "/quiz/v13/template.htm" << 404 << "Seite nicht gefunden";
        QTest::newRow("outside the base") << "GET" << "/quiz.php" << 404 << "Seite nicht gefunden";
        // A path that climbs above the base with ".." is answered 404 like any unknown page, not
        // served.
        QTest::newRow("climbing out") << "GET" << "/quiz/v13/../../etc/passwd" << 404 << "Seite nicht gefunden";
        QTest::newRow("post elsewhere") << "POST" << "/quiz/v13/index.php" << 404 << "Seite nicht gefunden";
        QTest::newRow("post to the captcha") << "POST" << "/quiz/v13/captcha_img.php" << 405 << "Methode nicht erlaubt";
        QTest::newRow("put") << "PUT" << "/quiz/v13/quiz.php" << 405 << "Methode nicht erlaubt";
        QTest::newRow("delete") << "DELETE" << "/quiz/v13/captcha_img.php" << 405 << "Methode nicht erlaubt";
        // quiz.php does accept POST, so a post of the wrong kind is 400 rather than 405. routes()
        // sends a JSON body "{}", which is not a quiz form.
        QTest::newRow("post of another kind") << "POST" << "/quiz/v13/quiz.php" << 400 << "Kein Quiz-Formular";
    }

    // Runs one routes_data row against a fresh server. Besides status and body it checks the
    // security headers, which every answer must carry, error pages included.
    void routes()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, contains);
        RunningServer s;
        auto c = s.client();
        const std::string p = path.toStdString();
        // Picks the client call by the row's method; anything other than GET, POST or PUT is sent
        // as DELETE. POST always carries the JSON body "{}", and PUT carries a plain-text body.
        httplib::Result r = method == QStringLiteral("GET")    ? c.Get(p.c_str())
                            : method == QStringLiteral("POST") ? c.Post(p.c_str(), "{}", "application/json")
                            : method == QStringLiteral("PUT")  ? c.Put(p.c_str(), "x", "text/plain")
                                                              : c.Delete(p.c_str());
        QVERIFY(r);
        QCOMPARE(r->status, status);
        QVERIFY2(body(r).contains(contains), qPrintable(body(r)));
        // rfind with position 0 is a prefix test: the content type must start with text/html;
        // charset=utf-8.
        QVERIFY(r->get_header_value("Content-Type").rfind("text/html; charset=utf-8", 0) == 0);
        QCOMPARE(QString::fromStdString(r->get_header_value("Content-Security-Policy")).contains(QStringLiteral("default-src 'none'")), true);
        // The policy forbids everything by default and names no script source, so no script may
        // run on any page.
        QVERIFY(!QString::fromStdString(r->get_header_value("Content-Security-Policy")).contains(QStringLiteral("script-src")));
        QCOMPARE(r->get_header_value("X-Content-Type-Options"), std::string("nosniff"));
        QCOMPARE(r->get_header_value("Referrer-Policy"), std::string("no-referrer"));
        // Each 405 answer must name the allowed methods in an Allow header.
        if (status == 405)
            QVERIFY(!r->get_header_value("Allow").empty());
        // None of these requests is a valid quiz post, so nothing may be stored.
        QCOMPARE(s.stored(), 0);
    }

    // Posts the sample once with evaluation and once without. It checks the result page, the
    // caching headers and the stored row.
    void evaluatesAndStores()
    {
        RunningServer s;
        auto c = s.client();
        const auto r = post(c, sampleForm());
        QVERIFY(r);
        QCOMPARE(r->status, 200);
        const QString page = body(r);
        QVERIFY(page.contains(QStringLiteral("<title>Quiz zur Erdkunde</title>")));
        QVERIFY(page.contains(QStringLiteral("<h2>Ihre Auswertung</h2>")));
        QVERIFY2(page.contains(QStringLiteral("<p>Vielen Dank für Ihre Teilnahme am Quiz zur Erdkunde!")), qPrintable(page.mid(page.indexOf(QStringLiteral("<main>")), 600)));
        // 3 right of 6 scored gives 3/6 = 50 %.
        QVERIFY(page.contains(QStringLiteral("<p class=\"score\">Sie haben 3 von 6 Fragen richtig beantwortet (50 %).</p>")));
        QCOMPARE(page.count(QStringLiteral("<li class=\"right\">")), 3);
        QCOMPARE(page.count(QStringLiteral("<li class=\"wrong\">")), 3);
        // Question 2 was answered with Dresden and Magdeburg, but the right answer also lists
        // Hamburg, so an incomplete multiple choice counts as wrong.
        QVERIFY(page.contains(QStringLiteral("<dt>Ihre Antwort</dt><dd>Dresden<br>Magdeburg</dd>")));
        QVERIFY(page.contains(QStringLiteral("<dt>Richtige Antwort</dt><dd>Dresden<br>Magdeburg<br>Hamburg</dd>")));
        // The chart is an image with an accessible title that repeats the counts, 3 right and 3
        // wrong.
        QVERIFY(page.contains(QStringLiteral("role=\"img\" aria-labelledby=\"chart-title\">\n<title id=\"chart-title\">Diagramm: 3 richtig, 3 falsch</title>")));
        QVERIFY(!page.contains(QStringLiteral("<script")));
        const QString backHint = QStringLiteral("Mit der Zurück-Taste des Browsers kommen Sie zum ausgefüllten Quiz zurück.");
        QVERIFY(page.contains(backHint));
        // The page is the answer to the post and may stay in the history.
        QCOMPARE(r->get_header_value("Cache-Control"), std::string("private, max-age=3600"));
        // No redirect: the evaluation is the direct answer to the post.
        QVERIFY(r->get_header_value("Location").empty());

        QString error;
        // An empty form id asks for the rows of every form. exportsResults shows this: an empty id
        // gives 2 rows and "42" gives 1.
        const auto rows = s.store->submissions(QString(), &error);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].formId, QStringLiteral("4711"));
        QCOMPARE(rows[0].right, 3);
        QCOMPARE(rows[0].scored, 6);
        // The fixture's clock starts at this instant. exportsResults moves it on by 90 s and gets
        // 20:54:50.
        QCOMPARE(rows[0].time, QStringLiteral("2025-12-10T20:53:20Z"));
        QCOMPARE(rows[0].mailState, QStringLiteral("none"));
        QCOMPARE(rows[0].address.value(QStringLiteral("LName")).toString(), QStringLiteral("Muster"));
        // Storing the first submission leaves the database at the newest schema version.
        QCOMPARE(s.store->schemaVersion(), Store::newestSchemaVersion());

        // Without the evaluation: thanks, no result, stored all the same.
        const auto thanks = post(c, with(sampleForm(), {{QStringLiteral("settings"), Handoff::scrambledFlag(false)}}));
        QCOMPARE(thanks->status, 200);
        QVERIFY(body(thanks).contains(QStringLiteral("Vielen Dank! Ihre Antworten sind angekommen.")));
        QVERIFY(body(thanks).contains(backHint));
        // The thanks page gives no score, so the word "richtig" must not appear anywhere on it.
        QVERIFY(!body(thanks).contains(QStringLiteral("richtig")));
        // Two posts, two rows: the thanks-only post is stored like the first one.
        QCOMPARE(s.stored(), 2);
    }

    // Bodies the server must refuse with 400 or 413, each checked against the lowered limits set
    // in refusesAndStoresNothing.
    void refusesAndStoresNothing_data()
    {
        QTest::addColumn<QByteArray>("requestBody");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("contains");
        const Fields form = sampleForm();
        const QString type = QString::fromStdString(kForm);
        QTest::newRow("other form") << QByteArray("name=x&mail=y") << type << 400 << "Das gesendete Formular ist kein Pruvex-Quiz";
        // Sets a count field so that it no longer agrees with the answer fields that were sent.
        // The error names the question concerned and both numbers.
        QTest::newRow("inconsistent") << formBody(with(form, {{QStringLiteral("countFrage2"), QStringLiteral("5")}})) << type << 400
                                      << "Frage 3 hat 5 Felder, aber 1 erwartete Antworten.";
        // The body is the valid sample, but the multipart content type alone makes it "Kein
        // Quiz-Formular".
        QTest::newRow("multipart") << formBody(form) << "multipart/form-data; boundary=x" << 400 << "Kein Quiz-Formular";
        // 9 × 1024 characters of padding exceed maxBodyKb = 8 (8192 bytes) on their own, so the
        // answer is 413.
        QTest::newRow("body over the limit") << formBody(with(form, {{QStringLiteral("pad"), QString(9 * 1024, QLatin1Char('x'))}})) << type
                                             << 413 << "größer als die erlaubten 8 KB";
        Fields many = form;
        for (int i = 0; i < 100; ++i)
            many.append({QStringLiteral("x"), QStringLiteral("1")});
        // The sample fits under maxFields = 150, as the check at the end of
        // refusesAndStoresNothing shows, but the sample plus 100 more fields is over it.
        QTest::newRow("too many fields") << formBody(many) << type << 413 << "mehr als 150 Felder";
        // The sample declares 6 questions, exactly maxQuestions, so declaring 7 is one too many.
        QTest::newRow("too many questions") << formBody(with(form, {{QStringLiteral("questioncount"), QStringLiteral("7")}})) << type << 413
                                            << "Das Quiz hat 7 Fragen; dieser Server wertet höchstens 6 aus.";
    }

    void refusesAndStoresNothing()
    {
        QFETCH(QByteArray, requestBody);
        QFETCH(QString, contentType);
        QFETCH(int, status);
        QFETCH(QString, contains);
        // The limits are lowered so that small bodies reach them: 8 KB of body, 150 fields and 6
        // questions.
        RunningServer s([](ServerConfig &c) {
            c.maxBodyKb = 8;
            c.maxFields = 150;
            c.maxQuestions = 6;
        });
        auto c = s.client();
        // Posts the raw bytes with the row's own content type, not through post(), so that the
        // multipart row can lie about the type.
        const auto r = c.Post((kBase + "quiz.php").c_str(), requestBody.toStdString(), contentType.toStdString().c_str());
        QVERIFY(r);
        QCOMPARE(r->status, status);
        QVERIFY2(body(r).contains(contains), qPrintable(body(r)));
        QCOMPARE(r->get_header_value("X-Content-Type-Options"), std::string("nosniff"));
        QCOMPARE(s.stored(), 0);
        // The sample itself fits these limits.
        QCOMPARE(post(c, sampleForm())->status, 200);
    }

    // Counts posts per client address within a minute. When the peer is a trusted proxy, the
    // address comes from X-Forwarded-For.
    void limitsPostsPerAddress()
    {
        RunningServer s([](ServerConfig &c) {
            c.postsPerMinute = 3;
            c.trustedProxies = {QStringLiteral("127.0.0.1")};
        });
        auto c = s.client();
        const Fields form = sampleForm();
        const httplib::Headers school = {{"X-Forwarded-For", "203.0.113.7"}};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(post(c, form, school)->status, 200);
        // The fourth post from the same forwarded address is refused, with a 60-second
        // Retry-After.
        const auto refused = post(c, form, school);
        QCOMPARE(refused->status, 429);
        QCOMPARE(refused->get_header_value("Retry-After"), std::string("60"));
        QVERIFY(body(refused).contains(QStringLiteral("Zu viele Anfragen")));
        // Another participant behind the same proxy, and a forged hop in
        // front of the address the proxy saw.
        QCOMPARE(post(c, form, {{"X-Forwarded-For", "198.51.100.1"}})->status, 200);
        QCOMPARE(post(c, form, {{"X-Forwarded-For", "10.9.9.9, 203.0.113.7"}})->status, 429);
        // 3 posts from the first address plus 1 from the second make 4; refused posts are not
        // stored.
        QCOMPARE(s.stored(), 4);

        // Without trusting the peer, X-Forwarded-For changes nothing.
        RunningServer direct([](ServerConfig &config) { config.postsPerMinute = 2; });
        auto d = direct.client();
        QCOMPARE(post(d, form, {{"X-Forwarded-For", "1.1.1.1"}})->status, 200);
        QCOMPARE(post(d, form, {{"X-Forwarded-For", "2.2.2.2"}})->status, 200);
        QCOMPARE(post(d, form, {{"X-Forwarded-For", "3.3.3.3"}})->status, 429);
    }

    // Thirty posts at once from one address, as a class behind one router would send them. All
    // must pass and all must be stored, which rules out the default rate limit or concurrent
    // writes refusing any of them.
    void aClassAtOnceFromOneAddress()
    {
        RunningServer s;
        const std::string body = bodyOf(sampleForm());
        std::atomic<int> ok{0};
        // failures is a plain QStringList shared by the threads, so appends are guarded by this
        // mutex; the success count is atomic instead.
        std::mutex mutex;
        QStringList failures;
        std::vector<std::thread> pupils;
        for (int i = 0; i < 30; ++i)
            pupils.emplace_back([&] {
                auto c = s.client();
                const auto r = c.Post((kBase + "quiz.php").c_str(), body, kForm.c_str());
                if (r && r->status == 200) {
                    ++ok;
                } else {
                    std::lock_guard<std::mutex> lock(mutex);
                    // Records either the status and the last 300 characters of the body, or
                    // httplib's error name when no response came.
                    failures << (r ? QString::number(r->status) + QString::fromStdString(r->body).right(300) : QString::fromStdString(httplib::to_string(r.error())));
                }
            });
        for (auto &t : pupils)
            t.join();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QCOMPARE(ok.load(), 30);
        QCOMPARE(s.stored(), 30);
    }

    // Walks one browser through the captcha. It covers no picture, the right code, reuse, a wrong
    // guess, a missing code, expiry, a foreign cookie and a browser that keeps no cookie.
    void captchaFlow()
    {
        RunningServer s;
        auto browser = s.client();
        const Fields form = sampleForm(true);
        auto withCode = [&](const QString &code) { return with(form, {{QStringLiteral("captcha_input"), code}}); };
        auto fetchPicture = [&](const std::string &cookie = {}) {
            httplib::Headers h;
            if (!cookie.empty())
                h.emplace("Cookie", cookie);
            return browser.Get((kBase + "captcha_img.php?id=4711").c_str(), h);
        };
        const char *refused = "Sicherheitscode nicht angenommen";

        // No picture was fetched: no code to match.
        QCOMPARE(post(browser, withCode(QStringLiteral("AAAAA")))->status, 403);

        const auto picture = fetchPicture();
        QCOMPARE(picture->status, 200);
        QCOMPARE(picture->get_header_value("Content-Type"), std::string("image/png"));
        QCOMPARE(picture->get_header_value("Cache-Control"), std::string("no-store"));
        // The picture is a 180 × 60 PNG and must not be cached (no-store), so every fetch gets a
        // fresh code.
        QVERIFY(QImage::fromData(QByteArray::fromStdString(picture->body), "PNG").size() == QSize(180, 60));
        const std::string setCookie = picture->get_header_value("Set-Cookie");
        // The cookie is scoped to the base path and lives 1200 s, the same 20 minutes after which
        // the code expires further down.
        QVERIFY2(QString::fromStdString(setCookie).contains(QStringLiteral("; Path=/quiz/v13/; Max-Age=1200; HttpOnly; SameSite=Lax")),
                 setCookie.c_str());
        // Sends an unrelated cookie first, so the server must pick its own out of a Cookie header
        // with several pairs.
        const httplib::Headers cookie = {{"Cookie", "other=1; " + cookieOf(picture)}};
        // lastCode() is the fixture's view of the code behind the picture just served.
        const QString code = s.lastCode();
        QCOMPARE(code.size(), 5);
        // Five characters, none of them from this set, which holds 0, 1, 2, 5, 6, 8, B, G, I, L,
        // O, S and Z.
        QVERIFY2(!code.contains(QRegularExpression(QStringLiteral("[0125O8BISLZG6]"))), qPrintable(code));

        // Right, in lower case; then the same code again.
        const auto right = post(browser, withCode(code.toLower()), cookie);
        QCOMPARE(right->status, 200);
        QCOMPARE(s.stored(), 1);
        // The same code a second time is refused as already used, so one picture allows one
        // submission.
        const auto twice = post(browser, withCode(code), cookie);
        QCOMPARE(twice->status, 403);
        QVERIFY(body(twice).contains(QStringLiteral("schon verwendet")));

        // Wrong once: the code is used up by that try.
        fetchPicture(cookie.begin()->second);
        const QString second = s.lastCode();
        // Any code other than the real one is a wrong guess. AAAAA is used unless the code happens
        // to be AAAAA, in which case CCCCC is used.
        const auto wrong = post(browser, withCode(second == QStringLiteral("AAAAA") ? QStringLiteral("CCCCC") : QStringLiteral("AAAAA")), cookie);
        QCOMPARE(wrong->status, 403);
        QVERIFY(body(wrong).contains(QString::fromUtf8(refused)));
        QVERIFY(body(wrong).contains(QStringLiteral("falsch")));
        // After the wrong guess even the right code is refused, because that one try used it up.
        QCOMPARE(post(browser, withCode(second), cookie)->status, 403);

        // Missing input.
        fetchPicture(cookie.begin()->second);
        // A post with no captcha_input at all is refused as well.
        QCOMPARE(post(browser, form, cookie)->status, 403);

        // Expired after 20 minutes.
        fetchPicture(cookie.begin()->second);
        const QString late = s.lastCode();
        // 20 × 60 + 1 = 1201 s, one second past the 1200 s lifetime.
        s.now += 20 * 60 + 1;
        const auto expired = post(browser, withCode(late), cookie);
        QCOMPARE(expired->status, 403);
        QVERIFY(body(expired).contains(QStringLiteral("abgelaufen")));

        // Another browser cannot use this browser's code.
        fetchPicture(cookie.begin()->second);
        const QString mine = s.lastCode();
        // A cookie value the server never issued cannot claim this browser's code, so a code is
        // bound to the cookie it was served with.
        QCOMPARE(post(browser, withCode(mine), {{"Cookie", "pruvex_captcha=0123456789abcdef0123456789abcdef"}})->status, 403);

        // A browser that keeps no cookie for the picture: the code of its address.
        fetchPicture();
        QCOMPARE(post(browser, withCode(s.lastCode()))->status, 200);
        // Only the two accepted posts were stored: the right code in lower case and the cookieless
        // one.
        QCOMPARE(s.stored(), 2);
    }

    // Whether a code is needed is the server's decision: the page's
    // settingsc may ask for one but cannot waive it once the form id was
    // served a picture.
    void captchaDecidedByServer_data()
    {
        using Required = ServerConfig::CaptchaRequired;
        // Stored as int so that the enum can go through the data table; it is cast back in
        // captchaDecidedByServer.
        QTest::addColumn<int>("required");
        QTest::addColumn<int>("pictureFor"); // form id served a picture first; 0: none
        QTest::addColumn<bool>("pageAsks");
        QTest::addColumn<bool>("rightCode");
        QTest::addColumn<int>("status");
        QTest::newRow("auto, never served, page asks none") << int(Required::Auto) << 0 << false << false << 200;
        // A picture served for form 42 does not make form 4711 need a code.
        QTest::newRow("auto, another form served") << int(Required::Auto) << 42 << false << false << 200;
        // The page says no captcha, but form 4711 was served a picture, so Auto still demands a
        // code.
        QTest::newRow("auto, served, forged settingsc") << int(Required::Auto) << 4711 << false << false << 403;
        QTest::newRow("auto, served, forged settingsc, right code") << int(Required::Auto) << 4711 << false << true << 200;
        // Under Auto a page that asks for a code needs one even if no picture was ever served, so
        // the post fails.
        QTest::newRow("auto, page asks, never served") << int(Required::Auto) << 0 << true << false << 403;
        // Always ignores what the page says.
        QTest::newRow("always, page asks none") << int(Required::Always) << 0 << false << false << 403;
        QTest::newRow("always, right code") << int(Required::Always) << 4711 << false << true << 200;
        // Never ignores the page's request and takes the post without a code.
        QTest::newRow("never, page asks") << int(Required::Never) << 0 << true << false << 200;
    }

    // Runs one row: it sets the server's mode, fetches a picture for the row's form id with the
    // cookie kept, then posts form 4711.
    void captchaDecidedByServer()
    {
        QFETCH(int, required);
        QFETCH(int, pictureFor);
        QFETCH(bool, pageAsks);
        QFETCH(bool, rightCode);
        QFETCH(int, status);
        // Casts the int from the data table back to the enum.
        RunningServer s([&](ServerConfig &c) { c.captchaRequired = ServerConfig::CaptchaRequired(required); });
        auto c = s.client();
        httplib::Headers cookie;
        // With pictureFor 0 no picture is fetched and no cookie is sent.
        if (pictureFor) {
            const auto picture = c.Get((kBase + "captcha_img.php?id=" + std::to_string(pictureFor)).c_str());
            QCOMPARE(picture->status, 200);
            cookie.emplace("Cookie", cookieOf(picture));
        }
        Fields form = sampleForm(pageAsks);
        if (rightCode)
            form = with(form, {{QStringLiteral("captcha_input"), s.lastCode(QStringLiteral("4711"))}});
        const auto r = post(c, form, cookie);
        QCOMPARE(r->status, status);
        // Exactly one row is stored on success and none on refusal.
        QCOMPARE(s.stored(), status == 200 ? 1 : 0);
    }

    // Without a cookie the codes of one address are shared by the browsers
    // behind it; still, every picture allows one guess and no more.
    void wrongGuessesWithoutCookie()
    {
        RunningServer s;
        auto c = s.client();
        const Fields form = sampleForm(true);
        auto withCode = [&](const QString &code) { return with(form, {{QStringLiteral("captcha_input"), code}}); };
        // Fetches a picture without any cookie, so each code is tied only to the client address.
        auto picture = [&] { return c.Get((kBase + "captcha_img.php?id=4711").c_str())->status; };

        QStringList codes;
        // Twenty codes are now waiting for the same address.
        for (int i = 0; i < 20; ++i) {
            QCOMPARE(picture(), 200);
            codes << s.lastCode();
        }
        // "0" is never part of a code.
        for (int i = 0; i < 30; ++i)
            QCOMPARE(post(c, withCode(QStringLiteral("00000")))->status, 403);
        // Thirty wrong guesses used up all twenty codes, and the ten beyond that found nothing
        // left. So even the first real code is refused as already used.
        const auto oldest = post(c, withCode(codes.first()));
        QCOMPARE(oldest->status, 403);
        QVERIFY(body(oldest).contains(QStringLiteral("schon verwendet")));
        {
            // Reads the captchas table directly through the store's connection to confirm that no
            // unused code is left.
            QSqlQuery q(s.store->connection());
            QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM captchas WHERE used = 0")) && q.next());
            QCOMPARE(q.value(0).toInt(), 0);
        }
        QCOMPARE(s.stored(), 0);

        // Two pupils behind one address: a typo costs the typist's own
        // code, not the other pupil's.
        QCOMPARE(picture(), 200);
        const QString first = s.lastCode();
        QCOMPARE(picture(), 200);
        const QString second = s.lastCode();
        // Swapping the last character for '0' always gives a wrong code, since 0 never appears in
        // a code. The guess still shares four characters with the first code.
        const auto typo = post(c, withCode(first.left(4) + QLatin1Char('0')));
        QCOMPARE(typo->status, 403);
        QVERIFY(body(typo).contains(QStringLiteral("falsch")));
        // The typo used up the first code only; the second pupil's code still works.
        QCOMPARE(post(c, withCode(second))->status, 200);
        // The first code was used by the typo.
        QCOMPARE(post(c, withCode(first))->status, 403);
        QCOMPARE(s.stored(), 1);
    }

    // The quiz's own captcha error page is followed only to the site of the
    // page that posted or to a listed host; otherwise the German page.
    void captchaErrorPage_data()
    {
        QTest::addColumn<QString>("errorPage");
        // Each entry is one request header written as "Name: value"; captchaErrorPage splits it at
        // ": ".
        QTest::addColumn<QStringList>("headers"); // "Name: value"
        // Host names for the server's errorPageHosts setting, which are allowed as redirect
        // targets for any post.
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("status");
        const QString own = QStringLiteral("https://schule.example/falscher-code.html");
        const QString quiz = QStringLiteral("Referer: https://schule.example/quiz/erdkunde.htm");
        const QString origin = QStringLiteral("Origin: https://schule.example");
        QTest::newRow("origin of the same host") << own << QStringList{origin} << QStringList() << 303;
        QTest::newRow("referer of the same host") << own << QStringList{quiz} << QStringList() << 303;
        // An Origin of "null" gives no site, so the Referer is used.
        QTest::newRow("origin null, referer") << own << QStringList{QStringLiteral("Origin: null"), quiz} << QStringList() << 303;
        // The host is compared without regard to case and without the port.
        QTest::newRow("host in other case and port") << own << QStringList{QStringLiteral("Origin: https://SCHULE.Example:8443")}
                                                     << QStringList() << 303;
        // With neither header and no listed host there is no site to compare, so the server shows
        // its own page.
        QTest::newRow("no origin, no referer") << own << QStringList() << QStringList() << 403;
        QTest::newRow("foreign page") << QStringLiteral("http://evil.example/phish") << QStringList{origin, quiz} << QStringList() << 403;
        // When both headers are present the Origin decides, even though the Referer names the
        // right host.
        QTest::newRow("origin wins over referer") << own << QStringList{QStringLiteral("Origin: http://evil.example"), quiz}
                                                  << QStringList() << 403;
        // The target only starts with the quiz host; its real host is a different name, so the
        // redirect is refused.
        QTest::newRow("look-alike host") << QStringLiteral("https://schule.example.evil.example/x") << QStringList{origin, quiz}
                                         << QStringList() << 403;
        // The text before '@' is a user part; the host is evil.example.
        QTest::newRow("user part before a foreign host") << QStringLiteral("https://schule.example@evil.example/x")
                                                         << QStringList{origin, quiz} << QStringList() << 403;
        QTest::newRow("listed host") << QStringLiteral("https://fehler.example/code.html") << QStringList{origin, quiz}
                                     << QStringList{QStringLiteral("andere.example"), QStringLiteral("fehler.example")} << 303;
        // A listed host is followed even with no Origin or Referer at all.
        QTest::newRow("listed host, no origin") << QStringLiteral("https://fehler.example/code.html") << QStringList()
                                                << QStringList{QStringLiteral("fehler.example")} << 303;
        // A javascript: address is never followed, even when the quiz host is listed.
        QTest::newRow("not a web address") << QStringLiteral("javascript:alert(1)") << QStringList{origin, quiz}
                                           << QStringList{QStringLiteral("schule.example")} << 403;
    }

    // Posts a wrong code together with the quiz's own error page, which is base64 in
    // settings_error_captcha. It then expects either a 303 to exactly that page or the server's
    // German refusal.
    void captchaErrorPage()
    {
        QFETCH(QString, errorPage);
        QFETCH(QStringList, headers);
        QFETCH(QStringList, listed);
        QFETCH(int, status);
        // Sets the listed hosts from the row.
        RunningServer s([&](ServerConfig &c) { c.errorPageHosts = listed; });
        auto c = s.client();
        httplib::Headers h;
        QString referer;
        for (const QString &line : headers) {
            // section() splits at the first ": "; the value keeps everything after it, including
            // colons in an address.
            const QString name = line.section(QStringLiteral(": "), 0, 0);
            const QString value = line.section(QStringLiteral(": "), 1);
            h.emplace(name.toStdString(), value.toStdString());
            if (name == QLatin1String("Referer"))
                referer = value;
        }
        // No picture was fetched and "00000" can never be a code, so the captcha check fails in
        // every row. Only the way the failure is shown varies.
        const Fields form = with(sampleForm(true), {{QStringLiteral("captcha_input"), QStringLiteral("00000")},
                                                    {QStringLiteral("settings_error_captcha"), Handoff::base64(errorPage)}});
        const auto r = post(c, form, h);
        QVERIFY(r);
        QCOMPARE(r->status, status);
        if (status == 303) {
            // The redirect goes to the page exactly as sent, with nothing added.
            QCOMPARE(QString::fromStdString(r->get_header_value("Location")), errorPage);
        } else {
            QVERIFY(!r->has_header("Location"));
            QVERIFY(body(r).contains(QStringLiteral("Sicherheitscode nicht angenommen")));
            // The refused address must not appear on the page, neither as a link nor as text.
            QVERIFY(!body(r).contains(QStringLiteral("evil")));
            QVERIFY(!body(r).contains(QStringLiteral("javascript:")));
            if (!referer.isEmpty())
                QVERIFY(body(r).contains(QStringLiteral("<a href=\"%1\">Zurück zum Quiz</a>").arg(referer)));
        }
        QCOMPARE(s.stored(), 0);
    }

    // Puts markup and script into every text the participant or the page supplies. The page must
    // come back without any active content, while the store keeps the texts as sent.
    void hostileTextsComeBackHarmless()
    {
        RunningServer s;
        auto c = s.client();
        const QString evil = QStringLiteral("\"'><script>alert(1)</script><img src=x onerror=alert(2)><a href=\"javascript:alert(3)\">x</a>");
        Fields form = sampleForm();
        // Question texts, free-text answers, address fields and the subject are sent in plain
        // form. auswertung_text is sent in base64, and the FA_USER_ fields are encoded by Handoff
        // and then put in base64.
        for (auto &[name, value] : form) {
            if (name == QStringLiteral("subject") || name == QStringLiteral("auswertung_header") || name.startsWith(QStringLiteral("beschrFrage")) ||
                name.startsWith(QStringLiteral("Frage3_")) || name.startsWith(QStringLiteral("Frage6_")) || name == QStringLiteral("LName") ||
                name == QStringLiteral("LEMAIL"))
                value = evil;
            else if (name == QStringLiteral("auswertung_text"))
                value = Handoff::base64(evil);
            else if (name.startsWith(QStringLiteral("FA_USER_")))
                value = Handoff::base64(Handoff::encodeText(evil));
        }
        // Right answers of the choice questions name options whose texts are evil too.
        const auto r = post(c, form);
        QVERIFY(r);
        QCOMPARE(r->status, 200);
        const QString page = body(r);
        // No tag of the participant's, no event attribute, no script address.
        QVERIFY(!page.contains(QStringLiteral("<script")));
        QVERIFY(!page.contains(QStringLiteral("<img")));
        // No tag on the page may carry an on... event attribute.
        QVERIFY(!page.contains(QRegularExpression(QStringLiteral("<[^>]*\\son[a-z]+\\s*="))));
        QVERIFY(!page.contains(QRegularExpression(QStringLiteral("<[^>]*javascript:"))));
        // The attribute-breaking sequence of the evil text must not survive unescaped anywhere.
        QVERIFY(!page.contains(QStringLiteral("\"'>")));
        // In the title the quote, apostrophe and angle brackets are all escaped as entities.
        QVERIFY(page.contains(QStringLiteral("<title>&quot;&#39;&gt;&lt;script&gt;alert(1)&lt;/script&gt;")));
        // The question text keeps its link tag without the address.
        QVERIFY(page.contains(QStringLiteral("<div class=\"qtext\">&quot;'&gt;alert(1)<a>x</a></div>")));
        // Stored as sent, so the teacher's export shows what came.
        QString error;
        // An empty form id returns the rows of all forms; there is only one here.
        const auto rows = s.store->submissions(QString(), &error);
        QCOMPARE(rows.size(), 1);
        // The subject and address come back from the store unchanged, so the escaping happens only
        // on output.
        QCOMPARE(rows[0].subject, evil);
        QCOMPARE(rows[0].address.value(QStringLiteral("LName")).toString(), evil);
    }

    // Stores two posts and compares the JSON export of form 4711 and the CSV export of both
    // against golden texts.
    void exportsResults()
    {
        RunningServer s;
        auto c = s.client();
        QCOMPARE(post(c, sampleForm())->status, 200);
        // 20:53:20 + 90 s = 20:54:50, the time of the second row.
        s.now += 90;
        // Form 42 answers question 1 differently and gets a name that looks like a spreadsheet
        // formula and holds quotes. The golden CSV shows that LEMAIL and the question 3 answer are
        // missing from this post.
        Fields other = with(sampleForm(false, 42), {{QStringLiteral("Frage1"), QStringLiteral("1")}, {QStringLiteral("LName"), QStringLiteral("=1+1; \"Zitat\"")}},
                            {QStringLiteral("LEMAIL"), QStringLiteral("Frage3_0")});
        QCOMPARE(post(c, other)->status, 200);
        QString error;
        const auto rows = s.store->submissions(QString(), &error);
        QCOMPARE(rows.size(), 2);
        // Filtering by form id returns only the row of form 42.
        QCOMPARE(s.store->submissions(QStringLiteral("42"), &error).size(), 1);

        // Exports only form 4711. "right" is true per question, and question 5 has an empty answer
        // list.
        const QByteArray json = ResultsExport::json(s.store->submissions(QStringLiteral("4711"), &error));
        const QByteArray jsonGolden = QJsonDocument::fromJson(R"([{
  "form": "4711", "time": "2025-12-10T20:53:20Z", "subject": "Quiz zur Erdkunde", "right": 3, "scored": 6,
  "questions": [
    {"type": "TSingleQuestion", "text": "Welcher Fluss ist der längste Fluss innerhalb Deutschlands? *", "answers": ["Rhein"], "right": true},
    {"type": "TMultiQuestion", "text": "Welche dieser Städte liegen an der Elbe? *", "answers": ["Dresden", "Magdeburg"], "right": false},
    {"type": "TSimpleQuestion", "text": "Wie heißt die Landeshauptstadt von Bayern? *", "answers": ["München"], "right": true},
    {"type": "TSingleQuestion", "text": "Wie heißt der höchste Berg Deutschlands? *", "answers": ["Watzmann"], "right": false},
    {"type": "TMultiQuestion", "text": "Welche dieser Länder grenzen an Deutschland?", "answers": [], "right": false},
    {"type": "TSimpleQuestion", "text": "An welche zwei Meere grenzt Deutschland?", "answers": ["Ostsee", "Nordsee"], "right": true}
  ],
  "address": {"LName": "Muster", "LEMAIL": "a@example.org"},
  "mail": {"state": "none", "detail": ""}, "keySource": "form"
}])").toJson(QJsonDocument::Indented);
        // Both sides are parsed and written out again by QJsonDocument, so layout and key order
        // cannot cause a mismatch.
        QCOMPARE(QString::fromUtf8(QJsonDocument::fromJson(json).toJson()), QString::fromUtf8(QJsonDocument::fromJson(jsonGolden).toJson()));

        const QByteArray csv = ResultsExport::csv(rows);
        // Starts with a UTF-8 byte order mark and uses ';' between fields and CRLF after each
        // line. Texts are quoted and numbers are bare. Percent is rounded: 3/6 gives 50 and 1/6
        // (16.7) gives 17. The name "=1+1; \"Zitat\"" is written with a leading apostrophe, and
        // its quotes are doubled.
        const QByteArray csvGolden =
            "\xEF\xBB\xBF"
            "\"Zeit (UTC)\";\"Formular\";\"Betreff\";\"Richtig\";\"Bewertet\";\"Prozent\";\"LName\";\"LEMAIL\";"
            "\"Frage 1: Welcher Fluss ist der längste Fluss innerhalb Deutschlands? *\";\"Frage 2: Welche dieser Städte liegen an der Elbe? *\";"
            "\"Frage 3: Wie heißt die Landeshauptstadt von Bayern? *\";\"Frage 4: Wie heißt der höchste Berg Deutschlands? *\";"
            "\"Frage 5: Welche dieser Länder grenzen an Deutschland?\";\"Frage 6: An welche zwei Meere grenzt Deutschland?\";\"Mail\";"
            "\"Schlüssel\";\"Zugangscode\";\"Zu spät\"\r\n"
            "\"2025-12-10T20:53:20Z\";\"4711\";\"Quiz zur Erdkunde\";3;6;50;\"Muster\";\"a@example.org\";\"richtig: Rhein\";"
            "\"falsch: Dresden, Magdeburg\";\"richtig: München\";\"falsch: Watzmann\";\"falsch: \";\"richtig: Ostsee, Nordsee\";\"keine\";"
            "\"Schlüssel aus dem Formular\";\"\";\"\"\r\n"
            "\"2025-12-10T20:54:50Z\";\"42\";\"Quiz zur Erdkunde\";1;6;17;\"'=1+1; \"\"Zitat\"\"\";\"\";\"falsch: Elbe\";"
            "\"falsch: Dresden, Magdeburg\";\"falsch: \";\"falsch: Watzmann\";\"falsch: \";\"richtig: Ostsee, Nordsee\";\"keine\";"
            "\"Schlüssel aus dem Formular\";\"\";\"\"\r\n";
        QCOMPARE(QString::fromUtf8(csv), QString::fromUtf8(csvGolden));
    }

    // Starts the real program on a free port, posts to it, stops it with SIGTERM and reads the
    // data back through the "results" command. It also checks the exit codes for usage errors.
    void theProgram()
    {
        QTemporaryDir dir;
        QProcess server;
        server.setProcessChannelMode(QProcess::SeparateChannels);
        // PRUVEX_BIN_DIR is a compile-time string naming the directory that holds the built
        // program.
        const QString program = QStringLiteral(PRUVEX_BIN_DIR "/pruvex-server");
        // Port 0 lets the system choose a free port. The program prints its actual address on the
        // first line of standard output.
        server.start(program, {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--data"), dir.path(),
                               QStringLiteral("--base"), QStringLiteral("/test")});
        QVERIFY(server.waitForStarted());
        // Waits up to 10 s for that first line.
        QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine(), 10000);
        const QString address = QString::fromUtf8(server.readLine()).trimmed();
        const QRegularExpression first(QStringLiteral("^http://127\\.0\\.0\\.1:(\\d+)/test/quiz\\.php$"));
        const auto m = first.match(address);
        QVERIFY2(m.hasMatch(), qPrintable(address));
        // The port is taken from the printed address, since the one asked for was 0.
        const int port = m.captured(1).toInt();
        QVERIFY(port > 0);
        httplib::Client c("127.0.0.1", port);
        const auto check = c.Get("/test/quiz.php?action=checkurl");
        QVERIFY(check);
        QCOMPARE(check->status, 200);
        const auto sent = c.Post("/test/quiz.php", bodyOf(sampleForm()), kForm.c_str());
        QCOMPARE(sent->status, 200);
        // A slow client is still being answered when the signal comes.
        std::thread slow([&] {
            httplib::Client d("127.0.0.1", port);
            const std::string b = bodyOf(sampleForm());
            d.Post("/test/quiz.php", b, kForm.c_str());
        });
        slow.join();
        ::kill(pid_t(server.processId()), SIGTERM);
        QVERIFY(server.waitForFinished(10000));
        QCOMPARE(server.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.exitCode(), 0);

        // Runs the "results" command on the same data directory and returns its standard output
        // and exit code.
        auto results = [&](const QStringList &args, int *code) {
            QProcess p;
            p.start(program, QStringList{QStringLiteral("results"), QStringLiteral("--data"), dir.path()} + args);
            p.waitForFinished(10000);
            *code = p.exitCode();
            return p.readAllStandardOutput();
        };
        int code = -1;
        const QByteArray json = results({QStringLiteral("--format"), QStringLiteral("json")}, &code);
        QCOMPARE(code, 0);
        const QJsonArray array = QJsonDocument::fromJson(json).array();
        // Two posts reached the program: the first one and the one from the second thread.
        QCOMPARE(array.size(), 2);
        QCOMPARE(array[0].toObject().value(QStringLiteral("form")).toString(), QStringLiteral("4711"));
        QCOMPARE(array[0].toObject().value(QStringLiteral("right")).toInt(), 3);
        // Without --format the output is CSV. Both posts were for form 4711.
        const QByteArray csv = results({QStringLiteral("--form"), QStringLiteral("4711")}, &code);
        QCOMPARE(code, 0);
        QVERIFY(csv.startsWith("\xEF\xBB\xBF\"Zeit (UTC)\";"));
        // A header line plus two rows gives three CRLFs.
        QCOMPARE(csv.count("\r\n"), 3);
        // An unknown form id gives the header line only.
        QCOMPARE(results({QStringLiteral("--form"), QStringLiteral("999")}, &code).count("\r\n"), 1);
        results({QStringLiteral("--format"), QStringLiteral("xml")}, &code);
        // An unknown format is a usage error with exit code 2.
        QCOMPARE(code, 2);
        // --listen belongs to serving, so under "results" it is a usage error too.
        results({QStringLiteral("--listen"), QStringLiteral("1:2")}, &code);
        QCOMPARE(code, 2);
    }

    // Usage errors are found before anything is opened: exit 2 with the
    // German message; --version and --help answer on standard output.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("line");
        // --version prints the program name and the full version on standard output.
        QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0 << QStringLiteral("pruvex-server " PRUVEX_VERSION_FULL);
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("Aufruf:");
        // Options are checked against a fixed list, so "--port" is unknown even though the program
        // has a port setting.
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--port"), QStringLiteral("80")} << 2
                                        << QStringLiteral("pruvex-server: unbekannte Angabe --port");
        QTest::newRow("stray argument") << QStringList{QStringLiteral("serve")} << 2 << QStringLiteral("pruvex-server: unbekannte Angabe serve");
        QTest::newRow("second command") << QStringList{QStringLiteral("results"), QStringLiteral("results")} << 2
                                        << QStringLiteral("pruvex-server: unbekannte Angabe results");
        // A switch such as --version takes no value, so "--version=2" is refused as a whole.
        QTest::newRow("value after a switch") << QStringList{QStringLiteral("--version=2")} << 2
                                              << QStringLiteral("pruvex-server: unbekannte Angabe --version=2");
        QTest::newRow("no value") << QStringList{QStringLiteral("--data")} << 2 << QStringLiteral("pruvex-server: --data braucht einen Wert");
        // Each option is accepted only by its own command: --format only for results, --base only
        // for serving.
        QTest::newRow("results option when serving") << QStringList{QStringLiteral("--format"), QStringLiteral("csv")} << 2
                                                     << QStringLiteral("pruvex-server: unbekannte Angabe --format");
        QTest::newRow("serving option in results") << QStringList{QStringLiteral("results"), QStringLiteral("--base"), QStringLiteral("/q")}
                                                   << 2 << QStringLiteral("pruvex-server: unbekannte Angabe --base");
        QTest::newRow("malformed listen") << QStringList{QStringLiteral("--listen"), QStringLiteral("8080")} << 2
                                          << QStringLiteral("pruvex-server: --listen braucht HOST:PORT");
        // A missing configuration file is not a usage error; it gives exit code 1 rather than 2.
        QTest::newRow("missing config") << QStringList{QStringLiteral("results"), QStringLiteral("--config"), QStringLiteral("/nirgends.ini")}
                                        << 1 << QStringLiteral("pruvex-server: Konfiguration /nirgends.ini nicht gefunden.");
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, line);
        QProcess p;
        p.start(QStringLiteral(PRUVEX_BIN_DIR "/pruvex-server"), args);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), code);
        // Successful output is on standard output and errors are on standard error.
        const QByteArray out = code == 0 ? p.readAllStandardOutput() : p.readAllStandardError();
        // Qt may warn about the environment before; the program's own line follows.
        const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'));
        // The expected line must appear whole as one of the lines.
        QVERIFY2(lines.contains(line), out.constData());
    }

    // Every section comes from the one reading of the file; a broken value
    // in any of them is reported with its key.
    void configurationSections_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("error");
        // A full PostgreSQL setup together with a mail section must read without any message.
        QTest::newRow("postgresql") << "[database]\ndriver=PostgreSQL\nhost=db.example\nport=5433\nname=quiz\nuser=pruvex\n"
                                       "password_file=pw\n[mail]\nhost=smtp.example\nfrom=q@example.org\n"
                                    << "";
        QTest::newRow("postgresql port") << "[database]\ndriver=postgresql\nport=0\n"
                                         << "Konfiguration: database/port muss eine Zahl von 1 bis 65535 sein, nicht \"0\".";
        // %DIR% stands for the temporary directory and is replaced in configurationSections. A
        // relative password file is resolved against the directory of the configuration file.
        QTest::newRow("postgresql password file") << "[database]\ndriver=postgresql\npassword_file=fehlt\n"
                                                  << "Konfiguration: database/password_file %DIR%/fehlt lässt sich nicht lesen (";
        QTest::newRow("driver") << "[database]\ndriver=mysql\n"
                                << "Konfiguration: database/driver muss sqlite oder postgresql sein, nicht \"mysql\".";
        // Both sections are broken, but only the captcha error is reported, so captcha values are
        // checked before mail.
        QTest::newRow("mail after the rest") << "[captcha]\nlifetime_seconds=0\n[mail]\nport=x\n"
                                             << "Konfiguration: captcha/lifetime_seconds muss eine ganze Zahl von 1 bis 604800 sein, nicht \"0\".";
        QTest::newRow("mail") << "[mail]\nport=x\n" << "Konfiguration: [mail] port: eine Zahl von 1 bis 65535 erwartet, nicht \"x\"";
        QTest::newRow("captcha required") << "[captcha]\nrequired=manchmal\n"
                                          << "Konfiguration: captcha/required muss auto, always oder never sein, nicht \"manchmal\".";
        QTest::newRow("error page host with a path") << "[captcha]\nerror_page_hosts=a.example, b.example/x\n"
                                                     << "Konfiguration: captcha/error_page_hosts: \"b.example/x\" ist kein Rechnername.";
        QTest::newRow("mails per hour") << "[mail]\nmax_per_recipient_per_hour=0\n"
                                        << "Konfiguration: [mail] max_per_recipient_per_hour: eine Zahl von 1 bis 1000000 erwartet, nicht \"0\"";
        // With the default sqlite driver the connection keys are not checked at all.
        QTest::newRow("sqlite ignores the connection") << "[database]\nport=nein\npassword_file=fehlt\n" << "";
        QTest::newRow("sqlite synchronous") << "[database]\nsqlite_synchronous=off\n"
                                            << "Konfiguration: database/sqlite_synchronous muss full oder normal sein, nicht \"off\".";
        QTest::newRow("retention days") << "[privacy]\ndefault_retention_days=3651\n"
                                        << "Konfiguration: privacy/default_retention_days muss eine ganze Zahl von 1 bis 3650 sein, nicht \"3651\".";
        QTest::newRow("notice file missing") << "[privacy]\nnotice_file=hinweis.html\n"
                                             << "Konfiguration: privacy/notice_file: %DIR%/hinweis.html ist keine lesbare Datei.";
        // A relative notice file is resolved against the configuration's directory; "pw" is
        // created there by configurationSections.
        QTest::newRow("notice file relative to the config") << "[privacy]\nnotice_file=pw\ndefault_retention_days=730\n" << "";
    }
    // Writes the row's INI beside a password file and reads it. Then it checks either the error
    // message or the values it yields.
    void configurationSections()
    {
        QFETCH(QString, ini);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QFile pw(dir.filePath(QStringLiteral("pw")));
        QVERIFY(pw.open(QIODevice::WriteOnly));
        // The trailing CRLF must be dropped: the expected password further down is "geheim"
        // without it.
        pw.write("geheim\r\n");
        pw.close();
        QFile f(dir.filePath(QStringLiteral("server.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini.toUtf8());
        f.close();
        ServerConfig c;
        QString message;
        // read() must succeed exactly for the rows that expect no error.
        QCOMPARE(ServerConfig::read(f.fileName(), &c, &message), error.isEmpty());
        if (!error.isEmpty()) {
            // The reason for an unreadable file is the system's.
            QVERIFY2(message.startsWith(QString(error).replace(QLatin1String("%DIR%"), dir.path())), qPrintable(message));
            return;
        }
        QVERIFY2(message.isEmpty(), qPrintable(message));
        // The privacy rows check only the resolved notice file path and the retention days.
        if (ini.startsWith(QLatin1String("[privacy]"))) {
            QCOMPARE(c.noticeFile, dir.filePath(QStringLiteral("pw")));
            QCOMPARE(c.defaultRetentionDays, 730);
            return;
        }
        // storeOptions() turns the configured driver into Qt's SQL driver name: sqlite becomes
        // QSQLITE and postgresql becomes QPSQL.
        const Store::Options o = c.storeOptions();
        // Rows without a driver stay on sqlite, which uses no host.
        if (c.databaseDriver == QLatin1String("sqlite")) {
            QCOMPARE(o.driver, QStringLiteral("QSQLITE"));
            QVERIFY(o.host.isEmpty());
            return;
        }
        QCOMPARE(o.driver, QStringLiteral("QPSQL"));
        QCOMPARE(o.host, QStringLiteral("db.example"));
        QCOMPARE(o.port, 5433);
        QCOMPARE(o.databaseName, QStringLiteral("quiz"));
        QCOMPARE(o.user, QStringLiteral("pruvex"));
        QCOMPARE(o.password, QStringLiteral("geheim"));
        QCOMPARE(c.mail.host, QStringLiteral("smtp.example"));
        QCOMPARE(c.mail.fromAddress, QStringLiteral("q@example.org"));
    }

    // Reads a configuration that covers several sections, then a broken one, then the sample file
    // shipped beside the program.
    void configurationFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("server.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[server]\nlisten=0.0.0.0:9090\nbase=/q\ntrusted_proxies=127.0.0.1, ::1\n"
                "[limits]\nmax_body_kb=64\nposts_per_minute=0\n"
                "[captcha]\nrequired=Always\nerror_page_hosts=Fehler.Example, b.example\n"
                "[mail]\nmax_per_recipient_per_hour=50\n");
        f.close();
        ServerConfig c;
        QString error;
        QVERIFY2(ServerConfig::read(path, &c, &error), qPrintable(error));
        QCOMPARE(c.host, QStringLiteral("0.0.0.0"));
        QCOMPARE(c.port, 9090);
        // A trailing slash is added to the base path.
        QCOMPARE(c.basePath, QStringLiteral("/q/"));
        // The list is split at commas and trimmed.
        QCOMPARE(c.trustedProxies, (QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("::1")}));
        QCOMPARE(c.maxBodyKb, 64);
        QCOMPARE(c.postsPerMinute, 0);
        // Keys left out keep their defaults, 500 questions and 10000 fields.
        QCOMPARE(c.maxQuestions, 500);
        QCOMPARE(c.maxFields, 10000);
        // "Always" is accepted in any case.
        QCOMPARE(c.captchaRequired, ServerConfig::CaptchaRequired::Always);
        // Host names are stored in lower case.
        QCOMPARE(c.errorPageHosts, (QStringList{QStringLiteral("fehler.example"), QStringLiteral("b.example")}));
        QCOMPARE(c.mail.maxPerRecipientPerHour, 50);

        // The same file is rewritten from the start with a single bad value.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[limits]\nmax_fields=viele\n");
        f.close();
        ServerConfig broken;
        QVERIFY(!ServerConfig::read(path, &broken, &error));
        // The message names the section and key, the allowed range and the text it got.
        QCOMPARE(error, QStringLiteral("Konfiguration: limits/max_fields muss eine ganze Zahl von 1 bis 10000000 sein, nicht \"viele\"."));
        // The sample configuration beside the program reads as the defaults.
        ServerConfig sample;
        // The shipped sample must read without error, and its values must equal these expected
        // settings.
        QVERIFY2(ServerConfig::read(QStringLiteral(PRUVEX_BIN_DIR "/pruvex-server.ini"), &sample, &error), qPrintable(error));
        QCOMPARE(sample.port, 8080);
        QCOMPARE(sample.postsPerMinute, 120);
        QCOMPARE(sample.captchaRequired, ServerConfig::CaptchaRequired::Auto);
        QVERIFY(sample.errorPageHosts.isEmpty());
        QCOMPARE(sample.mail.maxPerRecipientPerHour, 200);
    }
};

// QTEST_MAIN creates the application object and runs every private slot in order; each _data slot
// supplies the rows for the test of the same name.
QTEST_MAIN(TestServerHttp)
#include "tst_serverhttp.moc"
