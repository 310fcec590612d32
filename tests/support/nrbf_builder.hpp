/*
 * Builds a serialized object stream by appending little-endian numbers, length-prefixed strings
 * and whole records to one growing byte vector. The record methods are put together from u8, i32
 * and str, and the save data's own classes go through classRecord. The bytes come out in call
 * order and nothing is checked, so a fixture can be valid or broken on purpose. A valid one starts
 * with header, names a library before the first class that uses its id, follows each class record
 * with that class's values, and closes with end.
 */
#pragma once
// A tiny writer of raw stream records, for building save files by hand in
// tests: each call is one field or one record, so a fixture reads like the
// record list it stands for.
#include "game/shop/savefile/nrbf.hpp"
#include "game/shop/savefile/savefile.hpp"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace ebtest {

namespace nrbf = eb::savefile::nrbf;

// Default both for library() and for the list's class name in rootClass() and listClass(). A
// fixture with another library name has to pass it to all three, or the names in the stream
// disagree.
inline constexpr std::string_view kLib = "Game, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// One member of a class record: name, type and its additional info.
struct MemberDecl {
    std::string name;
    std::uint8_t type;
    // Empty for a string, one type code for a primitive, a class name for a system class, and a
    // class name plus library id for any other class.
    std::vector<std::uint8_t> info;
};

// The type byte only says that the member is a primitive; which one, such as nrbf::Int32, goes
// into the info as `p`.
inline MemberDecl primitive(std::string name, std::uint8_t p) {
    return {std::move(name), nrbf::Primitive, {p}};
}
inline MemberDecl stringMember(std::string name) {
    return {std::move(name), nrbf::String, {}};
}

// Appenders return the object itself, so calls chain, even on a temporary. The member infos below
// use that, copying `bytes` out before the temporary ends with the expression.
class Bytes {
public:
    std::vector<std::uint8_t> bytes;

