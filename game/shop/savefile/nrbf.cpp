/*
 * Helpers for the stream format: readable record names for error messages, the full class name of
 * the weapon list, and a UTF-8 check. The check decides which text both save readers accept, so a
 * change to it affects them together. The functions keep no state.
 */
#include "game/shop/savefile/nrbf.hpp"

#include <cstring>

namespace eb::savefile::nrbf {

std::string_view recordName(std::uint8_t record) {
    switch (record) {
    case SerializedStreamHeader:
        return "SerializedStreamHeader";
    case ClassWithId:
        return "ClassWithId";
    case SystemClassWithMembers:
        return "SystemClassWithMembers";
    case ClassWithMembers:
        return "ClassWithMembers";
    case SystemClassWithMembersAndTypes:
        return "SystemClassWithMembersAndTypes";
    case ClassWithMembersAndTypes:
        return "ClassWithMembersAndTypes";
    case BinaryObjectString:
        return "BinaryObjectString";
    case BinaryArray:
        return "BinaryArray";
    case MemberPrimitiveTyped:
        return "MemberPrimitiveTyped";
    case MemberReference:
        return "MemberReference";
    case ObjectNull:
        return "ObjectNull";
    case MessageEnd:
        return "MessageEnd";
    case BinaryLibrary:
        return "BinaryLibrary";
    case ObjectNullMultiple256:
        return "ObjectNullMultiple256";
    case ObjectNullMultiple:
        return "ObjectNullMultiple";
    case ArraySinglePrimitive:
        return "ArraySinglePrimitive";
    case ArraySingleObject:
        return "ArraySingleObject";
    case ArraySingleString:
        return "ArraySingleString";
    default:
        return "unknown";
    }
}

// isListClass() in the layout reader takes this same form apart; if the two drift apart, such
// files lose the quick path and go through the general reader.
std::string listClassName(std::string_view libraryName) {
    std::string name(kListClassStem);
    name += "[[";
    name += kWeaponClass;
    name += ", ";
    name += libraryName;
    name += "]]";
    return name;
}

bool isUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // Names are ASCII: skip eight bytes at a time while no high bit is set.
        while (n - i >= 8) {
            std::uint64_t word;
            // Copying avoids an unaligned read, and the mask tests the top bit of all eight bytes
            // in either byte order.
            std::memcpy(&word, s + i, 8);
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i == n) break;
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        // C0, C1 and F5 upwards start no valid sequence, and a stray continuation byte also ends
        // in the last branch.
        if (c >= 0xC2 && c <= 0xDF)
            len = 2, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            len = 3, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            len = 4, cp = c & 0x07;
        else
            return false;
        // Must come before the loop, which reads up to s[i + len - 1].
        if (n - i < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC gives 2, then 130, then 8364, which
            // is U+20AC.
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // The lead byte alone does not rule these out: E0 80 80 decodes to 0 in three bytes, and
        // ED A0 80 to the surrogate D800.
        if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

} // namespace eb::savefile::nrbf
