// Reader of the shop save file. Nothing in the file is trusted: every length
// and count is checked against the bytes that remain before anything is
// sized by it, only the save data's own classes are accepted, and the object
// graph is resolved by type so that a reference can only lead downwards
// (root, list, array, entry, string).
#include "game/shop/savefile/nrbf.hpp"
#include "game/shop/savefile/savefile.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <unordered_map>

namespace eb::savefile {
namespace {

using namespace nrbf;

// Valid files nest at most root > list > array > entry.
constexpr int kMaxDepth = 8;

// Thrown by Parser::fail() and turned into a DecodeError by decodeAnyLayout(), so it does not
// leave this source. The offset is a byte position in the input.
struct Failure {
    std::string message;
    std::size_t offset;
};

enum class ClassKind : std::uint8_t { Root, List, Weapon };

// What a member must be declared as. Reference covers strings, objects and arrays alike; which of
// them it really leads to is checked in build().
enum class Shape : std::uint8_t { Reference, Int32, Bool };

struct WantedMember {
    std::string_view name;
    Shape shape;
};

// The position in these tables is the member's role, and build() reads values by that number.
// Reordering a table means changing the numbers in build() too.
constexpr std::array<WantedMember, 2> kRootWanted = {
    {{kRootMembers[0], Shape::Reference}, {kRootMembers[1], Shape::Int32}}};
constexpr std::array<WantedMember, 3> kListWanted = {
    {{kListMembers[0], Shape::Reference}, {kListMembers[1], Shape::Int32}, {kListMembers[2], Shape::Int32}}};
// The longest of the three tables; its size sets the number of value slots in ClassObject and of
// flags in assignRoles().
constexpr std::array<WantedMember, 10> kWeaponWanted = {{{kWeaponMembers[0], Shape::Reference},
                                                         {kWeaponMembers[1], Shape::Int32},
                                                         {kWeaponMembers[2], Shape::Reference},
                                                         {kWeaponMembers[3], Shape::Reference},
                                                         {kWeaponMembers[4], Shape::Int32},
                                                         {kWeaponMembers[5], Shape::Bool},
                                                         {kWeaponMembers[6], Shape::Bool},
                                                         {kWeaponMembers[7], Shape::Bool},
                                                         {kWeaponMembers[8], Shape::Bool},
                                                         {kWeaponMembers[9], Shape::Bool}}};

std::span<const WantedMember> wantedOf(ClassKind k) {
    switch (k) {
    case ClassKind::Root:
        return kRootWanted;
    case ClassKind::List:
        return kListWanted;
    case ClassKind::Weapon:
        return kWeaponWanted;
    }
    return {};
}

// The list's full class name varies with the library, so messages use a fixed phrase for it.
std::string_view classLabel(ClassKind k) {
    switch (k) {
    case ClassKind::Root:
        return kRootClass;
    case ClassKind::List:
        return "the Weapon list";
    case ClassKind::Weapon:
        return kWeaponClass;
    }
    return {};
}

// A member value as read: primitives are kept, objects become references to
// the object table (inline objects included), or null.
struct Value {
    // v holds an object id for Ref and the value itself for Number. Absent marks a slot not filled
    // yet; assignRoles() makes sure that no wanted slot is still Absent once a class has been
    // read.
    enum Tag : std::uint8_t { Absent, Null, Ref, Number } tag = Absent;
    std::int32_t v = 0;
    // Where the value starts in the file, kept so that build() can still point to it in a message.
    std::uint32_t offset = 0;
};

// The name is a view into the input, as are the stored strings.
struct Member {
    std::string_view name;
    std::uint8_t type;      // BinaryType
    std::uint8_t primitive; // PrimitiveType when type is Primitive
    std::int8_t role; // index into the wanted members of its class, or -1 for a member the game does not use
};

// One per class description in the file. Objects that take their class from an earlier record
// share its entry.
struct ClassMeta {
    ClassKind kind;
    std::vector<Member> members;
};

// values is indexed by role, not by the order in the file, so build() does not depend on how the
// file orders its members. meta is an index into metas_.
struct ClassObject {
    std::uint32_t meta = 0;
    std::array<Value, kWeaponWanted.size()> values{};
};

// The slot is stored because null slots are left out, so position in the vector and position in
// the array can differ.
struct ArrayElement {
    std::int32_t index;
    Value value;
};

struct ArrayObject {
    // Counts the null slots as well, so it can be far larger than elements.
    std::int32_t length = 0;
    std::vector<ArrayElement> elements; // the non-null slots, in index order
};

enum class ObjectKind : std::uint8_t { Class, Array, String };

struct ObjectEntry {
    std::int32_t id;
    ObjectKind kind;
    std::uint32_t index;  // into classes_, arrays_ or strings_
    std::uint32_t offset; // of its record
};

// A reference may lead to an object further on in the file, so it is noted here and checked by
// linkObjects() when everything has been read.
struct Reference {
    std::int32_t id;
    std::uint32_t offset;
};

std::string num(std::int64_t v) {
    return std::to_string(v);
}
std::string quoted(std::string_view s) {
    // Names from the file go into messages; keep them short.
    constexpr std::size_t kMax = 80;
    std::string out = "'";
    // A name of 81 bytes is shown as its first 80 followed by dots.
    out += s.substr(0, kMax);
    if (s.size() > kMax) out += "...";
    out += "'";
    return out;
}

// Id to index. Files have a handful of libraries and class records, so a
// short list beats hashing; past that a hash map keeps crafted files with
// thousands of them linear.
class IdMap {
public:
    // False when the id is already present.
    bool insert(std::int32_t id, std::uint32_t value) {
        // The first value stays in place when an id comes again; the caller decides which error
        // that is.
        if (find(id)) return false;
        // The first 16 ids stay in the vector for good and the 17th starts the map, so an id lives
        // in one of the two.
        if (small_.size() < kSmall) {
            small_.push_back({id, value});
        } else {
            big_.emplace(id, value);
        }
        return true;
    }
    // The pointer can become invalid at the next insert, so copy the value before reading on, as
    // readClass() does.
    const std::uint32_t* find(std::int32_t id) const {
        for (const auto& e : small_)
            if (e.first == id) return &e.second;
        auto it = big_.find(id);
        return it == big_.end() ? nullptr : &it->second;
    }

private:
    static constexpr std::size_t kSmall = 16;
    std::vector<std::pair<std::int32_t, std::uint32_t>> small_;
    std::unordered_map<std::int32_t, std::uint32_t> big_;
};

// Names what is being read, for messages; only turned into text on failure
// so that reading a valid file builds no message strings.
struct What {
    std::string_view text;
    std::string_view name = {};
    // -1 stands for no index; index 0 is a real one and is printed.
    std::int64_t index = -1;
    // Implicit, so a plain literal can be passed where a What is expected. It keeps views, so the
    // text must outlive it.
    What(const char* t) : text(t) {}
    What(std::string_view t, std::string_view n = {}, std::int64_t i = -1) : text(t), name(n), index(i) {}
    // What("shopList entry", "weaponName", 2) becomes "shopList entry 2 weaponName".
    std::string str() const {
        std::string s(text);
        if (index >= 0) {
            s += ' ';
            s += num(index);
        }
        if (!name.empty()) {
            s += ' ';
            s += name;
        }
        return s;
    }
};

// Works in two phases. Records are first read in file order into flat tables, with objects known
// by id; then linkObjects() checks the ids and build() walks from the root to the result. Names
// and strings are views, so the input must outlive the parser, and run() is meant to be called
// once.
class Parser {
public:
    explicit Parser(std::span<const std::uint8_t> bytes) : b_(bytes) {
        // Guesses from the size of a typical file; each stays well below the
        // size of the input in memory.
        const std::size_t n = bytes.size();
        // An input of 4800 bytes reserves room for 154 objects, 104 strings, 54 classes and 54
        // references. These are starting sizes; the tables still grow when needed.
        objects_.reserve(n / 32 + 4);
        strings_.reserve(n / 48 + 4);
        classes_.reserve(n / 96 + 4);
        refs_.reserve(n / 96 + 4);
        metas_.reserve(4);
    }

