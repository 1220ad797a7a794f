#pragma once

#include "embeddedview.h"

#include <QElapsedTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QtTest>
#include <memory>
#include <optional>

// Runs a script in the page of a view, in the program's own script world
// (which sees the document even where the page's scripts are off), and
// returns its value; an invalid QVariant when no answer came in 10 s.
inline QVariant evalJs(EmbeddedView *view, const QString &script)
{
    auto result = std::make_shared<std::optional<QVariant>>();
    view->webView()->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [result](const QVariant &v) { *result = v; });
    QElapsedTimer clock;
    clock.start();
    while (!result->has_value() && clock.elapsed() < 10000)
        QTest::qWait(10);
    return result->value_or(QVariant());
}

// Waits until a script of the program's world has seen the page draw two
// more frames: what a script just changed (a scroll) is on screen then.
inline bool waitForFrames(EmbeddedView *view)
{
    evalJs(view, QStringLiteral("window.pruvexFramed = false; requestAnimationFrame(function () {"
                                " requestAnimationFrame(function () { window.pruvexFramed = true; }); }); true"));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000)
        if (evalJs(view, QStringLiteral("window.pruvexFramed === true")).toBool())
            return true;
    return false;
}

// Gives the page ms of its own time: frames that a script of the program's
// world counts must be drawn (a timer would not run where the page's
// scripts are off). The page's timers that were due before have run by
// then, and the page is still the one loaded, since leaving it would take
// that world's count along.
inline bool pageTimePassed(EmbeddedView *view, int ms)
{
    evalJs(view, QStringLiteral("window.pruvexTimer = false; (function () { var start = performance.now();"
                                " function frame() { if (performance.now() - start >= %1) window.pruvexTimer = true;"
                                " else requestAnimationFrame(frame); } requestAnimationFrame(frame); })(); true")
                     .arg(ms));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms + 10000)
        if (evalJs(view, QStringLiteral("window.pruvexTimer === true")).toBool())
            return true;
    return false;
}
