/*
 * Runs an owner-drawn push button, check box or radio button whose look comes from a horizontal
 * strip of state frames, or from one picture recoloured per state, laid over a snapshot of the
 * parent's background. WindowProc turns mouse and key input into hover, pressed and checked state
 * and into notifications posted to the parent. DrawItem picks a draw state, and Render composes
 * background, frame and text in a memory context before one copy to the screen. Radio buttons in
 * the same dialog group uncheck each other through a registered message.
 */
#include "skin/skin_button_ex.h"

#include "skin/skin_images.h"

using namespace framework;

namespace {

// Scales red, green and blue by 1.05 and puts 0.05 in row 4 of each colour column, leaving alpha
// as in the identity. Used for the hover and flash look of single-picture buttons.
ColorMatrix BrightenMatrix() {
  ColorMatrix m = IdentityColorMatrix();
  for (int channel = 0; channel < 3; ++channel) {
    m[channel][channel] = 1.05f;
    m[4][channel] = 0.05f;
  }
  return m;
}

// Each of the three colour outputs takes the weighted sum 0.3 R + 0.59 G + 0.11 B, so every pixel
// becomes the same grey on all three channels; alpha and row 4 keep their identity entries. Used
// for the disabled look.
ColorMatrix GreyMatrix() {
  ColorMatrix m{};
  for (int output = 0; output < 3; ++output) {
    m[0][output] = 0.3f;
    m[1][output] = 0.59f;
    m[2][output] = 0.11f;
  }
  m[3][3] = 1.0f;
  m[4][4] = 1.0f;
  return m;
}

// Turns an integer rectangle into a float rectangle of origin plus width and height, e.g. {10, 20,
// 110, 50} becomes x 10, y 20, width 100, height 30.
RectF WholeOf(const CRect& rect) {
  return {static_cast<float>(rect.left), static_cast<float>(rect.top),
          static_cast<float>(rect.Width()), static_cast<float>(rect.Height())};
}

}  // namespace

CSkinButtonEx::CSkinButtonEx() = default;

CSkinButtonEx::~CSkinButtonEx() = default;

UINT CSkinButtonEx::CancelCheckedRadioMessage() {
  // The function-local static registers the message once, on first use, and every later call
  // returns the same number.
  static const UINT message = RegisterWindowMessage("CancelCheckedRadio");
  return message;
}

UINT CSkinButtonEx::FlashButtonMessage() {
  static const UINT message = RegisterWindowMessage("*_RegisterWindowMessageSkinFlashButton_*");
  // Registered as well, so the numbers match the other programs that know it; never handled.
  static const UINT toParent =
      RegisterWindowMessage("*_RegisterWindowMessageSendToParentWndFromSkinFlashButton_*");
  static_cast<void>(toParent);
  return message;
}

void CSkinButtonEx::PreSubclassWindow() {
  // Only the low 16 bits hold the button kind. Auto check boxes and auto radio buttons keep their
  // behaviour here, and any other kind is handled as a push button.
  const uint32_t low = GetStyle() & 0xFFFF;
  m_buttonType = low == BS_AUTOCHECKBOX      ? kCheckBox
                 : low == BS_AUTORADIOBUTTON ? kRadioButton
                                             : kPushButton;
  // Once the button is owner-drawn the base control no longer keeps a check state, so BM_GETCHECK
  // and BM_SETCHECK are answered from m_checked in WindowProc.
  SetButtonStyle(BS_OWNERDRAW, false);
}

