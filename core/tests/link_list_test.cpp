/*
 * Checks the linked list of item pointers and its iterator: positions, removal, insertion, restart
 * and the reuse of nodes. The list holds pointers to items that mostly live in the test itself,
 * and deletes them only through DeleteAllItems. Many tests append after a removal, because a tail
 * left pointing at a removed node would lose the new item.
 */
#include "core/chunks/link_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Walks the list from the head through the iterator, so a broken link shows up even where the
// count is right.
std::vector<int> Items(const CTypedLinkList<int>& list)
{
    std::vector<int> out;
    CTypedLinkListIter<int> it(list);
    int* p = nullptr;
    while (it.Step(p)) out.push_back(*p);
    return out;
}

} // namespace

TEST(LinkList, GetAtCountsFromOneAndMinusOneIsTheLast)
{
    int a = 1, b = 2, c = 3;
    CTypedLinkList<int> list;
    int* out = nullptr;
    EXPECT_FALSE(list.GetItem(1, out));
    EXPECT_FALSE(list.GetItem(-1, out));
    list.AddItem(&a);
    list.AddItem(&b);
    list.AddItem(&c);
    EXPECT_TRUE(list.GetItem(-1, out));
    EXPECT_EQ(out, &c);
    EXPECT_TRUE(list.GetItem(1, out));
    EXPECT_EQ(out, &a);
    out = nullptr;
    // Position 0 and one past the end are refused, and the output pointer is left as it was.
    EXPECT_FALSE(list.GetItem(0, out));
    EXPECT_FALSE(list.GetItem(4, out));
    EXPECT_EQ(out, nullptr);
}

TEST(LinkList, RemovingTheTailThenAppendingKeepsOrder)
{
    int a = 1, b = 2, c = 3, d = 4;
    CTypedLinkList<int> list;
    list.AddItem(&a);
    list.AddItem(&b);
    list.AddItem(&c);
    EXPECT_EQ(list.RemoveItem(&c), 2);
    // The tail has to be back at the second item by now; otherwise this one would hang behind the
    // removed node and the walk would end at 2.
    list.AddItem(&d);
    EXPECT_EQ(Items(list), (std::vector<int>{1, 2, 4}));
    // Removing an item twice, or the only item, answers 0.
    EXPECT_EQ(list.RemoveItem(&c), 0);
    CTypedLinkList<int> one;
    one.AddItem(&a);
    // An item that is not in the list gives the same 0, so the result cannot tell a failed removal
    // from one that emptied the list.
    EXPECT_EQ(one.RemoveItem(&a), 0);
    EXPECT_EQ(one.GetCount(), 0);
    // An emptied list must take its next item as both head and tail.
    one.AddItem(&b);
    EXPECT_EQ(Items(one), (std::vector<int>{2}));
}

TEST(LinkList, RemoveWhereKeepsOrderAndTheTailForTheNextAppend)
{
    // Which of the items 1 to 4 to drop; 5 is appended after.
    const std::vector<std::vector<int>> cases = {{}, {1}, {4}, {2, 3}, {3, 4}, {1, 4}, {1, 2, 3, 4}};
    // The cases cover nothing, the head, the tail, a run in the middle, a run at the end, both
    // ends and the whole list. For 3 and 4 the walk must give 1, 2, 5.
    for (const std::vector<int>& dropped : cases) {
        int items[] = {1, 2, 3, 4, 5};
        CTypedLinkList<int> list;
        for (int i = 0; i < 4; ++i) list.AddItem(&items[i]);
        const int removed = list.RemoveItemsWhere([&](int* item) {
            return std::find(dropped.begin(), dropped.end(), *item) != dropped.end();
        });
        // The call answers how many items it dropped, not how many are left.
        EXPECT_EQ(removed, static_cast<int>(dropped.size()));
        list.AddItem(&items[4]);
        std::vector<int> expected;
        for (int value = 1; value <= 5; ++value)
            if (std::find(dropped.begin(), dropped.end(), value) == dropped.end()) expected.push_back(value);
        EXPECT_EQ(Items(list), expected) << dropped.size() << " dropped";
        int* last = nullptr;
        // Position -1 must find the item just appended, while the walk above checks that it can be
        // reached from the head.
        EXPECT_TRUE(list.GetItem(-1, last));
        EXPECT_EQ(last, &items[4]);
        EXPECT_EQ(list.GetCount(), static_cast<int>(expected.size()));
    }
}