    SaveData run() {
        readHeader();
        while (true) {
            const std::size_t at = pos_;
            const std::uint8_t type = u8("the next record");
            // The one way out of the loop apart from a failure. Whatever follows this record is
            // ignored.
            if (type == MessageEnd) break;
            switch (type) {
            case BinaryLibrary:
                readLibrary();
                break;
            case ClassWithId:
            case SystemClassWithMembersAndTypes:
            case ClassWithMembersAndTypes:
                readClass(type, at, 0);
                break;
            case BinaryArray:
                readArray(at, 0);
                break;
            case BinaryObjectString:
                readString(at);
                break;
            default:
                // Nulls and references have a meaning just inside an object or array, so they end
                // here as well.
                unexpected(type, at, "at the top level");
            }
        }
        // Must come before build(), whose lookups need the sorted table and rely on each reference
        // having a target.
        linkObjects();
        return build();
    }

private:
    // ---- bytes ----

    [[noreturn]] void fail(std::size_t at, std::string message) const {
        throw Failure{std::move(message), at};
    }

    void need(std::size_t n, const What& what) const {
        // Comparing with what is left avoids the overflow that pos_ + n could have; pos_ never
        // exceeds the size, so the subtraction holds.
        if (b_.size() - pos_ < n) fail(pos_, "the file ends inside " + what.str() + ", before MessageEnd");
    }
    std::uint8_t u8(const What& what) {
        need(1, what);
        return b_[pos_++];
    }
    std::int32_t i32(const What& what) {
        need(4, what);
        // Low byte first, in an unsigned value so that the shift into the top bit is well defined:
        // 2C 01 00 00 is 300 and FF FF FF FF becomes -1.
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v |= static_cast<std::uint32_t>(b_[pos_ + k]) << (8 * k);
        pos_ += 4;
        return static_cast<std::int32_t>(v);
    }
    // Length-prefixed UTF-8 text, viewed in place.
    std::string_view text(const What& what) {
        const std::size_t at = pos_;
        std::uint32_t len = 0;
        for (int i = 0;; ++i) {
            const std::uint8_t c = u8(what);
            // Four bytes give 28 bits and the fifth may add three, so a length stays below 2^31.
            // The test also refuses a continuation bit here, which ends the loop.
            if (i == 4 && (c & 0xF8) != 0) fail(at, "the length of " + what.str() + " is out of range");
            // AC 02 gives 44 + 256 = 300.
            len |= static_cast<std::uint32_t>(c & 0x7F) << (7 * i);
            if ((c & 0x80) == 0) break;
        }
        // Checked before the view is made, so the view cannot reach past the input.
        if (len > b_.size() - pos_)
            fail(at, "the file ends inside " + what.str() + ": it is " + num(len) + " bytes long but only " +
                         num(b_.size() - pos_) + " bytes follow");
        std::string_view s(reinterpret_cast<const char*>(b_.data() + pos_), len);
        if (!isUtf8(s)) fail(pos_, what.str() + " is not valid UTF-8");
        pos_ += len;
        return s;
    }

