#include "platform/core/data/HashIndex.h"
#include "platform/core/data/DataHash.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Account codes as a chart lists them: six categories, each a run of codes
// that share their first digits, level under level.
std::vector<std::string> hierarchicalCodes(int count)
{
    std::vector<std::string> codes;
    for (int category = 1; int(codes.size()) < count; ++category) {
        for (int second = 1; second <= 99 && int(codes.size()) < count; ++second) {
            const std::string parent
                = std::to_string(category * 1000 + second / 10) + std::to_string(second % 10);
            codes.push_back(parent);
            for (int third = 1; third <= 99 && int(codes.size()) < count; ++third)
                codes.push_back(parent + (third < 10 ? "0" : "") + std::to_string(third));
        }
    }
    return codes;
}

std::vector<std::string> distinctNames(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("股票买入明细" + std::to_string(i * 7919 % 1000003));
    return names;
}

} // namespace

// Entries of one hash, of one tag with other marks, and of one slot with
// other tags are told apart by the caller's comparison alone, and those of
// one hash come in the order they went in, through every growth.
TEST(HashIndex, CollidingEntriesAreFoundAndKeepTheirOrderThroughGrowth)
{
    HashIndex index;
    const quint64 same = 0x1234567890abcdefULL;
    const quint64 otherMark = same ^ (quint64(1) << 60); // the tag alike
    const quint64 otherTag = same ^ (quint64(1) << 31); // the slot alike while the table is small
    std::vector<quint32> ofSame;
    for (quint32 entry = 1; entry <= 3000; ++entry) {
        const quint64 hash = entry % 3 == 0 ? same : entry % 3 == 1 ? otherMark : otherTag;
        index.insert(hash, entry);
        if (hash == same)
            ofSame.push_back(entry);
    }
    EXPECT_EQ(index.size(), 3000u);
    std::vector<quint32> visited;
    index.visit(same, [&](quint32 entry) {
        visited.push_back(entry);
        return false;
    });
    EXPECT_EQ(visited, ofSame);
    for (quint32 entry = 1; entry <= 3000; ++entry) {
        const quint64 hash = entry % 3 == 0 ? same : entry % 3 == 1 ? otherMark : otherTag;
        EXPECT_EQ(index.find(hash, [&](quint32 e) { return e == entry; }), entry);
    }
    EXPECT_EQ(index.find(same, [](quint32 e) { return e % 3 != 0; }), 0u);
    EXPECT_EQ(index.find(~same, [](quint32) { return true; }), 0u);
}

TEST(HashIndex, GrowsBeforeItIsTwoThirdsFullAndNotAfterAReserve)
{
    HashIndex index;
    EXPECT_EQ(index.find(1, [](quint32) { return true; }), 0u); // empty: no slots to read
    for (quint32 entry = 1; entry <= 100000; ++entry) {
        const auto [found, inserted] = index.findOrInsert(
            DataHash::finish(entry), [](quint32) { return true; }, entry);
        ASSERT_TRUE(inserted);
        ASSERT_EQ(found, entry);
        ASSERT_LE(index.size() * 3, index.capacity() * 2);
        ASSERT_EQ(index.capacity() & (index.capacity() - 1), 0u);
    }
    for (quint32 entry = 1; entry <= 100000; ++entry) {
        const auto [found, inserted] = index.findOrInsert(
            DataHash::finish(entry), [&](quint32 e) { return e == entry; }, 0);
        ASSERT_FALSE(inserted);
        ASSERT_EQ(found, entry);
    }

    HashIndex reserved;
    reserved.reserve(50000);
    const size_t capacity = reserved.capacity();
    for (quint32 entry = 1; entry <= 50000; ++entry)
        reserved.insert(DataHash::finish(entry), entry);
    EXPECT_EQ(reserved.capacity(), capacity);
    EXPECT_LE(capacity, 131072u); // not more than the next power of two needs
}

// Keys shaped like a list's (codes that share prefixes, long names that
// differ in their last digits) spread over the table as random hashes do:
// their mean probe stays near that of as many random hashes, and no probe
// runs long.
TEST(HashIndex, ProbesStayShortForCodesThatSharePrefixes)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        { "hierarchical codes", hierarchicalCodes(166668) },
        { "distinct names", distinctNames(100000) },
    };
    const auto probes = [](const std::vector<quint64>& hashes) {
        HashIndex index;
        for (size_t i = 0; i < hashes.size(); ++i)
            index.insert(hashes[i], quint32(i + 1));
        double total = 0;
        size_t longest = 0;
        for (quint64 hash : hashes) {
            const size_t length = index.probeLength(hash);
            total += double(length);
            longest = std::max(longest, length);
        }
        return std::pair(total / double(hashes.size()), longest);
    };
    for (const Case& c : cases) {
        std::vector<quint64> random;
        std::mt19937_64 generator(28);
        for (size_t i = 0; i < c.keys.size(); ++i)
            random.push_back(generator());
        const double randomMean = probes(random).first;
        for (int byText = 0; byText < 2; ++byText) {
            std::vector<quint64> hashes;
            for (const std::string& key : c.keys)
                hashes.push_back(byText ? DataHash::ofText(QString::fromStdString(key))
                                        : DataHash::ofBytes(std::string_view(key)));
            const auto [mean, longest] = probes(hashes);
            EXPECT_LT(mean, randomMean * 1.2) << c.name << (byText ? " as text" : "");
            EXPECT_LT(longest, 200u) << c.name << (byText ? " as text" : "");
        }
    }
}
