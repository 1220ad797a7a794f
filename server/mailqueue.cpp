#include "mailqueue.h"

#include "mailrecipients.h"
#include "mailreport.h"
#include "store.h"

#include <QDateTime>

namespace {

// How long a process may take for one send before another one may take
// the mail over; well above libcurl's time-out.
constexpr qint64 leaseMs = 5 * 60 * 1000;
constexpr qint64 maxPauseMs = 60 * 60 * 1000;
constexpr int pollMs = 1000;

QString refusedNote(const QStringList &refused)
{
    return refused.isEmpty() ? QString() : QStringLiteral("nicht erlaubt: ") + refused.join(QLatin1String(", "));
}

QString joinDetail(const QString &answer, const QString &note)
{
    if (note.isEmpty())
        return answer;
    return answer.isEmpty() ? note : answer + QStringLiteral("; ") + note;
}

} // namespace

MailQueue::MailQueue(Store &store, const MailSettings &settings)
    : m_store(store)
    , m_settings(settings)
    , m_sender(settings)
{
}

MailQueue::~MailQueue()
{
    stop();
}

QString MailQueue::describe(const MailSettings &s)
{
    if (s.host.isEmpty())
        return QStringLiteral("nicht eingerichtet: es wird keine Mail verschickt");
    if (s.allowedRecipients.trimmed().isEmpty())
        return QStringLiteral("aus: keine erlaubten Empfänger eingetragen (allowed_recipients), es wird keine Mail verschickt");
    return QStringLiteral("eingerichtet: Mails an die erlaubten Empfänger");
}

void MailQueue::submit(qint64 id, const QString &formId, const QString &recipients)
{
    if (!m_settings.sendsMail())
        return;
    const MailRecipients::Split split = MailRecipients(m_settings.allowedRecipients).split(recipients);
    if (split.allowed.isEmpty() && split.refused.isEmpty())
        return;
    for (const QString &r : split.refused)
        qWarning("Formular %s: Empfänger %s ist nicht erlaubt und bekommt keine Mail", qUtf8Printable(formId),
                 qUtf8Printable(r.left(200)));
    const bool queued = !split.allowed.isEmpty();
    QString error;
    if (!m_store.setMailState(id, queued ? QStringLiteral("queued") : QStringLiteral("refused"), refusedNote(split.refused),
                              queued ? std::optional<qint64>(QDateTime::currentMSecsSinceEpoch()) : std::nullopt, &error)) {
        qWarning("Formular %s: der Mailauftrag lässt sich nicht speichern: %s", qUtf8Printable(formId), qUtf8Printable(error));
        return;
    }
    if (!split.allowed.isEmpty()) {
        std::lock_guard lock(m_mutex);
        m_pending = true;
        m_wake.notify_one();
    }
}

void MailQueue::start()
{
    if (!m_settings.sendsMail() || m_thread.joinable())
        return;
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
}

void MailQueue::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_wake.notify_one();
    }
    if (m_thread.joinable())
        m_thread.join();
}

void MailQueue::run()
{
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            if (m_stopping)
                break;
            // Other processes queue mails too: look again every second.
            m_wake.wait_for(lock, std::chrono::milliseconds(pollMs), [this] { return m_stopping || m_pending; });
            if (m_stopping)
                break;
            m_pending = false;
        }
        while (processOne()) {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                break;
        }
    }
}

bool MailQueue::processOne()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    Store::DueMail mail;
    switch (m_store.takeDueMail(now, leaseMs, &mail)) {
    case Store::TakeMail::None:
        return false;
    case Store::TakeMail::Lost:
        return true; // another process was faster; look for the next one
    case Store::TakeMail::Taken:
        break;
    }
    MailReport::Input input;
    input.formId = mail.formId;
    input.time = mail.time;
    input.subject = mail.subject;
    input.right = mail.right;
    input.scored = mail.scored;
    input.questions = mail.questions;
    input.address = mail.address;

    // The allow-list is applied again: it may have changed since the form came.
    const MailRecipients::Split split = MailRecipients(m_settings.allowedRecipients).split(mail.recipients);
    QString state;
    QString detail;
    std::optional<qint64> next;
    if (split.allowed.isEmpty()) {
        state = QStringLiteral("refused");
        detail = refusedNote(split.refused);
    } else {
        const MailMessage message = MailReport::message(input, m_settings.fromName, m_settings.fromAddress, split.allowed);
        const MailSender::Result result = m_sender.send(split.allowed, message.toBytes());
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        const qint64 pause = qMin<qint64>(maxPauseMs, qint64(m_settings.retryFirstSeconds) * 1000 << qMin(mail.attempt - 1, 20));
        QDateTime created = QDateTime::fromString(input.time, Qt::ISODateWithMs);
        const qint64 giveUpAt = (created.isValid() ? created.toMSecsSinceEpoch() : now) + qint64(m_settings.retryForSeconds) * 1000;
        detail = joinDetail(result.answer, refusedNote(split.refused));
        if (result.outcome == MailSender::Outcome::Sent) {
            state = QStringLiteral("sent");
        } else if (result.outcome == MailSender::Outcome::Permanent || after + pause > giveUpAt) {
            state = QStringLiteral("failed");
            qWarning("Formular %s: Mail nach %d Versuch(en) nicht zugestellt: %s", qUtf8Printable(input.formId), mail.attempt,
                     qUtf8Printable(result.answer));
        } else {
            state = QStringLiteral("queued");
            next = after + pause;
        }
    }
    QString error;
    if (!m_store.setMailState(mail.id, state, detail.left(1000), next, &error))
        qWarning("Formular %s: der Mailstatus lässt sich nicht speichern: %s", qUtf8Printable(input.formId), qUtf8Printable(error));
    return true;
}
