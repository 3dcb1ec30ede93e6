// Draws the base dialog's pictures into a folder: draw_dialog_images <folder>.
// - MAP_TOOLS.png: 48 x 47, 24-bit colour on white: a document with a
//   magnifying glass and a pencil, the dialogs' header picture;
// - BBtnOK.png, BBtnCancel.png: 36 x 18, 16 colours: two 18 x 18 glyphs side
//   by side (normal, disabled) on the olive that buttons treat as
//   transparent: a green tick and a red cross.
// The glyphs are drawn without smoothing so that they keep to the 16 colours.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

const QColor Olive(128, 128, 0);
const QColor DisabledShadow(255, 255, 255);
const QColor DisabledInk(128, 128, 128);

QPen PenOf(const QColor& colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

QImage MapTools()
{
    QImage image(48, 47, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // The document with a folded corner and lines of text.
    QPainterPath page;
    page.moveTo(6, 3);
    page.lineTo(28, 3);
    page.lineTo(36, 11);
    page.lineTo(36, 43);
    page.lineTo(6, 43);
    page.closeSubpath();
    p.setPen(QPen(QColor(60, 60, 60), 1.2));
    p.setBrush(QColor(250, 250, 235));
    p.drawPath(page);
    p.drawPolyline(QPolygonF({ QPointF(28, 3), QPointF(28, 11), QPointF(36, 11) }));
    p.setPen(QPen(QColor(70, 110, 190), 1.5));
    for (int y = 16; y <= 36; y += 5)
        p.drawLine(10, y, 26, y);

    // The magnifying glass over the lower left of the page.
    p.setPen(QPen(QColor(90, 60, 30), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(22, 35), QPointF(29, 42));
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(QColor(190, 225, 250, 200));
    p.drawEllipse(QPointF(16, 29), 7, 7);

    // The pencil across the upper right.
    p.save();
    p.translate(38, 8);
    p.rotate(45);
    p.setPen(QPen(QColor(50, 50, 50), 1));
    p.setBrush(QColor(240, 190, 40));
    p.drawRect(QRectF(-3, 0, 6, 22));
    p.setBrush(QColor(230, 120, 140));
    p.drawRect(QRectF(-3, -4, 6, 4));
    p.setBrush(QColor(235, 210, 160));
    p.drawPolygon(QPolygonF({ QPointF(-3, 22), QPointF(3, 22), QPointF(0, 28) }));
    p.restore();
    return image;
}

QImage Glyph(const std::function<void(QPainter&, const QColor&)>& draw, const QColor& colour)
{
    QImage image(36, 18, QImage::Format_RGB32);
    image.fill(Olive);
    QPainter p(&image);
    draw(p, colour);
    // The disabled picture: the shape embossed in grey, as disabled glyphs look.
    p.translate(18 + 1, 1);
    draw(p, DisabledShadow);
    p.translate(-1, -1);
    draw(p, DisabledInk);
    p.end();
    // Olive, the two greys, white, and the shape's colour: well within 16.
    return image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
}

void Tick(QPainter& p, const QColor& colour)
{
    p.setPen(PenOf(colour, 3));
    p.drawPolyline(QPolygon({ QPoint(3, 9), QPoint(7, 13), QPoint(14, 4) }));
}

void Cross(QPainter& p, const QColor& colour)
{
    p.setPen(PenOf(colour, 3));
    p.drawLine(4, 4, 13, 13);
    p.drawLine(4, 13, 13, 4);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const bool saved = MapTools().save(folder.filePath(QStringLiteral("MAP_TOOLS.png")))
        && Glyph(Tick, QColor(0, 128, 0)).save(folder.filePath(QStringLiteral("BBtnOK.png")))
        && Glyph(Cross, QColor(255, 0, 0)).save(folder.filePath(QStringLiteral("BBtnCancel.png")));
    return saved ? 0 : 1;
}
