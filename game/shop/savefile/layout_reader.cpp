// The record sequence the game writes (writer.cpp), read in one pass with no
// object table: a scene start reads the save file, and nearly every file is
// one the game wrote. Anything else, damage included, is left to the general
// reader, which accepts every layout and names what is wrong; so this only
// ever accepts files the general reader reads the same way.
#include "game/shop/savefile/nrbf.hpp"
#include "game/shop/savefile/savefile.hpp"

namespace eb::savefile::detail {
namespace {

using namespace nrbf;

// Forward cursor over the input. pos_ never passes the end, so the subtractions from b_.size()
// cannot wrap.
class In {
public:
    explicit In(std::span<const std::uint8_t> b) : b_(b) {}

    bool is(std::uint8_t want) {
        // A mismatch leaves the position alone, so a caller may try another record kind at the
        // same byte; Entries::str depends on this. is32() and isText() do consume what they
        // compare.
        if (pos_ == b_.size() || b_[pos_] != want) return false;
        ++pos_;
        return true;
    }
    bool u8(std::uint8_t& v) {
        if (pos_ == b_.size()) return false;
        v = b_[pos_++];
        return true;
    }
    bool i32(std::int32_t& v) {
        if (b_.size() - pos_ < 4) return false;
        std::uint32_t u = 0;
        for (int k = 0; k < 4; ++k)
            u |= static_cast<std::uint32_t>(b_[pos_ + k]) << (8 * k);
        pos_ += 4;
        v = static_cast<std::int32_t>(u);
        return true;
    }
    bool is32(std::int32_t want) {
        std::int32_t v;
        return i32(v) && v == want;
    }
    // Length-prefixed text, with the general reader's limits on the length.
    bool text(std::string_view& s) {
        std::uint32_t len = 0;
        for (int i = 0;; ++i) {
            std::uint8_t c;
            // A fifth length byte may add just three bits, which keeps the length within 31 bits,
            // and its own continuation bit is refused, so the loop ends there.
            if (!u8(c) || (i == 4 && (c & 0xF8) != 0)) return false;
            // Seven bits per byte, lowest first: AC 02 gives 0x2C + (2 << 7) = 300.
            len |= static_cast<std::uint32_t>(c & 0x7F) << (7 * i);
            if ((c & 0x80) == 0) break;
        }
        if (len > b_.size() - pos_) return false;
        s = {reinterpret_cast<const char*>(b_.data() + pos_), len};
        pos_ += len;
        return true;
    }
    // Text equal to one of the format's names (all valid UTF-8).
    bool isText(std::string_view want) {
        std::string_view s;
        return text(s) && s == want;
    }
    bool utf8(std::string_view& s) { return text(s) && isUtf8(s); }
    // The list class, which names the library: "<stem>[[Weapon, <library>]]".
    bool isListClass(std::string_view library) {
        // For library "Lib" the text left after the stem is "[[Weapon, Lib]]", and after the next
        // eight characters ", Lib]]". No UTF-8 check is needed, because the tail must equal a
        // library name that header() has already checked.
        std::string_view s;
        if (!text(s) || !s.starts_with(kListClassStem)) return false;
        s.remove_prefix(kListClassStem.size());
        if (!s.starts_with("[[") || !s.substr(2).starts_with(kWeaponClass)) return false;
        s.remove_prefix(2 + kWeaponClass.size());
        // The two ends share no character, so a match of both means at least four characters and
        // size() - 4 cannot wrap.
        return s.starts_with(", ") && s.ends_with("]]") && s.substr(2, s.size() - 4) == library;
    }
    std::size_t left() const { return b_.size() - pos_; }

private:
    std::span<const std::uint8_t> b_;
    std::size_t pos_ = 0;
};

bool names(In& in, std::span<const std::string_view> want) {
    for (auto n : want)
        if (!in.isText(n)) return false;
    return true;
}

// Root id, header id -1 and version 1.0, then the library record. The library name is a view into
// the input and is needed by root() and list() to match the list class.
bool header(In& in, std::string_view& library) {
    return in.is(SerializedStreamHeader) && in.is32(kRootId) && in.is32(-1) && in.is32(1) && in.is32(0) &&
           in.is(BinaryLibrary) && in.is32(kLibraryId) && in.utf8(library);
}

// Follows the record's order: all member names, all member types, the extra type details, the
// library id, then the two values. The list itself comes later, so here it is just a reference.
bool root(In& in, std::string_view library, std::int32_t& current) {
    return in.is(ClassWithMembersAndTypes) && in.is32(kRootId) && in.isText(kRootClass) && in.is32(2) &&
           names(in, kRootMembers) && in.is(SystemClass) && in.is(Primitive) && in.isListClass(library) &&
           in.is(Int32) && in.is32(kLibraryId) && in.is(MemberReference) && in.is32(kListId) &&
           in.i32(current);
}

// The list is a system class and carries no library id of its own; the one read here belongs to
// the Weapon[] type of _items. The version is read to move past it and then dropped.
bool list(In& in, std::string_view library, std::int32_t& size) {
    std::int32_t version;
    return in.is(SystemClassWithMembersAndTypes) && in.is32(kListId) && in.isListClass(library) &&
           in.is32(3) && names(in, kListMembers) && in.is(Class) && in.is(Primitive) && in.is(Primitive) &&
           in.isText(kWeaponArrayType) && in.is32(kLibraryId) && in.is(Int32) && in.is(Int32) &&
           in.is(MemberReference) && in.is32(kArrayId) && in.i32(size) && in.i32(version);
}

// The array's first `size` slots lead to the entries in id order; one null
// record covers the rest.
bool array(In& in, std::int32_t size) {
    std::int32_t length;
    if (!(in.is(BinaryArray) && in.is32(kArrayId) && in.is(SingleArray) && in.is32(1) && in.i32(length) &&
          in.is(Class) && in.isText(kWeaponClass) && in.is32(kLibraryId)))
        return false;
    // Each slot below takes five bytes, one for the record kind and four for the id, so this
    // bounds size by the input before decodeGameLayout() allocates entries from it.
    if (size < 0 || length < size || static_cast<std::size_t>(size) > in.left() / 5) return false;
    for (std::int32_t i = 0; i < size; ++i)
        if (!(in.is(MemberReference) && in.is32(kFirstEntryId + i))) return false;
    // The null record depends on the count: length 4 with size 3 needs one ObjectNull, 6 empty
    // slots fit the one-byte form, and 290 need the four-byte form.
    const std::int32_t empty = length - size;
    if (empty == 0) return true;
    if (empty == 1) return in.is(ObjectNull);
    if (empty <= 255) return in.is(ObjectNullMultiple256) && in.is(static_cast<std::uint8_t>(empty));
    return in.is(ObjectNullMultiple) && in.is32(empty);
}

// Description of the entry class, carried by the first entry alone. Primitive members have a
// second code naming the primitive, while strings have none, hence two Int32 and five Boolean
// codes for ten members.
bool weaponClass(In& in) {
    if (!(in.is(ClassWithMembersAndTypes) && in.is32(kFirstEntryId) && in.isText(kWeaponClass) &&
          in.is32(static_cast<std::int32_t>(kWeaponMembers.size())) && names(in, kWeaponMembers)))
        return false;
    for (std::uint8_t t : {String, Primitive, String, String, Primitive})
        if (!in.is(t)) return false;
    for (int f = 0; f < 5; ++f)
        if (!in.is(Primitive)) return false;
    if (!(in.is(Int32) && in.is(Int32))) return false;
    for (int f = 0; f < 5; ++f)
        if (!in.is(Boolean)) return false;
    return in.is32(kLibraryId);
}

// Reads the entries in order, tracking the string ids. With three entries the entry ids are 5 to 7
// and the first string must have id 8.
class Entries {
public:
    Entries(In& in, std::int32_t size) : in_(in), nextString_(kFirstEntryId + size) {}

