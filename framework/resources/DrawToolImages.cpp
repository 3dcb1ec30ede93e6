// Draws the module's tool pictures, 31 of 36 x 34 pixels side by side, into
// one PNG strip: draw_tool_images <path of the PNG>. Each picture is a few
// plain shapes so that it stays readable at tool-bar size.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// Each picture is a function that draws in its own 36 x 34 cell, with the origin at the cell's top
// left corner. Pictures lists them in strip order, and main moves the painter to cell i and runs
// entry i there. Document, Cross, Tick, Arrow, Magnifier and Label are the shared building blocks;
// they leave their pen, brush or font set on the painter, so what is drawn next sets its own, and
// main's save and restore keep those settings from reaching the following cell. Later shapes cover
// earlier ones, so the order of calls within a picture matters.
constexpr int W = 36;
constexpr int H = 34;

const QColor Ink(40, 40, 40);
const QColor Paper(250, 250, 245);
const QColor Red(200, 40, 40);
const QColor Green(30, 140, 60);
const QColor Blue(40, 90, 180);
const QColor Gold(210, 160, 30);

// Round caps carry a line half its width past its end points: a line of width 3 that ends at x =
// 33 paints to about 34.5, which counts near the cell's edge at 36.
QPen PenOf(const QColor& colour, qreal width = 2)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void Document(QPainter& p)
{
    QPainterPath page;
    page.moveTo(8, 3);
    page.lineTo(22, 3);
    page.lineTo(28, 9);
    page.lineTo(28, 31);
    page.lineTo(8, 31);
    page.closeSubpath();
    p.setPen(PenOf(Ink, 1.2));
    p.setBrush(Paper);
    p.drawPath(page);
    p.drawLine(QPointF(22, 3), QPointF(22, 9));
    p.drawLine(QPointF(22, 9), QPointF(28, 9));
    // The grey pen and the Paper brush stay set on return. The loop draws lines at y = 13, 17, 21
    // and 25; the next, 29, is past the limit.
    p.setPen(PenOf(QColor(150, 150, 150), 1));
    for (int y = 13; y <= 27; y += 4)
        p.drawLine(11, y, 25, y);
}

// The point c is the centre and r half the side of the square the cross fills: centre (22, 22)
// with r = 6 runs from (16, 16) to (28, 28).
void Cross(QPainter& p, const QColor& colour, QPointF c, qreal r)
{
    p.setPen(PenOf(colour, 3));
    p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
    p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
}

void Tick(QPainter& p, const QColor& colour)
{
    p.setPen(PenOf(colour, 4));
    // A polyline is never filled, so the brush left by Document does not paint the inside of the
    // tick.
    p.drawPolyline(QPolygonF({ QPointF(8, 18), QPointF(15, 25), QPointF(28, 9) }));
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour)
{
    p.setPen(PenOf(colour, 3));
    p.drawLine(from, to);
    // The two head strokes run back from the tip, 0.5 radians to either side of the shaft; atan2
    // also copes with vertical shafts. For (8, 17) to (28, 17) the angle is 0 and the strokes end
    // near (21.9, 20.4) and (21.9, 13.6).
    const qreal angle = std::atan2(to.y() - from.y(), to.x() - from.x());
    const qreal head = 7;
    p.drawLine(to, to - QPointF(std::cos(angle - 0.5) * head, std::sin(angle - 0.5) * head));
    p.drawLine(to, to - QPointF(std::cos(angle + 0.5) * head, std::sin(angle + 0.5) * head));
}

void Magnifier(QPainter& p)
{
    p.setPen(PenOf(Ink, 3));
    p.setBrush(QColor(200, 225, 250));
    p.drawEllipse(QPointF(15, 14), 8, 8);
    p.setPen(PenOf(Ink, 4));
    // The handle starts on the rim: at 45 degrees the circle of radius 8 round (15, 14) passes
    // through about (20.7, 19.7).
    p.drawLine(QPointF(21, 20), QPointF(29, 29));
}

void Label(QPainter& p, const QString& text, const QColor& colour)
{
    QFont font = p.font();
    // A size in pixels keeps the text the same height whatever resolution the paint device
    // reports.
    font.setPixelSize(14);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRect(0, 0, W, H), Qt::AlignCenter, text);
}

using Picture = std::function<void(QPainter&)>;

