#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "framework/controls.h"
#include "framework/dc.h"
#include "framework/image.h"

// A static control that shows a picture: an animated GIF plays frame by frame, anything else the
// image decoder knows (PNG, BMP, JPEG, a one-frame GIF) is shown still at its own size. Frames
// are drawn into an offscreen picture on the user-interface thread, each one when the one-shot
// timer of the frame before runs out; painting copies the offscreen picture to the control.
class CPictureEx : public framework::CStatic {
 public:
  struct Frame {
    framework::Image picture;  // the frame's own pixels, width x height
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    int delay = -1;  // hundredths of a second; -1 without a graphic control extension
    int disposal = 0;
  };

  // The GIF resource the program animates.
  static constexpr int kGifResourceId = 137;

  CPictureEx();
  ~CPictureEx() override;

  // Loads GIF resource 137; false when it is missing or cannot be shown.
  bool LoadGifResource();
  // Loads a picture from its file bytes; false when nothing of it can be shown.
  bool LoadPictureData(std::span<const uint8_t> data);
  // The background colour is set, and the offscreen picture is filled with it.
  void FillPictureBackground(framework::COLORREF colour);
  // Plays the frames of an animated GIF from the current frame; shows any other picture still.
  // Nothing before a picture is loaded.
  void StartAnimation();
  void StopAnimation();
  // The part of the picture painted; an empty rectangle paints the whole picture.
  void SetPaintRect(const framework::CRect& rect) { m_paintRect = rect; }

  // How long a frame stays, in milliseconds: the fixed delay when one is set, else the frame's
  // delay above 4 hundredths, else 100 ms.
  static int FrameDuration(int delay, int fixedDelay);

  bool IsReady() const { return m_ready; }
  bool IsGif() const { return m_isGif; }
  bool IsAnimating() const { return m_animating; }
  int GetFrameCount() const { return static_cast<int>(m_frames.size()); }
  int GetCurrentFrame() const { return m_currentFrame; }
  const Frame& GetFrame(int index) const { return m_frames.at(static_cast<std::size_t>(index)); }
  framework::CSize GetPictureSize() const { return {m_pictureWidth, m_pictureHeight}; }
  framework::COLORREF GetBackgroundColour() const { return m_backgroundColour; }
  // The offscreen picture as it would be painted now.
  framework::Image GetShownPicture() const { return m_offscreen.GetBitmap(); }

  framework::LRESULT WindowProc(framework::UINT message, framework::WPARAM wParam,
                                framework::LPARAM lParam) override;

 private:
  bool LoadGif(std::span<const uint8_t> data);
  void UnloadAll();
  bool Prepare();
  void DrawCurrentFrame();
  void DisposeCurrentFrame();
  void OnFrameTimer();
  void ScheduleNextFrame();
  void Paint(framework::CDC& dc);

  framework::CRect m_paintRect;
  int m_pictureWidth = 0;
  int m_pictureHeight = 0;
  framework::COLORREF m_backgroundColour = 0xFFFFFF;
  int m_currentFrame = 0;
  bool m_isGif = false;
  bool m_ready = false;
  bool m_animating = false;
  framework::CDC m_offscreen;
  framework::CDC m_saved;  // the area under a frame whose disposal restores it
  framework::Image m_still;
  std::vector<Frame> m_frames;
  int m_fixedDelay = 0;
};
