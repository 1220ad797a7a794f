#include "xmlelement.h"
#include "outofmemory.h"

#include <QFile>
#include <QHash>
#include <QStringConverter>
#include <QXmlStreamReader>

#include <new>
#include <algorithm>
#include <optional>
#include <utility>

XmlElement::~XmlElement()
{
    // The lists of children are taken apart one level at a time, so that no
    // destructor runs deeper than one element, however deeply the file
    // nested them: each list gives up the lists of its elements before it
    // goes.
    if (children.empty())
        return;
    std::vector<std::vector<XmlElement>> pending;
    pending.push_back(std::move(children));
    while (!pending.empty()) {
        std::vector<XmlElement> level = std::move(pending.back());
        pending.pop_back();
        for (XmlElement &c : level)
            if (!c.children.empty())
                pending.push_back(std::move(c.children));
    }
}

const XmlElement *XmlElement::child(const QString &childName) const
{
    for (const XmlElement &c : children)
        if (c.name == childName)
            return &c;
    return nullptr;
}

XmlElement *XmlElement::child(const QString &childName)
{
    return const_cast<XmlElement *>(std::as_const(*this).child(childName));
}

QString XmlElement::attribute(QStringView attributeName) const
{
    for (const auto &a : attributes)
        if (a.first == attributeName)
            return a.second;
    return {};
}

bool XmlElement::readText(QString *out) const
{
    if (!children.empty())
        return false;
    *out = text;
    return true;
}

bool XmlElement::takeText(QString *out)
{
    if (!children.empty())
        return false;
    *out = std::exchange(text, QString());
    return true;
}

namespace {

// A document type declaration that declares entities: a "<!DOCTYPE" that a
// "<!ENTITY" follows. The program's files need none, and such a file is
// refused before it is parsed, whatever else is wrong with it.
bool declaresEntities(QByteArrayView text)
{
    const qsizetype d = text.indexOf("<!DOCTYPE");
    return d >= 0 && text.indexOf("<!ENTITY", d) >= 0;
}

bool declaresEntities(QStringView text)
{
    const qsizetype d = text.indexOf(QLatin1String("<!DOCTYPE"));
    return d >= 0 && text.indexOf(QLatin1String("<!ENTITY"), d) >= 0;
}

// The encoding named in the XML declaration at the start of data, or an
// empty name when there is none; false when the declaration cannot be read.
bool declaredEncoding(const QByteArray &data, QByteArray *name)
{
    name->clear();
    // "<?xml-stylesheet" and the like are instructions, not the declaration.
    if (!data.startsWith("<?xml") || data.size() < 6 || !(data[5] == ' ' || data[5] == '\t' || data[5] == '\r' || data[5] == '\n'))
        return true;
    const qsizetype end = data.indexOf("?>");
    if (end < 0)
        return false;
    const QByteArray decl = data.left(end);
    qsizetype i = decl.indexOf("encoding");
    if (i < 0)
        return true;
    i += 8;
    auto skipBlanks = [&] {
        while (i < decl.size() && (decl[i] == ' ' || decl[i] == '\t' || decl[i] == '\r' || decl[i] == '\n'))
            ++i;
    };
    skipBlanks();
    if (i >= decl.size() || decl[i] != '=')
        return false;
    ++i;
    skipBlanks();
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\''))
        return false;
    const char quote = decl[i++];
    const qsizetype close = decl.indexOf(quote, i);
    if (close < 0)
        return false;
    *name = decl.mid(i, close - i);
    return true;
}

// Whether an encoding declared after a byte-order mark names the mark's
// encoding. A file whose mark and declaration disagree says two things
// about its bytes and is refused, as Qt refuses it.
bool agreesWithMark(const QByteArray &name, QStringConverter::Encoding mark)
{
    if (name.isEmpty())
        return true;
    const std::optional<QStringConverter::Encoding> named = QStringConverter::encodingForName(name.constData());
    if (!named)
        return false;
    if (*named == mark)
        return true;
    // "UTF-16" and "UTF-32" leave the byte order to the mark.
    return (*named == QStringConverter::Utf16 && (mark == QStringConverter::Utf16LE || mark == QStringConverter::Utf16BE))
        || (*named == QStringConverter::Utf32 && (mark == QStringConverter::Utf32LE || mark == QStringConverter::Utf32BE));
}

// The document as text, and whether it may be parsed at all. The program's
// own files are UTF-8; any other encoding comes from a byte-order mark or
// the declaration. The byte-order mark is not part of the text: a second
// U+FEFF at its start stays a character.
struct Input {
    bool ok = true;
    // Decoded from an encoding other than UTF-8.
    bool decoded = false;
    QString text;
};

