// The reader: every form the format allows for the save data reads the same,
// and every damaged file is refused with a message and an offset.
#include "tests/support/five_balls.hpp"
#include "tests/support/nrbf_builder.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace ebtest {
using namespace eb;
using namespace eb::savefile;
using namespace eb::savefile::nrbf;
namespace {

DecodeResult decode(const Bytes& b) {
    return decodeSave(b.bytes);
}

// Whatever form a file takes, it passes only if it decodes to exactly twoBalls(). A failed ASSERT
// leaves just this helper, so the calling test goes on.
void expectTwoBalls(const Bytes& b) {
    DecodeResult r = decode(b);
    ASSERT_TRUE(r.ok()) << r.error().describe();
    EXPECT_EQ(r.value(), twoBalls());
}

// Offsets of the places the damaged-file cases patch.
struct Marks {
    // Each mark is the offset at which a record or value begins. For a reference or a string that
    // is its kind byte, so a patch of the id goes to mark + 1, while size and bought point
    // straight at the value.
    std::size_t shopListRef, itemsRef, size, firstElement, firstString, secondString, bought, end;
};

// The file the game writes for twoBalls().
Bytes gameFile(Marks* m = nullptr) {
    // The ids are 1 for the root, 2 the library, 3 the list, 4 the array, 5 and 6 the balls, and 7
    // to 9 the first ball's strings. The marks are taken as the bytes go in, so they stay right if
    // an earlier record changes length. A caller that needs no marks passes nothing, and the local
    // takes them.
    Marks local{};
    Marks& mk = m ? *m : local;
    const SaveData d = twoBalls();
    Bytes b;
    b.header(1).library(2);
    b.rootClass(1, 2);
    mk.shopListRef = b.size();
    b.ref(3).i32(2);
    b.listClass(3, 2);
    mk.itemsRef = b.size();
    b.ref(4);
    mk.size = b.size();
    b.i32(2).i32(2);
    b.weaponArray(4, 4, 2);
    mk.firstElement = b.size();
    b.ref(5).ref(6).nulls256(2);
    b.weaponClass(5, 2);
    mk.firstString = b.size();
    b.string(7, "Ember").i32(1);
    mk.secondString = b.size();
    b.string(8, "ember_locked").string(9, "ember").i32(0);
    mk.bought = b.size();
    // Five bools in member order, bought first, so bought is the only one set for the first ball.
    b.raw({1, 0, 0, 0, 0});
    std::int32_t next = 10;
    b.classWithId(6, 5).weaponValues(d.shopList[1], next);
    mk.end = b.size();
    return b.end();
}

// Overwrites four bytes, lowest first, as the format stores integers: 99 becomes 63 00 00 00 and
// -1 becomes FF FF FF FF. The length of the file does not change, so the marks stay valid.
void patch32(Bytes& b, std::size_t at, std::int32_t v) {
    for (int k = 0; k < 4; ++k)
        b.bytes[at + k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k));
}

TEST(SaveReader, GameFileReadsBack) {
    expectTwoBalls(gameFile());
}

TEST(SaveReader, RoundTripIsExact) {
    // The edits cover a null string, an empty one, text beyond ASCII and a negative price. The
    // loop then takes the first n balls, from none to all five, with a negative current id.
    SaveData five = fiveBalls();
    five.shopList[1].weaponName = std::nullopt;
    five.shopList[2].boughtSpriteName = "";
    five.shopList[3].weaponName = "Étincelle ✦";
    five.shopList[4].weaponPrice = -1;
    for (std::size_t n = 0; n <= five.shopList.size(); ++n) {
        SaveData data{{five.shopList.begin(), five.shopList.begin() + static_cast<std::ptrdiff_t>(n)}, -5};
        const auto bytes = encodeSave(data, kLib);
        DecodeResult r = decodeSave(bytes);
        ASSERT_TRUE(r.ok()) << r.error().describe();
        EXPECT_EQ(r.value(), data);
        EXPECT_EQ(encodeSave(r.value(), kLib), bytes);
    }
}

TEST(SaveReader, NullStringStaysDistinctFromEmpty) {
    SaveData data{{Weapon{}}, 0};
    data.shopList[0].weaponName = std::nullopt;
    DecodeResult r = decodeSave(encodeSave(data, kLib));
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r.value().shopList[0].weaponName.has_value());
    EXPECT_EQ(r.value().shopList[0].unboughtSpriteName, std::optional<std::string>(""));
}

