#include "framework/io/ListPrint.h"

#include "framework/io/ShownRows.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>

namespace {

// Grid pixels are screen pixels at 96 dots an inch.
constexpr double ScreenDpi = 96.0;

Qt::Alignment AlignmentOf(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify:
        return Qt::AlignRight;
    case taCenter:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

// Printers cannot ink the paper's edge, and a PDF's default margins (3.5 mm)
// leave the footer where many of them do not reach: each margin is at least
// the printer's own minimum and this.
constexpr qreal LeastMarginMm = 10;

void KeepPrintableMargins(QPrinter* printer)
{
    QPageLayout layout = printer->pageLayout();
    layout.setUnits(QPageLayout::Millimeter);
    const QMarginsF now = layout.margins();
    const QMarginsF least = layout.minimumMargins();
    const auto side = [](qreal now, qreal least) { return std::max({ now, least, LeastMarginMm }); };
    printer->setPageMargins(QMarginsF(side(now.left(), least.left()), side(now.top(), least.top()),
                                side(now.right(), least.right()), side(now.bottom(), least.bottom())),
        QPageLayout::Millimeter);
}

} // namespace

// Sizes in grid pixels: the painter is scaled so that one of them is the
// width the page gives it.
struct TListPrint::Metrics
{
    double scale = 1;
    QRectF page; // in grid pixels
    double rowHeight = 0;
    double headingHeight = 0;
    double footerHeight = 0;
    int rowsPerPage = 1;
    int tableWidth = 0;
};

TListPrint::TListPrint(const TShownRows& rows, QString heading, QString user, QFont font, QDate date)
    : m_rows(rows)
    , m_heading(std::move(heading))
    , m_user(std::move(user))
    , m_font(std::move(font))
    , m_date(date)
{
    // Drawn through the page's scale, a font sized in points would be
    // resolved at the printer's resolution and then scaled again; sized in
    // pixels it comes out as large as in the grid.
    if (m_font.pixelSize() <= 0)
        m_font.setPixelSize(std::max(1, qRound(m_font.pointSizeF() * ScreenDpi / 72.0)));
}

TListPrint::Metrics TListPrint::Measure(QPrinter* printer) const
{
    Metrics m;
    for (const auto& column : m_rows.Columns())
        m.tableWidth += column.width;
    const QRectF area = printer->pageLayout().paintRectPixels(printer->resolution());
    const double natural = printer->resolution() / ScreenDpi;
    m.scale = m.tableWidth > 0 ? std::min(natural, area.width() / m.tableWidth) : natural;
    m.page = QRectF(0, 0, area.width() / m.scale, area.height() / m.scale);
    // The font has a pixel size (see the constructor): its metrics are in
    // grid pixels on any device.
    const double line = QFontMetricsF(m_font).height();
    m.rowHeight = line * 1.5;
    m.headingHeight = line * 3;
    m.footerHeight = line * 2;
    m.rowsPerPage
        = std::max(1, int((m.page.height() - m.headingHeight - m.rowHeight - m.footerHeight) / m.rowHeight));
    return m;
}

void TListPrint::Print(QPrinter* printer) const
{
    KeepPrintableMargins(printer);
    QPainter painter(printer);
    if (!painter.isActive())
        return;
    const Metrics m = Measure(printer);
    const int pages = std::max(1, (m_rows.RowCount() + m.rowsPerPage - 1) / m.rowsPerPage);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            printer->newPage();
        PaintPage(painter, m, page, pages);
    }
}

void TListPrint::PaintPage(QPainter& painter, const Metrics& m, int page, int pages) const
{
    painter.save();
    painter.scale(m.scale, m.scale);
    QFont headingFont = m_font;
    headingFont.setPixelSize(qRound(m_font.pixelSize() * 1.4));
    headingFont.setBold(true);
    painter.setFont(headingFont);
    painter.drawText(QRectF(0, 0, m.page.width(), m.headingHeight), Qt::AlignCenter, m_heading);

    // The table: the title row, then this page's rows.
    painter.setFont(m_font);
    const double left = std::max(0.0, (m.page.width() - m.tableWidth) / 2);
    const auto& columns = m_rows.Columns();
    const auto drawRow = [&](double top, const auto& textOf, bool title) {
        double x = left;
        for (size_t c = 0; c < columns.size(); ++c) {
            const QRectF cell(x, top, columns[c].width, m.rowHeight);
            if (title)
                painter.fillRect(cell, QColor(230, 230, 230));
            painter.drawRect(cell);
            const Qt::Alignment align = title ? Qt::AlignHCenter : AlignmentOf(columns[c].alignment);
            painter.drawText(cell.adjusted(3, 0, -3, 0), align | Qt::AlignVCenter, textOf(int(c)));
            x += columns[c].width;
        }
    };
    painter.setPen(QPen(Qt::black, 0));
    double top = m.headingHeight;
    drawRow(
        top, [&](int c) { return columns[size_t(c)].title; }, true);
    const int first = page * m.rowsPerPage;
    const int last = std::min(m_rows.RowCount(), first + m.rowsPerPage);
    for (int row = first; row < last; ++row) {
        top += m.rowHeight;
        drawRow(
            top, [&](int c) { return m_rows.Text(row, c); }, false);
    }

    const QRectF footer(0, m.page.height() - m.footerHeight, m.page.width(), m.footerHeight);
    painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("打印日期：") + m_date.toString(QStringLiteral("yyyy-MM-dd")));
    painter.drawText(footer, Qt::AlignHCenter | Qt::AlignVCenter,
        QStringLiteral("第 %1 页 / 共 %2 页").arg(page + 1).arg(pages));
    if (!m_user.isEmpty())
        painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("打印人：") + m_user);
    painter.restore();
}

void TListPrint::Preview(QWidget* parent) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_heading);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [this](QPrinter* p) { Print(p); });
    dialog.exec();
}
