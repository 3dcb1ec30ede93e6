#pragma once

// The maintenance window over a business service on a temporary SQLite
// database, as the host runs it: the window's calls reach the real service,
// and the test sees each call (method and parameter document), may let a
// chosen call fail, and answers message boxes and the record dialog as a
// person would.

#include "KmsxwhTestSupport.h"
#include "framework/Base_ListFrame.h"
#include "host/service/sqlite/SqliteBusinessService.h"
#include "kmsxwh/qlKMSXWH_Container.h"
#include "kmsxwh/qlKMSXWH_Edit.h"
#include "kmsxwh/qlKMSXWH_List.h"
#include "module/host/Qlctrls.h"
#include "platform/core/data/RecordsetXml.h"
#include "platform/core/data/TADODataSet.h"
#include "platform/core/data/TDataSource.h"
#include "platform/widgets/Action.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Edit.h"
#include "platform/widgets/ToolBar.h"
#include "platform/widgets/grid/DBGridEh.h"
#include "support/ScriptedBusinessService.h"
#include "support/Settle.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

class KmsxwhWindowTest : public ::testing::Test
{
protected:
    static constexpr const char* kUser = "admin";

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        database
            = std::make_unique<SqliteBusinessService>(dir.filePath("kmsxwh.db"), QString::fromLatin1(kUser));
        database->addCategory(1, QStringLiteral("股票买入"));
        database->addCategory(2, QStringLiteral("股票卖出"));
        database->addCategory(3, QStringLiteral("债券买入"));
        for (const char* code : { "1001", "1002", "1003", "1101", "2001", "2002" })
            database->addAccount(QString::fromLatin1(code), QStringLiteral("科目") + QLatin1String(code), 1);
        SetGrant(3);
        // The service's own rows, in the order it lists them.
        for (const char* row : { "1 0 1001", "1 1 1002", "1 2 1101", "2 1 1001", "2 3 2001" })
            Seed(QString::fromLatin1(row));
        // Every method goes to the database, unless the test makes a call fail.
        for (const char* method : { "KMSXWH_ywlbList", "KMSXWH_List", "KMSXWH_Item", "KMSXWH_Add_cg",
                 "KMSXWH_Edit_cg", "KMSXWH_Del_cg", "KMSXWH_kmList" }) {
            const QString name = QString::fromLatin1(method);
            service.answerWith(name, [this, name](const QString& params) { return Forward(name, params); });
        }
    }

    void TearDown() override
    {
        Application()->SetModalHook({});
        delete window;
    }

    // The user's rights on the window, both as the host answers them and as
    // the service enforces them.
    void SetGrant(int grant)
    {
        service.grants.insert(SqliteBusinessService::kKmsxwhWindow, grant);
        database->setFormGrant(QString::fromLatin1(kUser), SqliteBusinessService::kKmsxwhWindow, grant);
    }

    // The n-th call of the method from now on (1: the next) fails with the
    // service's error.
    void FailCall(const QString& method, int nth, const QString& error) { failing = { method, nth, error }; }

    // Makes the window as Show_KMSXWH does, shows it as the host does.
    TFrmKMSXWH_Container* Open()
    {
        window = TForm::Create<TFrmKMSXWH_Container>(Application());
        window->Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        Settle();
        return window;
    }

    TBaseListFrame* Frame() const { return window->CurrentFrame(); }
    TDBGridEh* Grid() const { return Frame()->DBGridEh1; }
    TADODataSet* DataSet() const { return Frame()->dsData->DataSet(); }

    // The grid as the user reads it: one "业务类别|借贷方向|科目代码|科目名称" text per row
    // (the tick-box column of multi-select mode left out).
    QStringList Rows() const
    {
        QStringList rows;
        const QAbstractItemModel* model = Grid()->model();
        const int ticks = TickColumn();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c) {
                if (c != ticks)
                    cells << model->data(model->index(r, c)).toString();
            }
            rows << cells.join(u'|');
        }
        return rows;
    }
    // The grid column of the tick boxes; -1 outside multi-select mode.
    int TickColumn() const
    {
        const QAbstractItemModel* model = Grid()->model();
        for (int c = 0; c < model->columnCount(); ++c) {
            if (model->headerData(c, Qt::Horizontal).toString() == QStringLiteral("选择"))
                return c;
        }
        return -1;
    }
    // Ticks or unticks a row with a click on its tick box.
    void ToggleTick(int row) const
    {
        const int column = TickColumn();
        ASSERT_GE(column, 0);
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {},
            Grid()->visualRect(Grid()->model()->index(row, column)).center());
        Settle();
    }
    // The current row as it reads, "none" without one.
    QString Current() const
    {
        TADODataSet* ds = DataSet();
        if (!ds || !ds->Active() || ds->IsEmpty())
            return QStringLiteral("none");
        return Rows().value(ds->RecNo() - 1);
    }

    // The filter records in the database, "1 0 1001", in key order.
    QStringList Stored()
    {
        QString result, error;
        QStringList rows;
        for (int ywlb = 1; ywlb <= 3; ++ywlb) {
            database->call(QStringLiteral("KMSXWH_List"), QStringLiteral("<param ywlb=\"%1\"/>").arg(ywlb),
                result, error);
            const std::shared_ptr<Recordset> records = RecordsetXml::read(QStringView(result));
            for (records->moveFirst(); !records->eof(); records->moveNext())
                rows << QStringLiteral("%1 %2 %3")
                            .arg(records->value(QStringLiteral("l_ywlb")).toString(),
                                records->value(QStringLiteral("l_jdfx")).toString(),
                                records->value(QStringLiteral("vc_km")).toString());
        }
        return rows;
    }

    // The calls of one method, their documents as describe() gives them.
    QStringList Calls(const QString& method) const
    {
        QStringList documents;
        for (const auto& call : service.calls) {
            if (call.method == method)
                documents << describe(call.params);
        }
        return documents;
    }

    // Presses a tool bar button as the mouse does.
    static void Press(TToolButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }

    // Runs `person` on the record dialog when it opens.
    static void WhenDialogOpens(std::function<void(TFrmKMSXWH_Edit*)> person)
    {
        Application()->SetModalHook([person](TForm* form) {
            auto* dialog = qobject_cast<TFrmKMSXWH_Edit*>(form);
            ASSERT_NE(dialog, nullptr) << "another form ran modally";
            person(dialog);
        });
    }

    // Picks an item of a value box as the user does, from the keyboard.
    static void Choose(TqlComboBoxValue* box, const QString& caption)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < box->count() && box->currentText() != caption; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentText(), caption);
    }

    // Replaces the text of an edit as the user does: Latin text key by key,
    // Chinese text as an input method commits it.
    static void Type(TEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        bool latin = true;
        for (QChar c : text)
            latin = latin && c.unicode() < 0x80;
        if (latin) {
            QTest::keyClicks(edit, text);
            return;
        }
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit, &commit);
    }

    QTemporaryDir dir;
    std::unique_ptr<SqliteBusinessService> database;
    ScriptedBusinessService service;
    Boxes boxes;
    TFrmKMSXWH_Container* window = nullptr;

private:
    void Seed(const QString& row)
    {
        const QStringList key = row.split(u' ');
        QString result, error;
        const qint64 outcome = database->call(QStringLiteral("KMSXWH_Add_cg"),
            QStringLiteral("<param ywlb=\"%1\" jdfx=\"%2\" km=\"%3\" old_jdfx=\"\" old_km=\"\"/>")
                .arg(key.at(0), key.at(1), key.at(2)),
            result, error);
        ASSERT_GE(outcome, 0) << error.toStdString();
    }

    ScriptedBusinessService::Answer Forward(const QString& method, const QString& params)
    {
        if (method == failing.method && ++failing.seen == failing.nth)
            return { SqliteBusinessService::Duplicate, QString(), failing.error };
        ScriptedBusinessService::Answer answer;
        answer.outcome = database->call(method, params, answer.result, answer.error);
        return answer;
    }

    struct
    {
        QString method;
        int nth = 0;
        QString error;
        int seen = 0;
    } failing;
};
