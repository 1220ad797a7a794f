#include "artwork.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

// The resources live in a static library; nothing else would pull them in.
static void initArtworkResources()
{
    Q_INIT_RESOURCE(pruvex);
}

namespace {

const QString kEmblem = QStringLiteral(":/pruvex.svg");

void ensureResources()
{
    static const bool done = (initArtworkResources(), true);
    Q_UNUSED(done);
}

qreal screenScale()
{
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    return qMax<qreal>(1.0, dpr);
}

// Renders a picture at its own size for the current screens, with the emblem
// in the given place when there is one.
QPixmap render(const QString &name, const QRectF &emblem = QRectF())
{
    ensureResources();
    QSvgRenderer svg(QStringLiteral(":/icons/%1.svg").arg(name));
    const QSize size = svg.defaultSize();
    const qreal dpr = screenScale();
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    svg.render(&p, QRectF(QPointF(0, 0), size));
    if (!emblem.isNull())
        QSvgRenderer(kEmblem).render(&p, emblem);
    return pixmap;
}

} // namespace

namespace Artwork {

QIcon appIcon()
{
    ensureResources();
    return QIcon(kEmblem);
}

QIcon icon(const QString &name)
{
    ensureResources();
    const QString file = QStringLiteral(":/icons/%1.svg").arg(name);
    return QIcon(QFile::exists(file) ? file : QStringLiteral(":/icons/neutral.svg"));
}

QPixmap splash()
{
    return render(QStringLiteral("splash"), QRectF(52, 78, 120, 120));
}

QPixmap aboutPicture()
{
    return render(QStringLiteral("about"), QRectF(20, 19, 72, 72));
}

QPixmap captchaSample()
{
    return render(QStringLiteral("captcha"));
}

QPixmap cssIllustration()
{
    return render(QStringLiteral("css-buttons"));
}

} // namespace Artwork
