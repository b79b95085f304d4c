#include "mox/Utf16.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf16, RoundTripsTextOutsideTheBasicPlane) {
    const std::string text = "Ostrel 仓库 \xF0\x9F\x93\xA6 é";  // with a parcel emoji
    std::u16string wide = mox::utf8ToUtf16(text);
    EXPECT_EQ(wide.size(), 14u);  // the emoji takes a surrogate pair
    EXPECT_EQ(mox::utf16ToUtf8(wide), text);
}

TEST(Utf16, MalformedInputBecomesReplacementCharacters) {
    EXPECT_EQ(mox::utf16ToUtf8(u"a\xD800"
                               u"b"),
              "a\xEF\xBF\xBD"
              "b");  // lone high surrogate
    EXPECT_EQ(mox::utf16ToUtf8(std::u16string(1, u'\xDC00')), "\xEF\xBF\xBD");
    EXPECT_EQ(mox::utf8ToUtf16("\xFF"), std::u16string(1, u'\xFFFD'));
    // A sequence cut at the end of the text does not read past it.
    EXPECT_EQ(mox::utf8ToUtf16("\xE4\xBB").size(), 1u);
}

TEST(Utf16, LittleEndianBytesIgnoreAnOddLastByte) {
    EXPECT_EQ(mox::utf16leBytesToUtf8(std::string("O\0k\0!", 5)), "Ok");
}

}  // namespace
