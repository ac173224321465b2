#pragma once

#include <string>
#include <vector>

#include "framework/dc.h"
#include "framework/wnd.h"

// One styled text run of a skinned window or button.
struct SkinTextStyle {
  std::string text;
  std::string fontFamily = "宋体";
  float size = 9.0f;  // points
  framework::ARGB textColour = 0xFE000000;
  int fontStyle = 0;  // bold 1, italic 2, underline 4, strikeout 8
  float outlineWidth = 0.0f;
  framework::ARGB outlineColour = 0xFF000000;
  bool shadow = false;
  int shadowOffsetX = 1;
  int shadowOffsetY = 1;
  framework::ARGB shadowColour = 0x80000000;
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  // Horizontal 0x2 near, 0x4 centre, 0x8 far; vertical 0x1 near, 0x10 centre, 0x20 far.
  int alignment = 3;
  bool windowRelative = true;  // negative x, y count from the right, bottom; 0 size = window's
  bool ellipsis = true;
};

inline constexpr int kAlignHorizontalNear = 0x2;
inline constexpr int kAlignHorizontalCentre = 0x4;
inline constexpr int kAlignHorizontalFar = 0x8;
inline constexpr int kAlignVerticalNear = 0x1;
inline constexpr int kAlignVerticalCentre = 0x10;
inline constexpr int kAlignVerticalFar = 0x20;

// The rectangle the run is laid out in on that window.
framework::RectF SkinTextLayout(const SkinTextStyle& style, framework::CWnd* window);
// Draws one run (shadow, outline, text) and returns its measured box.
framework::RectF DrawSkinText(framework::CWnd* window, framework::CDC& dc,
                              const SkinTextStyle& style);
// Draws the runs one after another on one line; returns each run's measured box.
std::vector<framework::RectF> DrawSkinTextGroup(framework::CWnd* window, framework::CDC& dc,
                                                const std::vector<SkinTextStyle>& runs);
