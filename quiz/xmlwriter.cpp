#include "xmlwriter.h"

QByteArray XmlWriter::toUtf8() const
{
    return m_out.toUtf8();
}

void XmlWriter::indent()
{
    m_out.resize(m_out.size() + qsizetype(m_open.size()) * 2, QLatin1Char(' '));
}

void XmlWriter::startElement(const QString &name)
{
    indent();
    m_out += QLatin1Char('<') + name + u">\n";
    m_open.push_back(name);
    m_openEnd.push_back(m_out.size());
}

void XmlWriter::endElement()
{
    const QString name = m_open.back();
    const qsizetype contentStart = m_openEnd.back();
    m_open.pop_back();
    m_openEnd.pop_back();
    if (m_out.size() == contentStart) {
        // An element without children is written empty, like an empty value.
        m_out.chop(2);
        m_out += u"/>\n";
        return;
    }
    indent();
    m_out += u"</" + name + u">\n";
}

void XmlWriter::textElement(const QString &name, const QString &value)
{
    indent();
    m_out += QLatin1Char('<') + name;
    if (value.isEmpty()) {
        m_out += u"/>\n";
        return;
    }
    m_out += QLatin1Char('>');
    // Copies stretches between the characters that need a change. Every
    // change is at a character below U+0080 or at U+FFFE/U+FFFF, so a high
    // surrogate at the end of a stretch has no low one after it: it is
    // written as "?", as UTF-8 writes a lone surrogate, so that it cannot
    // pair with a low surrogate behind a character that is left out.
    const QChar *p = value.constData();
    const int n = value.size();
    int start = 0;
    auto flush = [&](int end) {
        if (end > start && p[end - 1].isHighSurrogate()) {
            m_out.append(p + start, end - 1 - start);
            m_out += QLatin1Char('?');
        } else {
            m_out.append(p + start, end - start);
        }
    };
    for (int i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c >= 0x20 && c != '&' && c != '<' && c != '>' && c != 0xFFFE && c != 0xFFFF)
            continue;
        if (c == '\t' || c == '\n')
            continue;
        flush(i);
        start = i + 1;
        switch (c) {
        case '&':
            m_out += u"&amp;";
            break;
        case '<':
            m_out += u"&lt;";
            break;
        case '>':
            m_out += u"&gt;";
            break;
        case '\r':
            // CR LF becomes CR CR LF; a parser turns it into two LF. A lone
            // CR would come back as LF, so it goes as a character reference,
            // which a parser delivers unchanged.
            if (i + 1 < n && p[i + 1] == QLatin1Char('\n'))
                m_out += u"\r\r";
            else
                m_out += u"&#13;";
            break;
        default:
            // Control characters other than tab and line breaks cannot stand
            // in an XML 1.0 document at all: a file holding one could never
            // be read again, so they are left out.
            break;
        }
    }
    flush(n);
    m_out += u"</" + name + u">\n";
}
