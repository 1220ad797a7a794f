#pragma once

#include "rgbtohtml.h"
#include "settings.h"

#include <QObject>
#include <array>
#include <vector>

class Quiz;
class QUndoStack;

// Turns the changes of the quiz's settings and colours into undo steps. All
// that changes while one event is handled (a keystroke, a click, a dialog's
// OK, a colour taking over its edit's text) becomes one step, pushed when
// control returns to the event loop or when flush() is called. Changes made
// while the recorder is paused (a load, an undo) are not recorded.
class SettingsRecorder : public QObject
{
    Q_OBJECT

public:
    SettingsRecorder(Quiz &quiz, QUndoStack &stack, QObject *parent = nullptr);

    // Pushes the changes not yet recorded as one step.
    void flush();
    bool hasPending() const { return !m_pendingKeys.empty() || !m_pendingColors.empty(); }
    // The next step does not merge into the one before it.
    void startNewStep();

    // While a Pause lives, changes are not recorded; afterwards the recorder
    // takes the quiz's values as the new starting point. Changes not yet
    // flushed when it starts are dropped.
    class Pause
    {
    public:
        explicit Pause(SettingsRecorder &r);
        ~Pause();
        Pause(const Pause &) = delete;
        Pause &operator=(const Pause &) = delete;

    private:
        SettingsRecorder &m_recorder;
    };

signals:
    // hasPending() changed: the first change of a new step arrived, or the
    // changes were pushed or dropped.
    void pendingChanged();

private:
    void onSettingChanged(SettingKey key);
    void onColorChanged(const QString &button);
    void schedule();
    void takeSnapshot();

    Quiz &m_quiz;
    QUndoStack &m_stack;
    int m_paused = 0;
    bool m_scheduled = false;
    bool m_newStep = false;
    // The values as the last recorded step left them.
    std::vector<QString> m_texts;
    std::array<ColorValue, 8> m_colors{};
    std::vector<int> m_pendingKeys;
    std::vector<int> m_pendingColors;
};
