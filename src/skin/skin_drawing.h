#pragma once

#include <string>
#include <vector>

#include "framework/dc.h"
#include "framework/image.h"
#include "framework/wnd.h"
#include "skin/skin_text_style.h"

// Margins of a slice image in the image's pixels, in the order top, bottom, left, right;
// -1 = automatic.
struct SliceMargins {
  int top = -1;
  int bottom = -1;
  int left = -1;
  int right = -1;
};

// One thing a skinned window draws.
struct SkinItem {
  enum Kind { kSliceImage = 0, kBorderRings = 1, kPlacedImage = 2 };
  enum Source { kFromResource = 0, kFromFile = 1, kFromSharedImage = 2 };
  enum DrawMode { kPlainStretch = 0, kSmoothStretch = 1, kTile = 2 };

  Kind kind = kSliceImage;
  int resourceId = 0;
  std::string filePath;
  std::string resourceType;
  SliceMargins margins;
  framework::CRect rect;  // slice destination, ring rectangle
  bool fillWindow = false;
  framework::Image sharedImage;
  Source source = kFromResource;
  DrawMode drawMode = kPlainStretch;
  int rotateFlip = 0;
  std::vector<framework::COLORREF> colours;  // rings, outermost first
  int ellipseWidth = 0;
  int ellipseHeight = 0;
  framework::CPoint point;      // placed image
  framework::CRect sourceRect;  // placed image; empty = whole image
  int naturalWidth = 0;
  int naturalHeight = 0;
};

// The resolved margins of one axis of a slice image of size s: both -1 split it evenly around
// a middle pixel; one -1 takes what the other leaves beside a one-pixel middle.
void ResolveSliceMargins(int size, int& near, int& far);

// The list of things a skinned window draws, and the drawing of it.
class CSkinDrawing {
 public:
  CSkinDrawing() = default;
  virtual ~CSkinDrawing() = default;
  CSkinDrawing(const CSkinDrawing&) = delete;
  CSkinDrawing& operator=(const CSkinDrawing&) = delete;

  virtual void DrawSkin(framework::CWnd* window, framework::CDC& dc, int left, int top, int right,
                        int bottom);
  virtual void DrawTextRuns(framework::CWnd* window, framework::CDC& dc, int left, int top,
                            int right, int bottom);
  // Called with the freshly drawn memory context; windows hand their buttons background
  // snapshots from here.
  virtual void OnAfterDrawSkin(framework::CDC& dc);

  // Each "add" replaces the matching item, else appends.
  void AddSliceImage(int resourceId, const std::string& resourceType, bool fillWindow, int drawMode,
                     int rotateFlip, const SliceMargins& margins,
                     const framework::CRect& destination);
  // The colours may end in -1 (0xFFFFFFFF), which ends the list.
  void AddBorderRings(const framework::CRect& rect, int ellipseWidth, int ellipseHeight,
                      const std::vector<framework::COLORREF>& colours);
  void AddPlacedImage(int resourceId, const std::string& resourceType, int x, int y,
                      int rotateFlip);
  void SetTextRuns(const std::vector<SkinTextStyle>& runs);
  void RemoveTextRuns(float x, float y);
  void AddText(framework::CWnd* window, const std::string& text, const std::string& fontFamily,
               framework::ARGB colour, float size, bool bold, float x, float y);

  const std::vector<SkinItem>& Items() const { return m_items; }
  const std::vector<std::vector<SkinTextStyle>>& TextGroups() const { return m_textGroups; }

 private:
  std::vector<SkinItem> m_items;
  std::vector<std::vector<SkinTextStyle>> m_textGroups;
};