    [[noreturn]] void unexpected(std::uint8_t type, std::size_t at, std::string_view where) const {
        std::string name(recordName(type));
        if (name == "unknown") name = "of unknown kind";
        // Room for "0x", two digits and the terminator.
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", type);
        fail(at, "record " + std::string(hex) + " (" + name + ") is not expected " + std::string(where));
    }

    // ---- records ----

    void readHeader() {
        // Has to come before b_[0] is read.
        if (b_.empty()) fail(0, "the file is empty");
        if (b_[0] != SerializedStreamHeader) fail(0, "the file does not start with a stream header");
        pos_ = 1;
        // Just remembered here; build() looks the object up when all records are known.
        rootId_ = i32("the stream header");
        i32("the stream header"); // header id: only remoting uses it
        const std::size_t versionAt = pos_;
        const std::int32_t major = i32("the stream header");
        const std::int32_t minor = i32("the stream header");
        if (major != 1 || minor != 0)
            fail(versionAt, "stream version " + num(major) + "." + num(minor) + " is not 1.0");
    }

    void readLibrary() {
        const std::size_t at = pos_;
        const std::int32_t id = i32("a library record");
        // The name is checked as text and dropped. Later records refer to the library by id alone,
        // so the map is used as a set and stores 0.
        text("a library name");
        if (!libraries_.insert(id, 0)) fail(at, "library id " + num(id) + " is defined twice");
    }

    void checkLibrary(std::size_t at) {
        const std::int32_t id = i32("a library id");
        // Libraries must come before the records that use them, which is why readValue() also
        // accepts a library record in front of a value.
        if (!libraries_.find(id)) fail(at, "library id " + num(id) + " is not defined before its use");
    }

