/*
 * Turns the shop data into the bytes of the save file. encodeSave first checks the entry count,
 * the library name and the texts, so bad input throws before a byte is written and the later
 * 32-bit casts cannot overflow. It then appends records through one Out: header, library, root
 * object, list, array, then the entries in catalogue order. Records point at each other by id, so
 * the ids promised in the array must match those the entries are written with.
 */
#include "game/shop/savefile/nrbf.hpp"
#include "game/shop/savefile/savefile.hpp"

#include <bit>
#include <limits>
#include <stdexcept>

namespace eb::savefile {
namespace {

using namespace nrbf;

// Appends to a vector it does not own. The methods return the writer itself, so the fields of a
// record chain in the order they land in the file.
class Out {
public:
    explicit Out(std::vector<std::uint8_t>& b) : b_(b) {}
    Out& u8(std::uint8_t v) {
        b_.push_back(v);
        return *this;
    }
    // Writes the low byte first, whatever the machine's byte order: 300 becomes 2C 01 00 00.
    Out& i32(std::int32_t v) {
        auto u = static_cast<std::uint32_t>(v);
        for (int k = 0; k < 4; ++k)
            b_.push_back(static_cast<std::uint8_t>(u >> (8 * k)));
        return *this;
    }
    // Length as a 7-bit variable-length integer, then the UTF-8 bytes.
    Out& str(std::string_view s) {
        // Each byte carries seven bits, low group first, and its top bit says that another
        // follows. A length of 300 gives AC 02; a length below 128 takes one byte. The cast relies
        // on the size checks in encodeSave.
        auto len = static_cast<std::uint32_t>(s.size());
        while (len >= 0x80) {
            b_.push_back(static_cast<std::uint8_t>(len | 0x80));
            len >>= 7;
        }
        b_.push_back(static_cast<std::uint8_t>(len));
        b_.insert(b_.end(), s.begin(), s.end());
        return *this;
    }

private:
    std::vector<std::uint8_t>& b_;
};

// A list starts empty, grows to 4 and then doubles.
std::int32_t arrayLength(std::size_t n) {
    // Sizes 1 to 4 give 4, 5 gives 8 and 9 gives 16. Zero needs its own case, or an empty list
    // would get four slots.
    if (n == 0) return 0;
    return static_cast<std::int32_t>(std::max<std::size_t>(4, std::bit_ceil(n)));
}

// A null string passes, as it is stored as a null record. The entry index and field name go into
// the message to locate the bad text.
void checkText(const std::optional<std::string>& s, std::size_t entry, std::string_view field) {
    if (!s) return;
    if (s->size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::length_error("shopList[" + std::to_string(entry) + "]." + std::string(field) +
                                " is too long for the save file");
    if (!isUtf8(*s))
        throw std::invalid_argument("shopList[" + std::to_string(entry) + "]." + std::string(field) +
                                    " is not valid UTF-8");
}

} // namespace

std::vector<std::uint8_t> encodeSave(const SaveData& data, std::string_view libraryName) {
    const std::size_t n = data.shopList.size();
    // Entries take ids up to n+4 and their strings three more each.
    if (n > (static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - kFirstEntryId) / 4)
        throw std::length_error("the catalogue has too many entries for the save file");
    // It is stored twice, once inside the list's class name.
    if (libraryName.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) / 2)
        throw std::length_error("the library name is too long for the save file");
    if (!isUtf8(libraryName)) throw std::invalid_argument("the library name is not valid UTF-8");
    std::size_t textBytes = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Weapon& w = data.shopList[i];
        checkText(w.weaponName, i, "weaponName");
        checkText(w.unboughtSpriteName, i, "unboughtSpriteName");
        checkText(w.boughtSpriteName, i, "boughtSpriteName");
        for (const auto* s : {&w.weaponName, &w.unboughtSpriteName, &w.boughtSpriteName})
            textBytes += s->has_value() ? (*s)->size() : 0;
    }

    const std::int32_t count = static_cast<std::int32_t>(n);
    const std::int32_t k = arrayLength(n);
    const std::string listClass = listClassName(libraryName);

