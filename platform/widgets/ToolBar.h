#pragma once

#include "platform/widgets/Control.h"

#include <QPointer>
#include <QToolButton>

class TAction;
class TImageList;
class TToolButton;

enum TEdgeBorder { ebLeft = 1, ebTop = 2, ebRight = 4, ebBottom = 8 };
using TEdgeBorders = int;

// A tool bar: lays out its tool buttons from left to right in the order they
// were added, each ButtonWidth wide (wider when its caption needs it) and
// ButtonHeight high; separators take their own width. With AutoSize the bar
// is as high as its buttons. Button pictures come from Images by ImageIndex.
class TToolBar : public QWidget, public TWinControl
{
    Q_OBJECT
    QL_WINCONTROL_PROPERTIES
    QL_COLOR_PROPERTIES
    Q_PROPERTY(int ButtonWidth READ ButtonWidth WRITE SetButtonWidth)
    Q_PROPERTY(int ButtonHeight READ ButtonHeight WRITE SetButtonHeight)
    Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
    Q_PROPERTY(bool ShowCaptions READ ShowCaptions WRITE SetShowCaptions)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(int EdgeBorders READ EdgeBorders WRITE SetEdgeBorders)
public:
    explicit TToolBar(QWidget* owner = nullptr);

    int ButtonWidth() const { return m_buttonWidth; }
    void SetButtonWidth(int value);
    int ButtonHeight() const { return m_buttonHeight; }
    void SetButtonHeight(int value);
    bool Flat() const { return m_flat; }
    void SetFlat(bool value);
    bool ShowCaptions() const { return m_showCaptions; }
    void SetShowCaptions(bool value);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool value);
    TEdgeBorders EdgeBorders() const { return m_edgeBorders; }
    void SetEdgeBorders(TEdgeBorders value);
    TImageList* Images() const;
    void SetImages(TImageList* images);

    QList<TToolButton*> Buttons() const;
    int ButtonCount() const { return Buttons().size(); }

    // Places the buttons again; buttons call it when they change.
    void Relayout();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TToolButton;
    void AddButton(TToolButton* button);

    QList<QPointer<TToolButton>> m_buttons;
    QPointer<TImageList> m_images;
    int m_buttonWidth = 23;
    int m_buttonHeight = 22;
    bool m_flat = false;
    bool m_showCaptions = false;
    bool m_autoSize = false;
    bool m_relayouting = false;
    TEdgeBorders m_edgeBorders = ebTop;
};

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

// A button of a tool bar. Linked to an action it takes the action's caption,
// picture, hint, enabled and visible state (following each as long as the
// button's own value equals the action's) and executes the action when
// clicked; unlinked it shows its own caption and runs only its OnClick.
class TToolButton : public QToolButton, public TGraphicControl
{
    Q_OBJECT
    QL_CONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(TToolButtonStyle Style READ Style WRITE SetStyle)
public:
    explicit TToolButton(QWidget* owner = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& value);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int value);
    TToolButtonStyle Style() const { return m_style; }
    void SetStyle(TToolButtonStyle value);

    TAction* Action() const;
    void SetAction(TAction* action);

    TNotifyEvent OnClick;
    // What a click does: the own handler, or else the linked action.
    void Click();

    TToolBar* ToolBar() const;

private:
    friend class TToolBar;
    void ActionChanged();
    void Refresh();

    QString m_caption;
    int m_imageIndex = -1;
    TToolButtonStyle m_style = tbsButton;
    QPointer<TAction> m_action;
    QMetaObject::Connection m_actionConnection;
    struct Seen
    {
        QString caption, hint;
        int imageIndex = -1;
        bool enabled = true, visible = true;
    } m_seen;
};