    std::int32_t readString(std::size_t at) {
        const std::int32_t id = i32("a string record");
        strings_.push_back(text("a string"));
        // The id is not checked for repeats here; linkObjects() finds those for all object kinds
        // at once.
        addObject(id, ObjectKind::String, strings_.size() - 1, at);
        return id;
    }

    // Record where a member value or array element is expected. `nullRun`
    // is set to the number of slots a null record covers; null runs are only
    // allowed in arrays.
    Value readValue(int depth, const What& what, std::int64_t* nullRun) {
        // A library record is not a value, so the loop reads on after it. Each round consumes
        // bytes, so it ends at a value or at a failure.
        while (true) {
            const std::size_t at = pos_;
            const std::uint8_t type = u8(what);
            const auto offset = static_cast<std::uint32_t>(at);
            switch (type) {
            case BinaryLibrary:
                readLibrary();
                continue;
            case MemberReference: {
                const std::int32_t id = i32("a reference");
                // Only explicit references are noted. Inline objects below also return a Ref, but
                // their id enters the object table while they are read, so it needs no later
                // check.
                refs_.push_back({id, offset});
                return {Value::Ref, id, offset};
            }
            case ObjectNull:
                if (nullRun) *nullRun = 1;
                return {Value::Null, 0, offset};
            case ObjectNullMultiple256:
            case ObjectNullMultiple: {
                // A member has a single slot, so a run there is refused even if its count is 1.
                if (!nullRun) unexpected(type, at, "as a member value");
                const std::int64_t n = type == ObjectNullMultiple ? i32("a null count") : u8("a null count");
                // The four-byte form can be negative, and a run of zero would fill no slot.
                if (n <= 0) fail(at, "null run of " + num(n) + " slots");
                *nullRun = n;
                return {Value::Null, 0, offset};
            }
            case BinaryObjectString:
                return {Value::Ref, readString(at), offset};
            case ClassWithId:
            case SystemClassWithMembersAndTypes:
            case ClassWithMembersAndTypes:
                // Checked before the call, since readClass(), readArray() and readValue() call one
                // another; this bounds the stack whatever the input nests.
                checkDepth(depth, at);
                return {Value::Ref, readClass(type, at, depth + 1), offset};
            case BinaryArray:
                checkDepth(depth, at);
                return {Value::Ref, readArray(at, depth + 1), offset};
            default:
                unexpected(type, at, "as " + what.str());
            }
        }
    }

    void checkDepth(int depth, std::size_t at) const {
        // Top-level objects start at depth 0, so an object at depth 8 may exist but may not
        // contain another inline one.
        if (depth >= kMaxDepth) fail(at, "objects are nested more than " + num(kMaxDepth) + " deep");
    }

    // Keeps the value of Boolean and Int32, the two primitives the save data needs. Others can
    // occur just in members the game does not use; they are stepped over by their width and yield
    // 0. The type must have passed validPrimitive(), because an unknown code would consume
    // nothing.
    Value readPrimitive(std::uint8_t type, const Member& m) {
        const auto at = static_cast<std::uint32_t>(pos_);
        const What what("the value of", m.name);
        switch (type) {
        case Boolean: {
            const std::uint8_t v = u8(what);
            // Other values are refused, not folded into true.
            if (v > 1) fail(at, "bool " + std::string(m.name) + " is " + num(v) + ", not 0 or 1");
            return {Value::Number, v, at};
        }
        case Int32:
            return {Value::Number, i32(what), at};
        case Byte:
        case SByte:
            need(1, what);
            pos_ += 1;
            break;
        case Int16:
        case UInt16:
            need(2, what);
            pos_ += 2;
            break;
        case UInt32:
        case Single:
            need(4, what);
            pos_ += 4;
            break;
        case Int64:
        case UInt64:
        case Double:
        case TimeSpan:
        case DateTime:
            need(8, what);
            pos_ += 8;
            break;
        case Decimal:
            // A decimal is stored as length-prefixed text, so its width is not fixed.
            text(what);
            break;
        case Char: {
            const std::uint8_t c = u8(what);
            // The lead byte sets the length: E2 means three bytes. A stray continuation byte is
            // taken as two here and then refused by isUtf8().
            const std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            // u8() has already consumed the first byte, so one less is needed and skipped.
            need(len - 1, what);
            std::string_view s(reinterpret_cast<const char*>(b_.data() + at), len);
            if (!isUtf8(s)) fail(at, what.str() + " is not a valid UTF-8 character");
            pos_ += len - 1;
            break;
        }
        }
        return {Value::Number, 0, at};
    }

