// A window as the maintenance function shows it (tool bar, panel, a grid of
// Chinese text in 宋体) rendered to a PNG under the build folder, so that
// anyone can look at it; the test fails when the Chinese text comes out as
// empty boxes, which is what a machine without the Song face shows.
#include "platform/widgets/Application.h"
#include "platform/widgets/Form.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/ToolBar.h"
#include "platform/widgets/grid/DBGridEh.h"

#include <QDir>
#include <QFontInfo>
#include <QPainter>
#include <QRawFont>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {

const QStringList Categories = {
    QStringLiteral("股票投资"),
    QStringLiteral("债券投资"),
    QStringLiteral("基金投资"),
    QStringLiteral("银行存款"),
    QStringLiteral("回购业务"),
};
const QStringList DirectionNames = {
    QStringLiteral("对应科目"),
    QStringLiteral("借方科目"),
    QStringLiteral("贷方科目"),
    QStringLiteral("利息所得税科目"),
    QStringLiteral("减值准备科目"),
    QStringLiteral("减值损失科目"),
};

RecordsetPtr twentyRecords()
{
    auto records = Recordset::create({
        { QStringLiteral("vc_mc"), DataType::VarWChar },
        { QStringLiteral("l_jdfx"), DataType::Integer },
        { QStringLiteral("vc_km"), DataType::VarWChar },
        { QStringLiteral("vc_sm"), DataType::VarWChar },
    });
    for (int i = 0; i < 20; ++i)
        records->addRow({ Variant(Categories.at(i % Categories.size())), Variant(i % 6),
            Variant(QStringLiteral("1101.%1").arg(i + 1, 2, 10, QLatin1Char('0'))),
            Variant(QStringLiteral("第%1条筛选记录：应收利息与投资收益").arg(i + 1)) });
    return records;
}

// One character drawn alone in a font, as an image to compare glyphs by.
QImage glyphImage(const QFont& font, QChar ch)
{
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, QString(ch));
    return image;
}

TEST(GridScreenshot, ChineseTextRendersInTheSongFace)
{
    TApplication::instance(); // installs the font substitutions of the platform

    TForm form;
    form.SetCaption(QStringLiteral("科目筛选维护"));
    form.setFont(MakeFont(QStringLiteral("宋体"), -13));
    form.resize(640, 480);

    auto* bar = new TToolBar(&form);
    bar->SetAlign(alTop);
    bar->SetShowCaptions(true);
    bar->SetButtonWidth(48);
    bar->SetButtonHeight(24);
    bar->SetAutoSize(true);
    for (const char* caption : { "查看", "新建", "编辑", "删除", "刷新", "关闭" }) {
        auto* button = new TToolButton(bar);
        button->SetCaption(QString::fromUtf8(caption));
    }

    auto* panel = new TPanel(&form);
    panel->SetAlign(alTop);
    panel->SetHeight(30);
    panel->SetCaption(QStringLiteral("业务类别：股票投资"));

    TADODataSet dataSet;
    dataSet.setRecordset(twentyRecords());
    TDataSource source;
    source.setDataSet(&dataSet);
    auto* grid = new TDBGridEh(&form);
    grid->SetAlign(alClient);
    grid->SetOptionsEh(grid->OptionsEh() | dghRowHighlight);
    const auto add = [&](const char* field, int width, const char* title) {
        TColumnEh* column = grid->Columns()->Add();
        column->SetFieldName(QString::fromUtf8(field));
        column->SetWidth(width);
        column->Title().SetCaption(QString::fromUtf8(title));
        column->Title().SetAlignment(taCenter);
        return column;
    };
    add("vc_mc", 110, "业务类别");
    TColumnEh* direction = add("l_jdfx", 120, "借贷方向");
    direction->SetAlignment(taCenter);
    direction->SetKeyList({ "0", "1", "2", "3", "4", "5" });
    direction->SetPickList(DirectionNames);
    add("vc_km", 80, "科目代码")->Title().SetSortMarker(smAscendingEh);
    add("vc_sm", 290, "说明");
    grid->SetFrozenCols(1);
    grid->SetDataSource(&source);
    dataSet.setRecNo(3);

    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    grid->setFocus();
    QCoreApplication::processEvents();

    const QImage shot = form.grab().toImage();
    const QString folder = QStringLiteral(QL_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/grid.png");
    ASSERT_TRUE(shot.save(file)) << file.toStdString();
    std::cout << "screenshot: " << file.toStdString() << std::endl;

    // 宋体 must resolve to the installed Song face, with a glyph for every
    // character shown, none of them the empty box of a missing glyph.
    const QFont font = grid->font();
    EXPECT_EQ(QFontInfo(font).family().toStdString(), "AR PL UMing CN");
    const QRawFont raw = QRawFont::fromFont(font);
    std::set<char32_t> shown;
    for (const QString& texts : Categories + DirectionNames
            + QStringList { QStringLiteral("业务类别借贷方向科目代码说明第条筛选记录：应收利息与投资收益") })
        for (QChar ch : texts)
            shown.insert(ch.unicode());
    const QImage missing = glyphImage(font, QChar(0x0378));
    const QImage blank = glyphImage(font, QChar(' '));
    for (char32_t ch : shown) {
        SCOPED_TRACE(QString(QChar(ch)).toStdString());
        EXPECT_TRUE(raw.supportsCharacter(ch));
        const QImage glyph = glyphImage(font, QChar(ch));
        EXPECT_NE(glyph, missing);
        EXPECT_NE(glyph, blank);
    }
}

} // namespace
