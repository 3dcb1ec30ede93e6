#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPixmap>

// A list of images of one size, indexed from 0, shared by tool bars, menus
// and tree views through ImageIndex numbers.
class TImageList : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(int Count READ Count)
public:
    explicit TImageList(QObject* owner = nullptr);

    int Width() const { return m_width; }
    void SetWidth(int value) { m_width = value; }
    int Height() const { return m_height; }
    void SetHeight(int value) { m_height = value; }
    int Count() const { return m_images.size(); }

    // Appends an image, scaled to the list's size when it differs; returns its index.
    int Add(const QPixmap& image);
    // Appends an image whose pixels of the mask colour are transparent.
    int AddMasked(const QPixmap& image, const QColor& maskColor);
    // Cuts a strip of images of the list's width into the list; returns the count added.
    int AddStrip(const QPixmap& strip, const QColor& maskColor = QColor());
    void Clear() { m_images.clear(); }

    // The image, or a null pixmap for an index outside the list.
    QPixmap Image(int index) const { return m_images.value(index); }
    QIcon Icon(int index) const;

private:
    QList<QPixmap> m_images;
    int m_width = 16;
    int m_height = 16;
};