    // Codes run from 1 to 16, with 4 left undefined in PrimitiveType.
    static bool validPrimitive(std::uint8_t p) { return p >= Boolean && p <= UInt64 && p != 4; }

    // Class name, members, their types and (for library classes) the library.
    std::uint32_t readClassInfo(std::uint8_t type, std::size_t at, std::int32_t id) {
        const std::string_view name = text("a class name");
        ClassKind kind;
        // With no '[' in the name, find() returns npos and the whole name is compared with the
        // list stem. An unknown class stops the read, even if nothing refers to it.
        if (name == kRootClass)
            kind = ClassKind::Root;
        else if (name == kWeaponClass)
            kind = ClassKind::Weapon;
        else if (name.substr(0, name.find('[')) == kListClassStem)
            kind = ClassKind::List;
        else
            fail(at, "class " + quoted(name) + " is not part of the save data");

        const std::size_t countAt = pos_;
        const std::int32_t count = i32("a member count");
        // Each member takes at least a name length and a type byte.
        if (count < 0 || static_cast<std::size_t>(count) > (b_.size() - pos_) / 2)
            fail(countAt, "member count " + num(count) + " does not fit in the rest of the file");
        // The check above has limited the count to half the remaining bytes, so this allocation
        // stays in proportion to the input.
        ClassMeta meta{kind, std::vector<Member>(static_cast<std::size_t>(count))};
        // The record stores all names, then all types, then the details of those types that have
        // any, so the three loops cannot be merged.
        for (Member& m : meta.members)
            m.name = text("a member name");
        for (Member& m : meta.members) {
            const std::size_t typeAt = pos_;
            m.type = u8("a member type");
            if (m.type > PrimitiveArray) fail(typeAt, "member type " + num(m.type) + " is not defined");
        }
        for (Member& m : meta.members) {
            const std::size_t infoAt = pos_;
            switch (m.type) {
            case Primitive:
            case PrimitiveArray:
                // Needed later: readPrimitive() chooses the width by it.
                m.primitive = u8("a member's primitive type");
                if (!validPrimitive(m.primitive))
                    fail(infoAt, "primitive type " + num(m.primitive) + " of " + std::string(m.name) +
                                     " is not a valid member type");
                break;
            // The declared class name is not compared with anything; build() checks the kind of
            // the object actually referred to.
            case SystemClass:
                text("a member's class name");
                break;
            case Class:
                text("a member's class name");
                // A library class is followed by its library id, a system class is not.
                checkLibrary(pos_);
                break;
            default:
                break;
            }
        }
        // System class records carry no library id, so reading one for them would shift everything
        // after it.
        if (type == ClassWithMembersAndTypes) checkLibrary(pos_);

        assignRoles(meta, at);
        const auto index = static_cast<std::uint32_t>(metas_.size());
        metas_.push_back(std::move(meta));
        // Class descriptions are found by the id of the object that carried them. A repeated id is
        // reported at once, since the map would go on returning the first description.
        if (!metaById_.insert(id, index)) duplicateId(id, at);
        return index;
    }

    // Matches members to roles by name, so their order in the file is free. Extra members get role
    // -1: their values are still read, to keep the position right, and then dropped.
    void assignRoles(ClassMeta& meta, std::size_t at) const {
        const auto wanted = wantedOf(meta.kind);
        std::array<bool, kWeaponWanted.size()> seen{};
        for (Member& m : meta.members) {
            m.role = -1;
            for (std::size_t r = 0; r < wanted.size(); ++r) {
                if (wanted[r].name != m.name) continue;
                // Without this a second member of the same name would overwrite the value of the
                // first.
                if (seen[r])
                    fail(at, std::string(classLabel(meta.kind)) + " has member " + quoted(m.name) + " twice");
                seen[r] = true;
                m.role = static_cast<std::int8_t>(r);
                // A weaponID declared as Int64 fails here, as does a bool declared as Int32. For
                // references any non-primitive declaration will do.
                const bool fits =
                    wanted[r].shape == Shape::Reference
                        ? m.type != Primitive && m.type != PrimitiveArray
                        : m.type == Primitive &&
                              m.primitive == (wanted[r].shape == Shape::Int32 ? Int32 : Boolean);
                if (!fits)
                    fail(at, "member " + std::string(m.name) + " of " + std::string(classLabel(meta.kind)) +
                                 " has the wrong type");
            }
        }
        // A missing member is an error, not a default, so build() can read each role without
        // testing for Absent.
        for (std::size_t r = 0; r < wanted.size(); ++r)
            if (!seen[r])
                fail(at, std::string(classLabel(meta.kind)) + " lacks member " + std::string(wanted[r].name));
    }

