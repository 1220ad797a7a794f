// The results area: Meine Quizze, Ergebnisse, Abgabe and the exports.

#include "adminarea.h"

void addQuizPages(AdminArea &area)
{
    // Meine Quizze: the teacher's published quizzes (an admin's: all).
    area.get(QString(), [&area](AdminRequest &r) {
        QString error;
        const QList<Store::Published> quizzes = area.store().publishedQuizzes(r.user.admin ? 0 : r.user.id, &error);
        if (!error.isEmpty()) {
            area.sendUnavailable(r, error);
            return;
        }
        QString body;
        if (quizzes.isEmpty())
            body = QStringLiteral("<p>Sie haben noch kein Quiz veröffentlicht.</p>");
        for (const Store::Published &q : quizzes)
            body += QStringLiteral("<p><a href=\"%1\">%2</a></p>").arg(AdminHtml::escape(r.url(QStringLiteral("quiz/") + q.id)), AdminHtml::escape(q.title));
        area.sendPage(r, 200, QStringLiteral("Meine Quizze"), body);
    });
}
