/*
 * Pins down how TVariantList finds items and how doListSort orders them. The list tests look items
 * up by value, arrays included, then mix Add, Delete and Clear to see that the positions IndexOf
 * reports still belong to the right items. The sort test passes comparisons that return a
 * negative, zero or positive difference, and expects equal items to keep their order.
 */
#include "module/host/Qlobjutils.h"

#include "platform/core/Errors.h"

#include <gtest/gtest.h>

namespace {

Variant key(int ywlb, int jdfx, const QString& km)
{
    return Variant(VariantArray { Variant(ywlb), Variant(jdfx), Variant(km) });
}

} // namespace

TEST(TVariantList, IndexOfComparesArraysElementByElement)
{
    TVariantList list;
    list.Add(key(1, 0, QStringLiteral("1001")));
    list.Add(key(1, 1, QStringLiteral("1001")));
    list.Add(key(2, 0, QStringLiteral("100201")));

    EXPECT_EQ(list.IndexOf(key(1, 1, QStringLiteral("1001"))), 1);
    EXPECT_EQ(list.IndexOf(key(2, 0, QStringLiteral("100201"))), 2);
    // The start of a stored text is no match: 1002 against 100201.
    EXPECT_EQ(list.IndexOf(key(2, 0, QStringLiteral("1002"))), -1);
    EXPECT_EQ(list.IndexOf(Variant(VariantArray { Variant(1), Variant(0) })), -1) << "shorter array";
    EXPECT_EQ(list.IndexOf(Variant(1)), -1) << "a scalar is no array";
    // Equal by value though of other kinds: numbers as numbers, text as text.
    EXPECT_EQ(
        list.IndexOf(Variant(VariantArray { Variant(1.0), Variant(QStringLiteral("1")), Variant(1001) })), 1);

    TVariantList texts;
    texts.Add(Variant(QStringLiteral("abc")));
    EXPECT_EQ(texts.IndexOf(Variant(QStringLiteral("ABC"))), -1) << "text keeps its case";
    texts.Add(Variant(5));
    EXPECT_EQ(texts.IndexOf(Variant(QStringLiteral("5"))), 1) << "mixed list";
}

TEST(TVariantList, DeleteGetAndClearKeepIndexOfRight)
{
    TVariantList list;
    // i % 7 and i % 6 repeat together every 42 items, so the text of i is what makes each key
    // unique.
    for (int i = 0; i < 2000; ++i)
        EXPECT_EQ(list.Add(key(i % 7, i % 6, QString::number(i))), i);
    for (int i = 0; i < 2000; i += 97)
        EXPECT_EQ(list.IndexOf(key(i % 7, i % 6, QString::number(i))), i);

    list.Add(key(0, 0, QStringLiteral("0"))); // a duplicate: the first one counts
    EXPECT_EQ(list.IndexOf(key(0, 0, QStringLiteral("0"))), 0);

    // Takes out the first of two equal keys. The duplicate moves from 2000 to 1999 and has to be
    // found there; a lookup that just forgot the key would answer -1.
    list.Delete(0);
    EXPECT_EQ(list.Count(), 2000);
    EXPECT_EQ(list.IndexOf(key(0, 0, QStringLiteral("0"))), 1999);
    EXPECT_EQ(list.IndexOf(key(1, 1, QStringLiteral("1"))), 0);
    EXPECT_TRUE(list.Get(0) == key(1, 1, QStringLiteral("1")));
    // Deleting in the middle and at the end, as unticking rows does: item i
    // is at i - 1 now, and deleting 501 moves those behind it up.
    list.Delete(500);
    // Both deletions lie before item 502, so it went from 502 to 500. Item 500 lies before the
    // second one and moved only once, to 499.
    EXPECT_EQ(list.IndexOf(key(502 % 7, 502 % 6, QStringLiteral("502"))), 500);
    EXPECT_EQ(list.IndexOf(key(500 % 7, 500 % 6, QStringLiteral("500"))), 499);
    EXPECT_EQ(list.IndexOf(key(501 % 7, 501 % 6, QStringLiteral("501"))), -1) << "the deleted one";
    EXPECT_EQ(list.Add(key(501 % 7, 501 % 6, QStringLiteral("501"))), 1999);
    EXPECT_EQ(list.IndexOf(key(501 % 7, 501 % 6, QStringLiteral("501"))), 1999);
    list.Delete(1999);
    EXPECT_EQ(list.IndexOf(key(501 % 7, 501 % 6, QStringLiteral("501"))), -1);
    EXPECT_EQ(list.IndexOf(key(0, 0, QStringLiteral("0"))), 1998);
    list.Add(key(0, 0, QStringLiteral("0")));
    // The Add above brings the count back to 2000, so 2000 is the first index past the end.
    EXPECT_THROW(list.Get(2000), QlError);
    EXPECT_THROW(list.Delete(-1), QlError);

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.IndexOf(key(1, 1, QStringLiteral("1"))), -1);
    list.Add(Variant::null());
    EXPECT_EQ(list.IndexOf(Variant::null()), 0);
    EXPECT_EQ(list.IndexOf(Variant()), -1) << "Empty is not Null";
}

TEST(doListSort, SortsAscendingAndKeepsEqualItemsInOrder)
{
    struct Control
    {
        int top, left;
        const char* name;
    };
    Control a { 10, 50, "a" }, b { 10, 20, "b" }, c { 0, 90, "c" }, d { 10, 20, "d" }, e { 30, 0, "e" };
    QList<Control*> controls { &a, &b, &c, &d, &e };
    // Sorts by top, then by left: c at 0, b and d at 10/20, a at 10/50, e at 30. The comparison
    // gives 0 for b and d, and b must stay ahead because it came first.
    doListSort(controls,
        [](Control* x, Control* y) { return x->top != y->top ? x->top - y->top : x->left - y->left; });
    std::string order;
    for (const Control* control : controls)
        order += control->name;
    EXPECT_EQ(order, "cbdae");

    // A list of untyped pointers sorts too. The comparison casts each item back, so what goes into
    // the list must really be a Control*.
    QList<void*> raw { &e, &c };
    const TListSortCompare byTop
        = [](void* x, void* y) { return static_cast<Control*>(x)->top - static_cast<Control*>(y)->top; };
    doListSort(raw, byTop);
    EXPECT_EQ(raw.front(), &c);
}
