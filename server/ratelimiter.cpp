/*
 * Caps posts per client address per minute, either by counting in the shared store or with an
 * in-memory window of kSlots time slots per address, kept under a mutex.
 */
#include "ratelimiter.h"

#include "store.h"

bool RateLimiter::allow(const QString &address, qint64 nowMs)
{
    // A limit of zero or less turns limiting off.
    if (m_perMinute <= 0)
        return true;
    if (m_shared)
        return m_shared->countPost(m_keys ? m_keys(address) : QStringList{address}, nowMs, m_perMinute);
    const qint64 slotMs = 60000 / kSlots;
    const qint64 slot = nowMs / slotMs;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Addresses silent for a minute are forgotten, so the table stays small.
    if (nowMs - m_lastSweep > 60000) {
        for (auto it = m_windows.begin(); it != m_windows.end();) {
            qint64 newest = 0;
            for (qint64 s : it->slotStart)
                newest = qMax(newest, s);
            // An entry goes once even its newest slot has left the window.
            it = newest + kSlots <= slot ? m_windows.erase(it) : std::next(it);
        }
        m_lastSweep = nowMs;
    }
    Window &w = m_windows[address];
    int total = 0;
    for (int i = 0; i < kSlots; ++i)
        if (w.slotStart[i] > slot - kSlots)
            total += w.count[i];
    // A refused post is not counted, so retrying does not extend the block.
    if (total >= m_perMinute)
        return false;
    const int i = int(slot % kSlots);
    // The ring index is shared by slots kSlots apart, so a stale one is reset before counting.
    if (w.slotStart[i] != slot) {
        w.slotStart[i] = slot;
        w.count[i] = 0;
    }
    ++w.count[i];
    return true;
}
