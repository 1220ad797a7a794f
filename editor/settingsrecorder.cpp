/*
 * Records the quiz's setting texts and colours as undo steps. The recorder holds a snapshot of
 * every value. Quiz change signals queue keys or colour indexes, and the first one schedules a
 * zero-delay timer, so all changes made before control returns to the event loop flush together.
 * flush compares the queued values with the snapshot, moves the snapshot forward and pushes one
 * command holding only the values that really differ. Pause is counted: while it is non-zero,
 * changes are ignored, and the outermost Pause ending takes a new snapshot and drops the queue.
 */
#include "settingsrecorder.h"

#include "quiz.h"
#include "settingschangecommand.h"

#include <QTimer>
#include <QUndoStack>
#include <algorithm>

SettingsRecorder::SettingsRecorder(Quiz &quiz, QUndoStack &stack, QObject *parent)
    : QObject(parent)
    , m_quiz(quiz)
    , m_stack(stack)
{
    takeSnapshot();
    connect(&m_quiz, &Quiz::settingChanged, this, &SettingsRecorder::onSettingChanged);
    connect(&m_quiz, &Quiz::colorChanged, this, &SettingsRecorder::onColorChanged);
}

void SettingsRecorder::takeSnapshot()
{
    m_texts.resize(size_t(Settings::count()));
    for (const SettingDef &def : Settings::all())
        m_texts[size_t(def.id)] = m_quiz.text(def.id);
    const auto &pairs = Colors::pairs();
    for (size_t i = 0; i < pairs.size(); ++i)
        m_colors[i] = m_quiz.color(QLatin1String(pairs[i].button));
    // pendingChanged is emitted only when queued entries are actually dropped.
    const bool hadPending = hasPending();
    m_pendingKeys.clear();
    m_pendingColors.clear();
    if (hadPending)
        emit pendingChanged();
}

void SettingsRecorder::onSettingChanged(SettingKey key)
{
    if (m_paused)
        return;
    const int i = int(key);
    if (std::find(m_pendingKeys.begin(), m_pendingKeys.end(), i) == m_pendingKeys.end())
        m_pendingKeys.push_back(i);
    schedule();
}

void SettingsRecorder::onColorChanged(const QString &button)
{
    if (m_paused)
        return;
    const auto &pairs = Colors::pairs();
    for (size_t i = 0; i < pairs.size(); ++i) {
        // A button name that belongs to no pair is ignored.
        if (button == QLatin1String(pairs[i].button)) {
            if (std::find(m_pendingColors.begin(), m_pendingColors.end(), int(i)) == m_pendingColors.end())
                m_pendingColors.push_back(int(i));
            schedule();
        }
    }
}

void SettingsRecorder::schedule()
{
    // One timer per batch; pendingChanged goes out once, at the batch's first change.
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        flush();
    });
    emit pendingChanged();
}

void SettingsRecorder::startNewStep()
{
    flush();
    m_newStep = true;
}

void SettingsRecorder::flush()
{
    if (!hasPending())
        return;
    // Sorting makes the step list settings and colours in index order, whatever order they changed
    // in.
    std::sort(m_pendingKeys.begin(), m_pendingKeys.end());
    std::sort(m_pendingColors.begin(), m_pendingColors.end());
    std::vector<SettingsChangeCommand::Setting> settings;
    for (int i : m_pendingKeys) {
        const QString now = m_quiz.text(SettingKey(i));
        // A value changed and changed back within one batch gives no entry, though the snapshot is
        // still updated.
        if (now != m_texts[size_t(i)])
            settings.push_back({SettingKey(i), m_texts[size_t(i)], now});
        m_texts[size_t(i)] = now;
    }
    std::vector<SettingsChangeCommand::Color> colors;
    for (int i : m_pendingColors) {
        const ColorValue now = m_quiz.color(QLatin1String(Colors::pairs()[size_t(i)].button));
        if (now != m_colors[size_t(i)])
            colors.push_back({i, m_colors[size_t(i)], now});
        m_colors[size_t(i)] = now;
    }
    m_pendingKeys.clear();
    m_pendingColors.clear();
    if (!settings.empty() || !colors.empty()) {
        // Only the first pushed step after startNewStep refuses to merge; a flush that pushes
        // nothing keeps m_newStep set.
        const bool joinsPrevious = !m_newStep;
        m_newStep = false;
        m_stack.push(new SettingsChangeCommand(m_quiz, *this, std::move(settings), std::move(colors), joinsPrevious));
    }
    // Emitted even when nothing was pushed, since the queue has just gone from filled to empty.
    emit pendingChanged();
}

SettingsRecorder::Pause::Pause(SettingsRecorder &r)
    : m_recorder(r)
{
    ++m_recorder.m_paused;
}

SettingsRecorder::Pause::~Pause()
{
    if (--m_recorder.m_paused == 0)
        m_recorder.takeSnapshot();
}
