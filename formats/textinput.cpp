/*
 * Turns a bank file's bytes into text by trying, in order, a byte-order mark, the zero-byte
 * pattern of unmarked UTF-16, strict UTF-8 and then the Windows-1252 code page. Afterwards any
 * text holding a NUL is rejected. Decoded::message carries either the reason for a failure or the
 * remark about the fallback, and ok is set only once every check has passed. toCrLf is independent
 * of decoding and rewrites line breaks only.
 */
#include "textinput.h"

#include "textcodec.h"
#include "xmlelement.h"

#include <QStringDecoder>

namespace TextInput {

namespace {

// UTF-16 without a byte-order mark: text of the Latin script has a zero in
// every other byte. Returns the byte order, or nothing.
std::optional<QStringConverter::Encoding> guessUtf16(const QByteArray &bytes)
{
    // Only an even number of bytes, at most the first 4096, is examined, so bytes[i + 1] stays in
    // range; for example, 9 bytes give n = 8, four pairs.
    const qsizetype n = std::min<qsizetype>(bytes.size() & ~qsizetype(1), 4096);
    if (n < 2)
        return std::nullopt;
    qsizetype evenZero = 0, oddZero = 0;
    for (qsizetype i = 0; i < n; i += 2) {
        evenZero += bytes[i] == 0;
        oddZero += bytes[i + 1] == 0;
    }
    const qsizetype pairs = n / 2;
    // Little-endian needs zero odd bytes in at least 60% of the pairs and zero even bytes in under
    // 10%, in integer arithmetic; with 100 pairs that is oddZero >= 60 and evenZero <= 9.
    // Big-endian mirrors the test.
    if (oddZero * 10 >= pairs * 6 && evenZero * 10 < pairs)
        return QStringConverter::Utf16LE;
    if (evenZero * 10 >= pairs * 6 && oddZero * 10 < pairs)
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

} // namespace

Decoded decode(const QByteArray &bytes)
{
    Decoded d;
    // The size is checked before any conversion, so an oversized file is never decoded.
    if (bytes.size() > XmlLimits::kMaxFileBytes) {
        d.message = QStringLiteral("Die Datei ist größer als %1 MB.").arg(XmlLimits::kMaxFileBytes / (1024 * 1024));
        return d;
    }
    std::optional<QStringConverter::Encoding> enc = QStringConverter::encodingForData(bytes);
    if (!enc)
        enc = guessUtf16(bytes);
    if (enc) {
        // A stateless decoder converts the whole buffer in one call, and hasError then reports any
        // invalid sequence in it.
        QStringDecoder decoder(*enc, QStringConverter::Flag::Stateless);
        d.text = decoder(bytes);
        if (decoder.hasError()) {
            d.message = QStringLiteral("Die Datei ist als %1 gekennzeichnet, enthält aber ungültige Zeichen.")
                            .arg(QString::fromLatin1(QStringConverter::nameForEncoding(*enc)));
            // Cleared so that a failure hands back no partly decoded text.
            d.text.clear();
            return d;
        }
    } else {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        d.text = utf8(bytes);
        if (utf8.hasError()) {
            // The fallback sets a message but still reaches ok = true: here the message is a
            // remark, not an error.
            d.text = TextCodec::fromCodePage(bytes);
            d.message = QStringLiteral("Die Datei ist kein gültiges UTF-8 und wurde als Windows-1252 gelesen.");
        }
    }
    // This runs after every decoding path, the fallback included; the line is the count of LFs
    // before the first NUL plus one, so a NUL in the third line follows two LFs and gives 3.
    const qsizetype nul = d.text.indexOf(QChar(0));
    if (nul >= 0) {
        const qsizetype line = QStringView(d.text).first(nul).count(QLatin1Char('\n')) + 1;
        d.text.clear();
        d.message = QStringLiteral("Zeile %1: Die Datei enthält Binärdaten und ist keine Textdatei.").arg(line);
        return d;
    }
    d.ok = true;
    return d;
}

QString toCrLf(const QString &text)
{
    // Text without any break comes back unchanged, with no copy built.
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString out;
    // The extra sixteenth leaves room for the CRs that lone LFs gain.
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A CR followed by an LF consumes both, so CR LF stays one break instead of becoming two.
        if (c == QLatin1Char('\r')) {
            out += QLatin1String("\r\n");
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1String("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace TextInput