    bool read(std::int32_t i, Weapon& w) {
        // Later entries name the first one as the source of their class: entry 2 has id 7 and
        // refers to 5.
        if (i == 0 ? !weaponClass(in_)
                   : !(in_.is(ClassWithId) && in_.is32(kFirstEntryId + i) && in_.is32(kFirstEntryId)))
            return false;
        return str(w.weaponName) && in_.i32(w.weaponID) && str(w.unboughtSpriteName) &&
               str(w.boughtSpriteName) && in_.i32(w.weaponPrice) && flag(w.bought) && flag(w.isLink) &&
               flag(w.isInstagram) && flag(w.isFacebook) && flag(w.isYoutube);
    }

private:
    // Accepts null or a new string record. A reference to an earlier string is refused here, which
    // sends the file to the general reader.
    bool str(std::optional<std::string>& out) {
        if (in_.is(ObjectNull)) {
            out.reset();
            return true;
        }
        std::string_view s;
        // The id advances just for string records, since a null string takes no id.
        if (!(in_.is(BinaryObjectString) && in_.is32(nextString_++) && in_.utf8(s))) return false;
        out.emplace(s);
        return true;
    }
    bool flag(bool& out) {
        std::uint8_t v;
        if (!in_.u8(v) || v > 1) return false;
        out = v != 0;
        return true;
    }
    In& in_;
    std::int32_t nextString_;
};

} // namespace

// Gives up at the first difference and returns nothing, without saying why. The steps share one
// cursor, so their order is the file's order.
std::optional<SaveData> decodeGameLayout(std::span<const std::uint8_t> bytes) {
    In in(bytes);
    std::string_view library;
    SaveData data;
    std::int32_t size = 0;
    if (!(header(in, library) && root(in, library, data.currentWeaponID) && list(in, library, size) &&
          array(in, size)))
        return std::nullopt;
    // array() has already refused a negative or oversized count.
    data.shopList.resize(static_cast<std::size_t>(size));
    Entries entries(in, size);
    for (std::int32_t i = 0; i < size; ++i)
        if (!entries.read(i, data.shopList[static_cast<std::size_t>(i)])) return std::nullopt;
    // Bytes after this record are not looked at, which matches the general reader.
    if (!in.is(MessageEnd)) return std::nullopt;
    return data;
}

} // namespace eb::savefile::detail
