/*
 * Shows a picture in a static control and plays animated GIFs on the user-interface thread.
 * LoadPictureData resets everything, then decodes either a still image or the GIF's frames, and
 * Prepare sizes the window and the offscreen context. StartAnimation draws the current frame and
 * arms a one-shot timer. Each tick disposes that frame, advances, draws the next and arms the
 * timer again. Paint only copies the offscreen context.
 */
#include "skin/picture_ex.h"

#include "framework/resource_access.h"
#include "framework/threads.h"
#include "support/gif/gif_reader.h"

using namespace framework;

namespace {

// The timer that ends the shown frame's time; one-shot, set again for every frame.
constexpr UINT_PTR kFrameTimerId = 0x7E1;
// GIF disposal methods: 2 clears the frame's area to the background, 3 restores what lay under it;
// other values leave the frame in place.
constexpr int kDisposeToBackground = 2;
constexpr int kDisposeToPrevious = 3;

Image ImageOfPixels(const gif::GifPixels& pixels) {
  Image image = Image::Create(pixels.width, pixels.height);
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      // Pixels are stored row after row; e.g. in a 10-wide frame, pixel (3, 2) is entry 23.
      image.SetPixel(x, y, pixels.argb[static_cast<std::size_t>(y * pixels.width + x)]);
    }
  }
  return image;
}

}  // namespace

CPictureEx::CPictureEx() = default;

CPictureEx::~CPictureEx() {
  // StopAnimation asserts the user-interface thread, so destruction on another thread skips it.
  if (IsUiThread()) {
    StopAnimation();
  }
}

int CPictureEx::FrameDuration(int delay, int fixedDelay) {
  if (fixedDelay != 0) {
    return fixedDelay;
  }
  // Delays of 4 hundredths or less, including -1 for none, become 100 ms; e.g. 8 gives 80 ms.
  return delay > 4 ? delay * 10 : 100;
}

bool CPictureEx::LoadGifResource() {
  const std::span<const uint8_t> bytes = FindResourceBytes("GIF", kGifResourceId);
  return !bytes.empty() && LoadPictureData(bytes);
}

void CPictureEx::UnloadAll() {
  StopAnimation();
  m_frames.clear();
  m_still = Image();
  // The contexts shrink to 1 by 1 instead of being released.
  m_offscreen.CreateMemory(1, 1);
  m_saved.CreateMemory(1, 1);
  m_ready = false;
  m_isGif = false;
  m_currentFrame = 0;
  m_pictureWidth = 0;
  m_pictureHeight = 0;
  m_backgroundColour = 0xFFFFFF;
}

bool CPictureEx::LoadPictureData(std::span<const uint8_t> data) {
  UnloadAll();
  // Here the layout only decides GIF or not; LoadGif reads it again for the frames.
  const gif::GifLayout layout = gif::ReadGifLayout(data);
  if (!layout.isGif) {
    m_still = Image::FromBytes(data);
    if (m_still.IsNull()) {
      return false;
    }
    m_pictureWidth = m_still.Width();
    m_pictureHeight = m_still.Height();
    return Prepare();
  }
  m_isGif = true;
  return LoadGif(data);
}

bool CPictureEx::LoadGif(std::span<const uint8_t> data) {
  const gif::GifLayout layout = gif::ReadGifLayout(data);
  // A GIF whose size the reader refuses, or that has no frame blocks, cannot be shown.
  if (!layout.sizeAccepted || layout.frames.empty()) {
    return false;
  }
  m_pictureWidth = layout.width;
  m_pictureHeight = layout.height;
  // The palette entry is 0xRRGGBB and is rebuilt as a COLORREF.
  if (const auto colour = gif::GlobalColour(data, layout, layout.backgroundIndex)) {
    m_backgroundColour = RGB((*colour >> 16) & 0xFF, (*colour >> 8) & 0xFF, *colour & 0xFF);
  }
  for (const gif::GifFrameBlock& block : layout.frames) {
    const auto pixels = gif::DecodeFrame(data, layout, block);
    if (!pixels) {
      continue;  // a frame that cannot be decoded is left out
    }
    m_frames.push_back({ImageOfPixels(*pixels), block.width, block.height, block.left, block.top,
                        block.delay, block.disposal});
  }
  if (m_frames.empty()) {
    return false;
  }
  if (m_frames.size() == 1) {
    // One frame is a still picture: the frame on the canvas at its place.
    const Frame& only = m_frames.front();
    CDC canvas;
    canvas.CreateMemory(m_pictureWidth, m_pictureHeight);
    // The frame goes to its offset on a canvas of the full picture size, with nearest-neighbour so
    // no pixel is blended.
    canvas.DrawImage(only.picture,
                     RectF{static_cast<float>(only.left), static_cast<float>(only.top),
                           static_cast<float>(only.width), static_cast<float>(only.height)},
                     CRect{0, 0, only.width, only.height}, Interpolation::NearestNeighbor);
    m_still = canvas.GetBitmap().Clone();
    // With no frames left, StartAnimation takes the still path.
    m_frames.clear();
  }
  return Prepare();
}