// The one-pass reader of the game's own layout must take exactly the files
// the general reader reads, and read them the same; any other file goes to
// the general reader.
TEST(SaveReader, GameLayoutReadsAsTheGeneralReaderDoes) {
    SaveData odd = fiveBalls();
    odd.shopList[0].weaponName = std::nullopt;
    odd.shopList[1].boughtSpriteName = "Étincelle ✦";
    SaveData many;
    // With 300 entries the array length and the highest object ids no longer fit in one byte.
    many.shopList.resize(300, fiveBalls().shopList[2]);
    for (const SaveData& d : {SaveData{}, SaveData{{odd.shopList[0]}, 1}, odd, many}) {
        SCOPED_TRACE(d.shopList.size());
        const auto bytes = encodeSave(d, "Lib, Version=1.2");
        const auto quick = detail::decodeGameLayout(bytes);
        // decodeSave would hide a fallback to the general reader, so the quick reader is called
        // directly and must accept the file itself.
        ASSERT_TRUE(quick.has_value());
        EXPECT_EQ(*quick, d);
    }
    // For a damaged file decodeSave must agree with the general reader in outcome, in data and in
    // the full text of the error, or the answer would depend on which reader ran.
    auto same = [](std::span<const std::uint8_t> b) {
        const DecodeResult a = decodeSave(b), g = detail::decodeAnyLayout(b);
        ASSERT_EQ(a.ok(), g.ok()) << (g.ok() ? a.error().describe() : g.error().describe());
        if (a.ok()) {
            EXPECT_EQ(a.value(), g.value());
        } else {
            EXPECT_EQ(a.error().describe(), g.error().describe());
        }
    };
    const auto good = encodeSave(odd, kLib);
    // Pass i tries the file cut to its first i bytes, then the whole file with byte i replaced by
    // each of eight values. Some replacements leave the file as it was or still readable, which is
    // why the check is for agreement and not for failure.
    for (std::size_t i = 0; i < good.size(); ++i) {
        SCOPED_TRACE(i);
        same(std::span(good).first(i));
        for (std::uint8_t v : {0x00, 0x01, 0x02, 0x05, 0x0A, 0x7F, 0x80, 0xFF}) {
            auto bad = good;
            bad[i] = v;
            same(bad);
        }
    }
}

// ---- variations the format allows ----

TEST(SaveReaderVariation, AnyIds) {
    const SaveData d = twoBalls();
    Bytes b;
    // Ids may be negative, far apart and out of order: the root is 100, the library -3, the list
    // -50 and the array 9000. Ball 31 is written before 30 because it carries the class record
    // that 30 takes its members from.
    b.header(100).library(-3);
    b.rootClass(100, -3).ref(-50).i32(2);
    b.listClass(-50, -3).ref(9000).i32(2).i32(17); // _version is only a change count
    b.weaponArray(9000, 4, -3).ref(31).ref(30).nulls256(2);
    std::int32_t next = 500;
    b.weaponClass(31, -3).weaponValues(d.shopList[0], next);
    b.classWithId(30, 31).weaponValues(d.shopList[1], next);
    expectTwoBalls(b.end());
}

TEST(SaveReaderVariation, ObjectsInAnyOrderWithBackwardReferences) {
    const SaveData d = twoBalls();
    Bytes b;
    b.header(1).library(2);
    // Here the objects come before the references to them and the root comes last, so it is the id
    // in the header that tells which one is the root. Ball 5 still has to precede 6, since a
    // record by id needs its class defined earlier.
    std::int32_t next = 7;
    b.weaponClass(5, 2).weaponValues(d.shopList[0], next);
    b.classWithId(6, 5).weaponValues(d.shopList[1], next);
    b.weaponArray(4, 4, 2).ref(5).ref(6).nulls256(2);
    b.listClass(3, 2).ref(4).i32(2).i32(2);
    b.rootClass(1, 2).ref(3).i32(2);
    expectTwoBalls(b.end());
}

