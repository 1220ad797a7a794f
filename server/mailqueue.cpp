/*
 * Carries each stored form result toward its mail: submit() checks the recipients against the
 * allow-list and either marks the result queued under the hourly bound per recipient, or defers it
 * to an hourly digest. A worker thread, started by start() and joined by stop() or the destructor,
 * wakes on submit() or every second. It takes due mails and digests from the store under a lease,
 * sends them, and writes back sent, failed, refused or a later retry time. m_mutex guards only
 * m_stopping and m_pending; the mails themselves live in the store, which other processes share.
 */
#include "mailqueue.h"

#include "mailrecipients.h"
#include "mailreport.h"
#include "store.h"

#include <QDateTime>

namespace {

// How long a process may take for one send before another one may take
// the mail over; well above libcurl's time-out.
constexpr qint64 leaseMs = 5 * 60 * 1000;
// Upper bound of the doubling pause between tries, one hour.
constexpr qint64 maxPauseMs = 60 * 60 * 1000;
constexpr int pollMs = 1000;
// How long a deferred result waits for its digest; it also lengthens a digest's time before giving
// up.
constexpr qint64 digestAfterMs = 60 * 60 * 1000;
// A digest lists at most this many results; the rest follow an hour later.
constexpr int digestMaxEntries = 1000;

// What the result mail shows of a stored submission.
MailReport::Input reportInput(const Store::Result &r)
{
    MailReport::Input in;
    in.formId = r.formId;
    in.time = r.time;
    in.subject = r.subject;
    in.right = r.right;
    in.scored = r.scored;
    in.questions = r.questions;
    in.address = r.address;
    return in;
}

// Empty when nothing was refused, so joinDetail() then leaves the answer as it is.
QString refusedNote(const QStringList &refused)
{
    return refused.isEmpty() ? QString() : QStringLiteral("nicht erlaubt: ") + refused.join(QLatin1String(", "));
}

// For example, answer "250 OK" with note "nicht erlaubt: a@b" gives "250 OK; nicht erlaubt: a@b";
// an empty answer gives the note alone.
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
    , m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

MailQueue::~MailQueue()
{
    stop();
}

// The text is chosen in order: no host first, then an empty allow-list, and only then the hourly
// bound.
QString MailQueue::describe(const MailSettings &s)
{
    if (s.host.isEmpty())
        return QStringLiteral("nicht eingerichtet: es wird keine Mail verschickt");
    if (s.allowedRecipients.trimmed().isEmpty())
        return QStringLiteral("aus: keine erlaubten Empfänger eingetragen (allowed_recipients), es wird keine Mail verschickt");
    return QStringLiteral("eingerichtet: Mails an die erlaubten Empfänger, höchstens %1 je Empfänger und Stunde"
                          " (max_per_recipient_per_hour), darüber eine Sammelmail je Stunde")
        .arg(s.maxPerRecipientPerHour);
}

void MailQueue::submit(qint64 id, const QString &formId, const QString &recipients)
{
    if (!m_settings.sendsMail())
        return;
    const MailRecipients::Split split = MailRecipients(m_settings.allowedRecipients).split(recipients);
    // With no recipients at all nothing is stored and the result keeps its mail state.
    if (split.allowed.isEmpty() && split.refused.isEmpty())
        return;
    for (const QString &r : split.refused)
        qWarning("Formular %s: Empfänger %s ist nicht erlaubt und bekommt keine Mail", qUtf8Printable(formId),
                 qUtf8Printable(r.left(200)));
    QString error;
    // Every recipient was refused, so the result is marked refused at once and no send is queued.
    if (split.allowed.isEmpty()) {
        if (!m_store.setMailState(id, QStringLiteral("refused"), refusedNote(split.refused), std::nullopt, &error))
            qWarning("Formular %s: der Mailauftrag lässt sich nicht speichern: %s", qUtf8Printable(formId), qUtf8Printable(error));
        return;
    }
    // Beyond the hourly bound of any of its recipients the result waits
    // for the digest, so that no form, from however many addresses, floods
    // a mailbox.
    const qint64 now = m_clock();
    bool reserved = false;
    // A false return is a storage failure; a true return with reserved false means the hourly
    // bound is reached.
    if (!m_store.reserveMail(split.allowed, now, m_settings.maxPerRecipientPerHour, &reserved, &error)) {
        qWarning("Formular %s: der Mailauftrag lässt sich nicht speichern: %s", qUtf8Printable(formId), qUtf8Printable(error));
        return;
    }
    if (reserved) {
        if (!m_store.setMailState(id, QStringLiteral("queued"), refusedNote(split.refused), now, &error)) {
            qWarning("Formular %s: der Mailauftrag lässt sich nicht speichern: %s", qUtf8Printable(formId), qUtf8Printable(error));
            return;
        }
    } else {
        const QString detail = joinDetail(QStringLiteral("mehr als %1 Mails in einer Stunde an einen der Empfänger; kommt mit der Sammelmail")
                                              .arg(m_settings.maxPerRecipientPerHour),
                                          refusedNote(split.refused));
        if (!m_store.deferMail(id, split.allowed, now, digestAfterMs, detail, &error))
            qWarning("Formular %s: der Mailauftrag lässt sich nicht speichern: %s", qUtf8Printable(formId), qUtf8Printable(error));
        return;
    }
    // Only a queued mail wakes the worker; a deferred or refused one waits for the next poll.
    std::lock_guard lock(m_mutex);
    m_pending = true;
    m_wake.notify_one();
}

void MailQueue::start()
{
    // Without mail settings no thread runs, and a second call while the thread lives does nothing.
    if (!m_settings.sendsMail() || m_thread.joinable())
        return;
    // Cleared so that a queue stopped and joined before can be started again.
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
    // Waits for a send in progress to end, since the flag is checked only between mails.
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
        // Drains everything due before sleeping again, checking between mails whether to stop.
        while (processOne()) {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                break;
        }
    }
}

