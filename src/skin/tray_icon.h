#pragma once

#include <string>

#include "framework/win_types.h"

// The program's icon with a tooltip in the desktop's notification area. Mouse presses on it
// reach a hidden message window, which hands them to the most recently constructed icon, which
// hands them to its owner's callback; so the icon keeps working while the owner window is
// hidden. An icon that is destroyed is forgotten by the message window at once: a click queued
// for it before then is dropped.
class CTrayIcon {
 public:
  // The owner's callback: this icon, the mouse message (WM_LBUTTONDOWN 513, WM_RBUTTONDOWN 516,
  // the matching releases and double click) and the owner's context value.
  using OwnerCallback = void (*)(CTrayIcon* icon, framework::UINT mouseMessage, void* context);

  static constexpr int kDefaultIconId = 128;
  static constexpr framework::UINT kIconIdentifier = 128;
  // The tooltip is stored up to this many bytes; the notification area is given at most
  // kShownTipBytes of it, cut at a character boundary.
  static constexpr std::size_t kStoredTipBytes = 255;
  static constexpr std::size_t kShownTipBytes = 127;

  // Loads icon 128, adds the icon to the notification area and becomes the current tray icon.
  // The module argument stands for the program whose resources hold the icon (this program).
  explicit CTrayIcon(const std::string& tipText, void* module = nullptr);
  virtual ~CTrayIcon();
  CTrayIcon(const CTrayIcon&) = delete;
  CTrayIcon& operator=(const CTrayIcon&) = delete;

  virtual void SetTipText(const std::string& text);
  virtual void SetIconResource(int id);
  virtual void SetVisible(bool visible);
  virtual void OnTrayMessage(framework::UINT mouseMessage);

  void SetOwner(OwnerCallback callback, void* context) {
    m_ownerCallback = callback;
    m_ownerContext = context;
  }
  const std::string& GetTipText() const { return m_tipText; }
  bool IsVisible() const { return m_visible; }
  int GetIconResource() const { return m_iconId; }
  // Whether a notification area shows the icon now: a desktop may have none, and then hiding a
  // window "to the tray" would leave the user no way back to it.
  bool IsEmbedded() const;
  // The icon's place on the screen; empty when it is not embedded.
  framework::CRect GetScreenRect() const;
  // What the notification area shows as the tooltip.
  std::string GetShownTip() const;

  // The message number registered under "TrayIconMessage".
  static framework::UINT TrayMessage();
  // The hidden window the notification area reports to (created on first need).
  static framework::HWND MessageWindow();
  // The icon that receives the messages; null when none is alive.
  static CTrayIcon* Current();

 private:
  bool Notify(framework::UINT action, framework::UINT flags);

  std::string m_tipText;
  bool m_visible = false;
  bool m_added = false;  // the notification area took our entry
  int m_iconId = kDefaultIconId;
  framework::UINT m_identifier = kIconIdentifier;
  void* m_ownerContext = nullptr;
  OwnerCallback m_ownerCallback = nullptr;
};
