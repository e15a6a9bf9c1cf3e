// SPDX-License-Identifier: MIT
// Forms built from their stored layout.
#include "support/formfixture.h"
#include "vcl/application.h"

namespace {
// A form class with no stored layout of its own.
class TBareForm : public TForm {
 public:
  using TForm::TForm;
};
}  // namespace

TEST(StoredLayoutTest, FormsBuildFromTheirOwnLayoutOnly) {
  TBareForm Bare;
  EXPECT_FALSE(Bare.LoadLayout()) << "a class without a layout must not borrow another's";

  TForm5* Made = nullptr;
  Application->CreateForm(Made);
  ASSERT_NE(Made, nullptr);
  EXPECT_EQ(Made->Iv, Made->findChild<TImageEnView*>("Iv"));
  EXPECT_EQ(Made->Panel1, Made->findChild<TPanel*>("Panel1"));
  EXPECT_EQ(Made->Iv->Align(), alClient);
  EXPECT_EQ(Made->Panel1->Align(), alBottom);
  // Every value the layout sets away from the default, each spelt as the form compiler reads it.
  EXPECT_EQ(Made->Iv->BorderStyle(), bsNone);
  EXPECT_EQ(Made->Iv->ScrollBars(), ssNone);
  EXPECT_TRUE(Made->Iv->StyleElements().IsEmpty());
  // Settings of the form itself that nothing on the screen shows at once.
  EXPECT_TRUE(Made->KeyPreview());
  EXPECT_EQ(Made->Position(), poDefaultPosOnly);
  EXPECT_EQ(Made->font().pointSize(), 8);
  // The create handler ran, bound through the layout, before the form was ever shown.
  EXPECT_FALSE(Made->isVisible());
  EXPECT_EQ(Made->Iv->GetLayer(0)->Bitmap->Width(), 1920);
  EXPECT_EQ(Made->Iv->BrushTool->BrushSize, 3);
  delete Made;
  Form5 = nullptr;
}