    std::int32_t readClass(std::uint8_t type, std::size_t at, int depth) {
        const std::int32_t id = i32("a class record");
        std::uint32_t meta;
        if (type == ClassWithId) {
            const std::int32_t metaId = i32("a class record");
            // The description must come earlier in the file; unlike object references, class
            // references cannot lead forward.
            const std::uint32_t* found = metaById_.find(metaId);
            if (!found)
                fail(at, "object " + num(id) + " takes its class from object " + num(metaId) +
                             ", which no earlier class record defines");
            // Copied at once, because reading nested classes may move the map's storage.
            meta = *found;
        } else {
            meta = readClassInfo(type, at, id);
        }
        // Reserve the slot first: inline objects in the values add their own.
        const auto index = static_cast<std::uint32_t>(classes_.size());
        classes_.push_back({meta, {}});
        addObject(id, ObjectKind::Class, index, at);
        const std::size_t memberCount = metas_[meta].members.size();
        for (std::size_t i = 0; i < memberCount; ++i) {
            // A copy, not a reference: an inline object among the values can add to metas_ and
            // move its contents.
            const Member m = metas_[meta].members[i];
            const Value v = m.type == Primitive ? readPrimitive(m.primitive, m)
                                                : readValue(depth, What("the value of", m.name), nullptr);
            // Indexed afresh after the value has been read, since nested objects can make classes_
            // grow as well.
            if (m.role >= 0) classes_[index].values[static_cast<std::size_t>(m.role)] = v;
        }
        return id;
    }

    // Reads a one-dimensional Weapon array. The declared length may be large without the file
    // being large, because one null run can cover many slots, so nothing is reserved by it.
    std::int32_t readArray(std::size_t at, int depth) {
        const std::int32_t id = i32("an array record");
        const std::size_t kindAt = pos_;
        const std::uint8_t kind = u8("an array record");
        const std::int32_t rank = i32("an array record");
        if (kind != SingleArray || rank != 1)
            fail(kindAt, "array " + num(id) + " is not a single-dimension array");
        const std::size_t lengthAt = pos_;
        const std::int32_t length = i32("an array record");
        if (length < 0) fail(lengthAt, "array length " + num(length) + " is negative");
        const std::size_t typeAt = pos_;
        const std::uint8_t elementType = u8("an array record");
        std::string_view elementClass;
        if (elementType == Class) {
            elementClass = text("an array's element class");
            checkLibrary(pos_);
        } else if (elementType == SystemClass) {
            elementClass = text("an array's element class");
        }
        // Any other element type leaves elementClass empty and is refused here too.
        if (elementClass != kWeaponClass) fail(typeAt, "array " + num(id) + " is not an array of Weapon");

        const auto index = static_cast<std::uint32_t>(arrays_.size());
        // The index is fixed before the elements are read, as an inline entry may contain further
        // arrays that take later slots.
        arrays_.emplace_back();
        addObject(id, ObjectKind::Array, index, at);
        // Collected locally, since a nested array could move arrays_ while this one is being
        // filled.
        std::vector<ArrayElement> elements;
        // Every iteration reads a record, so a huge length cannot spin.
        for (std::int64_t i = 0; i < length;) {
            // Stays 1 for a reference or inline object; readValue() changes it for null runs.
            std::int64_t run = 1;
            const Value v = readValue(depth, "an array element", &run);
            // In an array of length 4 with one slot filled, a run of 3 ends exactly at 4 and a run
            // of 4 is refused.
            if (run > length - i)
                fail(v.offset, "null run of " + num(run) + " slots runs past the end of array " + num(id));
            // Nulls are not stored; they show up as a gap between the indices.
            if (v.tag == Value::Ref) elements.push_back({static_cast<std::int32_t>(i), v});
            i += run;
        }
        arrays_[index].length = length;
        arrays_[index].elements = std::move(elements);
        return id;
    }

