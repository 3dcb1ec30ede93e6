// A list that streams into the window in batches: the rows and their order,
// work on the whole list while it comes in, a failure in the middle, stop.

#include "KmsxwhWindowFixture.h"
#include "framework/ListLoad.h"
#include "module/host/Qlobjutils.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/SpeedButton.h"
#include <QEventLoop>
#include <QHeaderView>
#include <QTimer>

namespace {

// The real service's batches, two rows each; from batch `failAt` on (1: the
// first after the opening one) a failure as the service words one.
class FailingBatches final : public BusinessBatches
{
public:
    FailingBatches(std::unique_ptr<BusinessBatches> inner, int failAt)
        : m_inner(std::move(inner)), m_failAt(failAt)
    {
    }
    qint64 total() const override { return m_inner->total(); }
    bool done() const override { return m_inner->done(); }
    qint64 next(QByteArray& batch, QString& error) override
    {
        if (m_failAt > 0 && ++m_calls > m_failAt) {
            error = QStringLiteral("数据库错误：磁盘 I/O 错误");
            return SqliteBusinessService::DatabaseFailed;
        }
        return m_inner->next(batch, error);
    }
    QString notice() const override { return m_inner->notice(); }

private:
    std::unique_ptr<BusinessBatches> m_inner;
    int m_failAt;
    int m_calls = 0;
};

class KmsxwhStreamTest : public KmsxwhWindowTest
{
protected:
    void SetUp() override
    {
        KmsxwhWindowTest::SetUp();
        service.batches = [this](const QString& method, const QString& params, QString& error) {
            service.calls.append({ method, params });
            std::unique_ptr<BusinessBatches> batches = database->callInBatches(method, params, 2, error);
            return batches ? std::make_unique<FailingBatches>(std::move(batches), failAt) : nullptr;
        };
    }