TEST(SaveReaderVariation, LaterEntryAsFullClassRecord) {
    const SaveData d = twoBalls();
    Bytes b;
    b.header(1).library(2).rootClass(1, 2).ref(3).i32(2).listClass(3, 2).ref(4).i32(2).i32(2);
    b.weaponArray(4, 4, 2).ref(5).ref(6).nulls256(2);
    std::int32_t next = 7;
    b.weaponClass(5, 2).weaponValues(d.shopList[0], next);
    b.weaponClass(6, 2).weaponValues(d.shopList[1], next);
    expectTwoBalls(b.end());
}

TEST(SaveReaderVariation, StringsByReferenceBackwardAndForward) {
    Bytes b;
    b.header(1).library(2).rootClass(1, 2).ref(3).i32(2).listClass(3, 2).ref(4).i32(2).i32(2);
    b.weaponArray(4, 4, 2).ref(5).ref(6).nulls256(2);
    // The first ball's name is a reference to string 70, which comes last in the file, so it
    // cannot be resolved at the point where it is read. The second ball's sprite refers back to
    // string 9 of the first.
    b.weaponClass(5, 2)
        .ref(70)
        .i32(1)
        .string(8, "ember_locked")
        .string(9, "ember")
        .i32(0)
        .raw({1, 0, 0, 0, 0});
    b.classWithId(6, 5).string(10, "Frost").i32(2).null().ref(9).i32(250).raw({1, 1, 0, 1, 0});
    b.string(70, "Ember"); // written after its use
    expectTwoBalls(b.end());
}

TEST(SaveReaderVariation, AllThreeNullRecords) {
    // Each form fills the same six slots, an array of 8 less the two references. The last one
    // mixes the records as 2 + 1 + 3.
    const std::vector<std::function<void(Bytes&)>> forms = {
        [](Bytes& b) {
            for (int i = 0; i < 6; ++i)
                b.null();
        },
        [](Bytes& b) { b.nulls256(6); },
        [](Bytes& b) { b.nullsMany(6); },
        [](Bytes& b) { b.nulls256(2).null().nullsMany(3); },
    };
    const SaveData d = twoBalls();
    for (std::size_t f = 0; f < forms.size(); ++f) {
        SCOPED_TRACE("form " + std::to_string(f));
        Bytes b;
        b.header(1).library(2).rootClass(1, 2).ref(3).i32(2).listClass(3, 2).ref(4).i32(2).i32(2);
        b.weaponArray(4, 8, 2).ref(5).ref(6);
        forms[f](b);
        std::int32_t next = 7;
        b.weaponClass(5, 2).weaponValues(d.shopList[0], next);
        b.classWithId(6, 5).weaponValues(d.shopList[1], next);
        expectTwoBalls(b.end());
    }
}

TEST(SaveReaderVariation, MembersByNameAnyLibraryAndExtraMembers) {
    const std::string lib = "Other.Scripts";
    Bytes b;
    b.header(1).library(7, lib);
    // Root members in the other order, plus one the game does not know.
    b.classRecord(1, kRootClass,
                  {primitive("currentWeaponID", Int32),
                   primitive("legacyScore", Int64),
                   {"shopList", SystemClass, Bytes().str(listClassName(lib)).bytes}},
                  7);
    // Values follow the changed order: currentWeaponID is 2, then legacyScore as eight bytes in
    // two halves, then the reference to the list. The unknown field must be skipped by its full
    // width, or the reference would be read from the wrong place.
    b.i32(2).i32(1).i32(0).ref(3);
    b.classRecord(3, "System.Collections.Generic.List`1[[Weapon, Other.Scripts, Version=2.0.0.0]]",
                  {primitive("_size", Int32),
                   primitive("_version", Int32),
                   {"_items", Class, Bytes().str(kWeaponArrayType).i32(7).bytes}},
                  -1);
    b.i32(2).i32(2).ref(4);
    b.weaponArray(4, 4, 7).ref(5).ref(6).nulls256(2);
    // Weapon members reversed, with an extra string and a double among them.
    auto members = Bytes::weaponMembers();
    std::reverse(members.begin(), members.end());
    // The second insert counts the note already put in: note goes to index 3, after the isYoutube,
    // isFacebook and isInstagram bools, and speed to 5, after isLink.
    members.insert(members.begin() + 3, stringMember("note"));
    members.insert(members.begin() + 5, primitive("speed", Double));
    b.classRecord(5, kWeaponClass, members, 7);
    // isYoutube isFacebook isInstagram note isLink speed bought weaponPrice boughtSprite unboughtSprite
    // weaponID name
    b.raw({0, 0, 0}).string(20, "n/a").u8(0).raw({0, 0, 0, 0, 0, 0, 0, 0}).u8(1).i32(0);
    b.string(21, "ember").string(22, "ember_locked").i32(1).string(23, "Ember");
    // The second ball takes ball 5's member order too, so its values also run backwards, with a
    // null note and eight zero bytes for speed, and its sprite is a reference to string 21.
    b.classWithId(6, 5).raw({0, 1, 0}).null().u8(1).raw({0, 0, 0, 0, 0, 0, 0, 0}).u8(1).i32(250);
    b.ref(21).null().i32(2).string(24, "Frost");
    expectTwoBalls(b.end());
}

