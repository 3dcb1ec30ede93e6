#pragma once

// Where a file's parser hands the cells it reads, in file order: it asks
// first whether a cell is kept and reads the value of kept cells only, so
// what is left costs no memory. Rows and columns count from 0.

#include "framework/io/SheetReader.h"

struct SheetRange
{
    int top = 0, left = 0, bottom = 0, right = 0;
};

class SheetSink
{
public:
    virtual ~SheetSink() = default;
    virtual bool Wants(int row, int column) const = 0;
    virtual void Take(int row, int column, SheetCell cell) = 0;
    // After the last cell of a row that the file has.
    virtual void EndRow(int row) = 0;
    // A merged range: its cells take its top-left cell's value.
    virtual void Merge(const SheetRange& range) = 0;
};
