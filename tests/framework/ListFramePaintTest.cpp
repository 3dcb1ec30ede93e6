// The list frame's painting read off the rendered grid: row backgrounds in
// the frame's colours, the font colour of records not verified, serial numbers in display order, bold on
// selected rows, and the tick box of a refused row drawn disabled and empty.

#include "ListFrameSelectionFixture.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QTableView>

namespace {

// A paint device that keeps the text drawn on it, with where, in which font
// and in which colour: what a widget shows as text, read without OCR.
class TextRecorder : public QPaintDevice
{
public:
    struct Text
    {
        QPointF at; // the start of the baseline, in the device's pixels
        qreal width;
        QString text;
        QFont font;
        QColor color;
        // The middle of the text's baseline, a little above it.
        QPointF middle() const { return at + QPointF(width / 2, -2); }
    };

    explicit TextRecorder(QSize size) : m_size(size), m_engine(this) { }
    ~TextRecorder() override = default;

    QPaintEngine* paintEngine() const override { return &m_engine; }
    const std::vector<Text>& texts() const { return m_texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(TextRecorder* device) : QPaintEngine(AllFeatures), m_device(device) { }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override { }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { }
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override { }
        // A fill covers the text drawn before it where it lies.
        void drawRects(const QRect* rects, int count) override
        {
            for (int i = 0; i < count; ++i)
                cover(QRectF(rects[i]));
        }
        void drawRects(const QRectF* rects, int count) override
        {
            for (int i = 0; i < count; ++i)
                cover(rects[i]);
        }
        void drawLines(const QLine*, int) override { }
        void drawLines(const QLineF*, int) override { }
        void drawEllipse(const QRectF&) override { }
        void drawEllipse(const QRect&) override { }
        void drawPath(const QPainterPath&) override { }
        void drawPoints(const QPointF*, int) override { }
        void drawPoints(const QPoint*, int) override { }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override { }
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            m_device->m_texts.push_back({ painter()->deviceTransform().map(p), item.width(), item.text(),
                item.font(), painter()->pen().color() });
        }
        Type type() const override { return User; }

    private:
        void cover(const QRectF& rect)
        {
            if (painter()->brush().style() == Qt::NoBrush)
                return;
            const QRectF covered = painter()->deviceTransform().mapRect(rect);
            std::erase_if(
                m_device->m_texts, [&](const Text& text) { return covered.contains(text.middle()); });
        }

        TextRecorder* m_device;
    };

    QSize m_size;
    mutable Engine m_engine;
    std::vector<Text> m_texts;
};

const QColor OddRow(250, 248, 220);
const QColor EvenRow(214, 236, 250);
const QColor SelectedRow(250, 200, 120);
const QColor Unverified(200, 0, 0);

class PaintTest : public SelectTest
{
protected:
    void SetUp() override
    {
        SelectTest::SetUp();
        frame->SetColors(TListColors { OddRow, EvenRow, SelectedRow, Unverified });
    }

    // The texts drawn in a data cell of the shown column, by the widget that
    // lies on top of it.
    std::vector<TextRecorder::Text> TextsIn(int row, int column) const
    {
        const QRect cell = CellRect(row, column);
        QWidget* shown = grid()->childAt(cell.center());
        TextRecorder recorder(shown->size());
        shown->render(&recorder);
        std::vector<TextRecorder::Text> inCell;
        for (const TextRecorder::Text& text : recorder.texts()) {
            const QPoint at = shown->mapTo(grid(), text.middle().toPoint());
            if (cell.contains(at))
                inCell.push_back(text);
        }
        return inCell;
    }

    QString TextIn(int row, int column) const
    {
        QString shown;
        for (const TextRecorder::Text& text : TextsIn(row, column))
            shown += text.text;
        return shown;
    }

    // The background where no text is: just inside the cell's right end.
    QColor BackgroundOf(const QImage& image, int row, int column) const
    {
        const QRect cell = CellRect(row, column);
        return image.pixelColor(cell.right() - 4, cell.center().y());
    }
};

TEST_F(PaintTest, RowBackgroundsComeFromTheFramesColours)
{
    ShowAndLoad();
    ClickRow(3);
    QImage image = grid()->grab().toImage();
    // Single-select mode: the current row is the selected one.
    EXPECT_EQ(BackgroundOf(image, 0, 2), OddRow);
    EXPECT_EQ(BackgroundOf(image, 1, 2), EvenRow);
    EXPECT_EQ(BackgroundOf(image, 2, 2), OddRow);
    EXPECT_EQ(BackgroundOf(image, 3, 2), SelectedRow);
    EXPECT_EQ(BackgroundOf(image, 3, 0), SelectedRow) << "the whole current row";

    // Multi-select mode: the ticked rows are the selected ones, wherever the
    // cursor is.
    frame->SetMultiSelect(true);
    Click(5, 1, Qt::LeftButton, Qt::ControlModifier);
    Click(8, 2);
    Click(6, 0);
    image = grid()->grab().toImage();
    EXPECT_EQ(Ticked(), "1009,1007");
    for (int row : { 6, 8 })
        EXPECT_EQ(BackgroundOf(image, row, 3), SelectedRow) << row;
    for (int row : { 0, 4 })
        EXPECT_EQ(BackgroundOf(image, row, 3), OddRow) << row;
    for (int row : { 3, 5, 9 })
        EXPECT_EQ(BackgroundOf(image, row, 3), EvenRow) << row;
    // The current row, not ticked, keeps a mark of its own without the focus.
    grid()->setFocus();
    QTest::keyClick(grid(), Qt::Key_Down);
    grid()->clearFocus();
    image = grid()->grab().toImage();
    EXPECT_EQ(BackgroundOf(image, 7, 3),
        QColor((SelectedRow.red() + EvenRow.red()) / 2, (SelectedRow.green() + EvenRow.green()) / 2,
            (SelectedRow.blue() + EvenRow.blue()) / 2));
    EXPECT_EQ(BackgroundOf(image, 6, 3), SelectedRow);

    // New colours show at the next painting.
    frame->SetColors(TListColors { OddRow, Qt::white, SelectedRow, Unverified });
    image = grid()->grab().toImage();
    EXPECT_EQ(BackgroundOf(image, 3, 3), QColor(Qt::white));
}

