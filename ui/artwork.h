#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The program's own pictures: SVG files compiled in from data/pruvex.qrc,
// sharp in every size and on high-resolution screens.
namespace Artwork {

// The emblem, data/pruvex.svg.
QIcon appIcon();
// A toolbar or menu icon by name (a file ":/icons/NAME.svg"); an unknown name
// gives a neutral icon.
QIcon icon(const QString &name);
// The picture of the splash window, 516 by 315, without the version.
QPixmap splash();
// The banner of the about box.
QPixmap aboutPicture();
// A small sample of the captcha the page shows.
QPixmap captchaSample();
// The sketch of a styled button and input field on the tab "CSS / Buttons".
QPixmap cssIllustration();

} // namespace Artwork