// The position in this list is the picture's place in the strip, so an entry inserted in the
// middle moves all later ones by a cell. main takes the strip's width from the list's size, so an
// entry added at the end needs no other change here.
std::vector<Picture> Pictures()
{
    return {
        // 0 delete
        [](QPainter& p) {
            Document(p);
            Cross(p, Red, { 22, 22 }, 6);
        },
        // 1 verify
        [](QPainter& p) {
            Document(p);
            Tick(p, Green);
        },
        // 2 cancel verification
        [](QPainter& p) {
            Document(p);
            Tick(p, Green);
            Cross(p, Red, { 24, 24 }, 4);
        },
        // 3 close
        [](QPainter& p) {
            p.setPen(PenOf(Ink, 1.5));
            p.setBrush(QColor(170, 120, 70));
            p.drawRect(9, 4, 15, 27);
            Arrow(p, { 16, 17 }, { 32, 17 }, Red);
        },
        // 4 save
        [](QPainter& p) {
            p.setPen(PenOf(Ink, 1.5));
            p.setBrush(Blue);
            p.drawRect(6, 4, 24, 26);
            p.setBrush(Paper);
            p.drawRect(11, 4, 14, 9);
            p.drawRect(10, 19, 16, 11);
        },
        // 5 print
        [](QPainter& p) {
            p.setPen(PenOf(Ink, 1.5));
            p.setBrush(Paper);
            p.drawRect(11, 3, 14, 10);
            p.setBrush(QColor(160, 160, 160));
            // The body is drawn after the upper sheet and before the lower one, so the paper seems
            // to enter behind it and come out in front.
            p.drawRect(5, 12, 26, 12);
            p.setBrush(Paper);
            p.drawRect(11, 20, 14, 11);
        },
        // 6 preview
        [](QPainter& p) {
            Document(p);
            Magnifier(p);
        },
        // 7 export
        [](QPainter& p) {
            Document(p);
            Arrow(p, { 14, 20 }, { 33, 20 }, Green);
        },
        // 8 edit
        [](QPainter& p) {
            Document(p);
            p.setPen(PenOf(Ink, 1));
            p.setBrush(Gold);
            p.drawPolygon(QPolygonF(
                { QPointF(13, 28), QPointF(14, 23), QPointF(28, 9), QPointF(32, 13), QPointF(18, 27) }));
        },
        // 9 import
        [](QPainter& p) {
            Document(p);
            Arrow(p, { 33, 20 }, { 14, 20 }, Blue);
        },
        // 10 first
        [](QPainter& p) {
            p.setPen(PenOf(Blue, 3));
            p.drawLine(9, 8, 9, 26);
            Arrow(p, { 29, 17 }, { 12, 17 }, Blue);
        },
        // 11 prior
        [](QPainter& p) {
            Arrow(p, { 28, 17 }, { 8, 17 }, Blue);
        },
        // 12 next
        [](QPainter& p) {
            Arrow(p, { 8, 17 }, { 28, 17 }, Blue);
        },
        // 13 last
        [](QPainter& p) {
            p.setPen(PenOf(Blue, 3));
            p.drawLine(27, 8, 27, 26);
            Arrow(p, { 7, 17 }, { 24, 17 }, Blue);
        },
        // 14 copy
        [](QPainter& p) {
            p.setPen(PenOf(Ink, 1.2));
            p.setBrush(Paper);
            p.drawRect(6, 4, 16, 20);
            p.drawRect(14, 10, 16, 20);
        },
        // 15 new
        [](QPainter& p) {
            Document(p);
            p.setPen(PenOf(Green, 3));
            p.drawLine(24, 16, 24, 30);
            p.drawLine(17, 23, 31, 23);
        },
        // 16 filter
        [](QPainter& p) {
            p.setPen(PenOf(Ink, 1.5));
            p.setBrush(Gold);
            p.drawPolygon(QPolygonF({ QPointF(5, 5), QPointF(31, 5), QPointF(21, 17), QPointF(21, 29),
                QPointF(15, 26), QPointF(15, 17) }));
        },
        // 17 view and find
        [](QPainter& p) { Magnifier(p); },
        // 18 help
        [](QPainter& p) {
            p.setPen(PenOf(Blue, 2));
            p.setBrush(QColor(220, 235, 255));
            p.drawEllipse(QPointF(18, 17), 13, 13);
            Label(p, QStringLiteral("?"), Blue);
        },
        // 19 settings
        [](QPainter& p) {
            p.setPen(PenOf(Ink, 4));
            // Eight teeth, 45 degrees apart, run from radius 8 to 13. The disc of radius 9 drawn
            // afterwards covers their inner ends, leaving no gap.
            for (int i = 0; i < 8; ++i) {
                const qreal a = i * M_PI / 4;
                p.drawLine(QPointF(18 + 8 * std::cos(a), 17 + 8 * std::sin(a)),
                    QPointF(18 + 13 * std::cos(a), 17 + 13 * std::sin(a)));
            }
            p.setPen(PenOf(Ink, 2));
            p.setBrush(QColor(180, 180, 180));
            p.drawEllipse(QPointF(18, 17), 9, 9);
            p.setBrush(Paper);
            p.drawEllipse(QPointF(18, 17), 3.5, 3.5);
        },
        // 20 refresh
        [](QPainter& p) {
            p.setPen(PenOf(Green, 3));
            p.setBrush(Qt::NoBrush);
            // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock. The arcs
            // cover 30 to 180 and 210 to 360 degrees, and the arrow heads sit near the two ends at
            // 180 and 360.
            p.drawArc(QRectF(7, 6, 22, 22), 30 * 16, 150 * 16);
            p.drawArc(QRectF(7, 6, 22, 22), 210 * 16, 150 * 16);
            Arrow(p, { 9, 11 }, { 8, 18 }, Green);
            Arrow(p, { 27, 23 }, { 28, 16 }, Green);
        },
        // 21 up
        [](QPainter& p) {
            Arrow(p, { 18, 29 }, { 18, 6 }, Blue);
        },
        // 22 down
        [](QPainter& p) {
            Arrow(p, { 18, 5 }, { 18, 28 }, Blue);
        },
        // 23 lock
        [](QPainter& p) {
            p.setPen(PenOf(Ink, 3));
            p.setBrush(Qt::NoBrush);
            // The upper half of an ellipse whose centre is at y = 12, so it ends at (11, 12) and
            // (25, 12), where the straight sides take over down to the body at y = 16.
            p.drawArc(QRectF(11, 4, 14, 16), 0, 180 * 16);
            p.drawLine(11, 12, 11, 16);
            p.drawLine(25, 12, 25, 16);
            p.setPen(PenOf(Ink, 1.5));
            p.setBrush(Gold);
            p.drawRect(8, 16, 20, 14);
        },
        // 24 unlock
        [](QPainter& p) {
            p.setPen(PenOf(Ink, 3));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(17, 2, 14, 16), 0, 180 * 16);
            // Only the right side is lengthened, and it stops at y = 14 beyond the body's right
            // edge at x = 25, so the shackle hangs open.
            p.drawLine(31, 10, 31, 14);
            p.setPen(PenOf(Ink, 1.5));
            p.setBrush(Gold);
            p.drawRect(5, 16, 20, 14);
        },
        // 25 user
        [](QPainter& p) {
            p.setPen(PenOf(Ink, 1.5));
            p.setBrush(QColor(240, 200, 160));
            p.drawEllipse(QPointF(18, 11), 6, 6);
            p.setBrush(Blue);
            // The ellipse's centre is at y = 30, so the chord closes the shoulders with a flat
            // edge there, inside the cell.
            p.drawChord(QRectF(7, 18, 22, 24), 0, 180 * 16);
        },
        // 26 calendar
        [](QPainter& p) {
            p.setPen(PenOf(Ink, 1.5));
            p.setBrush(Paper);
            p.drawRect(6, 6, 24, 24);
            p.setBrush(Red);
            p.drawRect(6, 6, 24, 6);
            Label(p, QStringLiteral("31"), Ink);
        },
        // 27 chart
        [](QPainter& p) {
            p.setPen(PenOf(Ink, 1.2));
            p.setBrush(Blue);
            // Top and height of each bar add up to 30, the common base line.
            p.drawRect(7, 18, 6, 12);
            p.setBrush(Green);
            p.drawRect(15, 10, 6, 20);
            p.setBrush(Gold);
            p.drawRect(23, 5, 6, 25);
        },
        // 28 tree
        [](QPainter& p) {
            p.setPen(PenOf(Ink, 1.5));
            p.drawLine(10, 8, 10, 26);
            p.drawLine(10, 17, 18, 17);
            p.drawLine(10, 26, 18, 26);
            p.setBrush(Gold);
            p.drawRect(5, 3, 10, 7);
            p.drawRect(18, 13, 12, 7);
            p.drawRect(18, 22, 12, 7);
        },
        // 29 confirm
        [](QPainter& p) { Tick(p, Green); },
        // 30 cancel
        [](QPainter& p) {
            Cross(p, Red, { 18, 17 }, 9);
        },
    };
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application object is built, so this has to come
    // first; the offscreen plugin needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const std::vector<Picture> pictures = Pictures();
    QImage strip(W * int(pictures.size()), H, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so the background has to be cleared before drawing.
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    for (size_t i = 0; i < pictures.size(); ++i) {
        painter.save();
        // The move adds to the current transform, so without the restore the offsets would pile
        // up. The clip is set after it and is therefore in cell coordinates: picture 2 is confined
        // to x = 72 to 107 of the strip.
        painter.translate(int(i) * W, 0);
        painter.setClipRect(0, 0, W, H);
        pictures[i](painter);
        painter.restore();
    }
    painter.end();
    // The image format follows from the path's suffix; a failed save gives exit code 1, a wrong
    // argument count 2.
    return strip.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
