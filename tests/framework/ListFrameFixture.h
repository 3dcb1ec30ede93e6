#pragma once

// A list frame in a form over filter records that a fake owner keeps, as the
// record list of the module uses it: the owner's handlers load the records
// into a fresh record set on each refresh and add, edit and delete them.

#include "FrameSteps.h"
#include "framework/Base_ListFrame.h"
#include "platform/core/Errors.h"
#include "platform/core/data/TADODataSet.h"
#include "platform/core/data/TDataSource.h"
#include "platform/widgets/Action.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Form.h"
#include "platform/widgets/Screen.h"
#include "platform/widgets/grid/ColumnEh.h"
#include "platform/widgets/grid/DBGridEh.h"
#include "support/PrintTo.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

// The owner of a list: its records and its record handlers, with a log of
// the calls in the order they came ("open 1;0;1001").
class FakeOwner
{
public:
    struct Row
    {
        int ywlb;
        int jdfx;
        QString km;
        QString mc;
    };

    std::vector<Row> rows;
    TADODataSet dataSet;
    QStringList log;
    bool failRefresh = false;
    bool reloadAfterEdit = true;
    bool addSetsKey = true;
    TCursor cursorInRefresh = crDefault;

    FakeOwner()
    {
        dataSet.setObjectName(QStringLiteral("ADODataSet1"));
        for (int i = 0; i < 10; ++i)
            rows.push_back({ 1 + i % 2, i % 6, QString::number(1001 + i), QStringLiteral("类别%1").arg(i) });
    }

    static Variant Key(const Row& row) { return Variant(VariantArray { row.ywlb, row.jdfx, row.km }); }

    void Refresh(TADODataSet*& ADataSet)
    {
        log << QStringLiteral("refresh");
        cursorInRefresh = Screen()->Cursor();
        if (failRefresh)
            throw EDatabaseError(QStringLiteral("获取数据错误"));
        auto records = Recordset::create({
            { QStringLiteral("l_ywlb"), DataType::Integer },
            { QStringLiteral("l_jdfx"), DataType::Integer },
            { QStringLiteral("vc_km"), DataType::VarWChar },
            { QStringLiteral("vc_mc"), DataType::VarWChar },
        });
        // A null name is a Null field.
        for (const Row& row : rows)
            records->addRow({ row.ywlb, row.jdfx, row.km, row.mc.isNull() ? Variant() : Variant(row.mc) });
        dataSet.setRecordset(records);
        ADataSet = &dataSet;
    }

    bool Add(Variant& NodeID)
    {
        log << QStringLiteral("add ") + (NodeID.isNull() ? QStringLiteral("Null") : NodeID.toString());
        rows.push_back({ 2, 5, QStringLiteral("2001"), QStringLiteral("新记录") });
        if (addSetsKey)
            NodeID = Key(rows.back());
        return true;
    }

    bool Edit(const Variant& NodeID)
    {
        log << QStringLiteral("edit ") + NodeID.toString();
        for (Row& row : rows) {
            if (Key(row) == NodeID)
                row.mc += QStringLiteral("改");
        }
        return reloadAfterEdit;
    }

    bool Delete(const Variant& NodeID)
    {
        log << QStringLiteral("delete ") + NodeID.toString();
        std::erase_if(rows, [&](const Row& row) { return Key(row) == NodeID; });
        return true;
    }

    bool Open(const Variant& NodeID)
    {
        log << QStringLiteral("open ") + NodeID.toString();
        return true; // ignored by the frame: viewing never reloads
    }

    void Connect(TBaseListFrame* frame)
    {
        frame->SetOnRefresh(TRefreshEvent::of<&FakeOwner::Refresh>(this));
        frame->SetOnAddNode(TAddNodeEvent::of<&FakeOwner::Add>(this));
        frame->SetOnEditNode(TEditNodeEvent::of<&FakeOwner::Edit>(this));
        frame->SetOnDelNode(TEditNodeEvent::of<&FakeOwner::Delete>(this));
        frame->SetOnOpenNode(TEditNodeEvent::of<&FakeOwner::Open>(this));
    }
};

// A frame in the form, set up as the record list sets up its own: key
// fields, the owner's handlers, three columns from their specifications,
// sorting on.
inline TBaseListFrame* MakeFilterList(TForm& form, FakeOwner& owner)
{
    form.SetBounds(0, 0, 640, 420);
    auto* frame = new TBaseListFrame(&form);
    frame->SetAlign(alClient);
    frame->SetLookField(QStringLiteral("l_ywlb;l_jdfx;vc_km"));
    owner.Connect(frame);
    frame->ApplyColumnSpec(frame->FindColumn(QStringLiteral("vc_mc"), true),
        QStringLiteral("width=200;title=业务类别;align=left"));
    TColumnEh* jdfx = frame->FindColumn(QStringLiteral("l_jdfx"), true);
    frame->ApplyColumnSpec(jdfx, QStringLiteral("Width=160;Title=借贷方向;align=center"));
    jdfx->SetKeyList({ "0", "1", "2", "3", "4", "5" });
    jdfx->SetPickList({ QStringLiteral("对应科目"), QStringLiteral("借方科目"), QStringLiteral("贷方科目"),
        QStringLiteral("利息所得税科目"), QStringLiteral("减值准备科目"), QStringLiteral("减值损失科目") });
    frame->ApplyColumnSpec(frame->FindColumn(QStringLiteral("vc_km"), true),
        QStringLiteral("width=120;title=科目代码;align=left"));
    frame->SetSortEnabled(true);
    return frame;
}

class ListFrameTest : public ::testing::Test
{
protected:
    void SetUp() override { frame = MakeFilterList(form, owner); }

    void ShowAndLoad() { ::ShowAndLoad(form, *frame); }

    TDBGridEh* grid() const { return frame->DBGridEh1; }
    TADODataSet* dataSet() const { return frame->dsData->DataSet(); }

    // The current record as the user reads it in the grid, "1001|借方科目".
    QString Current() const
    {
        TADODataSet* ds = dataSet();
        if (!ds || ds->IsEmpty())
            return QStringLiteral("none");
        const int row = ds->RecNo() - 1;
        return frame->FindColumn(QStringLiteral("vc_km"), false)->DisplayText(row) + u'|'
            + frame->FindColumn(QStringLiteral("vc_mc"), false)->DisplayText(row);
    }

    // A click on a data row's cell, as the mouse does it.
    void ClickRow(int row, int column = 0)
    {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, CellCentre(row, column));
        Settle();
    }

    QPoint CellCentre(int row, int column) const
    {
        return grid()->visualRect(grid()->model()->index(row, column)).center();
    }

    // The centre of a column's title, in the title header's own coordinates.
    QPoint TitleCentre(int column) const
    {
        const QHeaderView* header = grid()->horizontalHeader();
        return QPoint(
            header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    }

    void ClickTitle(int column)
    {
        QTest::mouseClick(grid()->horizontalHeader()->viewport(), Qt::LeftButton, {}, TitleCentre(column));
        Settle();
    }

    void Key(int key, Qt::KeyboardModifiers modifiers = {}, QWidget* to = nullptr)
    {
        QTest::keyClick(to ? to : grid(), Qt::Key(key), modifiers);
        Settle();
    }

    FakeOwner owner; // outlives the form, as a data set outlives its grids
    TForm form;
    TBaseListFrame* frame = nullptr;
};