Input prepareInput(const QByteArray &data)
{
    Input in;
    const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(data, u'<');
    QByteArray name;
    auto decodeUtf8 = [&](QByteArrayView bytes) {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        in.text = decoder(bytes);
        in.ok = in.ok && !decoder.hasError();
    };
    if (bom && *bom == QStringConverter::Utf8) {
        in.ok = declaredEncoding(data.mid(3), &name) && agreesWithMark(name, *bom);
        if (in.ok)
            decodeUtf8(QByteArrayView(data).sliced(3));
        return in;
    }
    if (bom) {
        // The declaration is read after decoding, where it is plain text.
        QStringDecoder decoder(*bom);
        in.text = decoder(data);
        in.decoded = true;
        const qsizetype end = in.text.indexOf(u"?>");
        const QByteArray head = (end < 0 ? in.text : in.text.left(end + 2)).toUtf8();
        in.ok = !decoder.hasError() && declaredEncoding(head, &name) && agreesWithMark(name, *bom);
        return in;
    }
    if (!declaredEncoding(data, &name)) {
        in.ok = false;
        return in;
    }
    if (name.isEmpty() || name.compare("UTF-8", Qt::CaseInsensitive) == 0) {
        decodeUtf8(data);
        return in;
    }
    QStringDecoder decoder(name.constData());
    if (!decoder.isValid()) {
        in.ok = false;
        return in;
    }
    in.text = decoder(data);
    in.decoded = true;
    in.ok = !decoder.hasError();
    return in;
}

// Whether the text holds only characters that XML allows: no control
// characters but tab and line breaks, no U+FFFE or U+FFFF. Qt lets a few of
// them through in places; the program refuses them wherever they stand.
bool allowedCharacters(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 ? (u != '\t' && u != '\n' && u != '\r') : (u >= 0xFFFE))
            return false;
    }
    return true;
}

QString entitiesReason()
{
    return QStringLiteral("Die Datei deklariert Entitäten; solche Dateien werden nicht gelesen.");
}

// Builds the tree from Qt's reader. An element that holds elements keeps no
// text; the children of the stream's element go to the stream as they end.
class TreeBuilder
{
public:
    TreeBuilder(QString *reason, const XmlChildStream *stream)
        : m_reason(reason)
        , m_stream(stream)
    {
    }

    bool build(QXmlStreamReader &reader, XmlElement *root)
    {
        XmlElement doc;
        bool haveRoot = false;
        while (!reader.atEnd()) {
            switch (reader.readNext()) {
            case QXmlStreamReader::DTD:
                if (!reader.entityDeclarations().isEmpty())
                    return refuse(entitiesReason());
                break;
            case QXmlStreamReader::StartElement:
                if (m_open.size() >= size_t(XmlLimits::kMaxDepth))
                    return refuse(QStringLiteral("Die Elemente der Datei sind tiefer als %1 Ebenen verschachtelt.").arg(XmlLimits::kMaxDepth));
                if (m_open.empty()) {
                    doc.name = nameOf(reader.name());
                    haveRoot = true;
                    m_open.push_back({&doc, true, m_stream && m_stream->path.isEmpty()});
                } else {
                    open(nameOf(reader.name()));
                }
                for (const QXmlStreamAttribute &a : reader.attributes())
                    m_open.back().element->attributes.emplace_back(nameOf(a.qualifiedName()), a.value().toString());
                break;
            case QXmlStreamReader::EndElement:
                m_open.pop_back();
                handOver();
                break;
            case QXmlStreamReader::Characters:
                if (!m_open.empty() && !m_open.back().holdsElements())
                    m_open.back().element->text += reader.text();
                break;
            case QXmlStreamReader::EntityReference:
                // Left unresolved by Qt (declared in an outside file):
                // loading without its text would lose it silently.
                return refuse(QStringLiteral("Die Datei verweist auf die Entität \"%1\", die nicht aufgelöst werden kann.")
                                  .arg(reader.name().toString()));
            default:
                break;
            }
        }
        if (reader.hasError() || !haveRoot) {
            m_syntaxLine = reader.hasError() ? reader.lineNumber() : 0;
            m_syntaxError = reader.hasError() ? reader.errorString() : QString();
            return false;
        }
        *root = std::move(doc);
        return true;
    }

private:
    struct Open {
        XmlElement *element;
        // On the stream's path: the document element, or the first child
        // of the path's name in an element on the path.
        bool onPath;
        // The element whose children are handed over as they end.
        bool streams;
        // It has handed over a child, and so holds elements.
        bool handedOver = false;

        bool holdsElements() const { return handedOver || !element->children.empty(); }
    };

    // Opens a child of the current element.
    void open(QString name)
    {
        Open &parent = m_open.back();
        parent.element->text.clear();
        std::vector<XmlElement> &siblings = parent.element->children;
        siblings.emplace_back();
        XmlElement *e = &siblings.back();
        e->name = std::move(name);
        bool onPath = false;
        const size_t level = m_open.size();
        if (m_stream && parent.onPath && level <= size_t(m_stream->path.size()) && e->name == m_stream->path[qsizetype(level - 1)])
            onPath = std::as_const(*parent.element).child(e->name) == e;
        m_open.push_back({e, onPath, onPath && size_t(m_stream->path.size()) == level});
    }

