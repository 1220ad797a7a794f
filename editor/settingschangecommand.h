#pragma once

#include "rgbtohtml.h"
#include "settings.h"

#include <QUndoCommand>
#include <vector>

class Quiz;
class SettingsRecorder;

// One undo step over the quiz's settings and colours: the values that one
// action of the user changed, before and after. Typing into one field merges
// into the step before it while that step changed only the same field.
class SettingsChangeCommand : public QUndoCommand
{
public:
    struct Setting {
        SettingKey key;
        QString before, after; // flags as "-1" or "0"
    };
    struct Color {
        int pair; // index into Colors::pairs()
        ColorValue before, after;
    };

    // The change has happened already: the first redo does nothing.
    // joinsPrevious: the step may merge into the one before it.
    SettingsChangeCommand(Quiz &quiz, SettingsRecorder &recorder, std::vector<Setting> settings, std::vector<Color> colors,
                          bool joinsPrevious);

    static constexpr int kId = 0x5e77;
    int id() const override { return kId; }
    bool mergeWith(const QUndoCommand *other) override;
    void undo() override;
    void redo() override;

    const std::vector<Setting> &settings() const { return m_settings; }
    const std::vector<Color> &colors() const { return m_colors; }

private:
    void apply(bool after);
    void updateText();
    // The one text setting this step changed, when it may take more typing.
    const Setting *typedSetting() const;

    Quiz &m_quiz;
    SettingsRecorder &m_recorder;
    std::vector<Setting> m_settings;
    std::vector<Color> m_colors;
    bool m_joinsPrevious;
    bool m_done = true;
};
