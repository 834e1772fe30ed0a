#include "platform/base/xml_escape.h"

#include <gtest/gtest.h>

namespace vexa::text {
namespace {

TEST(XmlEscapeTest, EscapesMarkupAndKeepsOtherBytes) {
    EXPECT_EQ(XmlEscape(""), "");
    EXPECT_EQ(XmlEscape("<a href=\"x\">Tom & Jerry's</a>"),
              "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&apos;s&lt;/a&gt;");
    // An existing entity is text like any other and is escaped again.
    EXPECT_EQ(XmlEscape("&amp;"), "&amp;amp;");
    // UTF-8 and GBK bytes pass through unchanged.
    EXPECT_EQ(XmlEscape("\xE4\xB8\xAD\xD6\xD0"), "\xE4\xB8\xAD\xD6\xD0");
}

}  // namespace
}  // namespace vexa::text
