// The writer must produce the game's record sequence byte for byte.
#include "tests/support/nrbf_builder.hpp"

#include <algorithm>
#include <gtest/gtest.h>

namespace ebtest {
using namespace eb;
using namespace eb::savefile;
using namespace eb::savefile::nrbf;
namespace {

// Makes n entries that differ only in weaponID, counted from 1; the other fields keep their
// defaults.
std::vector<Weapon> balls(std::size_t n) {
    std::vector<Weapon> list(n);
    for (std::size_t i = 0; i < n; ++i)
        list[i].weaponID = static_cast<std::int32_t>(i + 1);
    return list;
}

TEST(SaveWriter, FileStartsWithHeaderLibraryAndRootRecord) {
    const auto bytes = encodeSave({balls(2), 1}, "Lib");
    // Spelled out by hand instead of with the Bytes builder, so this test does not depend on the
    // builder being right. The class name announces 0x11 = 17 characters, but the list stops after
    // the first 9.
    const std::vector<std::uint8_t> expected = {
        0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00,                                          // header
        0x0C, 0x02, 0x00, 0x00, 0x00, 0x03, 'L',  'i',  'b', // library
        0x05, 0x01, 0x00, 0x00, 0x00, 0x11, 'S',  'a',  'v',  'e',  'L',  'o',  'a',  'd',  '+'};
    // Has to end the test on a short result, because the next line would otherwise form an
    // iterator past the end of bytes.
    ASSERT_GE(bytes.size(), expected.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + expected.size()), expected);
}

// Root, list and array records of a catalogue of n entries, up to the
// array's element type.
Bytes& prefix(Bytes& b, std::int32_t current, std::int32_t n, std::int32_t k) {
    // Object ids follow from the position: 1 root, 2 library, 3 list, 4 array, and the entries
    // from 5 on.
    b.header(1).library(2, kLib);
    b.rootClass(1, 2).ref(3).i32(current);
    // Both numbers are n, not the capacity k: with 5 entries the list says 5 and 5 while the array
    // record says 8.
    b.listClass(3, 2).ref(4).i32(n).i32(n);
    return b.weaponArray(4, k, 2);
}

TEST(SaveWriter, OneBallIsByteExact) {
    SaveData data{{{"Ember", 1, "locked", std::nullopt, 120, true, false, true, false, true}}, 1};
    Bytes b;
    // One entry in an array of 4 leaves 3 empty slots, which share one counted null record.
    prefix(b, 1, 1, 4).ref(5).nulls256(3);
    b.weaponClass(5, 2);
    // String ids start after the last entry, at n + 5 = 6. The missing third string becomes a null
    // record without an id.
    b.string(6, "Ember").i32(1).string(7, "locked").null().i32(120).raw({1, 0, 1, 0, 1});
    b.end();
    EXPECT_EQ(encodeSave(data, kLib), b.bytes);
}

TEST(SaveWriter, EmptyCatalogueHasZeroLengthArrayAndNoEntries) {
    Bytes b;
    // Neither references nor a null record follow an array of length 0. The current ball 7 is
    // written as given, although no entry has that id.
    prefix(b, 7, 0, 0).end();
    EXPECT_EQ(encodeSave({{}, 7}, kLib), b.bytes);
}

TEST(SaveWriter, LaterEntriesUseClassWithIdAndStringIdsFollowTheEntries) {
    SaveData data{{{"A", 1, "a0", "a1", 0, false, false, false, false, false},
                   {std::nullopt, 2, "b0", "b1", 10, true, false, false, false, false},
                   {"C", 3, "", "c1", 20, false, true, false, true, false}},
                  2};
    Bytes b;
    prefix(b, 2, 3, 4).ref(5).ref(6).ref(7).null();
    std::int32_t nextString = 8; // N + 5
    b.weaponClass(5, 2).weaponValues(data.shopList[0], nextString);
    // The class layout is written once, with entry 5; entries 6 and 7 point back to that id
    // instead of repeating it.
    b.classWithId(6, 5).weaponValues(data.shopList[1], nextString);
    b.classWithId(7, 5).weaponValues(data.shopList[2], nextString);
    b.end();
    // The empty string does take an id, so 3 + 2 + 3 strings use the ids 8 to 15.
    EXPECT_EQ(nextString, 16); // eight strings, the null one takes no id
    EXPECT_EQ(encodeSave(data, kLib), b.bytes);
}

// The array's length K and the null record for its K - N empty slots.
TEST(SaveWriter, ArrayLengthAndNullRecordFollowListGrowth) {
    struct Case {
        std::int32_t n, k;
        std::vector<std::uint8_t> nullRecord;
    };
    // The capacity starts at 4 and doubles. One empty slot gives 0x0A, 2 to 255 give 0x0D with a
    // one-byte count, and more give 0x0E with a four-byte count: 1024 - 513 = 511 = 0x01FF, low
    // byte first.
    const Case cases[] = {
        {1, 4, {0x0D, 3}},
        {3, 4, {0x0A}},
        {4, 4, {}},
        {5, 8, {0x0D, 3}},
        {9, 16, {0x0D, 7}},
        {256, 256, {}},
        {257, 512, {0x0D, 255}},
        {513, 1024, {0x0E, 0xFF, 0x01, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("N = " + std::to_string(c.n));
        const auto bytes = encodeSave({balls(static_cast<std::size_t>(c.n)), 1}, kLib);
        Bytes expected;
        prefix(expected, 1, c.n, c.k);
        for (std::int32_t i = 0; i < c.n; ++i)
            expected.ref(5 + i);
        expected.bytes.insert(expected.bytes.end(), c.nullRecord.begin(), c.nullRecord.end());
        // Without this, a surplus null record after the expected one would go unnoticed, since the
        // comparison covers just the start of the file.
        expected.u8(ClassWithMembersAndTypes).i32(5); // the first entry follows at once
        ASSERT_GE(bytes.size(), expected.size());
        EXPECT_TRUE(std::equal(expected.bytes.begin(), expected.bytes.end(), bytes.begin()));
    }
}

TEST(SaveWriter, LibraryNameGoesIntoLibraryRecordAndListClass) {
    const auto bytes =
        encodeSave({balls(1), 1}, "Other, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("System.Collections.Generic.List`1[[Weapon, Other, Version=0.0.0.0, Culture=neutral, "
                        "PublicKeyToken=null]]"),
              std::string::npos);
    EXPECT_EQ(text.find("Game,"), std::string::npos);
}

TEST(SaveWriter, LongStringsUseMultiByteLengths) {
    SaveData data{balls(1), 1};
    data.shopList[0].weaponName = std::string(200, 'x');
    const auto bytes = encodeSave(data, kLib);
    Bytes expected;
    // With one entry the first string has id 1 + 5 = 6, so this is the whole record to look for.
    expected.string(6, *data.shopList[0].weaponName);
    EXPECT_TRUE(std::search(bytes.begin(), bytes.end(), expected.bytes.begin(), expected.bytes.end()) !=
                bytes.end());
    // The length starts at index 5, behind one byte of record type and four of id.
    EXPECT_EQ(expected.bytes[5], 0xC8); // 200 = 0x48 | continue, then 0x01
    EXPECT_EQ(expected.bytes[6], 0x01);
}

TEST(SaveWriter, RefusesTextThatIsNotUtf8) {
    SaveData data{balls(1), 1};
    // 0xC3 opens a two-byte sequence, but 0x28 is not a continuation byte.
    data.shopList[0].boughtSpriteName = std::string("\xC3\x28");
    EXPECT_THROW(encodeSave(data, kLib), std::invalid_argument);
}

} // namespace
} // namespace ebtest
