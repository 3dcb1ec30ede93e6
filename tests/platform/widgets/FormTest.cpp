// Modal runs, modal results, Escape and the modal-form seam.
#include "platform/widgets/Form.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/CustomComboBox.h"
#include "platform/widgets/Edit.h"

#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

class DialogFixture : public ::testing::Test
{
public:
    DialogFixture()
    {
        ok = new TBitBtn(&form);
        ok->SetModalResult(mrOk);
        cancel = new TBitBtn(&form);
        cancel->SetModalResult(mrCancel);
        cancel->SetCancel(true);
    }
    ~DialogFixture() override { Application()->SetModalHook({}); }

    void OnClick(QObject*) { clicks << form.ModalResult(); }
    void CloseQuery(QObject*, bool& CanClose)
    {
        asked << form.ModalResult();
        CanClose = allowClose;
    }
    bool allowClose = false;
    QList<int> asked;

    TForm form;
    TBitBtn* ok;
    TBitBtn* cancel;
    QList<int> clicks;
};

} // namespace

TEST_F(DialogFixture, ButtonWithModalResultClosesTheModalRunWithIt)
{
    // The form's result is set before the click handler runs, and the run
    // ends only after it.
    ok->OnClick = TNotifyEvent::of<&DialogFixture::OnClick>(this);
    QList<TForm*> seen;
    Application()->SetModalHook([&](TForm* f) {
        seen << f;
        EXPECT_TRUE(f->isVisible());
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(seen, QList<TForm*> { &form });
    EXPECT_EQ(clicks, QList<int> { mrOk });
    EXPECT_FALSE(form.isVisible());
}

TEST_F(DialogFixture, EscapePressesTheCancelButton)
{
    // The hook reads the result the key left, before the run would end by itself.
    auto escapeFrom = [&](QWidget* target) {
        int result = -1;
        Application()->SetModalHook([&](TForm* f) {
            QTest::keyClick(target, Qt::Key_Escape);
            result = f->ModalResult();
        });
        form.ShowModal();
        return result;
    };
    EXPECT_EQ(escapeFrom(&form), mrCancel);
    // Also from inside the controls that do not use the key themselves.
    for (QWidget* control : QList<QWidget*> { new TEdit(&form), new TComboBox(&form) })
        EXPECT_EQ(escapeFrom(control), mrCancel) << control->metaObject()->className();

    // A hidden cancel button is not pressed.
    cancel->SetVisible(false);
    EXPECT_EQ(escapeFrom(&form), mrNone);
}

TEST_F(DialogFixture, ClosingTheWindowOrLeavingItOpenGivesCancel)
{
    Application()->SetModalHook([](TForm* f) {
        f->Close();
        EXPECT_EQ(f->ModalResult(), mrCancel);
        EXPECT_FALSE(f->isVisible());
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    Application()->SetModalHook([](TForm*) {});
    EXPECT_EQ(form.ShowModal(), mrCancel);
    // A handler that sets the result itself decides it.
    Application()->SetModalHook([](TForm* f) { f->SetModalResult(mrYes); });
    EXPECT_EQ(form.ShowModal(), mrYes);
}

// OnCloseQuery sees the result that would end the run and may keep the
// form open, whichever way the user tried to close it.
TEST_F(DialogFixture, CloseQueryMayKeepTheFormOpen)
{
    form.OnCloseQuery = TCloseQueryEvent::of<&DialogFixture::CloseQuery>(this);
    QList<int> left;
    Application()->SetModalHook([&](TForm* f) {
        QTest::mouseClick(cancel, Qt::LeftButton);
        left << f->ModalResult();
        QTest::keyClick(f, Qt::Key_Escape);
        left << f->ModalResult();
        f->Close();
        left << f->ModalResult() << int(f->isVisible());
        allowClose = true;
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(left, (QList<int> { mrNone, mrNone, mrNone, 1 }));
    EXPECT_EQ(asked, (QList<int> { mrCancel, mrCancel, mrCancel, mrOk }));

    // A form outside a modal run is asked when it closes.
    asked.clear();
    allowClose = false;
    form.Show();
    form.Close();
    EXPECT_TRUE(form.isVisible());
    allowClose = true;
    form.Close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(asked.size(), 2);
}

TEST_F(DialogFixture, ModalRunWithoutAHookWaitsForTheResult)
{
    QTimer::singleShot(0, &form, [this] { form.SetModalResult(mrOk); });
    EXPECT_EQ(form.ShowModal(), mrOk);
}

TEST_F(DialogFixture, OnShowRunsEachTimeTheFormIsShown)
{
    struct Counter
    {
        int shows = 0;
        void Shown(QObject*) { ++shows; }
    } counter;
    form.OnShow = TNotifyEvent::of<&Counter::Shown>(&counter);
    Application()->SetModalHook([](TForm*) {});
    form.ShowModal();
    form.ShowModal();
    EXPECT_EQ(counter.shows, 2);
}

TEST(FormPosition, ScreenCenterPlacesTheFormInTheMiddleOnFirstShow)
{
    TForm form;
    form.SetBounds(0, 0, 200, 100);
    form.SetPosition(poScreenCenter);
    form.SetBorderStyle(bsDialog);
    form.Show();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(std::abs(form.geometry().center().x() - screen.center().x()), 1);
    EXPECT_EQ(form.BorderStyle(), bsDialog);
    EXPECT_TRUE(form.windowFlags() & Qt::Dialog);
}

TEST(FormKeyPreview, SeesCharactersFirstAndCanSwallowThem)
{
    struct Preview
    {
        QString seen;
        void KeyPress(QObject*, QChar& key)
        {
            seen += key;
            if (key == QLatin1Char('<'))
                key = QChar();
        }
    } preview;
    TForm form;
    auto* button = new TBitBtn(&form);
    int pressed = 0;
    QObject::connect(button, &QAbstractButton::pressed, [&] { ++pressed; });
    form.SetKeyPreview(true);
    form.OnKeyPress = TKeyPressEvent::of<&Preview::KeyPress>(&preview);
    QTest::keyClick(button, Qt::Key_Less, Qt::NoModifier);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(preview.seen, "< ");
    EXPECT_EQ(pressed, 1); // the space still reached the button
}

namespace {

// A descendant that sets up its own part in its constructor, as a form class
// built on another does; its create handler must see that part.
class LayeredForm : public TForm
{
public:
    explicit LayeredForm(QStringList* log) : m_log(log)
    {
        OnCreate = TNotifyEvent::of<&LayeredForm::Created>(this);
        m_part = QStringLiteral("descendant part");
    }
    void Created(QObject*)
    {
        *m_log << m_part;
        if (m_fail)
            throw std::runtime_error("create failed");
    }
    static inline bool m_fail = false;

private:
    QStringList* m_log;
    QString m_part;
};

} // namespace

TEST(FormCreate, RunsOnceAfterTheWholeConstructorChain)
{
    QStringList log;
    std::unique_ptr<LayeredForm> made(TForm::Create<LayeredForm>(&log));
    EXPECT_EQ(log, QStringList { "descendant part" });
    made->Show();
    EXPECT_EQ(log.size(), 1);

    // A form made with new runs it before its first show, once.
    log.clear();
    LayeredForm plain(&log);
    EXPECT_TRUE(log.isEmpty());
    plain.Show();
    plain.hide();
    plain.Show();
    EXPECT_EQ(log, QStringList { "descendant part" });

    // A failing create handler leaves nothing behind and reaches the caller.
    log.clear();
    LayeredForm::m_fail = true;
    EXPECT_THROW(TForm::Create<LayeredForm>(&log), std::runtime_error);
    LayeredForm::m_fail = false;
    EXPECT_EQ(log.size(), 1);
}
