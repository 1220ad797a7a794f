/*
 * Keeps one quiz's state: a text slot and a flag slot per setting row, indexed by the key's value,
 * eight colour values mirroring the colour settings, the questions and the address list. Setters
 * emit their signal only on a real change. setColor writes a colour's text, and colorToButton
 * reads it back. takeFrom adopts a finished load, then reports every difference.
 */
#include "quiz.h"

#include <QtGlobal>

namespace Colors {

// Built once on first call; the index of a pair is also the index of its value in m_colors, and
// colorsFromTexts walks this order.
const std::array<ColorPair, 8> &pairs()
{
    static const std::array<ColorPair, 8> kPairs = {{
        {SettingKey::edtHGColor, "cboBGColor", true},
        {SettingKey::edtHeaderColor, "cboHeadingColor", true},
        {SettingKey::edtTextColor, "cboTextColor", true},
        {SettingKey::edtTabColor, "cboTabColor", true},
        {SettingKey::edtHintergrundButton, "cboColorHGButton", false},
        {SettingKey::edtFarbeButton, "cboButtonColor", false},
        {SettingKey::edtHGFormField, "cboHGFormField", false},
        {SettingKey::edtColorFormField, "cboColorFormField", false},
    }};
    return kPairs;
}

const ColorPair *pairOfButton(const QString &button)
{
    for (const ColorPair &p : pairs())
        if (button == QLatin1String(p.button))
            return &p;
    return nullptr;
}

const ColorPair *pairOfEdit(SettingKey edit)
{
    for (const ColorPair &p : pairs())
        if (edit == p.edit)
            return &p;
    return nullptr;
}

} // namespace Colors

namespace {
// The position of the button in pairs(), or -1 when no pair has that name.
int buttonIndex(const QString &button)
{
    const auto &p = Colors::pairs();
    for (size_t i = 0; i < p.size(); ++i)
        if (button == QLatin1String(p[i].button))
            return int(i);
    return -1;
}
} // namespace

Quiz::Quiz(QObject *parent)
    : QObject(parent)
{
    const auto &defs = Settings::all();
    // Both vectors get a slot per setting; a flag's text slot stays empty and a text's flag slot
    // stays false.
    m_texts.resize(defs.size());
    m_flags.resize(defs.size(), false);
    for (size_t i = 0; i < defs.size(); ++i) {
        const QString initial = QString::fromUtf8(defs[i].initial);
        // Only the initial "-1" turns a flag on; "0" or anything else leaves it off.
        if (defs[i].kind == SettingKind::Flag)
            m_flags[i] = initial == QLatin1String("-1");
        else
            m_texts[i] = initial;
    }
    // Before any load the buttons show the colours of the initial texts.
    const auto &p = Colors::pairs();
    // Assigned directly, so the constructor emits no colorChanged; a rejected initial text gives
    // black.
    for (size_t i = 0; i < p.size(); ++i)
        m_colors[i] = Colors::valueOf(text(p[i].edit));
    m_formMailers << Settings::initialFormMailer();
}

Quiz::~Quiz() = default;

QString Quiz::text(SettingKey key) const
{
    // Flags answer from m_flags, so their text slot is never read.
    if (Settings::def(key).kind == SettingKind::Flag)
        return Settings::flagText(m_flags[size_t(key)]);
    return m_texts[size_t(key)];
}

void Quiz::setText(SettingKey key, const QString &value)
{
    const size_t i = size_t(key);
    // Flags go through setFlag; an equal value emits nothing.
    if (Settings::def(key).kind == SettingKind::Flag || m_texts[i] == value)
        return;
    m_texts[i] = value;
    emit settingChanged(key);
}

void Quiz::setFlagAt(SettingKey key, bool on)
{
    // No kind check here; setFlag does it before calling.
    if (m_flags[size_t(key)] == on)
        return;
    m_flags[size_t(key)] = on;
    emit settingChanged(key);
}

void Quiz::setFlag(SettingKey key, bool on)
{
    if (Settings::def(key).kind != SettingKind::Flag)
        return;
    // The key is set first, then its partner cleared, so up to two settingChanged signals follow;
    // turning one off leaves the other as it is.
    setFlagAt(key, on);
    // rdBegin and rdEnd are the two radio buttons of one group.
    if (on && key == SettingKey::rdBegin)
        setFlagAt(SettingKey::rdEnd, false);
    else if (on && key == SettingKey::rdEnd)
        setFlagAt(SettingKey::rdBegin, false);
}

