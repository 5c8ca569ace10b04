#include "menubar/TraySquarePicture.h"

#include "menubar/TraySquareIconEngine.h"

#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

// All lengths below are in device pixels of a picture `p` pixels square.
struct Layout {
    double edge;      // width of the contrasting edge
    double outline;   // width of the battery's outline
    QRectF body;      // the battery without its terminal
    QRectF nub;       // the terminal
    QRectF inner;     // where the charge bar goes
    QRectF textBox;   // where the number goes
    QRectF plug;      // where the plug goes (external power only)
};

Layout layoutFor(double p, const TraySquarePicture& picture)
{
    Layout l;
    l.edge = std::max(1.0, std::round(p / 22.0));
    l.outline = std::max(1.0, std::round(p / 14.0));
    const bool withText = !picture.text.isEmpty();
    const bool plugAbove = withText && picture.kind == TraySquarePicture::Kind::ExternalPower;
    const double nubWidth = std::max(2.0, std::round(p * 0.09));
    const double width = p - 2 * l.edge - nubWidth;
    double height = std::round(p * (withText ? 0.68 : 0.56));
    double top = std::round((p - height) / 2);
    if (plugAbove) {
        // The plug sits on the battery's top right corner; the battery moves down to make room.
        top = std::round(p * 0.3);
        height = p - l.edge - top;
    }
    l.body = QRectF(l.edge, top, width, height);
    const double nubHeight = std::max(2.0, std::round(height * 0.4));
    l.nub = QRectF(l.body.right(), std::round(l.body.center().y() - nubHeight / 2), nubWidth, nubHeight);
    const double gap = p >= 20 ? std::max(1.0, std::round(l.outline / 2)) : 0;
    const double inset = l.outline + gap;
    l.inner = l.body.adjusted(inset, inset, -inset, -inset);
    // The number may run across the outline: its edge keeps the two apart.
    l.textBox = QRectF(l.edge, l.body.top() + l.outline, p - 2 * l.edge, l.body.height() - 2 * l.outline);
    if (plugAbove) {
        const double side = std::round(p * 0.46);
        l.plug = QRectF(p - l.edge - side, l.edge, side, side);
    } else {
        const double side = std::min(l.inner.height() + 2 * gap, l.inner.width());
        l.plug = QRectF(l.body.center().x() - side / 2, l.body.center().y() - side / 2, side, side);
    }
    return l;
}

// A plug pointing up, prongs first, in a square.
QPainterPath plugPath(const QRectF& box)
{
    const double s = box.width();
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    auto rect = [&](double x, double y, double w, double h) {
        path.addRect(QRectF(box.x() + x * s, box.y() + y * s, w * s, h * s));
    };
    rect(0.26, 0.0, 0.14, 0.3);    // prongs
    rect(0.60, 0.0, 0.14, 0.3);
    rect(0.14, 0.28, 0.72, 0.36);  // body
    rect(0.42, 0.62, 0.16, 0.38);  // cord
    return path.simplified();
}

// The number as an outline, scaled to the largest size that fits `box`, centred in it.
QPainterPath textPath(const QString& text, const QRectF& box)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(100);
    font.setWeight(QFont::Bold);
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF bounds = path.boundingRect();
    if (bounds.isEmpty())
        return QPainterPath();
    const double scale = std::min(box.width() / bounds.width(), box.height() / bounds.height());
    QTransform transform;
    transform.translate(box.center().x(), box.center().y());
    transform.scale(scale, scale);
    transform.translate(-bounds.center().x(), -bounds.center().y());
    return transform.map(path);
}

void drawWithEdge(QPainter& painter, const QPainterPath& path, const QColor& color, const QColor& edge,
                  double edgeWidth)
{
    painter.setPen(QPen(edge, 2 * edgeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
}

} // namespace

const QList<int>& TraySquarePicture::sizes()
{
    static const QList<int> list{16, 22, 24, 32, 48, 64};
    return list;
}

QImage TraySquarePicture::image(int size, double devicePixelRatio) const
{
    const int pixels = std::max(1, int(std::lround(size * devicePixelRatio)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const Layout l = layoutFor(pixels, *this);
    const QColor edge = edgeColor.isValid() ? edgeColor : QColor(Qt::white);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // The edge around the battery, and its inside in the edge colour, so the outline and the number
    // stand out whatever the panel's colour.
    QPainterPath battery;
    battery.addRect(l.body);
    battery.addRect(l.nub);
    battery = battery.simplified();
    painter.setPen(QPen(edge, 2 * l.edge, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(battery);
    QColor inside = edge;
    inside.setAlphaF(0.6f);
    painter.fillRect(l.body, inside);

    // The outline and the terminal.
    const double half = l.outline / 2;
    painter.setPen(QPen(outlineColor, l.outline, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawRect(l.body.adjusted(half, half, -half, -half));
    painter.fillRect(l.nub, outlineColor);

    if (kind == Kind::NoBattery) {
        const QRectF cross = l.inner.adjusted(l.inner.width() * 0.2, 0, -l.inner.width() * 0.2, 0);
        QPainterPath lines;
        lines.moveTo(cross.topLeft());
        lines.lineTo(cross.bottomRight());
        lines.moveTo(cross.topRight());
        lines.lineTo(cross.bottomLeft());
        const double width = std::max(1.5, l.outline * 1.2);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(edge, width + 2 * l.edge, Qt::SolidLine, Qt::RoundCap));
        painter.drawPath(lines);
        painter.setPen(QPen(outlineColor, width, Qt::SolidLine, Qt::RoundCap));
        painter.drawPath(lines);
        return image;
    }

    // The charge bar: lighter under a number, so the number stays the strongest shape.
    if (level > 0) {
        const double width = std::min(l.inner.width(), std::ceil(std::min(level, 1.0) * l.inner.width()));
        QColor bar = fillColor.isValid() ? fillColor : outlineColor;
        if (!text.isEmpty())
            bar.setAlphaF(bar.alphaF() * 0.45f);
        painter.fillRect(QRectF(l.inner.topLeft(), QSizeF(width, l.inner.height())), bar);
    }
    if (kind == Kind::ExternalPower)
        drawWithEdge(painter, plugPath(l.plug), outlineColor, edge, l.edge);
    if (!text.isEmpty())
        drawWithEdge(painter, textPath(text, l.textBox), outlineColor, edge, l.edge);
    return image;
}

QIcon TraySquarePicture::icon() const
{
    return QIcon(new TraySquareIconEngine(*this));
}

QString TraySquarePicture::numberText(const QString& statusText)
{
    // Plain character tests: the tray must not load a pattern engine for three shapes of text.
    const auto digits = [](QStringView text) {
        return !text.isEmpty()
            && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    const QStringView text(statusText);
    if (text.endsWith(u'%') && digits(text.chopped(1)))
        return text.chopped(1).toString();
    if (const qsizetype colon = text.indexOf(u':'); colon > 0) {
        QStringView hours = text.first(colon);
        const QStringView minutes = text.sliced(colon + 1);
        if (digits(hours) && minutes.size() == 2 && digits(minutes)) {
            while (hours.size() > 1 && hours.front() == u'0')
                hours = hours.sliced(1);
            return hours.toString() + QLatin1Char(':') + minutes.toString();
        }
    }
    if (digits(text))
        return statusText;
    return QString();
}
