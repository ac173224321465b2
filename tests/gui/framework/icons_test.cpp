#include "framework/icons.h"
#include "framework/dialog.h"
#include "gui_test_helpers.h"

namespace {

using namespace framework;
using gui_test::GuiTest;

constexpr resources::ControlTemplate kControls[] = {
    {-1, "Static", "#128", WS_CHILD | WS_VISIBLE | SS_ICON, 10, 10, 21, 20},
    {-1, "Static", "#9999", WS_CHILD | WS_VISIBLE | SS_ICON, 40, 10, 21, 20},
};
constexpr resources::DialogTemplate kForm{9701, WS_POPUP, 100, 50, "Icons", kControls};

class IconsTest : public GuiTest {};

TEST_F(IconsTest, IconStaticShowsTheProgramIconAndAMissingIconShowsNothing) {
  const Image icon = LoadIconResource(kProgramIconId);
  ASSERT_FALSE(icon.IsNull());
  EXPECT_EQ(icon.Width(), 48);
  EXPECT_TRUE(LoadIconResource(9999).IsNull());

  CDialog dialog;
  dialog.InitModalIndirect(&kForm);
  ASSERT_TRUE(dialog.CreateIndirect(&kForm));
  const Image shown = dialog.PrintClient();
  const int left = DialogUnitsToPixelsX(10);
  const int top = DialogUnitsToPixelsY(10);
  const ARGB face = shown.GetPixel(1, 1);
  // The icon's blue tile fills the middle of its control, scaled to the standard size; the
  // control naming a missing icon keeps the dialog's own face.
  const ARGB middle = shown.GetPixel(left + kIconSize / 2, top + 4);
  EXPECT_NE(middle, face);
  EXPECT_GT(middle & 0xFF, (middle >> 16) & 0xFF);  // more blue than red
  EXPECT_EQ(shown.GetPixel(left + kIconSize + 2, top + 4), face);
  EXPECT_EQ(shown.GetPixel(DialogUnitsToPixelsX(40) + kIconSize / 2, top + 4), face);
}

TEST_F(IconsTest, WindowsShowTheProgramIconByDefault) {
  GList* icons = gtk_window_get_default_icon_list();
  ASSERT_NE(icons, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(GDK_PIXBUF(icons->data)), 48);
  g_list_free(icons);
}

}  // namespace
