#pragma once

#include "platform/widgets/Control.h"

#include <QPixmap>
#include <QWidget>

// An image (non-windowed) showing a picture: at its natural size from the
// top-left corner (or centred), or stretched to the control. With
// Transparent on, the picture's bottom-left colour is see-through.
class TImage : public QWidget, public TGraphicControl
{
    Q_OBJECT
    QL_CONTROL_PROPERTIES
    Q_PROPERTY(QPixmap Picture READ Picture WRITE SetPicture)
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool Center READ Center WRITE SetCenter)
public:
    explicit TImage(QWidget* owner = nullptr);

    QPixmap Picture() const { return m_picture; }
    void SetPicture(const QPixmap& value);
    bool HasPicture() const { return !m_picture.isNull(); }
    // Loads a picture from the application's resources (":/name" or a file path).
    bool LoadPicture(const QString& path);
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool value);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool value);
    bool Center() const { return m_center; }
    void SetCenter(bool value);

    // The picture as it is painted: masked when transparent.
    QPixmap Shown() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Prepare();

    QPixmap m_picture;
    QPixmap m_shown;
    bool m_stretch = false;
    bool m_transparent = false;
    bool m_center = false;
};