TEST_F(PaintTest, WithoutColoursTheGridKeepsItsOwn)
{
    frame->SetColors(std::nullopt);
    ShowAndLoad();
    const QImage image = grid()->grab().toImage();
    const QColor base = grid()->palette().color(QPalette::Base);
    EXPECT_EQ(BackgroundOf(image, 1, 2), base);
    EXPECT_EQ(BackgroundOf(image, 2, 2), base);
}

TEST_F(PaintTest, RecordsNotVerifiedAreDrawnInTheStateFontColour)
{
    ShowAndLoad();
    frame->SetVerifyEnabled(true);
    Settle();
    const int state = grid()->VisibleIndexOf(frame->FindColumn("state", false));
    const int km = grid()->VisibleIndexOf(frame->FindColumn("vc_km", false));
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        const QColor expected = row == 1 ? QColor(Qt::black) : Unverified;
        for (int column : { state, km }) {
            const auto texts = TextsIn(row, column);
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(texts.front().color, expected);
        }
    }
    EXPECT_EQ(TextIn(0, state), "未复核");
    EXPECT_EQ(TextIn(1, state), "复核");
    EXPECT_EQ(TextIn(3, state), "修改");

    // The pixels agree: the state-3 row has red text, the state-1 row dark
    // text and nothing red (the text is smoothed, so no pixel need be
    // exactly the pen's colour).
    const QImage image = grid()->grab().toImage();
    auto pixelsOf = [&](int row, auto kind) {
        const QRect cell = CellRect(row, km);
        int count = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                count += kind(image.pixelColor(x, y));
        return count;
    };
    auto red = [](const QColor& c) { return c.red() - std::max(c.green(), c.blue()) > 60; };
    auto dark = [](const QColor& c) { return qGray(c.rgb()) < 100; };
    EXPECT_GT(pixelsOf(3, red), 4);
    EXPECT_EQ(pixelsOf(1, red), 0);
    EXPECT_GT(pixelsOf(1, dark), 4);
}

TEST_F(PaintTest, SerialNumbersFollowTheShownOrderAndAreBoldWhenSelected)
{
    ShowAndLoad();
    ClickTitle(2); // vc_km ascending, then descending
    ClickTitle(2);
    ASSERT_EQ(dataSet()->Sort(), "vc_km DESC");
    ClickRow(0);
    frame->SetbShowSerialNO(true);
    frame->SetMultiSelect(true);
    Settle();
    Click(1, 2, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Ticked(), "1010,1009");

    const int km = grid()->VisibleIndexOf(frame->FindColumn("vc_km", false));
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const auto texts = TextsIn(row, 0);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts.front().text, QString::number(row + 1));
        EXPECT_EQ(texts.front().font.bold(), row < 2);
        EXPECT_EQ(TextIn(row, km), QString::number(1010 - row));
    }
}

TEST_F(PaintTest, ARefusedRowsTickBoxIsDisabledAndEmpty)
{
    ShowAndLoad();
    frame->SetMultiSelect(true);
    Click(2, 0);
    Click(3, 0);
    ASSERT_EQ(Ticked(), "1001,1003,1004");
    // Refused after being ticked: still in the selection, drawn as refused.
    RefuseRows({ "1004", "1005" });
    grid()->Repaint();
    const QImage image = grid()->grab().toImage();

    auto box = [&](int row) { return TDBGridEh::CheckBoxRect(CellRect(row, 0).adjusted(0, 0, -1, -1)); };
    auto dark = [&](int row) {
        const QRect inside = box(row).adjusted(3, 3, -3, -3);
        int count = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                count += qGray(image.pixel(x, y)) < 128;
        return count;
    };
    auto face = [&](int row) { return image.pixelColor(box(row).topLeft() + QPoint(3, 3)); };
    EXPECT_GT(dark(2), 4) << "ticked and allowed";
    EXPECT_EQ(dark(3), 0) << "ticked but refused: empty";
    EXPECT_EQ(dark(4), 0);
    EXPECT_EQ(face(1), clWindow());
    EXPECT_EQ(face(3), clBtnFace()) << "refused: disabled";
    EXPECT_EQ(face(4), clBtnFace());

    // And a click cannot tick it.
    Click(4, 0);
    EXPECT_EQ(Ticked(), "1001,1003,1004");
}

} // namespace
