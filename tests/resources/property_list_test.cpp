/*
 * Checks the plug-in's property list against bytes worked out by hand, then parses it back,
 * damages it and compares it with its two other forms, the raw resource and the resource script.
 * The hand-worked list is the common reference: it is compared with the real bytes, cut or altered
 * for the parser tests, and matched with the script. A changed property therefore has to be
 * changed here as well.
 */
#include "resources/property_list.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "module_resources.h"

namespace {

// The expected bytes, written out property by property from the table: codes stored as
// little-endian integers (so 'kind' is d, n, i, k), lengths as given, data padded to 4 bytes.
using Bytes = std::vector<uint8_t>;

void Add(Bytes& b, std::initializer_list<int> values)
{
    for (int v : values)
        b.push_back(static_cast<uint8_t>(v));
}

void AddText(Bytes& b, const char* text)
{
    b.insert(b.end(), text, text + std::strlen(text));
}

// Writes the 16 bytes before a property's data: vendor, key, a zero id and the data length. The
// length goes into a single byte, so it must stay below 256.
void AddHead(Bytes& b, const char* reversedKey, int length)
{
    AddText(b, "MIB8");  // vendor '8BIM'
    AddText(b, reversedKey);
    Add(b, {0, 0, 0, 0, length, 0, 0, 0});
}

Bytes HandWorkedList()
{
    Bytes b;
    // The ten bytes of the list's head. The count of 11 properties starts at offset 6 and must
    // match the AddHead calls below.
    Add(b, {1, 0, 0, 0, 0, 0, 11, 0, 0, 0});
    AddHead(b, "dnik", 4);
    AddText(b, "TKFe");
    AddHead(b, "eman", 20);
    // The text is stored with its length in front: 1 + 16 characters + 3 zeros = 20 bytes.
    Add(b, {16});
    AddText(b, "Talmo Shimmerbar");
    Add(b, {0, 0, 0});
    AddHead(b, "gtac", 16);
    // The blanks at the end belong to the name: 1 + 13 characters + 2 zeros = 16 bytes.
    Add(b, {13});
    AddText(b, "Talmo AE     ");
    Add(b, {0, 0});
    AddHead(b, "68xw", 8);
    AddText(b, "main");
    // One zero ends the name and three more pad it to 8 bytes.
    Add(b, {0, 0, 0, 0});
    AddHead(b, "RVPe", 4);
    Add(b, {2, 0, 0, 0});
    AddHead(b, "RVSe", 4);
    Add(b, {11, 0, 0, 0});
    AddHead(b, "REVe", 4);
    // The little-endian form of 0x00100609.
    Add(b, {0x09, 0x06, 0x10, 0x00});
    // The length states the 2 bytes in use, while 4 are stored. A reader has to round up to find
    // the next property.
    AddHead(b, "FNIe", 2);
    Add(b, {0, 0, 0, 0});
    AddHead(b, "OLGe", 4);
    Add(b, {0x01, 0x80, 0, 0});
    AddHead(b, "ANMe", 20);
    Add(b, {16});
    AddText(b, "Talmo Shimmerbar");
    Add(b, {0, 0, 0});
    AddHead(b, "LFea", 4);
    Add(b, {0, 0, 0, 0});
    return b;
}

TEST(PropertyList, BytesMatchTheTableWorkedByHand)
{
    const std::span<const uint8_t> bytes = PluginPropertyListBytes();
    const Bytes expected = HandWorkedList();
    // The data sizes are 4 + 20 + 16 + 8 + 5 x 4 + 20 + 4 = 92. The sizes are asserted first
    // because the loop indexes both lists.
    ASSERT_EQ(bytes.size(), 278u);  // 10 + 11 x 16 + 92 bytes of data
    ASSERT_EQ(expected.size(), 278u);
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(bytes[i], expected[i]) << "byte " << i;
}

TEST(PropertyList, ParsesBackToTheModulesIdentity)
{
    const std::span<const uint8_t> bytes = PluginPropertyListBytes();
    PropertyListInfo info;
    ASSERT_TRUE(ParsePropertyList(bytes.data(), bytes.size(), &info));
    EXPECT_EQ(info.kind, FourCharCode("eFKT"));
    EXPECT_EQ(info.name, "Talmo Shimmerbar");
    EXPECT_EQ(info.category, "Talmo AE     ");
    EXPECT_EQ(info.entryPoint, "main");
    EXPECT_EQ(info.listVersionMajor, 2);
    EXPECT_EQ(info.listVersionMinor, 0);
    EXPECT_EQ(info.specVersionMajor, 11);
    EXPECT_EQ(info.specVersionMinor, 0);
    EXPECT_EQ(info.effectVersion, 0x100609u);
    EXPECT_EQ(info.infoFlags, 0);
    EXPECT_EQ(info.globalOutFlags, 0x8001u);
    EXPECT_EQ(info.matchName, "Talmo Shimmerbar");
    EXPECT_EQ(info.reservedFlags, 0u);
}

TEST(PropertyList, IsTheModulesPiplResource16000)
{
    const RawResource* r = ModuleRawResource("PIPL", 16000);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->size, PluginPropertyListBytes().size());
    EXPECT_EQ(std::memcmp(r->data, PluginPropertyListBytes().data(), r->size), 0);
    EXPECT_EQ(ModuleRawResource("PIPL", 16001), nullptr);
}

