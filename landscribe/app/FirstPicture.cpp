#include "landscribe/app/FirstPicture.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapview/render/Redraw.h"
#include "platform/gdi/bitmap.h"
#include "platform/ui/application.h"

TFirstPicture DescribeBackBuffer() {
  TFirstPicture p;
  if (BackBuffer == nullptr || BackBuffer->Empty()) return p;
  const gdi::Bitmap& b = *BackBuffer;
  p.Width = b.Width();
  p.Height = b.Height();
  const int bpp = b.BytesPerPixel();
  const uint8_t bg[3] = {uint8_t(kMapBackground >> 16), uint8_t(kMapBackground >> 8), uint8_t(kMapBackground)};
  uint64_t h = 14695981039346656037ull;
  for (int y = 0; y < p.Height; ++y) {
    const uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < p.Width; ++x, row += bpp) {
      for (int k = 0; k < bpp; ++k) h = (h ^ row[k]) * 1099511628211ull;
      // Rows hold blue, green, red.
      p.Changed += row[0] != bg[0] || row[1] != bg[1] || row[2] != bg[2];
    }
  }
  p.Digest = h;
  return p;
}

namespace {

struct TWatch {
  std::function<void()> done;
  std::function<void()> before;  // what watched the passes already
  bool inPass = false, stopped = false, told = false;
};

void PassEnded(TWatch& w) {
  w.inPass = false;
  const bool stopped = w.stopped;
  w.stopped = false;
  if (stopped || w.told || Project.Count < 1) return;
  w.told = true;
  w.done();
}

}  // namespace

void WatchFirstPicture(std::function<void()> Done) {
  auto w = std::make_shared<TWatch>();
  w->done = std::move(Done);
  w->before = OnPassMessages;
  OnPassMessages = [w] {
    if (w->before) w->before();
    if (w->told) return;
    // A stop asked for at any message point of the pass leaves its picture
    // short; the flag is cleared when the pass unwinds, so it is noted here.
    if (AbortRequested) w->stopped = true;
    if (!w->inPass) {
      w->inPass = true;
      AfterPass([w] { PassEnded(*w); });
    }
  };
}

void WatchFirstPictureFromEnvironment() {
  const char* mode = std::getenv("LANDSCRIBE_FIRST_PICTURE");
  if (mode == nullptr || *mode == 0) return;
  const bool quit = std::strcmp(mode, "quit") == 0;
  WatchFirstPicture([quit] {
    // The moment first, the digest (a pass over every pixel) after it.
    std::fputs("first picture\n", stderr);
    std::fflush(stderr);
    const TFirstPicture p = DescribeBackBuffer();
    std::fprintf(stderr, "first picture %d x %d digest %016" PRIx64 " changed %" PRId64 "\n", int(p.Width),
                 int(p.Height), p.Digest, p.Changed);
    std::fflush(stderr);
    if (!quit) return;
    ui::PostCall([] {
      if (MainWindow != nullptr) MainWindow->Close();
    });
  });
}
