#pragma once
// Vocabulary of the binary stream format the shop save file uses: record
// kinds, member type codes and the class and member names of the save data.
// Shared by the writer, the reader and the tests that build files by hand.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace eb::savefile::nrbf {

enum Record : std::uint8_t {
    SerializedStreamHeader = 0x00,
    ClassWithId = 0x01,
    SystemClassWithMembers = 0x02,
    ClassWithMembers = 0x03,
    SystemClassWithMembersAndTypes = 0x04,
    ClassWithMembersAndTypes = 0x05,
    BinaryObjectString = 0x06,
    BinaryArray = 0x07,
    MemberPrimitiveTyped = 0x08,
    MemberReference = 0x09,
    ObjectNull = 0x0A,
    MessageEnd = 0x0B,
    BinaryLibrary = 0x0C,
    ObjectNullMultiple256 = 0x0D,
    ObjectNullMultiple = 0x0E,
    ArraySinglePrimitive = 0x0F,
    ArraySingleObject = 0x10,
    ArraySingleString = 0x11,
};

enum BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum PrimitiveType : std::uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
};

enum ArrayKind : std::uint8_t { SingleArray = 0 };

// Object ids in the files the game writes: root, library, list, array, then
// the entries and after them their strings.
inline constexpr std::int32_t kRootId = 1;
inline constexpr std::int32_t kLibraryId = 2;
inline constexpr std::int32_t kListId = 3;
inline constexpr std::int32_t kArrayId = 4;
inline constexpr std::int32_t kFirstEntryId = 5;

// Record kind as the format names it, for messages; "unknown" otherwise.
std::string_view recordName(std::uint8_t record);

inline constexpr std::string_view kRootClass = "SaveLoad+SaveData";
inline constexpr std::string_view kWeaponClass = "Weapon";
inline constexpr std::string_view kWeaponArrayType = "Weapon[]";
// The list class is matched up to its first '[': the rest names the library.
inline constexpr std::string_view kListClassStem = "System.Collections.Generic.List`1";

inline constexpr std::array<std::string_view, 2> kRootMembers = {"shopList", "currentWeaponID"};
inline constexpr std::array<std::string_view, 3> kListMembers = {"_items", "_size", "_version"};
inline constexpr std::array<std::string_view, 10> kWeaponMembers = {
    "weaponName", "weaponID", "unboughtSpriteName", "boughtSpriteName", "weaponPrice",
    "bought",     "isLink",   "isInstagram",        "isFacebook",       "isYoutube"};

// "System.Collections.Generic.List`1[[Weapon, <library>]]"
std::string listClassName(std::string_view libraryName);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool isUtf8(std::string_view text);

} // namespace eb::savefile::nrbf