TEST(PropertyList, ParserRefusesTruncatedAndInconsistentLists)
{
    const Bytes good = HandWorkedList();
    PropertyListInfo info;
    // The cuts fall before the head, inside it, right after it, inside the first property's own
    // head, further into the list and one byte before its end.
    for (std::size_t cut : {0u, 9u, 10u, 25u, 100u, 277u}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(ParsePropertyList(good.data(), cut, &info));
    }
    Bytes longName = good;
    // 10 bytes of list head, 20 for the first property and 16 for this one's head put the length
    // byte at 46.
    longName[10 + 20 + 16] = 40;  // the name's length byte past its 20-byte property
    EXPECT_FALSE(ParsePropertyList(longName.data(), longName.size(), &info));
    Bytes hugeCount = good;
    // The count becomes 0x7F0000FF, far more properties than the bytes can hold.
    hugeCount[6] = 0xFF, hugeCount[9] = 0x7F;
    EXPECT_FALSE(ParsePropertyList(hugeCount.data(), hugeCount.size(), &info));
    Bytes noZero = good;
    // List head, three whole properties of 20, 36 and 32 bytes, then this one's head: the data
    // starts at 114.
    const std::size_t wx86 = 10 + 20 + 36 + 32 + 16;  // data of the entry-point property
    // All 8 bytes are overwritten, so the name has no end within its property.
    std::memset(&noZero[wx86], 'x', 8);
    EXPECT_FALSE(ParsePropertyList(noZero.data(), noZero.size(), &info));
    EXPECT_FALSE(ParsePropertyList(nullptr, 10, &info));
}

TEST(PropertyList, UnknownPropertiesAreSkipped)
{
    Bytes b;
    Add(b, {1, 0, 0, 0, 0, 0, 2, 0, 0, 0});
    AddHead(b, "zzzz", 3);
    // The length is 3 but 4 bytes are stored. A parser that skips just 3 would read the next head
    // one byte too early.
    Add(b, {1, 2, 3, 0});
    AddHead(b, "68xw", 5);
    AddText(b, "main");
    Add(b, {0, 0, 0, 0});
    PropertyListInfo info;
    ASSERT_TRUE(ParsePropertyList(b.data(), b.size(), &info));
    EXPECT_EQ(info.entryPoint, "main");
}

}  // namespace

namespace {

TEST(PropertyList, ResourceScriptCarriesTheSameBytes)
{
    const std::string script = PropertyListResourceScript();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    ASSERT_EQ(script.rfind("LANGUAGE 0x09, 0x01\n16000 PIPL\nBEGIN\n", 0), 0u);
    ASSERT_GE(script.size(), 4u);
    EXPECT_EQ(script.substr(script.size() - 4), "END\n");
    Bytes read;
    // Each escape is four characters long, a backslash, an x and two hex digits, so the search
    // moves on by 4.
    for (std::size_t at = script.find("\\x"); at != std::string::npos; at = script.find("\\x", at + 4))
        read.push_back(static_cast<uint8_t>(std::stoi(script.substr(at + 2, 2), nullptr, 16)));
    EXPECT_EQ(read, HandWorkedList());
}

}  // namespace
