/*
 * Registers window classes by name and looks them up again, covering duplicates, copies under a
 * new name, unknown names and empty descriptions. RegisterClass refuses a name that is taken,
 * while AfxRegisterClass reports success for it.
 */
#include "platform/ui/window_class.h"

#include <gtest/gtest.h>

namespace vexa::ui::test {
namespace {

TEST(WindowClass, IsRegisteredOnceUnderItsNameAndKeepsItsStyles) {
    WNDCLASS menu;
    menu.className = L"Test_Menu_Class";
    menu.style = CS_DROPSHADOW | CS_SAVEBITS;
    EXPECT_TRUE(RegisterClass(menu));
    EXPECT_FALSE(RegisterClass(menu)) << "a name is registered once";
    EXPECT_TRUE(AfxRegisterClass(menu)) << "AfxRegisterClass takes an existing class";

    WNDCLASS found;
    ASSERT_TRUE(GetClassInfo(L"Test_Menu_Class", &found));
    EXPECT_EQ(found.className, L"Test_Menu_Class");
    EXPECT_EQ(found.style, CS_DROPSHADOW | CS_SAVEBITS);

    // A copy registered again under another name, as a class derived from it.
    found.className = L"Test_Menu_Class_Copy";
    EXPECT_TRUE(AfxRegisterClass(found));
    EXPECT_TRUE(GetClassInfo(L"Test_Menu_Class_Copy", &found));

    // The style is preset to 42 so that a failed lookup that wrote to the structure would show.
    WNDCLASS unchanged;
    unchanged.style = 42;
    EXPECT_FALSE(GetClassInfo(L"No_Such_Class", &unchanged));
    EXPECT_EQ(unchanged.style, 42u);
    EXPECT_FALSE(GetClassInfo(nullptr, &unchanged));
    EXPECT_FALSE(RegisterClass(WNDCLASS{}));
    EXPECT_FALSE(AfxRegisterClass(WNDCLASS{}));
}

}  // namespace
}  // namespace vexa::ui::test