    TListLoad* Load() const { return Frame()->ListLoad(); }
    // Lets the event loop wait, as it does between a user's steps, until
    // the list has ended.
    void LoadRest() const
    {
        if (Load()->Loading()) {
            QEventLoop loop;
            QObject::connect(Load(), &TListLoad::Finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(2000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        EXPECT_FALSE(Load()->Loading());
        Settle();
    }

    int failAt = 0; // no failure
};

const QStringList kAllRows { "股票买入|对应科目|1001|科目1001", "股票买入|借方科目|1002|科目1002",
    "股票买入|贷方科目|1101|科目1101", "股票卖出|借方科目|1001|科目1001",
    "股票卖出|利息所得税科目|2001|科目2001" };

TEST_F(KmsxwhStreamTest, TheRowsOfAStreamedListComeInTheOrderOfTheWholeList)
{
    Open();
    LoadRest();
    EXPECT_EQ(Calls("KMSXWH_List").size(), 1);
    EXPECT_FALSE(Load()->Loading());
    EXPECT_EQ(Rows(), kAllRows);
    EXPECT_EQ(window->lblCount->Caption(), QStringLiteral("共 5 条"));

    service.batches = {}; // the whole document
    Frame()->RefreshList();
    Settle();
    EXPECT_EQ(Rows(), kAllRows);
}

TEST_F(KmsxwhStreamTest, WhileItComesInTheFirstRowsShowAndTheStatusBarCountsThem)
{
    Open();
    LoadRest();
    Frame()->RefreshList(); // the first batch, and the rest from the event loop
    EXPECT_TRUE(Load()->Loading());
    EXPECT_EQ(Rows(), kAllRows.mid(0, 2));
    EXPECT_EQ(window->lblCount->Caption(), QStringLiteral("正在载入 2 / 5 条"));
    EXPECT_TRUE(window->btnStopLoad->isVisible());
    LoadRest();
    EXPECT_EQ(Rows(), kAllRows);
    EXPECT_EQ(window->lblCount->Caption(), QStringLiteral("共 5 条"));
    EXPECT_FALSE(window->btnStopLoad->isVisible());
}

TEST_F(KmsxwhStreamTest, ASortATickAllOrALocateDuringTheLoadAnswersAsAfterIt)
{
    Open();
    LoadRest();
    TBaseListFrame::SortByField(Grid(), QStringLiteral("vc_km"));
    Settle();
    const QStringList sortedAfter = Rows();
    TBaseListFrame::SortByField(Grid(), QStringLiteral("vc_km")); // and back to descending, as a user toggles
    Settle();
    const QStringList descendingAfter = Rows();
    ASSERT_NE(sortedAfter, descendingAfter);

    service.batches = {};
    Frame()->RefreshList();
    Settle();
    service.batches = [this](const QString& method, const QString& params, QString& error) {
        return database->callInBatches(method, params, 2, error);
    };
    // A reload of a sorted list sorts every row.
    Frame()->RefreshList();
    EXPECT_FALSE(Load()->Loading());
    EXPECT_EQ(Rows(), descendingAfter);

    Frame()->SetSortEnabled(false);
    DataSet()->setSort(QString()); // on the first row, which the first batch holds
    Frame()->RefreshList();
    ASSERT_TRUE(Load()->Loading());
    TBaseListFrame::SortByField(Grid(), QStringLiteral("vc_km"));
    EXPECT_FALSE(Load()->Loading());
    EXPECT_EQ(Rows().size(), 5);

    // A click on the tick boxes' title ticks every row, those to come too.
    Frame()->RefreshList();
    ASSERT_TRUE(Load()->Loading());
    QHeaderView* titles = Grid()->horizontalHeader();
    QTest::mouseClick(
        titles->viewport(), Qt::LeftButton, {}, QPoint(titles->sectionViewportPosition(TickColumn()) + 5, 5));
    EXPECT_FALSE(Load()->Loading());
    EXPECT_EQ(Frame()->Selects()->Count(), 5);

    // The record to locate is among the rows still to come.
    DataSet()->setSort(QString());
    DataSet()->Last();
    const Variant last = Frame()->GetCurrentNodeID();
    Frame()->RefreshAndLocate(last);
    EXPECT_FALSE(Load()->Loading());
    EXPECT_EQ(Current(), kAllRows.last());
}

TEST_F(KmsxwhStreamTest, AFailureInTheMiddleKeepsTheRowsLoadedAndSaysSo)
{
    failAt = 1;
    Open();
    LoadRest();
    EXPECT_FALSE(Load()->Loading());
    EXPECT_EQ(Rows(), kAllRows.mid(0, 2));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown.first().text.contains(QStringLiteral("数据库错误：磁盘 I/O 错误")))
        << boxes.shown.first();
    EXPECT_EQ(window->lblStatus->Caption(), QStringLiteral("载入未完成：只载入了 2 / 5 条"));
    EXPECT_EQ(window->lblCount->Caption(), QStringLiteral("共 2 条"));
}

TEST_F(KmsxwhStreamTest, StopKeepsTheRowsLoadedAndSaysSo)
{
    Open();
    LoadRest();
    Frame()->RefreshList();
    ASSERT_TRUE(window->btnStopLoad->isVisible());
    QTest::mouseClick(window->btnStopLoad, Qt::LeftButton);
    Settle();
    EXPECT_FALSE(Load()->Loading());
    EXPECT_EQ(Rows(), kAllRows.mid(0, 2));
    EXPECT_EQ(window->lblStatus->Caption(), QStringLiteral("已停止载入：只载入了 2 / 5 条"));
    EXPECT_EQ(window->lblCount->Caption(), QStringLiteral("共 2 条"));
    EXPECT_TRUE(boxes.shown.isEmpty());

    // Esc in the grid stops it too.
    Frame()->RefreshList();
    ASSERT_TRUE(Load()->Loading());
    QTest::keyClick(Grid(), Qt::Key_Escape);
    EXPECT_FALSE(Load()->Loading());
    EXPECT_EQ(Rows(), kAllRows.mid(0, 2));
}

} // namespace