bool MailQueue::processOne()
{
    const qint64 now = m_clock();
    Store::DueMail mail;
    // The lease lets another process take the mail over if this one dies mid-send.
    switch (m_store.takeDueMail(now, leaseMs, &mail)) {
    case Store::TakeMail::None:
        return processDigest();
    case Store::TakeMail::Lost:
        return true; // another process was faster; look for the next one
    case Store::TakeMail::Taken:
        break;
    }
    const MailReport::Input input = reportInput(mail);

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
        const qint64 after = m_clock();
        // The pause doubles per attempt: with retryFirstSeconds 60, attempt 1 waits 60 s and
        // attempt 3 waits 240 s, capped at an hour; the shift stops at 20.
        const qint64 pause = qMin<qint64>(maxPauseMs, qint64(m_settings.retryFirstSeconds) * 1000 << qMin(mail.attempt - 1, 20));
        QDateTime created = QDateTime::fromString(input.time, Qt::ISODateWithMs);
        // The time to give up counts from when the result was stored, or from now if its time does
        // not parse.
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
    // Detail is cut to 1000 characters before it is stored.
    if (!m_store.setMailState(mail.id, state, detail.left(1000), next, &error))
        qWarning("Formular %s: der Mailstatus lässt sich nicht speichern: %s", qUtf8Printable(input.formId), qUtf8Printable(error));
    // True even after a failed store write, so run() keeps looking for due mails.
    return true;
}

bool MailQueue::processDigest()
{
    const qint64 now = m_clock();
    Store::Digest digest;
    // A digest takes at most digestMaxEntries results; the count left over goes in the mail as
    // digest.remaining.
    switch (m_store.takeDueDigest(now, leaseMs, digestMaxEntries, &digest)) {
    case Store::TakeMail::None:
        return false;
    case Store::TakeMail::Lost:
        return true;
    case Store::TakeMail::Taken:
        break;
    }
    QString state;
    QString detail;
    std::optional<qint64> retryAt;
    const QString day = QDateTime::fromMSecsSinceEpoch(now, Qt::UTC).toString(QStringLiteral("dd.MM.yyyy HH:mm 'UTC'"));
    // The recipient may have left the allow-list since the results were deferred.
    if (!MailRecipients(m_settings.allowedRecipients).allows(digest.recipient)) {
        state = QStringLiteral("refused");
        detail = refusedNote({digest.recipient});
    } else {
        QList<MailReport::Input> inputs;
        for (const Store::DueMail &m : std::as_const(digest.entries))
            inputs << reportInput(m);
        const MailMessage message =
            MailReport::digest(inputs, digest.remaining, m_settings.maxPerRecipientPerHour, m_settings.fromName, m_settings.fromAddress,
                               digest.recipient);
        const MailSender::Result result = m_sender.send({digest.recipient}, message.toBytes());
        const qint64 after = m_clock();
        const qint64 pause = qMin<qint64>(maxPauseMs, qint64(m_settings.retryFirstSeconds) * 1000 << qMin(digest.attempt - 1, 20));
        // An empty entry list yields a default time that does not parse, so the start falls back
        // to now.
        QDateTime oldest = QDateTime::fromString(digest.entries.value(0).time, Qt::ISODateWithMs);
        // The digest was meant to wait digestAfterMs, so that wait is added before the retry
        // window starts.
        const qint64 giveUpAt =
            (oldest.isValid() ? oldest.toMSecsSinceEpoch() : now) + digestAfterMs + qint64(m_settings.retryForSeconds) * 1000;
        detail = QStringLiteral("mit der Sammelmail vom %1: %2").arg(day, result.answer);
        if (result.outcome == MailSender::Outcome::Sent) {
            state = QStringLiteral("sent");
        } else if (result.outcome == MailSender::Outcome::Permanent || after + pause > giveUpAt) {
            state = QStringLiteral("failed");
            qWarning("Sammelmail an %s nach %d Versuch(en) nicht zugestellt: %s", qUtf8Printable(digest.recipient), digest.attempt,
                     qUtf8Printable(result.answer));
        } else {
            // The state stays empty here; only the retry time and the note go to the store.
            retryAt = after + pause;
            detail = QStringLiteral("Sammelmail noch nicht zugestellt, neuer Versuch folgt: %1").arg(result.answer);
        }
    }
    QString error;
    // The digest is finished through the taker value that takeDueDigest() filled in.
    if (!m_store.finishDigest(digest.taker, state, detail.left(1000), retryAt, &error))
        qWarning("Sammelmail an %s: der Mailstatus lässt sich nicht speichern: %s", qUtf8Printable(digest.recipient),
                 qUtf8Printable(error));
    return true;
}
