// Transforms and transformed rasters: ".corners" files, the affine fit held
// to an independent least-squares solve, the similarity fit with rotations
// of every quarter, singular transforms, rasters with and without their
// georeference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "geokern/api/coords.h"
#include "geokern/raster/transform/transform.h"
#include "geokern/vector/scratch.h"
#include "lsq_reference.h"
#include "raster_writer.h"

namespace {

using base::VERTEX;

using rtest::Held;

std::string CornersText(const std::vector<std::vector<double>>& rows) {
  std::string s;
  char buf[64];
  for (const auto& r : rows) {
    for (double v : r) {
      std::snprintf(buf, sizeof buf, "%20.10f ", v);
      s += buf;
    }
    s += "\r\n";
  }
  return s;
}

// The corner rows of a raster of `cols` x `rows` pixels over the bound.
std::vector<std::vector<double>> CornerRows(double minx, double miny, double maxx, double maxy, int cols, int rows) {
  const double dx = (maxx - minx) / cols, dy = (maxy - miny) / rows;
  return {{minx + dx / 2, maxy - dy / 2, 0, 0},
          {maxx - dx / 2, maxy - dy / 2, double(cols - 1), 0},
          {maxx - dx / 2, miny + dy / 2, double(cols - 1), double(rows - 1)},
          {minx + dx / 2, miny + dy / 2, 0, double(rows - 1)}};
}

VERTEX Fwd(ITransform* t, VERTEX p) {
  VERTEX q{NAN, NAN};
  EXPECT_TRUE(t->Forward(&q, &p, 1));
  return q;
}

TEST(Transform, CornersFileMapsPixelCentres) {
  smalltest::Scratch dir;
  const double minx = 5432100.5, miny = 6543210.25, maxx = minx + 1000, maxy = miny + 700;
  const std::string path = dir.Put("a.corners", CornersText(CornerRows(minx, miny, maxx, maxy, 100, 70)));
  Held<ITransform> t(LoadAffineTransform(path.c_str()));
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->IsValid());
  const VERTEX p = Fwd(t.p, {0, 0});
  EXPECT_NEAR(p.x, minx + 5, 1e-6);
  EXPECT_NEAR(p.y, maxy - 5, 1e-6);
  const VERTEX q = Fwd(t.p, {-0.5, 69.5});  // the outer corner of the last row
  EXPECT_NEAR(q.x, minx, 1e-6);
  EXPECT_NEAR(q.y, miny, 1e-6);
  // Back again.
  VERTEX back{0, 0};
  ASSERT_TRUE(t->Inverse(&back, &p, 1));
  EXPECT_NEAR(back.x, 0, 1e-9);
  EXPECT_NEAR(back.y, 0, 1e-9);

  // The geographic reading exchanges X and Y.
  Held<ITransform> g(LoadAffineTransformGeo(path.c_str()));
  ASSERT_TRUE(g);
  for (VERTEX src : {VERTEX{0, 0}, VERTEX{99, 0}, VERTEX{37.5, 12.25}}) {
    const VERTEX a = Fwd(t.p, src), b = Fwd(g.p, src);
    EXPECT_NEAR(a.x, b.y, 1e-6);
    EXPECT_NEAR(a.y, b.x, 1e-6);
  }

  // Twelve rows: the last two, far off, are not used.
  auto rows = CornerRows(minx, miny, maxx, maxy, 100, 70);
  for (int i = 0; i < 6; ++i) rows.push_back({minx + 5 + i * 100, maxy - 5 - i * 70, i * 10.0, i * 7.0});
  rows.push_back({0, 0, 50, 50});
  rows.push_back({1e6, -1e6, 3, 60});
  ASSERT_EQ(rows.size(), 12u);
  Held<ITransform> ten(LoadAffineTransform(dir.Put("b.corners", CornersText(rows)).c_str()));
  ASSERT_TRUE(ten);
  std::vector<VERTEX> to, from;
  for (int i = 0; i < 10; ++i) to.push_back({rows[i][0], rows[i][1]}), from.push_back({rows[i][2], rows[i][3]});
  Held<ITransform> direct(CreateAffineTransform(to.data(), from.data(), 10));
  ASSERT_TRUE(direct);
  const VERTEX a = Fwd(ten.p, {13, 17}), b = Fwd(direct.p, {13, 17});
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_NEAR(a.x, minx + 135, 1e-6);
}

