#pragma once

// The record list with its verification fields, as a list that uses
// verification loads them: "state" (here the direction code, so the ten rows
// run through the states 0 to 5), the editor "VC_LLR" and the verifier
// "VC_FHR" as user codes. Clicks go to the widget under the point, as the
// mouse sends them (the frozen columns lie over the grid's left end), and a
// row can be refused by OnCanSelect through its account code.

#include "ListFrameFixture.h"

#include "module/host/Qlobjutils.h"

#include <QSet>

class SelectTest : public ListFrameTest
{
public:
    void Refresh(TADODataSet*& ADataSet)
    {
        auto records = Recordset::create({
            { QStringLiteral("l_ywlb"), DataType::Integer },
            { QStringLiteral("l_jdfx"), DataType::Integer },
            { QStringLiteral("vc_km"), DataType::VarWChar },
            { QStringLiteral("vc_mc"), DataType::VarWChar },
            { QStringLiteral("state"), DataType::Integer },
            { QStringLiteral("VC_LLR"), DataType::VarWChar },
            { QStringLiteral("VC_FHR"), DataType::VarWChar },
        });
        for (const FakeOwner::Row& row : owner.rows)
            records->addRow({ row.ywlb, row.jdfx, row.km, row.mc, row.jdfx, QStringLiteral("001"),
                QStringLiteral("002") });
        owner.dataSet.setRecordset(records);
        ADataSet = &owner.dataSet;
    }

    // A refresh that leaves the data set closed.
    void LoadNothing(TADODataSet*& ADataSet)
    {
        owner.dataSet.Close();
        ADataSet = &owner.dataSet;
    }

    // OnCanSelect: refuses the rows whose account codes are in `refused`.
    void CanSelectRow(const Variant& NodeID, bool& CanSelect)
    {
        if (refused.contains(NodeID.at(2).toString()))
            CanSelect = false;
    }

protected:
    void SetUp() override
    {
        ListFrameTest::SetUp();
        frame->SetOnRefresh(TRefreshEvent::of<&SelectTest::Refresh>(this));
    }

    void RefuseRows(const QStringList& codes)
    {
        refused = QSet<QString>(codes.begin(), codes.end());
        frame->SetOnCanSelect(TCanSelectEvent::of<&SelectTest::CanSelectRow>(this));
    }

    // The ticked rows by account code, in the order of Selects: "1004,1006".
    QString Ticked() const
    {
        QStringList codes;
        for (int i = 0; i < frame->Selects()->Count(); ++i)
            codes << frame->Selects()->Get(i).at(2).toString();
        return codes.join(u',');
    }

    QString ColumnOrder() const
    {
        QStringList names;
        for (int i = 0; i < grid()->Columns()->Count(); ++i)
            names << grid()->Columns()->Items(i)->FieldName();
        return names.join(u',');
    }

    // A data cell in the grid's own coordinates.
    QRect CellRect(int row, int column) const
    {
        const QRect rect = grid()->visualRect(grid()->model()->index(row, column));
        return QRect(grid()->viewport()->mapTo(grid(), rect.topLeft()), rect.size());
    }

    // A press and release on a data cell of the shown column, delivered to
    // the widget that lies under the cell's centre.
    void Click(int row, int column, Qt::MouseButton button = Qt::LeftButton,
        Qt::KeyboardModifiers modifiers = {}, bool doubleClick = false)
    {
        const QPoint at = CellRect(row, column).center();
        QWidget* target = grid()->childAt(at);
        ASSERT_NE(target, nullptr);
        const QPoint local = target->mapFrom(grid(), at);
        if (doubleClick)
            QTest::mouseDClick(target, button, modifiers, local);
        else
            QTest::mouseClick(target, button, modifiers, local);
        Settle();
    }

    // A click on a column's title, delivered to the title row that lies on
    // top there (that of the frozen columns for a frozen one).
    void ClickTitleOf(int column)
    {
        const QPoint at = grid()->horizontalHeader()->viewport()->mapTo(grid(), TitleCentre(column));
        QWidget* target = grid()->childAt(at);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(grid(), at));
        Settle();
    }

    QSet<QString> refused;
};