TEST(SaveReaderVariation, ObjectsInlineAsMemberValues) {
    const SaveData d = twoBalls();
    Bytes b;
    b.header(1).library(2);
    // With no references at all, each object stands where its value belongs. A parent's remaining
    // values come after the nested object ends, so the list's _size and _version follow the array
    // and currentWeaponID comes last. The nesting is four objects deep, within the limit of 8.
    b.rootClass(1, 2);      // shopList:
    b.listClass(3, 2);      //   _items:
    b.weaponArray(4, 4, 2); //   elements:
    std::int32_t next = 7;
    b.weaponClass(5, 2).weaponValues(d.shopList[0], next);
    b.classWithId(6, 5).weaponValues(d.shopList[1], next);
    b.nulls256(2);
    b.i32(2).i32(2); // _size, _version
    b.i32(2);        // currentWeaponID
    expectTwoBalls(b.end());
}

TEST(SaveReaderVariation, LibraryRecordsBetweenValuesAndSlotsPastSizeIgnored) {
    const SaveData d = twoBalls();
    Bytes b;
    b.header(1).library(2).rootClass(1, 2).ref(3).i32(2).listClass(3, 2).ref(4).i32(2).i32(2);
    b.weaponArray(4, 4, 2).ref(5).library(9, "Late").ref(6).ref(5).null(); // slot 2 is past _size
    std::int32_t next = 7;
    b.weaponClass(5, 2).weaponValues(d.shopList[0], next);
    b.classWithId(6, 5).library(10, "Later").weaponValues(d.shopList[1], next);
    b.end().raw({0xDE, 0xAD}); // bytes after MessageEnd are not part of the stream
    expectTwoBalls(b);
}

TEST(SaveReaderVariation, HugeArrayOfNullsIsNotMaterialised) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    Bytes b;
    b.header(1).library(2).rootClass(1, 2).ref(3).i32(4).listClass(3, 2).ref(4).i32(0).i32(0);
    // One run record stands for 2147483647 slots, so the file is tiny while a reader that stored
    // each slot would need gigabytes. A _size of 0 makes the result an empty list.
    b.weaponArray(4, kMax, 2).nullsMany(kMax).end();
    DecodeResult r = decode(b);
    ASSERT_TRUE(r.ok()) << r.error().describe();
    EXPECT_EQ(r.value(), (SaveData{{}, 4}));
}

// ---- damaged files ----

struct Damaged {
    const char* name;
    std::function<Bytes()> make;
    const char* message; // part of the expected message
    std::size_t offset;  // SIZE_MAX: not checked
};

constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();

// Builds a fresh game file for each case and lets f damage it at the marks. An f that changes the
// length makes the marks after that point wrong.
Bytes patched(std::function<void(Bytes&, const Marks&)> f) {
    Marks m{};
    Bytes b = gameFile(&m);
    f(b, m);
    return b;
}

// Header, library and a root class record; the root's values follow.
constexpr std::size_t kAfterLibrary = 17 + 6 + kLib.size();
// The root's two values are still due when this returns, so whatever a case appends is read as
// shopList first.
Bytes rootStart() {
    return Bytes().header(1).library(2).rootClass(1, 2);
}