TEST(Transform, UnusablePairsGiveNull) {
  smalltest::Scratch dir;
  const VERTEX to[] = {{10, 10}, {20, 30}, {40, 5}, {7, 7}};
  const VERTEX line[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
  const VERTEX farLine[] = {{5000001, 7000001}, {5000002, 7000002}, {5000004, 7000004}};
  const VERTEX same[] = {{5, 5}, {5, 5}, {5, 5}};
  EXPECT_EQ(CreateAffineTransform(to, line, 3), nullptr);
  EXPECT_EQ(CreateAffineTransform(to, line, 4), nullptr);
  EXPECT_EQ(CreateAffineTransform(to, farLine, 3), nullptr);
  EXPECT_EQ(CreateAffineTransform(to, same, 3), nullptr);
  EXPECT_EQ(CreateAffineTransform(to, to, 2), nullptr);
  EXPECT_EQ(CreateAffineTransform(nullptr, to, 3), nullptr);
  EXPECT_EQ(CreateOrtoTransform(to, same, 3), nullptr);
  EXPECT_EQ(CreateOrtoTransform(to, to, 1), nullptr);
  EXPECT_EQ(CreateAffineTransformFromCooords(nullptr), nullptr);
  // Tables and files too small, or missing.
  ICoords* two = CreateCoords(nullptr, 4);
  const double r1[] = {1, 2, 3, 4}, r2[] = {5, 6, 8, 7};
  two->AddRow(r1), two->AddRow(r2);
  EXPECT_EQ(CreateAffineTransformFromCooords(two), nullptr);
  two->Release();
  ICoords* narrow = CreateCoords(nullptr, 3);
  for (int i = 0; i < 4; ++i) narrow->AddRow(r1);
  EXPECT_EQ(CreateAffineTransformFromCooords(narrow), nullptr);
  narrow->Release();
  EXPECT_EQ(LoadAffineTransform((dir / "missing.corners").c_str()), nullptr);
  EXPECT_EQ(LoadAffineTransform(dir.Put("short.corners", CornersText({{1, 2, 3, 4}, {5, 6, 8, 7}})).c_str()), nullptr);
  EXPECT_EQ(LoadOrtoTransform(dir.Put("bad.corners", "1 2 3\r\n").c_str()), nullptr);
}

TEST(Transform, SingularInverseAndClones) {
  auto* singular = new itrans::TTransform(1, 2, 3, 2, 4, 5);  // A E = B D
  Held<ITransform> s(singular);
  VERTEX dst{111, 222};
  const VERTEX src{1, 1};
  EXPECT_FALSE(s->Inverse(&dst, &src, 1));
  EXPECT_EQ(dst.x, 111);
  EXPECT_EQ(dst.y, 222);
  Held<ITransform> sc(s->Clone());
  ASSERT_TRUE(sc);
  EXPECT_FALSE(sc->IsValid());
  const VERTEX to[] = {{10, 10}, {20, 30}, {40, 5}};
  const VERTEX from[] = {{0, 0}, {1, 0}, {0, 1}};
  Held<ITransform> fit(CreateAffineTransform(to, from, 3));
  ASSERT_TRUE(fit);
  Held<ITransform> fc(fit->Clone());
  ASSERT_TRUE(fc);
  EXPECT_TRUE(fc->IsValid());
  EXPECT_EQ(fc->AddRef(), 2);  // Held took the first reference: count 0 at hand-out
  fc->Release();
  EXPECT_FALSE(fit->ReservedA(nullptr));
  EXPECT_FALSE(fit->ReservedB(nullptr));
  // A failed refit leaves the transform not valid.
  EXPECT_FALSE(fit->Fit(to, from, 2));
  EXPECT_FALSE(fit->IsValid());
}

// The least-squares solve of the same problem through Householder QR of the
// n x 3 matrix [x y 1], in extended precision, with the from points moved to
// their mean and the targets to their first value, so that it is accurate
// beyond what is compared. Returns the slopes in x and y and the value at
// (0, 0).
std::vector<double> QrSolve(const std::vector<VERTEX>& from, const std::vector<double>& target) {
  using R = long double;
  const size_t n = from.size();
  R mx = 0, my = 0;
  for (const VERTEX& p : from) mx += p.x, my += p.y;
  mx /= R(n), my /= R(n);
  const R shift = target[0];
  std::vector<std::vector<R>> a(n);
  std::vector<R> b(n);
  for (size_t i = 0; i < n; ++i) a[i] = {from[i].x - mx, from[i].y - my, 1}, b[i] = target[i] - shift;
  const std::vector<R> x = lsqref::QrLeastSquares(a, b);
  return {double(x[0]), double(x[1]), double(x[2] + shift - x[0] * mx - x[1] * my)};
}

TEST(Transform, AffineFitAgreesWithQrOnSevenDigitCoordinates) {
  std::mt19937 rng(11);
  std::normal_distribution<double> noise(0, 0.3);
  std::uniform_real_distribution<double> pix(0, 8000);
  for (int round = 0; round < 5; ++round) {
    // A raster of about 2.5 m pixels, slightly turned, far from the origin.
    const double A = 2.5 + 0.01 * round, B = 0.013, C = 5400000.0 + 1000 * round;
    const double D = -0.011, E = -2.5, F = 7300000.0;
    std::vector<VERTEX> to, from;
    std::vector<double> tx, ty;
    for (int i = 0; i < 10; ++i) {
      const VERTEX p{pix(rng), pix(rng)};
      from.push_back(p);
      to.push_back({A * p.x + B * p.y + C + noise(rng), D * p.x + E * p.y + F + noise(rng)});
      tx.push_back(to.back().x), ty.push_back(to.back().y);
    }
    Held<ITransform> t(CreateAffineTransform(to.data(), from.data(), 10));
    ASSERT_TRUE(t);
    const std::vector<double> qx = QrSolve(from, tx), qy = QrSolve(from, ty);
    // Compare through the coefficients the transform shows: the images of
    // (0, 0) and of points far out along the axes, so that the differences
    // of seven-digit values keep the slopes' digits.
    const double far = 1e6;
    const VERTEX o = Fwd(t.p, {0, 0}), ex = Fwd(t.p, {far, 0}), ey = Fwd(t.p, {0, far});
    const double got[] = {(ex.x - o.x) / far, (ey.x - o.x) / far, o.x, (ex.y - o.y) / far, (ey.y - o.y) / far, o.y};
    const double want[] = {qx[0], qx[1], qx[2], qy[0], qy[1], qy[2]};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(got[k], want[k], 1e-9 * std::fabs(want[k])) << round << ", " << k;
  }
}

TEST(Transform, SimilarityFitReproducesExactSimilarities) {
  const double s = 2.5;
  struct Case {
    const char* name;
    double angle;
  } cases[] = {{"none", 0}, {"30 degrees", M_PI / 6}, {"90 degrees", M_PI / 2}, {"180 degrees", M_PI},
               {"-90 degrees", -M_PI / 2}};
  for (const Case& c : cases) {
    const double a = s * std::cos(c.angle), b = s * std::sin(c.angle), cc = 5400000.25, d = 7300000.75;
    std::vector<VERTEX> to, from;
    for (VERTEX p : {VERTEX{0, 0}, VERTEX{100, 0}, VERTEX{100, 80}, VERTEX{3, 77}}) {
      from.push_back(p);
      to.push_back({a * p.x + b * p.y + cc, a * p.y - b * p.x + d});
    }
    Held<ITransform> t(CreateOrtoTransform(to.data(), from.data(), int32_t(to.size())));
    ASSERT_TRUE(t) << c.name;
    EXPECT_TRUE(t->IsValid()) << c.name;
    for (size_t i = 0; i < to.size(); ++i) {
      const VERTEX q = Fwd(t.p, from[i]);
      EXPECT_NEAR(q.x, to[i].x, 1e-6) << c.name;
      EXPECT_NEAR(q.y, to[i].y, 1e-6) << c.name;
      VERTEX back{NAN, NAN};
      ASSERT_TRUE(t->Inverse(&back, &to[i], 1)) << c.name;
      EXPECT_NEAR(back.x, from[i].x, 1e-6) << c.name;
      EXPECT_NEAR(back.y, from[i].y, 1e-6) << c.name;
    }
    Held<ITransform> k(t->Clone());
    EXPECT_TRUE(k && k->IsValid()) << c.name;
  }
  // From a ".corners" file as well (a similarity keeps the turning sense:
  // rows run the way Y does).
  smalltest::Scratch dir;
  const std::string path =
      dir.Put("o.corners", CornersText({{1000.5, 2000.5, 0, 0}, {1099.5, 2000.5, 99, 0}, {1099.5, 2069.5, 99, 69}}));
  Held<ITransform> o(LoadOrtoTransform(path.c_str()));
  ASSERT_TRUE(o);
  const VERTEX p = Fwd(o.p, {10, 20});
  EXPECT_NEAR(p.x, 1010.5, 1e-9);
  EXPECT_NEAR(p.y, 2020.5, 1e-9);
}

TEST(TransformedRaster, WithAndWithoutGeoreference) {
  smalltest::Scratch dir;
  rtest::TRasterLayout layout;
  const std::string path = dir.Put("t.rst", rtest::BuildRaster(layout));
  Held<ITransformedRaster> r(OpenTransformedRaster(path.c_str(), false, false));
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->IsReady());
  VERTEX dst{1, 2};
  const VERTEX src{3, 4};
  EXPECT_FALSE(r->XY2ColRow(&dst, &src, 1));
  EXPECT_FALSE(r->ColRow2XY(&dst, &src, 1));
  EXPECT_EQ(dst.x, 1);
  EXPECT_FALSE(r->Reload());
  // Still a raster: forwarded operations.
  EXPECT_EQ(r->GetImageWidth(), 100);
  EXPECT_EQ(r->GetCellSize(), 2);
  int16_t v = 0, w = 999;
  EXPECT_TRUE(r->GetPixel(5, 6, &v));
  EXPECT_TRUE(r->SetPixel(5, 6, &w));
  EXPECT_TRUE(r->GetPixel(5, 6, &v));
  EXPECT_EQ(v, 999);
  EXPECT_NE(r->GetTile(0, 0), nullptr);

  // With a ".corners" file beside it: Reload picks it up.
  dir.Put("t.corners", CornersText(CornerRows(1000, 2000, 2000, 2700, 100, 70)));
  EXPECT_TRUE(r->Reload());
  EXPECT_TRUE(r->IsReady());
  ASSERT_TRUE(r->ColRow2XY(&dst, &src, 1));
  EXPECT_NEAR(dst.x, 1000 + 3.5 * 10, 1e-6);
  EXPECT_NEAR(dst.y, 2700 - 4.5 * 10, 1e-6);
  VERTEX back{0, 0};
  ASSERT_TRUE(r->XY2ColRow(&back, &dst, 1));
  EXPECT_NEAR(back.x, 3, 1e-9);
  EXPECT_NEAR(back.y, 4, 1e-9);

  // Opened afresh in geographic order, and forked: the same georeference.
  Held<ITransformedRaster> g(OpenTransformedRaster(path.c_str(), true, true));
  ASSERT_TRUE(g && g->IsReady());
  VERTEX gd{0, 0};
  ASSERT_TRUE(g->ColRow2XY(&gd, &src, 1));
  EXPECT_NEAR(gd.x, dst.y, 1e-6);
  EXPECT_NEAR(gd.y, dst.x, 1e-6);
  Held<IRaster> f(r->Fork(true));
  ASSERT_TRUE(f);
  auto* ft = static_cast<ITransformedRaster*>(f.p);
  ASSERT_TRUE(ft->IsReady());
  VERTEX fd{0, 0};
  ASSERT_TRUE(ft->ColRow2XY(&fd, &src, 1));
  EXPECT_EQ(fd.x, dst.x);
  EXPECT_FALSE(f->SetPixel(0, 0, &w));

  EXPECT_EQ(OpenTransformedRaster((dir / "none.rst").c_str(), true, false), nullptr);
}

}  // namespace
