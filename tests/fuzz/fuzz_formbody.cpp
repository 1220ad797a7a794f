// The posted form: any body parses within its field limit, and a form as a
// browser sends it (UTF-8 page, or windows-1252 page with "&#N;" for what
// the code page cannot hold) reads back with the texts that were typed.

#include "formbody.h"
#include "fuzzsupport.h"
#include "textcodec.h"

#include <QSet>

namespace {

constexpr int kMaxFields = 64;

// The browser's encoding of a typed text for the page's charset.
QByteArray browserBytes(const QString &text, bool utf8)
{
    if (utf8)
        return text.toUtf8();
    QByteArray bytes;
    for (const char32_t cp : text.toUcs4()) {
        if (cp < 0x80) { // the same in the code page; spares a converter per character
            bytes += char(cp);
            continue;
        }
        const QString c = QString::fromUcs4(&cp, 1);
        const QByteArray b = TextCodec::toCodePage(c);
        bytes += b == "?" && c != QLatin1String("?") ? QByteArray("&#") + QByteArray::number(uint(cp)) + ';' : b;
    }
    return bytes;
}

QByteArray field(const char *name, const QByteArray &value)
{
    return QByteArray(name) + '=' + value.toPercentEncoding().replace("%20", "+");
}

void checkAnyBody(const QByteArray &bytes)
{
    FormBody form;
    const auto status = form.parse(std::string_view(bytes.constData(), size_t(bytes.size())), kMaxFields);
    int pieces = 0;
    for (const QByteArray &piece : bytes.split('&'))
        pieces += piece.isEmpty() ? 0 : 1;
    if (status == FormBody::Status::TooManyFields) {
        if (pieces <= kMaxFields)
            FuzzSupport::fail("a body within the field limit is refused");
        return;
    }
    if (form.fieldCount() != pieces)
        FuzzSupport::fail("the field count differs from the fields sent");
    const QStringList names = form.names();
    if (QSet<QString>(names.begin(), names.end()).size() != names.size())
        FuzzSupport::fail("a field name is listed twice");
    qsizetype values = 0;
    for (const QString &name : names) {
        if (!form.has(name) || form.values(name).isEmpty() || form.value(name) != form.values(name).first())
            FuzzSupport::fail("a listed field has no value");
        values += form.values(name).size();
    }
    if (values != form.fieldCount())
        FuzzSupport::fail("values are lost or invented");
}

void checkRoundTrip(const QString &typed, bool utf8)
{
    // In a windows-1252 page a typed "&#" is ambiguous: the browser sends
    // it as it is, the same as a reference it wrote itself.
    if (!utf8 && typed.contains(QLatin1String("&#")))
        return;
    const QByteArray body = field("encoding", utf8 ? "utf-8" : "iso-8859-1") + '&' + field("text", browserBytes(typed, utf8)) +
                            '&' + field("text", browserBytes(typed.toUpper(), utf8)) + "&empty=";
    FormBody form;
    if (form.parse(std::string_view(body.constData(), size_t(body.size())), kMaxFields) != FormBody::Status::Ok)
        FuzzSupport::fail("a form of four fields is refused");
    if (form.isUtf8() != utf8)
        FuzzSupport::fail("the page's charset is misread");
    if (form.values(QStringLiteral("text")) != QStringList{typed, typed.toUpper()})
        FuzzSupport::fail("a typed text reads back changed");
    if (!form.has(QStringLiteral("empty")) || !form.value(QStringLiteral("empty")).isEmpty())
        FuzzSupport::fail("an empty field is lost");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzSupport::bytesOf(data, size);
    checkAnyBody(bytes);
    const QString typed = QString::fromUtf8(bytes);
    checkRoundTrip(typed, true);
    checkRoundTrip(typed, false);
    return 0;
}
