// targets: platform_gdi
// Drawing through the canvas against the same drawing made straight with
// QPainter: 1,000,000 line segments as polylines and 100,000 filled polygons
// into a 4000 x 3000 bitmap, the pen and brush changing per object as the
// map renderer changes them (one line in eight two pixels wide).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <random>
#include <vector>

#include "bench/bench_check.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"

namespace {

constexpr int kW = 4000, kH = 3000;
constexpr int kLines = 100000, kLinePoints = 11;  // 10 segments each
constexpr int kPolys = 100000, kPolyPoints = 6;

// The shapes lie end to end in flat arrays: line i starts at point i * kLinePoints and polygon i
// at i * kPolyPoints. The fixed seed gives every benchmark and every run the same drawing.
struct Data {
  std::vector<gdi::Point> lines, polys;
  std::vector<gdi::Color> colours;
  Data() {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> x(0, kW - 1), y(0, kH - 1), step(-40, 40), rad(5, 30);
    for (int i = 0; i < kLines; ++i) {
      gdi::Point p{x(rng), y(rng)};
      for (int k = 0; k < kLinePoints; ++k) {
        lines.push_back(p);
        // Each line is a random walk of up to 40 pixels a step in x and y. Clamping keeps it
        // inside the bitmap, so a walk that reaches the border may run along it.
        p.x = std::clamp(p.x + step(rng), 0, kW - 1);
        p.y = std::clamp(p.y + step(rng), 0, kH - 1);
      }
    }
    for (int i = 0; i < kPolys; ++i) {
      int cx = x(rng), cy = y(rng);
      for (int k = 0; k < kPolyPoints; ++k) {
        // Corners stand 60 degrees apart, each with its own radius of 5 to 30, so the outlines are
        // irregular. Only the centre is kept inside the bitmap; a corner may fall up to 30 pixels
        // outside and needs clipping.
        double a = k * 2 * M_PI / kPolyPoints;
        int r = rad(rng);
        polys.push_back({cx + int(r * std::cos(a)), cy + int(r * std::sin(a))});
      }
    }
    // Sixteen colours, so that an index masked with 15 is always valid. Entry 15, for example, is
    // red 240, green 15, blue 131 (1155 & 0xFF).
    for (int i = 0; i < 16; ++i) colours.push_back(gdi::RGB(i * 16, 255 - i * 16, (i * 77) & 0xFF));
  }
};

// Built on the first call; the benchmarks call it before their timed loop, so the building is not
// measured.
const Data& D() {
  static Data d;
  return d;
}

QColor Q(gdi::Color c) { return QColor(gdi::GetRValue(c), gdi::GetGValue(c), gdi::GetBValue(c)); }

void BM_Canvas_Polylines(benchmark::State& st) {
  gdi::EnsureGuiApplication();
  const Data& d = D();
  gdi::Bitmap bmp(kW, kH, st.range(0) == 24 ? gdi::PixelFormat::pf24bit : gdi::PixelFormat::pf32bit);
  gdi::Canvas& c = bmp.canvas();
  for (auto _ : st) {
    for (int i = 0; i < kLines; ++i) {
      c.pen.color = d.colours[i & 15];
      c.pen.width = (i & 7) == 7 ? 2 : 1;
      c.Polyline(&d.lines[size_t(i) * kLinePoints], kLinePoints);
    }
    // Inside the timed loop, so that each pass pays for finishing its drawing, as the QPainter
    // side does when its painter is destroyed at the end of the pass.
    c.Flush();
  }
  st.counters["segments"] = kLines * (kLinePoints - 1);
}

void BM_QPainter_Polylines(benchmark::State& st) {
  gdi::EnsureGuiApplication();
  const Data& d = D();
  QImage img(kW, kH, st.range(0) == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32);
  img.fill(Qt::white);
  // Holds only while gdi::Point has the layout of QPoint, two ints with x first; the cast hides a
  // change in either from the compiler.
  const QPoint* pts = reinterpret_cast<const QPoint*>(d.lines.data());
  for (auto _ : st) {
    QPainter p(&img);
    for (int i = 0; i < kLines; ++i) {
      int w = (i & 7) == 7 ? 2 : 1;
      // Width 0 is Qt's cosmetic pen, one pixel wide whatever the transformation.
      QPen pen = w > 1 ? QPen(Q(d.colours[i & 15]), w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin) : QPen(Q(d.colours[i & 15]), 0);
      // QPen's default cap is square and covers the end point; a flat cap does not.
      if (w == 1) pen.setCapStyle(Qt::FlatCap);
      p.setPen(pen);
      p.drawPolyline(pts + size_t(i) * kLinePoints, kLinePoints);
    }
  }
  st.counters["segments"] = kLines * (kLinePoints - 1);
}

void BM_Canvas_Polygons(benchmark::State& st) {
  gdi::EnsureGuiApplication();
  const Data& d = D();
  gdi::Bitmap bmp(kW, kH, st.range(0) == 24 ? gdi::PixelFormat::pf24bit : gdi::PixelFormat::pf32bit);
  gdi::Canvas& c = bmp.canvas();
  for (auto _ : st) {
    for (int i = 0; i < kPolys; ++i) {
      // Three entries on from the fill, wrapping round (polygon 14 has fill 14 and outline 1), so
      // an outline never has the colour of its own fill.
      c.pen.color = d.colours[(i + 3) & 15];
      c.brush.color = d.colours[i & 15];
      c.Polygon(&d.polys[size_t(i) * kPolyPoints], kPolyPoints);
    }
    c.Flush();
  }
  st.counters["polygons"] = kPolys;
}

void BM_QPainter_Polygons(benchmark::State& st) {
  gdi::EnsureGuiApplication();
  const Data& d = D();
  QImage img(kW, kH, st.range(0) == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32);
  img.fill(Qt::white);
  const QPoint* pts = reinterpret_cast<const QPoint*>(d.polys.data());
  for (auto _ : st) {
    QPainter p(&img);
    for (int i = 0; i < kPolys; ++i) {
      // Same colours and one-pixel outline as in BM_Canvas_Polygons; the two must change together
      // to stay comparable.
      QPen pen(Q(d.colours[(i + 3) & 15]), 0);
      pen.setCapStyle(Qt::FlatCap);
      p.setPen(pen);
      p.setBrush(QBrush(Q(d.colours[i & 15])));
      p.drawPolygon(pts + size_t(i) * kPolyPoints, kPolyPoints, Qt::OddEvenFill);
    }
  }
  st.counters["polygons"] = kPolys;
}

}  // namespace

// Argument: bits per pixel of the bitmap (24 as the back buffer, or 32).
BENCHMARK(BM_Canvas_Polylines)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_QPainter_Polylines)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Canvas_Polygons)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_QPainter_Polygons)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond)->MinTime(2.0);

LS_BENCHMARK_MAIN();