    // An element has ended: a child of the streamed element goes to the
    // stream and out of the tree.
    void handOver()
    {
        if (m_open.empty() || !m_open.back().streams)
            return;
        std::vector<XmlElement> &children = m_open.back().element->children;
        m_stream->take(children.back());
        children.pop_back();
        m_open.back().handedOver = true;
    }

    // Element names repeat: each distinct name is allocated once and shared.
    QString nameOf(QStringView name)
    {
        const auto it = m_names.constFind(name);
        if (it != m_names.cend())
            return *it;
        QString s = name.toString();
        if (m_names.size() < 4096)
            m_names.insert(QStringView(s), s);
        return s;
    }

    bool refuse(const QString &text)
    {
        if (m_reason)
            *m_reason = text;
        return false;
    }

public:
    qint64 m_syntaxLine = 0;
    QString m_syntaxError;

private:
    QString *m_reason;
    const XmlChildStream *m_stream;
    std::vector<Open> m_open;
    QHash<QStringView, QString> m_names;
};

bool parseXmlStreaming(const QByteArray &data, XmlElement *root, QString *reason, const XmlChildStream *stream,
                       qint64 *syntaxLine = nullptr, QString *syntaxError = nullptr)
{
    if (reason)
        reason->clear();
    if (syntaxLine)
        *syntaxLine = 0;
    if (syntaxError)
        syntaxError->clear();
    try {
        if (data.size() > XmlLimits::kMaxFileBytes) {
            if (reason)
                *reason = QStringLiteral("Die Datei ist größer als %1 MB.").arg(XmlLimits::kMaxFileBytes / (1024 * 1024));
            return false;
        }
        const Input in = prepareInput(data);
        // A file that declares entities is refused for them, whatever else
        // is wrong with it.
        const bool entities = in.ok ? declaresEntities(QStringView(in.text))
                                    : declaresEntities(QByteArrayView(data)) || (in.decoded && declaresEntities(QStringView(in.text)));
        if (entities) {
            if (reason)
                *reason = entitiesReason();
            return false;
        }
        // A U+FEFF after the byte-order mark is text before the document
        // element.
        if (!in.ok || in.text.startsWith(QChar(0xFEFF)) || !allowedCharacters(in.text))
            return false;
        // The text is decoded already: Qt's reader ignores the declared
        // encoding of a string.
        QXmlStreamReader reader(in.text);
        TreeBuilder builder(reason, stream);
        const bool built = builder.build(reader, root);
        if (!built) {
            if (syntaxLine)
                *syntaxLine = builder.m_syntaxLine;
            if (syntaxError)
                *syntaxError = builder.m_syntaxError;
        }
        return built;
    } catch (const std::bad_alloc &) {
        if (reason)
            *reason = OutOfMemory::reading();
        return false;
    }
}

} // namespace

bool parseXml(const QByteArray &data, XmlElement *root, QString *reason)
{
    return parseXmlStreaming(data, root, reason, nullptr);
}

bool parseXml(const QByteArray &data, XmlElement *root, QString *reason, const XmlChildStream &stream)
{
    return parseXmlStreaming(data, root, reason, &stream);
}

bool parseXml(const QByteArray &data, XmlElement *root, QString *reason, const XmlChildStream &stream, qint64 *syntaxLine,
              QString *syntaxError)
{
    return parseXmlStreaming(data, root, reason, &stream, syntaxLine, syntaxError);
}

SizeLimitedRead readAtMost(QIODevice &device, qint64 limit, QByteArray *data)
{
    // In pieces up to one byte past the limit: a device that gives no size
    // (a pipe, /dev/zero) is bounded all the same.
    QByteArray out;
    if (!device.isSequential())
        out.reserve(qsizetype(std::min(device.size() - device.pos(), limit) + 1));
    constexpr qint64 kChunk = 1 << 20;
    for (;;) {
        const qint64 room = limit + 1 - out.size();
        if (room <= 0)
            return SizeLimitedRead::TooLarge;
        const qsizetype old = out.size();
        out.resize(old + qsizetype(std::min(kChunk, room)));
        const qint64 n = device.read(out.data() + old, out.size() - old);
        if (n < 0)
            return SizeLimitedRead::Failed;
        out.resize(old + qsizetype(n));
        if (n == 0)
            break;
    }
    *data = std::move(out);
    return SizeLimitedRead::Ok;
}

bool readXmlFile(const QString &path, QByteArray *data, QString *reason)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = f.errorString();
        return false;
    }
    try {
        switch (readAtMost(f, XmlLimits::kMaxFileBytes, data)) {
        case SizeLimitedRead::Ok:
            return true;
        case SizeLimitedRead::TooLarge:
            if (reason)
                *reason = QStringLiteral("Die Datei ist größer als %1 MB.").arg(XmlLimits::kMaxFileBytes / (1024 * 1024));
            return false;
        case SizeLimitedRead::Failed:
            if (reason)
                *reason = QStringLiteral("Die Datei kann nicht gelesen werden: ") + f.errorString();
            return false;
        }
    } catch (const std::bad_alloc &) {
        if (reason)
            *reason = OutOfMemory::reading();
    }
    return false;
}
