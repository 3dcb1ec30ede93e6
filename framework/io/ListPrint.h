#pragma once

// Prints the rows of a list as its grid shows them: on every page the
// heading (the window's title and what the list shows), the title row and
// a footer with the date, the user and "第 n 页 / 共 m 页". The visible
// columns keep the proportions of their grid widths and are scaled down to
// the page's width when they are wider. Every margin is at least 10 mm and
// the printer's minimum, so that the footer is printed. Text is drawn as
// text in the grid's font, so that a PDF holds real, searchable Chinese.

#include <QDate>
#include <QFont>
#include <QString>

class QPainter;
class QPrinter;
class QWidget;
class TShownRows;

class TListPrint
{
public:
    TListPrint(
        const TShownRows& rows, QString heading, QString user, QFont font, QDate date = QDate::currentDate());

    // Paints every page on the printer (or the PDF it writes).
    void Print(QPrinter* printer) const;
    // Qt's print preview, from which the user prints or saves a PDF.
    void Preview(QWidget* parent) const;

private:
    struct Metrics;
    Metrics Measure(QPrinter* printer) const;
    void PaintPage(QPainter& painter, const Metrics& m, int page, int pages) const;

    const TShownRows& m_rows;
    QString m_heading;
    QString m_user;
    QFont m_font;
    QDate m_date;
};
