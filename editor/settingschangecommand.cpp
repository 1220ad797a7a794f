#include "settingschangecommand.h"

#include "quiz.h"
#include "settingsrecorder.h"

#include <algorithm>

SettingsChangeCommand::SettingsChangeCommand(Quiz &quiz, SettingsRecorder &recorder, std::vector<Setting> settings,
                                             std::vector<Color> colors, bool joinsPrevious)
    : m_quiz(quiz)
    , m_recorder(recorder)
    , m_settings(std::move(settings))
    , m_colors(std::move(colors))
    , m_joinsPrevious(joinsPrevious)
{
    updateText();
}

void SettingsChangeCommand::updateText()
{
    if (!m_colors.empty())
        setText(QStringLiteral("Farbe ändern"));
    else if (m_settings.size() == 1)
        setText(QStringLiteral("Einstellung ändern"));
    else
        setText(QStringLiteral("Einstellungen ändern"));
}

const SettingsChangeCommand::Setting *SettingsChangeCommand::typedSetting() const
{
    if (!m_colors.empty() || m_settings.size() != 1)
        return nullptr;
    return Settings::def(m_settings.front().key).kind == SettingKind::Flag ? nullptr : &m_settings.front();
}

bool SettingsChangeCommand::mergeWith(const QUndoCommand *other)
{
    const auto *next = static_cast<const SettingsChangeCommand *>(other);
    const Setting *typed = typedSetting();
    if (!typed || !next->m_joinsPrevious)
        return false;
    // More typing into the same field, or that field's colour taking over
    // its text when the field is left.
    const ColorPair *pair = Colors::pairOfEdit(typed->key);
    for (const Setting &s : next->m_settings)
        if (s.key != typed->key)
            return false;
    for (const Color &c : next->m_colors)
        if (!pair || &Colors::pairs()[size_t(c.pair)] != pair)
            return false;

    for (const Setting &s : next->m_settings)
        m_settings.front().after = s.after;
    m_colors = next->m_colors;
    updateText();
    // A step that ends where it started changes nothing and is dropped.
    const bool unchanged = m_settings.front().before == m_settings.front().after &&
                           std::all_of(m_colors.begin(), m_colors.end(), [](const Color &c) { return c.before == c.after; });
    setObsolete(unchanged);
    return true;
}

void SettingsChangeCommand::undo()
{
    apply(false);
}

void SettingsChangeCommand::redo()
{
    if (m_done) {
        m_done = false; // pushed after the change itself
        return;
    }
    apply(true);
}

void SettingsChangeCommand::apply(bool after)
{
    SettingsRecorder::Pause pause(m_recorder);
    // Colours first: a colour writes its text into its edit, and the text
    // the step recorded must win.
    for (const Color &c : m_colors)
        m_quiz.setColor(QLatin1String(Colors::pairs()[size_t(c.pair)].button), after ? c.after : c.before);
    for (const Setting &s : m_settings) {
        const QString &value = after ? s.after : s.before;
        if (Settings::def(s.key).kind == SettingKind::Flag)
            m_quiz.setFlag(s.key, value == Settings::flagText(true));
        else
            m_quiz.setText(s.key, value);
    }
}