bool CSkinButtonEx::SetImageStrip(int resourceId, const std::string& resourceType, int frameCount,
                                  bool resizeToImage, bool regionFromImage, bool flashing,
                                  int flashFirst, int flashSecond) {
  m_strip = LoadResourceImage(resourceType, resourceId);
  m_flashing = flashing;
  m_flashValues[0] = flashFirst;
  m_flashValues[1] = flashSecond;
  // On failure every frame field is zeroed and the strip is emptied, so Render draws nothing until
  // a later call succeeds.
  if (m_strip.IsNull() || frameCount <= 0) {
    m_frameCount = m_frameWidth = m_frameHeight = 0;
    m_strip = Image();
    return false;
  }
  m_frameCount = frameCount;
  // Integer division: a 100-pixel-wide strip of 4 frames gives 25-pixel frames, and any remainder
  // pixels at the right are never shown.
  m_frameWidth = m_strip.Width() / frameCount;
  m_frameHeight = m_strip.Height();
  if (resizeToImage) {
    SetWindowPos(nullptr, 0, 0, m_frameWidth, m_frameHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (regionFromImage) {
    // The window shape comes from the first frame only, so every frame should share that outline.
    const CRgn shape = RegionFromImage(m_strip, 0, 0, m_frameWidth, m_frameHeight);
    SetWindowRgn(&shape, true);
  }
  Invalidate();
  return true;
}

void CSkinButtonEx::SetTextStyles(const std::vector<SkinTextStyle>& normal,
                                  const std::vector<SkinTextStyle>& hover,
                                  const std::vector<SkinTextStyle>& pressed,
                                  const std::vector<SkinTextStyle>& disabled) {
  m_textStyles[0] = normal;
  m_textStyles[1] = hover;
  m_textStyles[2] = pressed;
  m_textStyles[3] = disabled;
  // Each state now draws its own runs one by one, unless SetChainedText(true) is called
  // afterwards.
  m_chainedText = false;
  Invalidate();
}

void CSkinButtonEx::CaptureBackground(CSkinButtonEx& button, CDC& dc) {
  CWnd* parent = button.GetParent();
  if (!parent) {
    return;
  }
  CRect rect;
  button.GetWindowRect(&rect);
  parent->ScreenToClient(&rect);
  CDC snapshot;
  // Cleared first, so if the memory context cannot be made the button has no background and Render
  // will try to capture a new one.
  button.m_background = Image();
  if (snapshot.CreateMemory(rect.Width(), rect.Height())) {
    // The button's rectangle is in the parent's client coordinates, so its top-left is the offset
    // into the parent's context.
    snapshot.BitBlt(0, 0, rect.Width(), rect.Height(), dc, rect.left, rect.top);
    button.m_background = snapshot.GetBitmap();
  }
}

void CSkinButtonEx::SetNotification(UINT message, int event) {
  m_notifyMessage = message;
  m_notifyEvent = event;
}

bool CSkinButtonEx::PointerOverButton() {
  CRect rect;
  GetWindowRect(&rect);
  return rect.PtInRect(GetCursorPos());
}

void CSkinButtonEx::Notify() {
  // A release or press that ends off the button (screen rectangle test) neither changes the check
  // state nor notifies the parent.
  if (!PointerOverButton()) {
    return;
  }
  if (m_buttonType == kCheckBox) {
    // A check box toggles; a radio button only ever turns on through a click, and is turned off by
    // a sibling's cancel message.
    SetCheckState(m_checked ? BST_UNCHECKED : BST_CHECKED);
  } else if (m_buttonType == kRadioButton) {
    SetCheckState(BST_CHECKED);
  }
  if (m_notifyMessage != 0) {
    if (CWnd* parent = GetParent()) {
      // Posted, so the parent handles it after this message returns; wParam and lParam are always
      // 0.
      parent->PostMessage(m_notifyMessage, 0, 0);
    }
  }
}

void CSkinButtonEx::SetCheckState(int check) {
  m_checked = check;
  if (m_buttonType == kRadioButton && check != BST_UNCHECKED) {
    if (CWnd* parent = GetParent()) {
      // Walks the dialog group from this button until the walk returns to it or ends, posting a
      // cancel to every other member.
      for (CWnd* other = parent->GetNextDlgGroupItem(this); other && other != this;
           other = parent->GetNextDlgGroupItem(other)) {
        other->PostMessage(CancelCheckedRadioMessage());
      }
    }
  } else if (m_buttonType == kPushButton) {
    // A push button never stays checked, whatever was asked.
    m_checked = BST_UNCHECKED;
  }
  Invalidate();
}

LRESULT CSkinButtonEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    // A double click is passed on as a plain press, so a fast second click behaves like the first.
    case WM_LBUTTONDBLCLK: {
      if (m_hover) {
        // Pressing ends hover, so the pressed frame is drawn rather than the hover one.
        CancelMouseLeave();
        m_hover = false;
      }
      if (m_notifyEvent == kNotifyOnDown) {
        Notify();
      }
      if (m_flashing && m_flashState != 3) {
        m_flashState = 3;
        Invalidate();
      }
      const LRESULT result = CButton::WindowProc(WM_LBUTTONDOWN, wParam, lParam);
      // Set after the base handler, so the mouse-move branch below follows the pointer only for
      // presses that reach the base control.
      m_tracking = true;
      return result;
    }
    case WM_LBUTTONUP:
      if (m_notifyEvent == kNotifyOnUp) {
        Notify();
      }
      m_tracking = false;
      return CButton::WindowProc(message, wParam, lParam);
    case WM_MOUSEMOVE: {
      // While held down, the pushed look follows whether the pointer is inside the client area,
      // e.g. dragging off the button draws it raised again.
      if (m_tracking && GetCapture() == this) {
        CRect client;
        GetClientRect(&client);
        const bool inside = client.PtInRect({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        const bool pushed = (GetState() & BST_PUSHED) != 0;
        if (inside != pushed) {
          SetState(inside);
        }
      } else if (!m_hover) {
        // Only the first move after entering starts leave tracking and fires an enter
        // notification; later moves skip this while m_hover is true.
        TrackMouseLeave();
        if (m_notifyEvent == kNotifyOnEnter) {
          Notify();
        }
        m_hover = true;
      }
      Invalidate();
      // Mouse moves always end here and never reach the base control.
      return 0;
    }
    case WM_MOUSELEAVE:
      m_hover = false;
      Invalidate();
      return 0;
    case WM_KILLFOCUS:
      // Losing focus mid-press drops the capture so the button stops following the pointer.
      if (GetCapture() == this) {
        ReleaseCapture();
      }
      m_tracking = false;
      return CButton::WindowProc(message, wParam, lParam);
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) {
        if (m_buttonType == kCheckBox) {
          SetCheckState(m_checked ? BST_UNCHECKED : BST_CHECKED);
        } else if (m_buttonType == kRadioButton) {
          SetCheckState(BST_CHECKED);
        }
      }
      return CButton::WindowProc(message, wParam, lParam);
    case WM_SETCURSOR:
      if (m_hasCursor) {
        SetCursor(m_cursor);
        return 1;
      }
      break;
    case WM_ERASEBKGND:
      // Render fills the whole client area from its memory context, so erasing first would only
      // add flicker.
      return 1;
    case BM_GETCHECK:
      return m_checked;
    case BM_SETCHECK:
      SetCheckState(static_cast<int>(wParam));
      return 0;
    default:
      if (message == CancelCheckedRadioMessage()) {
        // Posted by a sibling radio button in SetCheckState; other button kinds ignore it.
        if (m_buttonType == kRadioButton && m_checked) {
          m_checked = BST_UNCHECKED;
          Invalidate();
        }
        return 0;
      }
      if (message == FlashButtonMessage()) {
        if (m_flashing && lParam >= 0 && wParam != 0) {
          // wParam carries the target context and lParam the draw state to render into it.
          Render(*reinterpret_cast<CDC*>(wParam), static_cast<int>(lParam));
        }
        return 0;
      }
      break;
  }
  return CButton::WindowProc(message, wParam, lParam);
}

int CSkinButtonEx::StateOf(UINT itemState) const {
  // Priority order: disabled, then pressed or checked, then hover, then focus. For example a
  // checked check box under the pointer draws as pressed.
  if (itemState & ODS_DISABLED) {
    return kDisabled;
  }
  if ((itemState & ODS_SELECTED) || m_checked) {
    return kPressed;
  }
  if (m_hover) {
    return kHover;
  }
  if (itemState & ODS_FOCUS) {
    return kFocused;
  }
  return kNormal;
}

void CSkinButtonEx::DrawItem(DRAWITEMSTRUCT& item) {
  // While a press is held, a mismatch between the pointer position and the selected flag only
  // updates the pushed state; this paint then draws nothing.
  if (m_tracking && GetCapture() == this) {
    const bool over = PointerOverButton();
    if (over != ((item.itemState & ODS_SELECTED) != 0)) {
      SetState(over);
      return;
    }
  }
  int state = StateOf(item.itemState);
  // Flash state 1 draws nothing, and flash state 2 draws the last frame whatever the button's
  // state.
  if (m_flashState == 1) {
    return;
  }
  if (m_flashState == 2) {
    state = kFlash;
  }
  Render(*item.pDC, state);
}

void CSkinButtonEx::Render(CDC& dc, int state) {
  if (m_strip.IsNull()) {
    return;
  }
  CRect client;
  GetClientRect(&client);
  CDC memory;
  if (!memory.CreateMemory(client.Width(), client.Height())) {
    return;
  }
  if (m_drawBackground) {
    // Needs a parent that can print its background; without a parent the button has no background
    // behind it.
    if (m_background.IsNull()) {
      // No snapshot handed over yet: take one from the parent's own background.
      if (CWnd* parent = GetParent()) {
        CRect parentClient;
        parent->GetClientRect(&parentClient);
        CDC parentDc;
        if (parentDc.CreateMemory(parentClient.Width(), parentClient.Height())) {
          parent->PrintBackground(parentDc);
          CaptureBackground(*this, parentDc);
        }
      }
    }
    if (!m_background.IsNull()) {
      // The snapshot is stretched to the client area, so a button resized after capture shows a
      // scaled copy.
      memory.DrawImage(m_background, WholeOf(client),
                       {0, 0, m_background.Width(), m_background.Height()},
                       Interpolation::HighQualityBicubic);
    }
  }
  if (m_frameCount >= 2) {
    // With flashing on, the last frame is kept for the flash state. Example: 5 frames and flashing
    // gives 4 state frames; kFocused (4) is not below 4 and falls back to frame 0, while kFlash
    // uses frame 4.
    const int frames = m_flashing ? m_frameCount - 1 : m_frameCount;
    const int frame = state == kFlash ? m_frameCount - 1 : (state < frames ? state : 0);
    // The source rectangle runs from left to right edge of the frame: with 25-pixel frames, frame
    // 2 is {50, 0, 75, height}.
    memory.DrawImage(m_strip, WholeOf(client),
                     {frame * m_frameWidth, 0, (frame + 1) * m_frameWidth, m_frameHeight},
                     Interpolation::HighQualityBicubic);
  } else {
    // With fewer than two frames the whole picture is used for every state, and the states differ
    // by colour matrix or offset instead.
    const CRect whole{0, 0, m_strip.Width(), m_strip.Height()};
    RectF destination = WholeOf(client);
    const ColorMatrix* matrix = nullptr;
    static const ColorMatrix brighten = BrightenMatrix();
    static const ColorMatrix grey = GreyMatrix();
    if (state == kHover || state == kFlash) {
      matrix = m_colourEffects ? &brighten : nullptr;
    } else if (state == kPressed) {
      destination.x += static_cast<float>(m_pressedOffsetX);
      destination.y += static_cast<float>(m_pressedOffsetY);
    } else if (state == kDisabled) {
      matrix = m_colourEffects ? &grey : nullptr;
    }
    memory.DrawImage(m_strip, destination, whole, Interpolation::HighQualityBicubic, matrix);
  }
  // Styled text is used only when all four state lists are set; otherwise the window text is drawn
  // plainly.
  const bool styled = !m_textStyles[0].empty() && !m_textStyles[1].empty() &&
                      !m_textStyles[2].empty() && !m_textStyles[3].empty();
  if (styled) {
    // Focused and flash states fall back to the normal text runs.
    const std::vector<SkinTextStyle>& runs = m_textStyles[state <= kDisabled ? state : kNormal];
    if (m_chainedText) {
      DrawSkinTextGroup(this, memory, runs);
    } else {
      for (const SkinTextStyle& run : runs) {
        DrawSkinText(this, memory, run);
      }
    }
  } else {
    CRect textRect = client;
    if (state == kPressed) {
      // Pressed text shifts one pixel right and down to look pushed in.
      textRect.OffsetRect(1, 1);
    }
    memory.SelectFont({"宋体", 9.0f, 0});
    memory.SetBkMode(TRANSPARENT);
    memory.SetTextColor(RGB(0, 0, 0));
    memory.DrawText(GetWindowText(), textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  dc.BitBlt(0, 0, client.Width(), client.Height(), memory, 0, 0);
}