ExtSettings Quiz::extSettings() const
{
    ExtSettings e;
    e.encoding = text(SettingKey::encoding);
    e.projectProperties.author = text(SettingKey::ProjectSettings_author);
    e.projectProperties.comment = text(SettingKey::ProjectSettings_comment);
    e.projectProperties.title = text(SettingKey::ProjectSettings_title);
    e.projectProperties.company = text(SettingKey::ProjectSettings_company);
    e.projectProperties.url = text(SettingKey::ProjectSettings_url);
    e.errorPages.IPErrorPage = text(SettingKey::IPErrorPage);
    e.errorPages.FileErrorPage = text(SettingKey::FileErrorPage);
    e.errorPages.CaptchaErrorPage = text(SettingKey::CaptchaErrorPage);
    return e;
}

void Quiz::setExtSettings(const ExtSettings &e)
{
    setText(SettingKey::encoding, e.encoding);
    setText(SettingKey::ProjectSettings_author, e.projectProperties.author);
    setText(SettingKey::ProjectSettings_comment, e.projectProperties.comment);
    setText(SettingKey::ProjectSettings_title, e.projectProperties.title);
    setText(SettingKey::ProjectSettings_company, e.projectProperties.company);
    setText(SettingKey::ProjectSettings_url, e.projectProperties.url);
    setText(SettingKey::IPErrorPage, e.errorPages.IPErrorPage);
    setText(SettingKey::FileErrorPage, e.errorPages.FileErrorPage);
    setText(SettingKey::CaptchaErrorPage, e.errorPages.CaptchaErrorPage);
}

ColorValue Quiz::color(const QString &button) const
{
    const int i = buttonIndex(button);
    Q_ASSERT(i >= 0);
    // With assertions off, an unknown button reads as 0.
    return i < 0 ? 0 : m_colors[size_t(i)];
}

void Quiz::setColor(const QString &button, ColorValue value)
{
    const int i = buttonIndex(button);
    Q_ASSERT(i >= 0);
    if (i < 0 || m_colors[size_t(i)] == value)
        return;
    m_colors[size_t(i)] = value;
    // colorChanged fires before the edit's text follows, so a listener still sees the old text.
    emit colorChanged(button);
    // ComboToColor: the button writes its colour into its edit.
    setText(Colors::pairs()[size_t(i)].edit, Colors::textOf(value));
}

void Quiz::colorToButton(SettingKey edit)
{
    // Example: an edit holding "12345" is rejected and gives 0; if the button was not black,
    // setColor then overwrites the edit with "000000".
    if (const ColorPair *p = Colors::pairOfEdit(edit))
        setColor(QLatin1String(p->button), Colors::valueOf(text(edit)));
}

void Quiz::colorsFromTexts()
{
    for (const ColorPair &p : Colors::pairs())
        colorToButton(p.edit);
}

void Quiz::notifyQuestionsChanged()
{
    emit questionsChanged();
}

void Quiz::setFormMailers(const QStringList &list)
{
    // An equal list emits nothing.
    if (m_formMailers == list)
        return;
    m_formMailers = list;
    emit formMailersChanged();
}

void Quiz::copySettingsFrom(const Quiz &other)
{
    m_texts = other.m_texts;
    m_flags = other.m_flags;
    m_colors = other.m_colors;
    m_formMailers = other.m_formMailers;
}

void Quiz::takeFrom(Quiz &other)
{
    const auto &defs = Settings::all();
    std::vector<int> changed;
    // Differences are collected before assignment, since afterwards both sides match.
    for (size_t i = 0; i < defs.size(); ++i)
        if (m_texts[i] != other.m_texts[i] || m_flags[i] != other.m_flags[i])
            changed.push_back(int(i));
    std::vector<int> changedColors;
    for (size_t i = 0; i < m_colors.size(); ++i)
        if (m_colors[i] != other.m_colors[i])
            changedColors.push_back(int(i));
    const bool mailersChanged = m_formMailers != other.m_formMailers;

    m_texts = other.m_texts;
    m_flags = other.m_flags;
    m_colors = other.m_colors;
    m_formMailers = other.m_formMailers;
    // After the swap other holds this quiz's old questions, which clear destroys.
    m_questions.swapWith(other.m_questions);
    other.m_questions.clear();

    // Signals come only after all state is assigned, so slots read a consistent quiz;
    // questionsChanged is always emitted.
    if (mailersChanged)
        emit formMailersChanged();
    // SettingKey(i) is valid because a key's value is its row index.
    for (int i : changed)
        emit settingChanged(SettingKey(i));
    for (int i : changedColors)
        emit colorChanged(QString::fromLatin1(Colors::pairs()[size_t(i)].button));
    emit questionsChanged();
}
