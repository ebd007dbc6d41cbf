#pragma once
// The About box "О программе": the program's picture, its version in a
// shadowed label, a gradient separator and two links (the address for
// remarks and the page with news and new versions), shown and hidden with
// the scatter-gather animation.

#include "platform/gui/Forms.h"

class TAnimationEffect;
class TButton;
class TImage;
class TLabel;
class TUiLabel;
class TUiSeparator;

// The project's addresses: where remarks go, and the page with information
// and new versions (the items "Обратная связь" and "Проверка обновления"
// open them too).
extern const char* const kFeedbackAddress;  // a mailto: URL
extern const char* const kHomePage;

class TAboutDlg : public TForm {
public:
  explicit TAboutDlg(TComponent* AOwner);

  TImage* Image1;
  TUiLabel* Label3;  // "Version 0.9"
  TUiSeparator* Separator1;
  TLabel* Label4;   // "Адрес для ваших замечаний:"
  TUiLabel* Label1; // its link
  TLabel* Label5;   // "Информация и новые версии:"
  TUiLabel* Label2; // its link
  TButton* BtnOk;
  TAnimationEffect* AnimationEffect1;

  // The links opened through the desktop.
  void Label1Click();
  void Label2Click();
  // Under the mouse a link is underlined and pure blue; left, it is navy
  // without the underline.
  void LabelMouseEnter(TObject* Sender);
  void LabelMouseLeave(TObject* Sender);

  // The link colours (colour values).
  static constexpr TColor HoverColor = static_cast<TColor>(0xFF0000);
  static constexpr TColor LinkColor = static_cast<TColor>(0x800000);
};