    void addObject(std::int32_t id, ObjectKind kind, std::size_t index, std::size_t at) {
        // The casts to 32 bits depend on the size limit in decodeAnyLayout().
        objects_.push_back({id, kind, static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(at)});
    }

    [[noreturn]] void duplicateId(std::int32_t id, std::size_t at) const {
        fail(at, "object id " + num(id) + " is used by two records");
    }

    // ---- graph ----

    void linkObjects() {
        // Sorting by id brings repeats next to each other and allows binary search. The offset
        // breaks ties, so the message points to the later of two records.
        std::sort(objects_.begin(), objects_.end(), [](const ObjectEntry& a, const ObjectEntry& b) {
            return a.id != b.id ? a.id < b.id : a.offset < b.offset;
        });
        for (std::size_t i = 1; i < objects_.size(); ++i)
            if (objects_[i].id == objects_[i - 1].id) duplicateId(objects_[i].id, objects_[i].offset);
        // Covers references in unused members and unreachable objects too, so one dangling id
        // rejects the file.
        for (const Reference& r : refs_)
            if (!find(r.id))
                fail(r.offset, "reference to object " + num(r.id) + ", which the file does not contain");
    }

    const ObjectEntry* find(std::int32_t id) const {
        // Valid once linkObjects() has sorted the table; before that the result would be
        // meaningless.
        auto it = std::lower_bound(objects_.begin(), objects_.end(), id,
                                   [](const ObjectEntry& e, std::int32_t v) { return e.id < v; });
        return it != objects_.end() && it->id == id ? &*it : nullptr;
    }

    std::string describe(const ObjectEntry& e) const {
        switch (e.kind) {
        case ObjectKind::String:
            return "a string";
        case ObjectKind::Array:
            return "an array";
        case ObjectKind::Class:
            return std::string(classLabel(metas_[classes_[e.index].meta].kind));
        }
        return {};
    }

    // The object a reference leads to; null is refused.
    const ObjectEntry& target(const Value& v, const What& what) const {
        if (v.tag == Value::Null) fail(v.offset, what.str() + " is null");
        // Dereferenced without a test: linkObjects() has confirmed the noted references, and
        // inline objects are in the table already.
        return *find(v.v);
    }

    // The kind demanded at each step is what keeps the walk going downwards; a list whose entry
    // refers back to the root fails here, so there is no cycle to follow.
    const ClassObject& classAt(const Value& v, ClassKind kind, const What& what) const {
        const ObjectEntry& e = target(v, what);
        if (e.kind != ObjectKind::Class || metas_[classes_[e.index].meta].kind != kind)
            fail(v.offset, what.str() + " refers to object " + num(e.id) + ", " + describe(e) + ", not " +
                               std::string(classLabel(kind)));
        return classes_[e.index];
    }

    std::optional<std::string> stringAt(const Value& v, const What& what) const {
        // Has to precede target(), which refuses null. A null string gives nullopt, which stays
        // distinct from an empty string.
        if (v.tag == Value::Null) return std::nullopt;
        const ObjectEntry& e = target(v, what);
        if (e.kind != ObjectKind::String)
            fail(v.offset,
                 what.str() + " refers to object " + num(e.id) + ", " + describe(e) + ", not a string");
        // Copied, because the stored view ends with the input.
        return std::string(strings_[e.index]);
    }