// Fixed offsets follow from the sizes. The header is a kind byte and four 4-byte integers, 17 in
// all, with the root id at 1 and the major version at 9. A string or array record straight after
// it has its kind at 17 and its id at 18, so the next field is at 22, and a one-byte string length
// there puts the text at 23. A library record takes 6 bytes and its name, which gives
// kAfterLibrary.
const Damaged kDamaged[] = {
    {"empty file", [] { return Bytes(); }, "empty", 0},
    {"no stream header", [] { return Bytes().library(2); }, "stream header", 0},
    {"version 2.0", [] { return Bytes().u8(0).i32(1).i32(-1).i32(2).i32(0); }, "version 2.0 is not 1.0", 9},
    {"header only", [] { return Bytes().header(); }, "ends inside the next record, before MessageEnd", 17},
    {"no MessageEnd",
     [] {
         Bytes b = gameFile();
         b.bytes.pop_back();
         return b;
     },
     "before MessageEnd", kAny},
    {"record kind not used by save files", [] { return Bytes().header().library(2).u8(0x11); },
     "0x11 (ArraySingleString) is not expected at the top level", kAny},
    {"unknown record kind", [] { return Bytes().header().u8(0x2A); }, "0x2A (of unknown kind)", 17},
    {"boxed primitive as member value", [] { return rootStart().u8(MemberPrimitiveTyped).u8(Int32).i32(1); },
     "MemberPrimitiveTyped", kAny},
    {"null run as member value", [] { return rootStart().nulls256(2); }, "ObjectNullMultiple256", kAny},
    {"foreign class", [] { return Bytes().header().library(2).classRecord(1, "System.IO.FileInfo", {}, 2); },
     "class 'System.IO.FileInfo' is not part of the save data", kAfterLibrary},
    {"root is a Weapon", [] { return patched([](Bytes& b, const Marks&) { patch32(b, 1, 5); }); },
     "root object is Weapon, not SaveLoad+SaveData", kAny},
    {"root not in file", [] { return patched([](Bytes& b, const Marks&) { patch32(b, 1, 77); }); },
     "root object 77 is not in the file", 1},
    {"missing member",
     [] {
         auto members = Bytes::weaponMembers();
         // Drops isYoutube, the last member. The class record alone must be refused, as no ball's
         // values follow it here.
         members.pop_back();
         return Bytes().header().library(2).classRecord(5, kWeaponClass, members, 2);
     },
     "Weapon lacks member isYoutube", kAfterLibrary},
    {"member twice",
     [] {
         return Bytes().header().library(2).classRecord(
             1, kRootClass, {primitive("currentWeaponID", Int32), primitive("currentWeaponID", Int32)}, 2);
     },
     "member 'currentWeaponID' twice", kAny},
    {"member of wrong type",
     [] {
         auto members = Bytes::weaponMembers();
         members[1] = stringMember("weaponID");
         return Bytes().header().library(2).classRecord(5, kWeaponClass, members, 2);
     },
     "member weaponID of Weapon has the wrong type", kAny},
    {"bool that is not 0 or 1",
     [] { return patched([](Bytes& b, const Marks& m) { b.bytes[m.bought] = 2; }); }, "bool bought is 2",
     kAny},
    {"dangling reference",
     [] { return patched([](Bytes& b, const Marks& m) { patch32(b, m.shopListRef + 1, 99); }); },
     "reference to object 99, which the file does not contain", kAny},
    {"duplicate string id",
     [] { return patched([](Bytes& b, const Marks& m) { patch32(b, m.secondString + 1, 7); }); },
     "object id 7 is used by two records", kAny},
    {"string id equal to the list's",
     [] { return patched([](Bytes& b, const Marks& m) { patch32(b, m.firstString + 1, 3); }); },
     "object id 3 is used by two records", kAny},
    {"cycle: shopList is the root",
     [] { return patched([](Bytes& b, const Marks& m) { patch32(b, m.shopListRef + 1, 1); }); },
     "shopList refers to object 1, SaveLoad+SaveData, not the Weapon list", kAny},
    {"cycle: _items is the list",
     [] { return patched([](Bytes& b, const Marks& m) { patch32(b, m.itemsRef + 1, 3); }); },
     "_items refers to object 3, the Weapon list, not an array", kAny},
    {"cycle: entry is the array",
     [] { return patched([](Bytes& b, const Marks& m) { patch32(b, m.firstElement + 1, 4); }); },
     "shopList entry 0 refers to object 4, an array, not Weapon", kAny},
    {"string member is a Weapon (itself)",
     [] {
         // The weaponName of ball 5 refers to ball 5 itself. The expected message comes from the
         // type of the target, so the loop ends in an error and is not followed.
         return rootStart()
             .ref(3)
             .i32(1)
             .listClass(3, 2)
             .ref(4)
             .i32(1)
             .i32(1)
             .weaponArray(4, 4, 2)
             .ref(5)
             .nulls256(3)
             .weaponClass(5, 2)
             .ref(5)
             .i32(1)
             .null()
             .null()
             .i32(0)
             .raw({0, 0, 0, 0, 0})
             .end();
     },
     "shopList entry 0 weaponName refers to object 5, Weapon, not a string", kAny},
    {"_size past the array", [] { return patched([](Bytes& b, const Marks& m) { patch32(b, m.size, 5); }); },
     "_size 5 does not fit the array of length 4", kAny},
    {"negative _size", [] { return patched([](Bytes& b, const Marks& m) { patch32(b, m.size, -1); }); },
     "_size -1 does not fit", kAny},
    {"null entry within _size",
     [] { return patched([](Bytes& b, const Marks& m) { patch32(b, m.size, 3); }); },
     "shopList entry 2 is null", kAny},
    {"null run past the array",
     [] {
         return rootStart()
             .ref(3)
             .i32(0)
             .listClass(3, 2)
             .ref(4)
             .i32(0)
             .i32(0)
             .weaponArray(4, 4, 2)
             .null()
             .nulls256(4);
     },
     "null run of 4 slots runs past the end of array 4", kAny},
    {"null run of zero",
     [] {
         return rootStart().ref(3).i32(0).listClass(3, 2).ref(4).i32(0).i32(0).weaponArray(4, 4, 2).nulls256(
             0);
     },
     "null run of 0", kAny},
    {"string length past the end",
     [] {
         // Each length byte gives seven bits, lowest first: four times 0xFF gives 28 ones and 0x07
         // three more, which is 2147483647. The format can express that length, but the file does
         // not hold so many bytes.
         return Bytes().header().u8(BinaryObjectString).i32(7).raw({0xFF, 0xFF, 0xFF, 0xFF, 0x07});
     },
     "the file ends inside a string: it is 2147483647 bytes long", 22},
    {"string length with too many bytes",
     [] {
         // A fifth byte of 0x7F gives seven bits where only three still fit, so the length passes
         // the 31-bit maximum.
         return Bytes().header().u8(BinaryObjectString).i32(7).raw({0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
     },
     "length of a string is out of range", 22},
    {"string not UTF-8", [] { return Bytes().header().string(7, "ok\xC3\x28"); }, "not valid UTF-8", 23},
    {"huge member count",
     [] {
         // The count has to be held against the bytes that remain before anything is sized by it.
         return Bytes()
             .header()
             .library(2)
             .u8(ClassWithMembersAndTypes)
             .i32(1)
             .str(kRootClass)
             .i32(0x7FFFFFFF);
     },
     "member count 2147483647 does not fit in the rest of the file", kAny},
    {"negative member count",
     [] { return Bytes().header().library(2).u8(ClassWithMembersAndTypes).i32(1).str(kRootClass).i32(-1); },
     "member count -1", kAny},
    {"member type not defined",
     [] {
         return Bytes().header().library(2).classRecord(1, kRootClass, {{"currentWeaponID", 9, {}}}, 2);
     },
     "member type 9 is not defined", kAny},
    {"primitive type not valid for a member",
     [] { return Bytes().header().library(2).classRecord(1, kRootClass, {primitive("x", 18)}, 2); },
     "primitive type 18 of x is not a valid member type", kAny},
    {"huge array without elements", [] { return Bytes().header().library(2).weaponArray(4, 0x7FFFFFFF, 2); },
     "ends inside an array element", kAny},
    {"two-dimensional array",
     [] { return Bytes().header().u8(BinaryArray).i32(4).u8(2).i32(2).i32(1).i32(1); },
     "array 4 is not a single-dimension array", 22},
    {"array of another class",
     [] {
         return Bytes()
             .header()
             .library(2)
             .u8(BinaryArray)
             .i32(4)
             .u8(0)
             .i32(1)
             .i32(0)
             .u8(Class)
             .str("X")
             .i32(2);
     },
     "array 4 is not an array of Weapon", kAny},
    {"array of primitives",
     [] { return Bytes().header().u8(BinaryArray).i32(4).u8(0).i32(1).i32(0).u8(Primitive).u8(Int32); },
     "not an array of Weapon", kAny},
    {"ClassWithId before its class", [] { return Bytes().header().library(2).classWithId(6, 5); },
     "object 6 takes its class from object 5, which no earlier class record defines", kAfterLibrary},
    {"library not defined", [] { return Bytes().header().rootClass(1, 9); }, "library id 9 is not defined",
     kAny},
    {"library defined twice", [] { return Bytes().header().library(2).library(2, "x"); },
     "library id 2 is defined twice", kAny},
    {"objects nested too deep",
     [] {
         Bytes b = Bytes().header().library(2);
         // Each root record is followed by the next one where its shopList value should be, so
         // each sits inside the one before: twelve levels against a limit of 8.
         for (int i = 0; i < 12; ++i)
             b.rootClass(i + 1, 2);
         return b;
     },
     "nested more than 8 deep", kAny},
    {"shopList null",
     [] {
         return patched([](Bytes& b, const Marks& m) {
             // A reference is five bytes and a null is one. The four id bytes go first, then the
             // kind byte that is left becomes ObjectNull. What follows moves forward by four, so
             // marks past this point no longer hold.
             b.bytes.erase(b.bytes.begin() + static_cast<std::ptrdiff_t>(m.shopListRef) + 1,
                           b.bytes.begin() + static_cast<std::ptrdiff_t>(m.shopListRef) + 5);
             b.bytes[m.shopListRef] = ObjectNull;
         });
     },
     "shopList is null", kAny},
    {"_items null", [] { return rootStart().ref(3).i32(0).listClass(3, 2).null().i32(0).i32(0).end(); },
     "_items is null", kAny},
};

TEST(SaveReaderDamaged, EachIsUnreadableWithMessageAndOffset) {
    for (const Damaged& c : kDamaged) {
        SCOPED_TRACE(c.name);
        const Bytes b = c.make();
        DecodeResult r = decode(b);
        // A case that decodes ends the whole loop, as there is no error to look at. The later
        // checks let the loop go on to the next case.
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().message.find(c.message), std::string::npos) << r.error().describe();
        EXPECT_LE(r.error().offset, b.size());
        if (c.offset != kAny) {
            EXPECT_EQ(r.error().offset, c.offset) << r.error().describe();
        }
    }
}

TEST(SaveReaderDamaged, EveryTruncationIsUnreadable) {
    const auto bytes = encodeSave(fiveBalls(), kLib);
    // The longest prefix lacks just the MessageEnd byte, so even a file whose data is complete
    // must be refused without it.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        DecodeResult r = decodeSave(std::span(bytes).first(n));
        ASSERT_FALSE(r.ok()) << "prefix of " << n << " bytes";
        EXPECT_LE(r.error().offset, n);
    }
}

