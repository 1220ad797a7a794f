#pragma once

#include <QByteArray>
#include <QString>

// "pruvex-cli publish": logs in to a quiz server, sends a project file
// through its publishing API and logs out again. Plain libcurl, so that the
// tool stays a QtCore program and runs without an event loop.
namespace Publish {

struct Request
{
    QString server;   // the base address ("http://host/quiz/v13/") or its quiz.php
    QString user;
    QString password;
    QByteArray project;
    QString replace;  // the id of a published quiz to replace
    QString codes, open, close, minutes; // the access rules, as given; empty: not sent
};

// The server's JSON answer in *answer; false with a German message in
// *error (the server's own when it sent one).
bool run(const Request &request, QByteArray *answer, QString *error);

// The base address for a server address as the user gives it; empty when
// it is no http or https address.
QString baseAddress(const QString &server);

} // namespace Publish