    std::vector<std::uint8_t> bytes;
    // An estimate that saves regrowth; the output is still correct if it falls short.
    bytes.reserve(400 + 2 * libraryName.size() + 60 * n + textBytes);
    Out out(bytes);

    out.u8(SerializedStreamHeader).i32(kRootId).i32(-1).i32(1).i32(0);
    out.u8(BinaryLibrary).i32(kLibraryId).str(libraryName);

    out.u8(ClassWithMembersAndTypes).i32(kRootId).str(kRootClass).i32(2);
    for (auto m : kRootMembers)
        out.str(m);
    out.u8(SystemClass).u8(Primitive).str(listClass).u8(Int32).i32(kLibraryId);
    out.u8(MemberReference).i32(kListId).i32(data.currentWeaponID);

    out.u8(SystemClassWithMembersAndTypes).i32(kListId).str(listClass).i32(3);
    for (auto m : kListMembers)
        out.str(m);
    out.u8(Class).u8(Primitive).u8(Primitive);
    out.str(kWeaponArrayType).i32(kLibraryId).u8(Int32).u8(Int32);
    out.u8(MemberReference).i32(kArrayId).i32(count).i32(count); // _size, _version

    out.u8(BinaryArray).i32(kArrayId).u8(SingleArray).i32(1).i32(k);
    out.u8(Class).str(kWeaponClass).i32(kLibraryId);
    for (std::int32_t i = 0; i < count; ++i)
        out.u8(MemberReference).i32(kFirstEntryId + i);
    // The array has k slots but count references, so the rest are filled with nulls in the
    // shortest record that fits. Five entries give 8 slots and one record for 3 nulls; 513 entries
    // give 1024 slots and need the four-byte count for 511.
    const std::int32_t empty = k - count;
    if (empty == 1)
        out.u8(ObjectNull);
    else if (empty >= 2 && empty <= 255)
        out.u8(ObjectNullMultiple256).u8(static_cast<std::uint8_t>(empty));
    else if (empty >= 256)
        out.u8(ObjectNullMultiple).i32(empty);

    // Strings are numbered after the last entry, in writing order. A null takes no id, and equal
    // texts are each written in full under their own id.
    std::int32_t nextStringId = kFirstEntryId + count;
    auto text = [&](const std::optional<std::string>& s) {
        if (s)
            out.u8(BinaryObjectString).i32(nextStringId++).str(*s);
        else
            out.u8(ObjectNull);
    };
    for (std::int32_t i = 0; i < count; ++i) {
        const Weapon& w = data.shopList[static_cast<std::size_t>(i)];
        // The first entry carries the class description: name, member names and types. Later
        // entries refer back to it by its id, so it has to come first.
        if (i == 0) {
            out.u8(ClassWithMembersAndTypes).i32(kFirstEntryId).str(kWeaponClass).i32(10);
            for (auto m : kWeaponMembers)
                out.str(m);
            // Ten kinds in member order, then one exact type for each of the seven primitives: two
            // integers and five flags. The values written below must follow this same order, as
            // they carry no tags of their own.
            out.u8(String).u8(Primitive).u8(String).u8(String).u8(Primitive);
            for (int f = 0; f < 5; ++f)
                out.u8(Primitive);
            out.u8(Int32).u8(Int32);
            for (int f = 0; f < 5; ++f)
                out.u8(Boolean);
            out.i32(kLibraryId);
        } else {
            out.u8(ClassWithId).i32(kFirstEntryId + i).i32(kFirstEntryId);
        }
        text(w.weaponName);
        out.i32(w.weaponID);
        text(w.unboughtSpriteName);
        text(w.boughtSpriteName);
        out.i32(w.weaponPrice);
        for (bool flag : {w.bought, w.isLink, w.isInstagram, w.isFacebook, w.isYoutube})
            out.u8(flag ? 1 : 0);
    }
    out.u8(MessageEnd);
    return bytes;
}

} // namespace eb::savefile