// Any single damaged byte gives either an error inside the file or data that
// survives a round trip; under the sanitizers this also proves no bad access.
TEST(SaveReaderDamaged, SingleByteDamageNeverMisreads) {
    const std::vector<std::uint8_t> good = gameFile().bytes;
    for (std::size_t i = 0; i < good.size(); ++i) {
        for (std::uint8_t v :
             {std::uint8_t{0x00}, std::uint8_t{0x01}, std::uint8_t{0x7F}, std::uint8_t{0xFF}}) {
            auto bad = good;
            bad[i] = v;
            DecodeResult r = decodeSave(bad);
            if (!r.ok()) {
                EXPECT_LE(r.error().offset, bad.size());
                continue;
            }
            // Changed text or a changed number can still make a proper save, so an error is not
            // demanded. What was read must then come through encoding and decoding unchanged.
            DecodeResult again = decodeSave(encodeSave(r.value(), kLib));
            ASSERT_TRUE(again.ok());
            EXPECT_EQ(again.value(), r.value());
        }
    }
}

TEST(SaveReader, FuzzSeedsAreReadable) {
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(EB_SAVEFILE_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses keep this from being parsed as the declaration of a function.
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        DecodeResult r = decodeSave(bytes);
        EXPECT_TRUE(r.ok()) << entry.path() << ": " << (r.ok() ? "" : r.error().describe());
        ++seeds;
    }
    // An empty folder would pass the loop without testing anything.
    EXPECT_GT(seeds, 0);
}

} // namespace
} // namespace ebtest