    // Walks root, list, array and entries, checking the kind at each step, and copies the result
    // out. Objects it does not reach have been parsed but leave no trace in the result.
    SaveData build() const {
        const ObjectEntry* rootEntry = find(rootId_);
        // Offset 1 is where the header stores the root id, right after the record byte.
        if (!rootEntry) fail(1, "the root object " + num(rootId_) + " is not in the file");
        if (rootEntry->kind != ObjectKind::Class ||
            metas_[classes_[rootEntry->index].meta].kind != ClassKind::Root)
            fail(rootEntry->offset,
                 "the root object is " + describe(*rootEntry) + ", not " + std::string(kRootClass));
        const ClassObject& root = classes_[rootEntry->index];

        const ClassObject& list = classAt(root.values[0], ClassKind::List, "shopList");
        const ObjectEntry& itemsEntry = target(list.values[0], "_items");
        if (itemsEntry.kind != ObjectKind::Array)
            fail(list.values[0].offset, "_items refers to object " + num(itemsEntry.id) + ", " +
                                            describe(itemsEntry) + ", not an array");
        const ArrayObject& items = arrays_[itemsEntry.index];
        const std::int32_t size = list.values[1].v;
        // Slots from _size up to the array's length are spare capacity and are not looked at.
        if (size < 0 || size > items.length)
            fail(list.values[1].offset,
                 "_size " + num(size) + " does not fit the array of length " + num(items.length));

        SaveData data;
        data.currentWeaponID = root.values[1].v;
        // size alone is no usable bound, as a few bytes of null run can back a very large _size.
        // The number of stored elements is limited by the file.
        data.shopList.reserve(std::min<std::size_t>(static_cast<std::size_t>(size), items.elements.size()));
        for (std::int32_t i = 0; i < size; ++i) {
            const auto u = static_cast<std::size_t>(i);
            // Elements are in slot order without the nulls, so element i has index i just when no
            // null comes before it. For slots entry, null, entry the stored indices are 0 and 2,
            // and i = 1 fails because elements[1].index is 2.
            if (u >= items.elements.size() || items.elements[u].index != i)
                fail(itemsEntry.offset, "shopList entry " + num(i) + " is null");
            const ClassObject& c =
                classAt(items.elements[u].value, ClassKind::Weapon, What("shopList entry", {}, i));
            // Makes views for a possible message; no text is built while the entry is valid.
            auto field = [&](std::size_t role) { return What("shopList entry", kWeaponMembers[role], i); };
            Weapon w;
            // The numbers are roles, positions in kWeaponMembers, and each read must suit the
            // shape declared in kWeaponWanted.
            w.weaponName = stringAt(c.values[0], field(0));
            w.weaponID = c.values[1].v;
            w.unboughtSpriteName = stringAt(c.values[2], field(2));
            w.boughtSpriteName = stringAt(c.values[3], field(3));
            w.weaponPrice = c.values[4].v;
            w.bought = c.values[5].v != 0;
            w.isLink = c.values[6].v != 0;
            w.isInstagram = c.values[7].v != 0;
            w.isFacebook = c.values[8].v != 0;
            w.isYoutube = c.values[9].v != 0;
            data.shopList.push_back(std::move(w));
        }
        return data;
    }

    std::span<const std::uint8_t> b_;
    std::size_t pos_ = 0;
    std::int32_t rootId_ = 0;
    IdMap libraries_;
    std::vector<ClassMeta> metas_;
    // From the id of the object that carried a class description to its index in metas_.
    IdMap metaById_;
    std::vector<ClassObject> classes_;
    std::vector<ArrayObject> arrays_;
    std::vector<std::string_view> strings_;
    // In the order the records were read until linkObjects() sorts it by id, so entries must not
    // be referred to by position.
    std::vector<ObjectEntry> objects_;
    std::vector<Reference> refs_;
};

} // namespace

std::string DecodeError::describe() const {
    // A message at offset 17 reads "byte 17: " and then the text.
    return "byte " + std::to_string(offset) + ": " + message;
}

// Boundary between exceptions and result values: a Failure becomes a DecodeError, while anything
// else, such as running out of memory, passes through.
DecodeResult detail::decodeAnyLayout(std::span<const std::uint8_t> bytes) {
    // Offsets are kept in 32 bits.
    if (bytes.size() > 0x7FFFFFFF) return DecodeError{"the file is too large to be a save file", 0};
    try {
        return Parser(bytes).run();
    } catch (const Failure& f) {
        return DecodeError{f.message, f.offset};
    }
}

// Tries the quick reader first and starts again from the first byte if it declines, so errors
// always come from the general reader. The two must agree on each file the quick one accepts, or
// the result would depend on the path taken.
DecodeResult decodeSave(std::span<const std::uint8_t> bytes) {
    // The same limit as in decodeAnyLayout(), so an oversized input skips the quick reader and is
    // refused there with a message.
    if (bytes.size() <= 0x7FFFFFFF)
        if (auto data = detail::decodeGameLayout(bytes)) return std::move(*data);
    return detail::decodeAnyLayout(bytes);
}

} // namespace eb::savefile
