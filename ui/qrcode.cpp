/*
 * Turns text into a square Matrix of dark and light modules through libqrencode, then draws that
 * matrix either as a raster image or as SVG, with the quiet zone added on every side. The second
 * image overload picks the smallest whole module size that reaches a minimum width and hands it to
 * the first. svg wraps the path built by svgPath. A null matrix gives a null image.
 */
#include "qrcode.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace QrCode {

Matrix encode(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    Matrix m;
    // The unique_ptr owns the libqrencode result, so QRcode_free runs on every return.
    std::unique_ptr<QRcode, void (*)(QRcode *)> code(QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0, QR_ECLEVEL_M),
                                                     QRcode_free);
    if (!code || code->width <= 0)
        return m;
    m.size = code->width;
    m.dark.resize(m.size * m.size);
    // Bit 0 of each byte is the module's colour; the other bits describe
    // what the module is for.
    for (int i = 0; i < m.size * m.size; ++i)
        m.dark[i] = code->data[i] & 1;
    return m;
}

QImage image(const Matrix &m, int moduleSize)
{
    if (m.isNull() || moduleSize < 1)
        return {};
    // For example, 21 modules at 3 pixels each gives (21 + 8) * 3 = 87 pixels a side.
    const int side = (m.size + 2 * kQuietZone) * moduleSize;
    QImage img(side, side, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int y = 0; y < m.size; ++y)
        for (int x = 0; x < m.size; ++x)
            if (m.at(x, y))
                p.fillRect((x + kQuietZone) * moduleSize, (y + kQuietZone) * moduleSize, moduleSize, moduleSize, Qt::black);
    return img;
}

QImage image(const Matrix &m, int minimumPixels, int *moduleSize)
{
    const int modules = m.size + 2 * kQuietZone;
    // Rounds up: 21 modules span 29 with the quiet zone, so 200 pixels gives (200 + 28) / 29 = 7,
    // and the image is 203 pixels wide.
    const int size = m.isNull() ? 0 : qMax(1, (minimumPixels + modules - 1) / modules);
    if (moduleSize)
        *moduleSize = size;
    return image(m, size);
}

QString svgPath(const Matrix &m)
{
    // One rectangle for each run of dark modules in a row.
    QString d;
    for (int y = 0; y < m.size; ++y) {
        for (int x = 0; x < m.size;) {
            if (!m.at(x, y)) {
                ++x;
                continue;
            }
            int run = 1;
            while (x + run < m.size && m.at(x + run, y))
                ++run;
            // Traces the run's outline: a run of 3 at x 2, y 0 becomes "M6 4h3v1h-3z".
            d += QStringLiteral("M%1 %2h%3v1h-%3z").arg(x + kQuietZone).arg(y + kQuietZone).arg(run);
            x += run;
        }
    }
    return d;
}

QString svg(const Matrix &m, int pixelSize, bool standalone)
{
    const int side = m.size + 2 * kQuietZone;
    QString s;
    if (standalone)
        s += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    s += QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %1\"").arg(side);
    if (pixelSize > 0)
        s += QStringLiteral(" width=\"%1\" height=\"%1\"").arg(pixelSize);
    s += QStringLiteral(" shape-rendering=\"crispEdges\"><rect width=\"%1\" height=\"%1\" fill=\"#fff\"/>"
                        "<path fill=\"#000\" d=\"%2\"/></svg>")
             .arg(side)
             .arg(svgPath(m));
    if (standalone)
        s += QLatin1Char('\n');
    return s;
}

} // namespace QrCode