bool CPictureEx::Prepare() {
  // Without a window only the offscreen context is made.
  if (m_hWnd != 0) {
    SetWindowPos(nullptr, 0, 0, m_pictureWidth, m_pictureHeight, SWP_NOMOVE | SWP_NOZORDER);
  }
  if (!m_offscreen.CreateMemory(m_pictureWidth, m_pictureHeight)) {
    return false;
  }
  m_backgroundColour = GetSysColor(COLOR_BTNFACE);
  // The picture itself appears only once StartAnimation draws it.
  m_offscreen.FillSolidRect({0, 0, m_pictureWidth, m_pictureHeight}, m_backgroundColour);
  m_ready = true;
  return true;
}

void CPictureEx::FillPictureBackground(COLORREF colour) {
  m_backgroundColour = colour;
  if (m_ready) {
    m_offscreen.FillSolidRect({0, 0, m_pictureWidth, m_pictureHeight}, colour);
    Invalidate(false);
  }
}

void CPictureEx::StartAnimation() {
  AssertUiThread("CPictureEx::StartAnimation");
  if (!m_ready) {
    return;
  }
  // Only two or more frames animate; a second call while animating changes nothing.
  if (m_frames.size() > 1) {
    if (m_animating) {
      return;
    }
    m_animating = true;
    DrawCurrentFrame();
    ScheduleNextFrame();
    return;
  }
  m_offscreen.DrawImage(m_still, 0, 0);
  Invalidate(false);
}

void CPictureEx::StopAnimation() {
  // m_currentFrame is kept, so a later StartAnimation resumes from that frame.
  if (!m_animating) {
    return;
  }
  AssertUiThread("CPictureEx::StopAnimation");
  m_animating = false;
  KillTimer(kFrameTimerId);
}

void CPictureEx::ScheduleNextFrame() {
  const Frame& frame = m_frames[static_cast<std::size_t>(m_currentFrame)];
  // A zero from SetTimer means no timer exists, so animation ends; e.g. delay 10 arms 100 ms.
  if (SetTimer(kFrameTimerId, static_cast<UINT>(FrameDuration(frame.delay, m_fixedDelay))) == 0) {
    m_animating = false;  // no window to time the frames with
  }
}

void CPictureEx::DrawCurrentFrame() {
  const Frame& frame = m_frames[static_cast<std::size_t>(m_currentFrame)];
  // The area a restore-to-previous frame will cover is saved first, so its disposal can put it
  // back; if the save context cannot be made, nothing is saved.
  if (frame.disposal == kDisposeToPrevious && m_saved.CreateMemory(frame.width, frame.height)) {
    m_saved.BitBlt(0, 0, frame.width, frame.height, m_offscreen, frame.left, frame.top);
  }
  m_offscreen.DrawImage(frame.picture,
                        RectF{static_cast<float>(frame.left), static_cast<float>(frame.top),
                              static_cast<float>(frame.width), static_cast<float>(frame.height)},
                        CRect{0, 0, frame.width, frame.height}, Interpolation::NearestNeighbor);
  Invalidate(false);
}

void CPictureEx::DisposeCurrentFrame() {
  const Frame& frame = m_frames[static_cast<std::size_t>(m_currentFrame)];
  const CRect area{frame.left, frame.top, frame.left + frame.width, frame.top + frame.height};
  if (frame.disposal == kDisposeToBackground) {
    m_offscreen.FillSolidRect(area, m_backgroundColour);
  } else if (frame.disposal == kDisposeToPrevious) {
    m_offscreen.BitBlt(frame.left, frame.top, frame.width, frame.height, m_saved, 0, 0);
  }
}

void CPictureEx::OnFrameTimer() {
  // Killing on each tick and setting again in ScheduleNextFrame makes the timer one-shot.
  KillTimer(kFrameTimerId);
  if (!m_animating) {
    return;
  }
  // Disposal uses the frame just shown, so it must come before the index moves.
  DisposeCurrentFrame();
  // After the last frame the canvas is cleared, so each loop starts on an empty picture; e.g. with
  // 3 frames, index 3 wraps to 0.
  if (++m_currentFrame >= GetFrameCount()) {
    m_currentFrame = 0;
    m_offscreen.FillSolidRect({0, 0, m_pictureWidth, m_pictureHeight}, m_backgroundColour);
  }
  DrawCurrentFrame();
  ScheduleNextFrame();
}

void CPictureEx::Paint(CDC& dc) {
  if (!m_ready) {
    return;
  }
  const CRect source =
      m_paintRect.IsRectEmpty() ? CRect{0, 0, m_pictureWidth, m_pictureHeight} : m_paintRect;
  dc.BitBlt(0, 0, source.Width(), source.Height(), m_offscreen, source.left, source.top);
}

LRESULT CPictureEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      // Other timer ids go to the base control.
      if (wParam == kFrameTimerId) {
        OnFrameTimer();
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      return 1;  // the paint covers the control; erasing first would flicker
    case WM_PAINT:
      Paint(*reinterpret_cast<CDC*>(wParam));
      return 0;
    case WM_DESTROY:
      // The frame timer is killed before the window goes away.
      StopAnimation();
      break;
    default:
      break;
  }
  return CStatic::WindowProc(message, wParam, lParam);
}
