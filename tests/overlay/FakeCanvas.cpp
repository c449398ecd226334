/*
 * Supplies canvases whose recorded draws outlive them: each collects its own and appends them to
 * the provider's list on destruction, so the provider must outlive its canvases.
 */
#include "FakeCanvas.h"

#include "picture/BMPExtImage.h"

namespace {

class TForwardingCanvas : public TFakeCanvas {
public:
  explicit TForwardingCanvas(std::vector<TTextDrawn>& sink) : FSink(sink) {}
  ~TForwardingCanvas() override { FSink.insert(FSink.end(), drawn.begin(), drawn.end()); }

private:
  std::vector<TTextDrawn>& FSink;
};

}  // namespace

std::unique_ptr<TCaptionCanvas> TFakeCanvasProvider::CanvasFor(TExtBitmap& picture) {
  pictures.emplace_back(picture.Width(), picture.Height());
  return std::make_unique<TForwardingCanvas>(drawn);
}
