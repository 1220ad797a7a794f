#pragma once

#include <QImage>
#include <QString>
#include <QVector>

// A QR code of a text (an address), made with libqrencode, as a picture
// for the screen and a PNG file, and as SVG for pages and print. Every
// picture has the quiet zone of 4 modules that readers need around it.
namespace QrCode {

constexpr int kQuietZone = 4;

// The modules of one code, dark or light, row by row; size 0 when the text
// could not be encoded (too long, out of memory).
struct Matrix {
    int size = 0;
    QVector<bool> dark;
    bool at(int x, int y) const { return dark[y * size + x]; }
    bool isNull() const { return size == 0; }
};

// Error correction level M (15 %), 8-bit mode, the text as UTF-8.
Matrix encode(const QString &text);

// Black on white, moduleSize pixels a module, quiet zone included.
QImage image(const Matrix &m, int moduleSize);
// The image at least minimumPixels wide, in whole pixels per module.
QImage image(const Matrix &m, int minimumPixels, int *moduleSize);

// An SVG document (or, with standalone false, an <svg> element for a
// page) in module units, quiet zone included; one path for the dark
// modules. pixelSize sets width and height (0: none, the page decides).
QString svg(const Matrix &m, int pixelSize = 0, bool standalone = true);
// The path data of the dark modules, offset by the quiet zone.
QString svgPath(const Matrix &m);

} // namespace QrCode
