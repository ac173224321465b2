#pragma once

#include <string>
#include <vector>

#include "framework/controls.h"
#include "framework/dc.h"
#include "framework/image.h"
#include "skin/skin_text_style.h"

// A push button, check box or radio button drawn from a horizontal strip of state pictures
// (normal, hover, pressed or checked, disabled) over a snapshot of the window behind it, with
// optional styled text. The control is owner-drawn, so the check and radio behaviour is its own.
class CSkinButtonEx : public framework::CButton {
 public:
  enum DrawState { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3, kFocused = 4, kFlash = 5 };
  enum ButtonType { kPushButton = 0, kCheckBox = 3, kRadioButton = 9 };
  enum NotifyEvent { kNotifyOnDown = 0, kNotifyOnUp = 1, kNotifyOnEnter = 2 };

  CSkinButtonEx();
  ~CSkinButtonEx() override;

  // The strip of frameCount frames from the resource; the window can take one frame's size and
  // the shape of the first frame's opaque pixels. False when the image cannot be loaded.
  bool SetImageStrip(int resourceId, const std::string& resourceType, int frameCount,
                     bool resizeToImage, bool regionFromImage, bool flashing = false,
                     int flashFirst = 0, int flashSecond = 0);
  void SetTextStyles(const std::vector<SkinTextStyle>& normal,
                     const std::vector<SkinTextStyle>& hover,
                     const std::vector<SkinTextStyle>& pressed,
                     const std::vector<SkinTextStyle>& disabled);
  void SetChainedText(bool chained) { m_chainedText = chained; }
  // Copies the button's rectangle (in the parent's client coordinates) out of the parent's
  // freshly drawn context as the button's background.
  static void CaptureBackground(CSkinButtonEx& button, framework::CDC& dc);
  void SetNotification(framework::UINT message, int event);
  void SetButtonCursor(framework::CursorKind cursor) {
    m_cursor = cursor;
    m_hasCursor = true;
  }
  void SetDrawBackground(bool draw) { m_drawBackground = draw; }
  void SetColourEffects(bool on) { m_colourEffects = on; }
  void SetPressedOffset(int x, int y) {
    m_pressedOffsetX = x;
    m_pressedOffsetY = y;
  }

  int GetButtonType() const { return m_buttonType; }
  int GetFrameWidth() const { return m_frameWidth; }
  int GetFrameHeight() const { return m_frameHeight; }
  bool HasBackground() const { return !m_background.IsNull(); }

  // Registered once: a checked radio button that receives it unchecks itself.
  static framework::UINT CancelCheckedRadioMessage();
  static framework::UINT FlashButtonMessage();

  framework::LRESULT WindowProc(framework::UINT message, framework::WPARAM wParam,
                                framework::LPARAM lParam) override;
  void DrawItem(framework::DRAWITEMSTRUCT& item) override;

 protected:
  void PreSubclassWindow() override;

 private:
  bool PointerOverButton();
  void Notify();
  void SetCheckState(int check);
  int StateOf(framework::UINT itemState) const;
  void Render(framework::CDC& dc, int state);

  framework::Image m_background;
  bool m_tracking = false;
  bool m_hover = false;
  int m_checked = 0;
  framework::Image m_strip;
  int m_frameCount = 0;
  int m_frameWidth = 0;
  int m_frameHeight = 0;
  int m_buttonType = kPushButton;
  framework::UINT m_notifyMessage = 0;
  int m_notifyEvent = kNotifyOnUp;
  std::vector<SkinTextStyle> m_textStyles[4];
  bool m_chainedText = false;
  framework::CursorKind m_cursor = framework::CursorKind::Arrow;
  bool m_hasCursor = false;
  bool m_drawBackground = true;
  bool m_flashing = false;
  int m_flashState = 0;
  int m_flashValues[2] = {0, 0};
  bool m_colourEffects = true;
  int m_pressedOffsetX = 0;
  int m_pressedOffsetY = 0;
};
