/*
 * Parses an urlencoded form body into value lists per name, decoding values in the charset the
 * body's own "encoding" field names. parse first splits the body into raw byte pairs, then reads
 * the first "encoding" pair to set m_utf8, and only then decodes values, so it doesn't matter
 * where that field sits in the body. m_fields, m_order and m_count are kept in step by parse and
 * set.
 */
#include "formbody.h"

#include "handoff.h"
#include "textcodec.h"

#include <QByteArray>
#include <vector>

namespace {

// Percent-decoding with "+" as blank (a "+" of the text comes as "%2B").
QByteArray unescape(std::string_view s)
{
    QByteArray raw(s.data(), qsizetype(s.size()));
    // Blanks are made before percent-decoding, so "a+b%2Bc" gives "a b+c".
    raw.replace('+', ' ');
    return QByteArray::fromPercentEncoding(raw);
}

bool isAscii(const QByteArray &b)
{
    for (char c : b)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

} // namespace

FormBody::Status FormBody::parse(std::string_view body, int maxFields)
{
    std::vector<std::pair<QByteArray, QByteArray>> raw;
    size_t pos = 0;
    // The loop runs to pos == size so the last pair is read; an empty body or a trailing '&'
    // yields only empty pairs, which are skipped and not counted.
    while (pos <= body.size()) {
        size_t end = body.find('&', pos);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view pair = body.substr(pos, end - pos);
        if (!pair.empty()) {
            // Checked before appending: with maxFields 2 a third non-empty pair fails, and since
            // raw is local the members stay untouched.
            if (int(raw.size()) >= maxFields)
                return Status::TooManyFields;
            const size_t eq = pair.find('=');
            // A pair without '=' is all name with a null value, which decodes to an empty string.
            raw.emplace_back(unescape(pair.substr(0, eq)), eq == std::string_view::npos ? QByteArray() : unescape(pair.substr(eq + 1)));
        }
        pos = end + 1;
    }
    for (const auto &[name, value] : raw)
        if (name == "encoding") {
            // The page was written in UTF-8 exactly when its encoding names it.
            m_utf8 = TextCodec::namesUtf8(QString::fromLatin1(value));
            break;
        }
    auto text = [this](const QByteArray &b) {
        // On a non-UTF-8 page even pure ASCII goes through Handoff::decodeText; only on a UTF-8
        // page is the Latin-1 read final.
        if (isAscii(b))
            return m_utf8 ? QString::fromLatin1(b) : Handoff::decodeText(QString::fromLatin1(b));
        if (m_utf8)
            return QString::fromUtf8(b);
        return Handoff::decodeText(TextCodec::fromCodePage(b));
    };
    // Counts every pair, repeats included: "a=1&a=2&b=" gives 3, names a and b, with a holding
    // ["1","2"].
    m_count = int(raw.size());
    for (const auto &[name, value] : raw) {
        // Names are read as Latin-1 and never pass through the charset decoding that values get.
        const QString key = QString::fromLatin1(name);
        auto it = m_fields.find(key);
        if (it == m_fields.end()) {
            it = m_fields.insert(key, {});
            m_order << key;
        }
        it->append(text(value));
    }
    return Status::Ok;
}

QString FormBody::value(const QString &name) const
{
    const auto it = m_fields.constFind(name);
    return it == m_fields.constEnd() || it->isEmpty() ? QString() : it->first();
}

void FormBody::set(const QString &name, const QStringList &values)
{
    // A name holding 2 values set to 3 adds 1; an unknown name counts 0, so all its values are
    // added.
    m_count += int(values.size()) - int(m_fields.value(name).size());
    if (values.isEmpty()) {
        m_fields.remove(name);
        m_order.removeAll(name);
        return;
    }
    if (!m_fields.contains(name))
        m_order << name;
    m_fields.insert(name, values);
}