TEST(LinkList, InsertAtPositions)
{
    struct Case { int position; std::vector<int> expected; };
    // Positions count from 1, and the new item lands in front of the one that was there. With two
    // items, 3 is the end; 5, 0 and -3 are outside the list and append as well.
    const Case cases[] = {
        {1, {9, 1, 2}}, {2, {1, 9, 2}}, {3, {1, 2, 9}}, {5, {1, 2, 9}}, {0, {1, 2, 9}}, {-3, {1, 2, 9}},
    };
    for (const auto& c : cases) {
        int a = 1, b = 2, x = 9;
        CTypedLinkList<int> list;
        list.AddItem(&a);
        list.AddItem(&b);
        EXPECT_EQ(list.InsertAt(c.position, &x), 3);
        EXPECT_EQ(Items(list), c.expected) << "position " << c.position;
    }
    int x = 9, y = 8;
    CTypedLinkList<int> empty;
    // Inserting into an empty list must set the tail too, or the append after it would lose an
    // item.
    empty.InsertAt(1, &x);
    empty.AddItem(&y);
    EXPECT_EQ(Items(empty), (std::vector<int>{9, 8}));
}

TEST(LinkList, IteratorRestarts)
{
    int a = 1, b = 2;
    CTypedLinkList<int> list;
    list.AddItem(&a);
    list.AddItem(&b);
    CTypedLinkListIter<int> it(list);
    int* p = nullptr;
    EXPECT_TRUE(it.Next(p));
    EXPECT_TRUE(it.Next(p));
    EXPECT_FALSE(it.Next(p));
    // Restart must also work on an iterator that has run off the end.
    it.Restart();
    EXPECT_TRUE(it.Next(p));
    EXPECT_EQ(*p, 1);
}

TEST(LinkList, DeleteAllItemsFreesOwnedItems)
{
    CTypedLinkList<std::vector<int>> list;
    // DeleteAllItems needs items made with new. The lists in the other tests point at local
    // variables, for which it must not be called.
    list.AddItem(new std::vector<int>(100));
    list.AddItem(new std::vector<int>(5));
    list.DeleteAllItems(); // the sanitizer reports a leak or double free
    EXPECT_EQ(list.GetCount(), 0);
}

// Thousands of nodes span many node blocks: removed nodes are reused, and a
// list emptied by RemoveAll fills again in order.
TEST(LinkList, ManyNodesWithRemovesAndRefills)
{
    std::vector<int> values(5000);
    for (int i = 0; i < 5000; ++i) values[static_cast<size_t>(i)] = i;
    CTypedLinkList<int> list;
    for (int& v : values) list.AddItem(&v);
    // Takes out the even values, the head among them, which leaves the 2500 odd ones in order.
    for (int i = 0; i < 5000; i += 2) list.RemoveItem(&values[static_cast<size_t>(i)]);
    EXPECT_EQ(list.GetCount(), 2500);
    // The freed nodes take the new items, wherever they go.
    for (int i = 0; i < 2500; i += 2) list.InsertAt(1, &values[static_cast<size_t>(i)]);
    // The pointer to value 0 is already in the list from the loop above; the list takes the same
    // item twice.
    list.AddItem(&values[0]);
    std::vector<int> expected;
    // Inserting at position 1 reverses the order, so the even values run from 2498 down to 0. With
    // the odd ones and the last 0 this makes 1250 + 2500 + 1 = 3751 items.
    for (int i = 2498; i >= 0; i -= 2) expected.push_back(i);
    for (int i = 1; i < 5000; i += 2) expected.push_back(i);
    expected.push_back(0);
    EXPECT_EQ(Items(list), expected);
    EXPECT_EQ(list.GetCount(), static_cast<int>(expected.size()));

    // The second round empties a list that was itself refilled after a RemoveAll.
    for (int round = 0; round < 2; ++round) {
        list.RemoveAll();
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_TRUE(Items(list).empty());
        for (int i = 0; i < 3000; ++i) list.AddItem(&values[static_cast<size_t>(i)]);
        int* last = nullptr;
        ASSERT_TRUE(list.GetItem(-1, last));
        EXPECT_EQ(*last, 2999);
        EXPECT_EQ(Items(list).size(), 3000u);
    }
}