    std::size_t size() const { return bytes.size(); }
    Bytes& u8(std::uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    Bytes& raw(std::initializer_list<std::uint8_t> v) {
        bytes.insert(bytes.end(), v);
        return *this;
    }
    Bytes& i32(std::int32_t v) {
        // Lowest byte first: 250 becomes FA 00 00 00. The unsigned cast makes the shift plain for
        // negatives too, so -1 becomes four FF bytes.
        for (int k = 0; k < 4; ++k)
            u8(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k)));
        return *this;
    }
    Bytes& str(std::string_view s) {
        // The length in bytes, not characters, goes first in groups of seven bits, lowest group
        // first, with the high bit set while more follow. 300 bytes give AC 02; an empty string is
        // a single 0.
        std::size_t n = s.size();
        for (; n >= 0x80; n >>= 7)
            u8(static_cast<std::uint8_t>(n | 0x80));
        u8(static_cast<std::uint8_t>(n));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }

    // ---- records ----
    Bytes& header(std::int32_t root = 1) {
        // `root` must be the id of the object the whole stream stands for. After it come the
        // header id -1 and the format version, 1 and 0.
        return u8(nrbf::SerializedStreamHeader).i32(root).i32(-1).i32(1).i32(0);
    }
    Bytes& library(std::int32_t id, std::string_view name = kLib) {
        return u8(nrbf::BinaryLibrary).i32(id).str(name);
    }
    // Points at an object by id; the object may stand later in the stream.
    Bytes& ref(std::int32_t id) { return u8(nrbf::MemberReference).i32(id); }
    Bytes& null() { return u8(nrbf::ObjectNull); }
    // One record for a run of `n` empty array slots. The count is one byte, so longer runs than
    // 255 need nullsMany().
    Bytes& nulls256(std::uint8_t n) { return u8(nrbf::ObjectNullMultiple256).u8(n); }
    Bytes& nullsMany(std::int32_t n) { return u8(nrbf::ObjectNullMultiple).i32(n); }
    Bytes& string(std::int32_t id, std::string_view text) {
        return u8(nrbf::BinaryObjectString).i32(id).str(text);
    }
    Bytes& end() { return u8(nrbf::MessageEnd); }

    // nrbf::Class record with member types; `library` < 0 makes it a system class.
    Bytes& classRecord(std::int32_t id, std::string_view name, const std::vector<MemberDecl>& members,
                       std::int32_t library) {
        // The sign of `library` decides twice: the record type here, and whether a library id
        // closes the record below.
        u8(library < 0 ? nrbf::SystemClassWithMembersAndTypes : nrbf::ClassWithMembersAndTypes)
            .i32(id)
            .str(name);
        i32(static_cast<std::int32_t>(members.size()));
        // Three passes, because the format holds all names, then all type bytes, then all infos,
        // not one member after another. For a string a and an Int32 b that is a, b, String,
        // Primitive, and then only b's type code.
        for (const auto& m : members)
            str(m.name);
        for (const auto& m : members)
            u8(m.type);
        for (const auto& m : members)
            bytes.insert(bytes.end(), m.info.begin(), m.info.end());
        return library < 0 ? *this : i32(library);
    }
    // Another object of a class already described: `metadata` is the id of the earlier object
    // whose record holds the layout, so only the values follow.
    Bytes& classWithId(std::int32_t id, std::int32_t metadata) {
        return u8(nrbf::ClassWithId).i32(id).i32(metadata);
    }

    // The save data's classes as the game declares them; values follow.
    Bytes& rootClass(std::int32_t id, std::int32_t lib, std::string_view library = kLib) {
        return classRecord(id, nrbf::kRootClass,
                           {{"shopList", nrbf::SystemClass, Bytes().str(nrbf::listClassName(library)).bytes},
                            primitive("currentWeaponID", nrbf::Int32)},
                           lib);
    }
    // The list itself is a system class, hence the -1, but its items are of a game class, so `lib`
    // goes into the info of _items instead.
    Bytes& listClass(std::int32_t id, std::int32_t lib, std::string_view library = kLib) {
        return classRecord(id, nrbf::listClassName(library),
                           {{"_items", nrbf::Class, Bytes().str(nrbf::kWeaponArrayType).i32(lib).bytes},
                            primitive("_size", nrbf::Int32),
                            primitive("_version", nrbf::Int32)},
                           -1);
    }
    Bytes& weaponClass(std::int32_t id, std::int32_t lib) {
        return classRecord(id, nrbf::kWeaponClass, weaponMembers(), lib);
    }
    // weaponValues() writes in this same order, so the two must change together; a value carries
    // no name that would reveal a shift.
    static std::vector<MemberDecl> weaponMembers() {
        return {stringMember("weaponName"),
                primitive("weaponID", nrbf::Int32),
                stringMember("unboughtSpriteName"),
                stringMember("boughtSpriteName"),
                primitive("weaponPrice", nrbf::Int32),
                primitive("bought", nrbf::Boolean),
                primitive("isLink", nrbf::Boolean),
                primitive("isInstagram", nrbf::Boolean),
                primitive("isFacebook", nrbf::Boolean),
                primitive("isYoutube", nrbf::Boolean)};
    }
    // Array of `length` eb::Weapon slots; elements follow.
    Bytes& weaponArray(std::int32_t id, std::int32_t length, std::int32_t lib) {
        // One dimension, so a single length follows the rank. The records after it must fill
        // exactly that many slots: length 4 holds two balls and nulls256(2).
        return u8(nrbf::BinaryArray)
            .i32(id)
            .u8(nrbf::SingleArray)
            .i32(1)
            .i32(length)
            .u8(nrbf::Class)
            .str(nrbf::kWeaponClass)
            .i32(lib);
    }

    // A eb::Weapon's ten values in declaration order; strings become new string
    // records numbered from `nextId`, null strings nrbf::ObjectNull.
    Bytes& weaponValues(const eb::Weapon& w, std::int32_t& nextId) {
        // `nextId` moves on only for strings that are set. Starting at 10, the balls of twoBalls()
        // take 10 to 12 and then 13 and 14, as the second has no unbought picture, and leave it at
        // 15.
        text(w.weaponName, nextId).i32(w.weaponID);
        text(w.unboughtSpriteName, nextId).text(w.boughtSpriteName, nextId).i32(w.weaponPrice);
        for (bool f : {w.bought, w.isLink, w.isInstagram, w.isFacebook, w.isYoutube})
            u8(f ? 1 : 0);
        return *this;
    }
    Bytes& text(const std::optional<std::string>& s, std::int32_t& nextId) {
        return s ? string(nextId++, *s) : null();
    }
};

// Two balls that the reader variations all encode in their own way.
inline eb::savefile::SaveData twoBalls() {
    // Covers a zero and a non-zero price, a missing string and a picture name used twice, which a
    // variation can write as a reference. The current id 2 picks the second ball.
    eb::savefile::SaveData d;
    d.currentWeaponID = 2;
    d.shopList.push_back({"Ember", 1, "ember_locked", "ember", 0, true, false, false, false, false});
    d.shopList.push_back({"Frost", 2, std::nullopt, "ember", 250, true, true, false, true, false});
    return d;
}

} // namespace ebtest
