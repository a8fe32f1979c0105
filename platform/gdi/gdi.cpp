// The drawing layer over QtGui: a Bitmap is a QImage (24-bit rows as blue,
// green, red bytes; 32-bit rows as Windows lays them out), a Canvas keeps one
// QPainter open on it between calls and re-applies pen, brush and mix only
// when they changed, so that drawing through it costs about what drawing
// straight with QPainter does.
#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/codepage.h"
#include "platform/sys/file.h"

#if defined(__SANITIZE_ADDRESS__)
// The font configuration library keeps caches for the whole run that the
// leak checker reports at exit; they are not ours.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
#endif

// QPts casts Point arrays straight to QPoint, and FromPolygon and Polygon copy them with memcpy.
// Both depend on this size and alignment, and on the members lying in the same order, x before y.
static_assert(sizeof(gdi::Point) == sizeof(QPoint) && alignof(gdi::Point) == alignof(QPoint),
              "points are handed to the painter without copying");

namespace gdi {

// ---------------------------------------------------------------------------
// Application object and fonts

namespace {
// Set by SetApplicationMaker and read once, inside the call_once of EnsureGuiApplication. A maker
// set after that block has run is not called from there.
void (*g_appMaker)() = nullptr;

// Alternate fills a point when a ray from it crosses the outlines an odd number of times. Winding
// fills it when the signed crossings do not cancel out.
Qt::FillRule FillRuleOf(FillMode mode) { return mode == FillMode::Alternate ? Qt::OddEvenFill : Qt::WindingFill; }
}  // namespace

void SetApplicationMaker(void (*maker)()) { g_appMaker = maker; }

// Makes sure an application object exists before fonts or painters are used. CellPerEm builds
// fonts without calling this itself, so a path that leads there must have called it first, as
// CurrentQFont does.
void EnsureGuiApplication() {
  // An application created by the host program is kept, whichever way it was made.
  if (QCoreApplication::instance()) return;
  static std::once_flag once;
  std::call_once(once, [] {
    // The toolkit picks its platform plugin while the application object is being constructed, so
    // the variable has to be set before either way of making one. With no display named in the
    // environment, the offscreen plugin lets bitmaps be drawn on a machine without a screen.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The maker takes over the whole job: when it is set, the default application below is not
    // created.
    if (g_appMaker) {
      g_appMaker();
      return;
    }
    // QGuiApplication takes argc by reference and requires argc and argv to stay valid for as long
    // as it exists, so they are static rather than locals of this lambda.
    static int argc = 1;
    static char arg0[] = "landscribe";
    static char* argv[] = {arg0, nullptr};
    // Held by a plain pointer and not deleted, so no destructor of it runs at exit.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
  });
}

namespace {

// One row of the face table. The windows name must be in lower case and without trailing spaces,
// because FaceToQt compares it with a name brought to that form.
struct FaceMap {
  const char* windows;
  const char* family;
};
// Windows faces the program names, and the metric-compatible families that
// stand in for them.
const FaceMap kFaces[] = {
    {"arial", "Liberation Sans"},          {"arial cyr", "Liberation Sans"},
    {"tahoma", "Liberation Sans"},         {"ms sans serif", "Liberation Sans"},
    {"microsoft sans serif", "Liberation Sans"}, {"verdana", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},      {"times new roman", "Liberation Serif"},
    {"times new roman cyr", "Liberation Serif"}, {"times", "Liberation Serif"},
    {"courier new", "Liberation Mono"},    {"courier new cyr", "Liberation Mono"},
    {"courier", "Liberation Mono"},        {"ms serif", "Liberation Serif"},
};

// Turns a Windows-1251 face name into a family name for the toolkit. "Arial " becomes "arial",
// matches the first row and gives "Liberation Sans".
QString FaceToQt(std::string_view face) {
  std::string low = sys::LowerCp1251(face);
  while (!low.empty() && low.back() == ' ') low.pop_back();
  for (const auto& f : kFaces)
    if (low == f.windows) return QString::fromLatin1(f.family);
  // A face outside the table goes through with its own spelling, not the lowered and trimmed copy,
  // which serves only for the lookup.
  return QString::fromStdU16String(sys::Cp1251ToUtf16(face));
}

// Color keeps red in the low byte and blue in the third, the reverse of the toolkit's packed
// order, so the channels are taken out one by one. The result is fully opaque; the top byte of c
// is ignored.
QColor ToQ(Color c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace

std::string MapFontFace(std::string_view faceName) {
  return sys::Utf16ToCp1251(FaceToQt(faceName).toStdU16String());
}

// The question is put for the substitute family: FontInstalled("Arial") is true when Liberation
// Sans is present. The font database needs the application object, hence the call before the
// lookup.
bool FontInstalled(std::string_view faceName) {
  if (faceName.empty()) return false;
  EnsureGuiApplication();
  return QFontDatabase::hasFamily(FaceToQt(faceName));
}

BrushStyle HatchToBrushStyle(int hatch) {
  switch (hatch) {
    case HS_HORIZONTAL: return BrushStyle::Horizontal;
    case HS_VERTICAL: return BrushStyle::Vertical;
    case HS_FDIAGONAL: return BrushStyle::FDiagonal;
    case HS_BDIAGONAL: return BrushStyle::BDiagonal;
    case HS_CROSS: return BrushStyle::Cross;
    case HS_DIAGCROSS: return BrushStyle::DiagCross;
  }
  // A hatch code outside the six above falls back to a solid brush.
  return BrushStyle::Solid;
}

// ---------------------------------------------------------------------------
// Regions

struct Region::Impl {
  QRegion rgn;
};

// Every constructor allocates an Impl and no method tests impl_ for null, so a Region must hold
// one at all times, even when empty or moved from.
Region::Region() : impl_(std::make_unique<Impl>()) {}
Region::~Region() = default;
Region::Region(const Region& o) : impl_(std::make_unique<Impl>(*o.impl_)) {}
Region& Region::operator=(const Region& o) {
  *impl_ = *o.impl_;
  return *this;
}
// Starts with a fresh empty Impl and swaps it in, so the source ends as a usable empty region
// instead of holding a null pointer.
Region::Region(Region&& o) noexcept : impl_(std::make_unique<Impl>()) { std::swap(impl_, o.impl_); }
Region& Region::operator=(Region&& o) noexcept {
  // The source receives this region's former contents, not an empty region. Assigning a region to
  // itself changes nothing.
  std::swap(impl_, o.impl_);
  return *this;
}

Region Region::FromRect(const Rect& r) {
  Region g;
  // A rectangle with no area, or with its corners the wrong way round, gives an empty region; the
  // corners are not put in order here.
  if (r.right > r.left && r.bottom > r.top) g.impl_->rgn = QRegion(r.left, r.top, r.right - r.left, r.bottom - r.top);
  return g;
}

Region Region::FromPolygon(const Point* pts, int count, FillMode mode) {
  Region g;
  // Fewer than three points enclose no area, so the region stays empty.
  if (pts && count >= 3) {
    QPolygon poly(count);
    std::memcpy(static_cast<void*>(poly.data()), pts, sizeof(Point) * size_t(count));
    g.impl_->rgn = QRegion(poly, FillRuleOf(mode));
  }
  return g;
}

Region Region::FromPolyPolygon(const Point* pts, const int* counts, int polygons, FillMode mode) {
  // Alternate filling of several contours is the XOR of their own regions;
  // winding filling is taken as their union.
  Region g;
  if (!pts || !counts || polygons <= 0) return g;
  const Point* p = pts;
  // With Alternate, an outer square 0..10 and an inner one 3..6 leave a hole, because the second
  // XOR takes the inner area out again. With Winding, the same pair is one full square.
  for (int i = 0; i < polygons; ++i) {
    int n = counts[i];
    // A count of zero or less takes no points from the array, so p stays where it is. A contour of
    // one or two points adds no area, but p still moves past its points.
    if (n <= 0) continue;
    Region one = FromPolygon(p, n, mode);
    g.impl_->rgn = mode == FillMode::Alternate ? g.impl_->rgn.xored(one.impl_->rgn) : g.impl_->rgn.united(one.impl_->rgn);
    p += n;
  }
  return g;
}

// The result is built in a local and stored last, so this region may itself be a or b. Copy takes
// a and does not look at b.
void Region::Combine(const Region& a, const Region& b, RegionOp op) {
  QRegion r;
  switch (op) {
    case RegionOp::And: r = a.impl_->rgn.intersected(b.impl_->rgn); break;
    case RegionOp::Or: r = a.impl_->rgn.united(b.impl_->rgn); break;
    case RegionOp::Xor: r = a.impl_->rgn.xored(b.impl_->rgn); break;
    case RegionOp::Diff: r = a.impl_->rgn.subtracted(b.impl_->rgn); break;
    case RegionOp::Copy: r = a.impl_->rgn; break;
  }
  impl_->rgn = r;
}

bool Region::IsEmpty() const { return impl_->rgn.isEmpty(); }
bool Region::Contains(int x, int y) const { return impl_->rgn.contains(QPoint(x, y)); }
// QRect's right() and bottom() name the last pixel inside, while Rect's edges lie one past it. A
// region made from (0, 0, 4, 4) has right() 3 and is returned with right 4.
Rect Region::Bounds() const {
  QRect b = impl_->rgn.boundingRect();
  if (b.isEmpty()) return {};
  return {b.left(), b.top(), b.right() + 1, b.bottom() + 1};
}
void Region::Offset(int dx, int dy) { impl_->rgn.translate(dx, dy); }

// ---------------------------------------------------------------------------
// Bitmap

struct Bitmap::Impl {
  QImage img;
  std::unique_ptr<Canvas> canvas;
  // Must run before img is replaced, copied or handed out as raw rows, because an open painter
  // works on the image's memory. Does nothing while no canvas has been made.
  void Flush() {
    if (canvas) canvas->Flush();
  }
};

namespace {

// BGR888 stores blue, green, red bytes. RGB32 stores a 32-bit word, 0xFFRRGGBB, whose bytes in
// little-endian memory are blue, green, red and the unused one.
QImage::Format QtFormat(PixelFormat pf) {
  return pf == PixelFormat::pf24bit ? QImage::Format_BGR888 : QImage::Format_RGB32;
}

// Does no range check; callers test x and y first. In a 32-bit image the word 0xFF112233 (red
// 0x11) comes back as 0x00332211. The top byte of the result is zero in both formats, which the
// comparisons in MakeMask and FloodFill count on.
inline Color ReadPixel(const QImage& img, int x, int y) {
  const uchar* row = img.constScanLine(y);
  if (img.format() == QImage::Format_BGR888) {
    const uchar* p = row + x * 3;
    return Color(p[2]) | (Color(p[1]) << 8) | (Color(p[0]) << 16);
  }
  uint32_t v = reinterpret_cast<const uint32_t*>(row)[x];  // 0xAARRGGBB
  return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
}

// Like ReadPixel, expects coordinates already checked. scanLine first gives the image its own
// memory if the pixels are shared, so callers that may have a painter open deal with sharing
// beforehand. The 32-bit form always sets the unused byte to 0xFF.
inline void WritePixel(QImage& img, int x, int y, Color c) {
  uchar* row = img.scanLine(y);
  if (img.format() == QImage::Format_BGR888) {
    uchar* p = row + x * 3;
    p[0] = uchar(GetBValue(c));
    p[1] = uchar(GetGValue(c));
    p[2] = uchar(GetRValue(c));
    return;
  }
  reinterpret_cast<uint32_t*>(row)[x] =
      0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | uint32_t(GetBValue(c));
}

}  // namespace

Bitmap::Bitmap() : impl_(std::make_unique<Impl>()) {}

Bitmap::Bitmap(int width, int height, PixelFormat pf) : Bitmap(width, height, pf, RGB(255, 255, 255)) {}

// A zero or negative size, or memory that cannot be had, leaves the bitmap empty without any
// error. The caller finds out through Empty().
Bitmap::Bitmap(int width, int height, PixelFormat pf, Color fill) : impl_(std::make_unique<Impl>()) {
  impl_->img = QImage(0, 0, QtFormat(pf));
  if (width > 0 && height > 0) {
    impl_->img = QImage(width, height, QtFormat(pf));
    if (!impl_->img.isNull()) impl_->img.fill(ToQ(fill));
  }
}

Bitmap::~Bitmap() {
  // The canvas may still have a painter open on img, so it has to end before the image goes.
  impl_->canvas.reset();
}

// copy() duplicates the pixels at once, so later raw writes to one bitmap do not reach the other.
// The canvas and its pen, brush and font settings are not copied.
Bitmap::Bitmap(const Bitmap& other) : impl_(std::make_unique<Impl>()) {
  other.impl_->Flush();
  impl_->img = other.impl_->img.copy();
}

// Only the image changes hands. A canvas already made for the other bitmap stays with it, and its
// reference to that bitmap's img, now empty, stays valid.
Bitmap::Bitmap(Bitmap&& other) : impl_(std::make_unique<Impl>()) {
  other.impl_->Flush();
  QImage::Format f = other.impl_->img.format();
  impl_->img = std::move(other.impl_->img);
  other.impl_->img = QImage(0, 0, f);
}

Bitmap& Bitmap::operator=(const Bitmap& other) {
  if (this == &other) return *this;
  // The painter open on this bitmap's old image must end before the image is replaced. The canvas
  // itself remains and opens a new painter on the next drawing call.
  impl_->Flush();
  other.impl_->Flush();
  impl_->img = other.impl_->img.copy();
  return *this;
}

int Bitmap::Width() const { return impl_->img.isNull() ? 0 : impl_->img.width(); }
int Bitmap::Height() const { return impl_->img.isNull() ? 0 : impl_->img.height(); }
// Only RGB32 counts as 32-bit, so a bitmap without an image reports pf24bit.
PixelFormat Bitmap::Format() const {
  return impl_->img.format() == QImage::Format_RGB32 ? PixelFormat::pf32bit : PixelFormat::pf24bit;
}

bool Bitmap::SetSize(int width, int height) {
  impl_->Flush();
  if (width == Width() && height == Height()) return true;
  QImage::Format f = QtFormat(Format());
  // A zero or negative size is a valid request for an empty bitmap and returns true.
  if (width <= 0 || height <= 0) {
    impl_->img = QImage(0, 0, f);
    return true;
  }
  QImage n(width, height, f);
  // The old pixels are given up as well when the new memory cannot be had, so after false the size
  // is 0 by 0.
  if (n.isNull()) {
    impl_->img = QImage(0, 0, f);
    return false;
  }
  n.fill(Qt::white);
  const QImage& o = impl_->img;
  if (!o.isNull() && o.width() > 0) {
    int w = std::min(width, o.width()), h = std::min(height, o.height());
    // The two images differ in row length, so the overlap is copied row by row. Going from 100x50
    // to 60x80 in 24 bits copies 180 bytes in each of 50 rows; the other 30 rows keep the white
    // fill.
    size_t bytes = size_t(w) * (f == QImage::Format_BGR888 ? 3 : 4);
    for (int y = 0; y < h; ++y) std::memcpy(n.scanLine(y), o.constScanLine(y), bytes);
  }
  // The variable o refers to impl_->img, so the old rows must be copied before this line replaces
  // them.
  impl_->img = std::move(n);
  return true;
}

bool Bitmap::SetFormat(PixelFormat pf) {
  impl_->Flush();
  if (pf == Format()) return true;
  if (Width() == 0) {
    impl_->img = QImage(0, 0, QtFormat(pf));
    return true;
  }
  QImage n = impl_->img.convertToFormat(QtFormat(pf));
  // The converted image is built beside the old one, so a failed conversion leaves the pixels as
  // they were.
  if (n.isNull()) return false;
  impl_->img = std::move(n);
  return true;
}

// The pointer serves until the image is next replaced, resized or separated from a sharer; take it
// again after such a call. Writing through it does not call the canvas's onChange.
uint8_t* Bitmap::ScanLine(int y) {
  if (y < 0 || y >= Height()) return nullptr;
  impl_->Flush();
  return impl_->img.scanLine(y);
}

const uint8_t* Bitmap::ScanLine(int y) const {
  if (y < 0 || y >= Height()) return nullptr;
  impl_->Flush();
  return impl_->img.constScanLine(y);
}

// Includes the padding at the end of each row, so it can exceed Width() * BytesPerPixel(). Step
// from row to row with this value.
int Bitmap::BytesPerLine() const { return Width() ? int(impl_->img.bytesPerLine()) : 0; }

Color Bitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
  return ReadPixel(impl_->img, x, y);
}

// Writes without mix, clip or onChange; Canvas::SetPixel is the form that respects the clip and
// reports the change.
void Bitmap::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return;
  // Pixels shared with a brush made from this bitmap are copied on write;
  // drawing in progress must not go on into the old copy.
  if (!impl_->img.isDetached()) impl_->Flush();
  WritePixel(impl_->img, x, y, c);
}

void Bitmap::Fill(Color c) {
  if (Width() == 0) return;
  impl_->Flush();
  impl_->img.fill(ToQ(c));
}

bool Bitmap::LoadFromMemory(const void* data, size_t size) {
  // The toolkit's reader checks the header and limits the memory a picture
  // may take; the bit depth decides between a 24- and a 32-bit result.
  if (!data || size < 54 || size > size_t(1) << 31) return false;
  const uchar* b = static_cast<const uchar*>(data);
  if (b[0] != 'B' || b[1] != 'M') return false;
  // Puts the little-endian value together from single bytes, so neither the alignment of data nor
  // the machine's byte order matters.
  auto rd32 = [&](size_t at) { return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24); };
  const uint32_t header = uint32_t(rd32(14));
  if (header < 40) return false;  // the old 12-byte core header is not used by our files
  // A negative height marks a file stored top row first, and only its size counts here. It is
  // widened to 64 bits before abs because the smallest 32-bit value has no positive counterpart.
  const int64_t w = rd32(18), h = std::abs(int64_t(rd32(22)));
  const int bpp = b[28] | (b[29] << 8);
  const uint32_t compression = uint32_t(rd32(30));
  const int64_t offBits = uint32_t(rd32(10));
  // The limit on w * h is 268,435,456 pixels. With both sides at most 65535, the product cannot
  // overflow 64 bits.
  if (w <= 0 || h <= 0 || w > 65535 || h > 65535 || w * h > (int64_t(1) << 28)) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  // Uncompressed pixels must all be there.
  if ((compression == 0 || compression == 3) && offBits + ((w * bpp + 31) / 32) * 4 * h > int64_t(size)) return false;
  // Rows padded to 4 bytes are assumed in the test above: 5 pixels of 24 bits are 120 bits, (120 +
  // 31) / 32 * 4 = 16 bytes. Ten such rows after an offset of 54 need a file of at least 214
  // bytes. Other compression codes have no length known beforehand and are left to the reader.
  QImage img = QImage::fromData(b, int(size), "BMP");
  if (img.isNull() || img.width() <= 0 || img.height() <= 0) return false;
  PixelFormat pf = bpp == 32 ? PixelFormat::pf32bit : PixelFormat::pf24bit;
  QImage conv = img.convertToFormat(QtFormat(pf));
  if (conv.isNull()) return false;
  // Reached only when decoding and conversion have succeeded, so every failure above leaves both
  // the pixels and the drawing in progress untouched.
  impl_->Flush();
  impl_->img = std::move(conv);
  return true;
}

bool Bitmap::LoadFromFile(std::string_view path) {
  std::string data;
  if (!sys::ReadWholeFile(path, data)) return false;
  return LoadFromMemory(data.data(), data.size());
}

// Builds the file in one string: header fields first, then the rows. Bytes not written stay zero,
// among them the compression field (0, uncompressed) and the padding of each row. An empty bitmap
// gives the 54 header bytes alone, which LoadFromMemory rejects for its zero size.
std::string Bitmap::SaveToMemory() const {
  impl_->Flush();
  const int w = Width(), h = Height();
  const int bpp = Format() == PixelFormat::pf24bit ? 24 : 32;
  // Rounds the row up to a multiple of 4: five 24-bit pixels take 15 bytes, and (15 + 3) & ~3 is
  // 16.
  const uint32_t row = uint32_t((w * bpp / 8 + 3) & ~3);
  const uint32_t imageSize = row * uint32_t(h);
  std::string out(54 + size_t(imageSize), '\0');
  auto put16 = [&](size_t at, uint32_t v) {
    out[at] = char(v & 0xFF);
    out[at + 1] = char((v >> 8) & 0xFF);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, uint32_t(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(w));
  put32(22, uint32_t(h));
  put16(26, 1);
  put16(28, uint32_t(bpp));
  put32(34, imageSize);
  put32(38, 3780);  // 96 dots per inch
  put32(42, 3780);
  for (int y = 0; y < h; ++y) {
    const uchar* src = impl_->img.constScanLine(y);
    // The positive height in the header means bottom row first, so the rows go in reversed. For h
    // = 3, row 0 lands at 54 + 2 * row and row 2 at 54.
    char* dst = out.data() + 54 + size_t(h - 1 - y) * row;
    // Copies the pixel bytes only, since the image's own row padding need not match the file's.
    std::memcpy(dst, src, size_t(w) * size_t(bpp / 8));
  }
  return out;
}

bool Bitmap::SaveToFile(std::string_view path) const { return sys::WriteWholeFile(path, SaveToMemory()); }

bool Bitmap::SaveToPngFile(std::string_view path) const {
  impl_->Flush();
  // A bitmap without pixels is refused before a file is touched.
  if (Empty()) return false;
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  if (!impl_->img.save(&buf, "PNG")) return false;
  return sys::WriteWholeFile(path, std::string_view(bytes.constData(), size_t(bytes.size())));
}

// The top byte of transparent is masked off because ReadPixel returns 24-bit colours; a flag left
// in that byte would otherwise match nothing. The new bitmap has no canvas yet, so its pixels can
// be written directly.
Bitmap Bitmap::MakeMask(Color transparent) const {
  impl_->Flush();
  Bitmap m(Width(), Height(), Format());
  for (int y = 0; y < Height(); ++y)
    for (int x = 0; x < Width(); ++x)
      WritePixel(m.impl_->img, x, y, ReadPixel(impl_->img, x, y) == (transparent & 0xFFFFFF) ? clWhite : clBlack);
  return m;
}

// The canvas keeps references to this Bitmap object and to its image. It stays with this object,
// even when the pixels are moved into another bitmap.
Canvas& Bitmap::canvas() {
  if (!impl_->canvas) impl_->canvas = std::make_unique<Canvas>(*this);
  return *impl_->canvas;
}

// ---------------------------------------------------------------------------
// Canvas

struct Canvas::Impl {
  QImage& img;
  QPainter p;
  bool active = false;
  // What the painter holds now.
  bool stateValid = false;
  Pen aPen;
  Brush aBrush;
  BkMode aBkMode = BkMode::Opaque;
  Color aBkColor = 0;
  FillMode aFill = FillMode::Alternate;
  // The current path.
  bool inPath = false;
  QPainterPath path;
  bool pathClosed = false;
  // Clip.
  bool hasClip = false;
  QRegion clip;
  // Font cache.
  bool fontValid = false;
  Font aFont;
  QFont qfont;

  explicit Impl(QImage& i) : img(i) {}

  // Takes out the path EndPath closed, leaving none; false when there is
  // none to take.
  [[nodiscard]] bool TakeClosedPath(QPainterPath& out) {
    if (!pathClosed) return false;
    pathClosed = false;
    out = std::move(path);
    path = QPainterPath();
    return true;
  }

  // Opens the painter if it is not open; cheap to call before every draw. Callers test active
  // afterwards, as an empty bitmap or a failed begin leaves it false and the next call tries
  // again.
  void Begin() {
    if (active) return;
    EnsureGuiApplication();
    if (img.isNull() || img.width() == 0) return;
    active = p.begin(&img);
    // A new painter starts with default settings, so pen, brush and mix must all be applied
    // afresh. The clip is not covered by stateValid and is therefore set again right here.
    stateValid = false;
    if (active && hasClip) p.setClipRegion(clip);
  }
  // Ending the painter loses its pen, brush, mix and clip. The clip survives in hasClip and clip
  // and returns with the next Begin.
  void End() {
    if (!active) return;
    p.end();
    active = false;
    stateValid = false;
  }
};

namespace {

// The modes listed need a true raster operation. Those left to the default paint plainly, with
// ModeColor choosing black or white where the mode demands it. The NOP mode does not get this far,
// as Prepare refuses it.
QPainter::CompositionMode ModeOf(PenMode m) {
  switch (m) {
    case PenMode::Xor: return QPainter::RasterOp_SourceXorDestination;
    case PenMode::Not: return QPainter::RasterOp_NotDestination;
    case PenMode::NotXor: return QPainter::RasterOp_NotSourceXorDestination;
    case PenMode::Mask: return QPainter::RasterOp_SourceAndDestination;
    case PenMode::Merge: return QPainter::RasterOp_SourceOrDestination;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

Color ModeColor(PenMode m, Color c) {
  if (m == PenMode::Black) return clBlack;
  if (m == PenMode::White) return clWhite;
  return c;
}

// Dash styles take effect only for the one-pixel pen at the end; geometric pens and pens wider
// than one pixel come out solid.
QPen MakeQPen(const Pen& pn) {
  if (pn.style == PenStyle::Clear) return QPen(Qt::NoPen);
  QColor c = ToQ(ModeColor(pn.mode, pn.color));
  if (pn.geometric) {
    // A geometric pen of width 0 or less is drawn one pixel wide, since the toolkit takes width 0
    // to mean a cosmetic pen.
    QPen q(c, std::max(1, pn.width));
    q.setCapStyle(pn.cap == PenCap::Flat ? Qt::FlatCap : pn.cap == PenCap::Square ? Qt::SquareCap : Qt::RoundCap);
    q.setJoinStyle(pn.join == PenJoin::Round ? Qt::RoundJoin : pn.join == PenJoin::Bevel ? Qt::BevelJoin : Qt::MiterJoin);
    return q;
  }
  if (pn.width > 1) return QPen(c, pn.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  // One pixel wide, the last pixel of a line left out (flat cap), styled with
  // the dash lengths of the system's cosmetic pens.
  QPen q(c, 0);
  // Dash lengths count in pen widths, here one pixel: Dash draws 18 pixels and skips 6.
  q.setCapStyle(Qt::FlatCap);
  switch (pn.style) {
    case PenStyle::Dash: q.setDashPattern({18, 6}); break;
    case PenStyle::Dot: q.setDashPattern({3, 3}); break;
    case PenStyle::DashDot: q.setDashPattern({9, 6, 3, 6}); break;
    case PenStyle::DashDotDot: q.setDashPattern({9, 3, 3, 3, 3, 3}); break;
    default: break;
  }
  return q;
}

QBrush MakeQBrush(const Brush& b, PenMode mode) {
  QColor c = ToQ(ModeColor(mode, b.color));
  switch (b.style) {
    case BrushStyle::Solid: return QBrush(c);
    case BrushStyle::Clear: return QBrush(Qt::NoBrush);
    case BrushStyle::Horizontal: return QBrush(c, Qt::HorPattern);
    case BrushStyle::Vertical: return QBrush(c, Qt::VerPattern);
    case BrushStyle::FDiagonal: return QBrush(c, Qt::FDiagPattern);
    case BrushStyle::BDiagonal: return QBrush(c, Qt::BDiagPattern);
    case BrushStyle::Cross: return QBrush(c, Qt::CrossPattern);
    case BrushStyle::DiagCross: return QBrush(c, Qt::DiagCrossPattern);
    case BrushStyle::Pattern:
      // The brush shares the pattern bitmap's pixels instead of copying them. This is the sharing
      // that both SetPixel methods and BlitDirect test for with isDetached.
      if (b.pattern && !b.pattern->Empty()) return QBrush(b.pattern->impl()->img);
      // A pattern brush with no bitmap, or with an empty one, paints in its plain colour.
      return QBrush(c);
  }
  return QBrush(c);
}

}  // namespace

// Binds to the bitmap's image by reference, so the canvas sees the new pixels after SetSize or a
// load. The bitmap must outlive the canvas.
Canvas::Canvas(Bitmap& target) : target_(target), impl_(std::make_unique<Impl>(target.impl()->img)) {}

Canvas::~Canvas() { impl_->End(); }

int Canvas::Width() const { return target_.Width(); }
int Canvas::Height() const { return target_.Height(); }

void Canvas::Flush() { impl_->End(); }

// Makes the painter draw with the current pen, brush, mix and background;
// false when nothing is to be drawn (no bitmap, or the NOP mix).
bool Canvas::Prepare() {
  Impl& m = *impl_;
  m.Begin();
  if (!m.active || pen.mode == PenMode::Nop) return false;
  // The usual case of many calls with unchanged settings ends here without touching the painter.
  if (m.stateValid && m.aPen == pen && m.aBrush == brush && m.aBkMode == bkMode && m.aBkColor == bkColor &&
      m.aFill == fillMode)
    return true;
  // The tests from here on compare with the previous settings, so the a... copies may be updated
  // only after the last of them.
  if (!m.stateValid || m.aPen.mode != pen.mode) m.p.setCompositionMode(ModeOf(pen.mode));
  if (!m.stateValid || !(m.aPen == pen)) m.p.setPen(MakeQPen(pen));
  // The brush also depends on the pen's mode, because the Black and White modes replace its
  // colour. A change of mode alone therefore makes it again.
  if (!m.stateValid || !(m.aBrush == brush) || m.aPen.mode != pen.mode) m.p.setBrush(MakeQBrush(brush, pen.mode));
  if (!m.stateValid || m.aBkMode != bkMode || m.aBkColor != bkColor) {
    m.p.setBackgroundMode(bkMode == BkMode::Opaque ? Qt::OpaqueMode : Qt::TransparentMode);
    m.p.setBackground(QBrush(ToQ(bkColor)));
  }
  m.aPen = pen;
  m.aBrush = brush;
  m.aBkMode = bkMode;
  m.aBkColor = bkColor;
  m.aFill = fillMode;
  m.stateValid = true;
  return true;
}

}  // namespace gdi

namespace gdi {

namespace {

inline const QPoint* QPts(const Point* p) { return reinterpret_cast<const QPoint*>(p); }

// Gives the painter's equivalent of a GDI raster code. For a code not listed, known becomes false
// and the returned mode must not be used.
QPainter::CompositionMode RopMode(uint32_t rop, bool& known) {
  known = true;
  switch (rop) {
    case SRCCOPY: return QPainter::CompositionMode_Source;
    case SRCAND: return QPainter::RasterOp_SourceAndDestination;
    case SRCPAINT: return QPainter::RasterOp_SourceOrDestination;
    case SRCINVERT: return QPainter::RasterOp_SourceXorDestination;
    case SRCERASE: return QPainter::RasterOp_SourceAndNotDestination;
    case DSna: return QPainter::RasterOp_NotSourceAndDestination;
    case NOTSRCCOPY: return QPainter::RasterOp_NotSource;
    case NOTSRCERASE: return QPainter::RasterOp_NotSourceAndNotDestination;
    case MERGEPAINT: return QPainter::RasterOp_NotSourceOrDestination;
  }
  known = false;
  return QPainter::CompositionMode_Source;
}

// The angle of (x, y) seen from the centre, in degrees counter-clockwise
// on the screen, as the painter measures arcs.
double ScreenAngle(double cx, double cy, double x, double y) {
  // Screen y grows downwards, so it is negated: a point straight above the centre gives 90 and one
  // straight below gives 270.
  double a = std::atan2(-(y - cy), x - cx) * 180.0 / M_PI;
  return a < 0 ? a + 360.0 : a;
}

}  // namespace

void Canvas::MoveTo(int x, int y) {
  penPos_ = {x, y};
  if (impl_->inPath) impl_->path.moveTo(x, y);
}

void Canvas::LineTo(int x, int y) {
  if (impl_->inPath) {
    // A path without elements would start its line at the origin, so the current position is added
    // first.
    if (impl_->path.elementCount() == 0) impl_->path.moveTo(penPos_.x, penPos_.y);
    impl_->path.lineTo(x, y);
    penPos_ = {x, y};
    return;
  }
  Point from = penPos_;
  // The position moves before Prepare, so a LineTo that cannot draw, for instance with the NOP
  // mix, still sets the start of the next line.
  penPos_ = {x, y};
  if (!Prepare()) return;
  impl_->p.drawLine(from.x, from.y, x, y);
  Changed();
}

// Leaves the current position alone; inside a path the points begin a figure of their own.
void Canvas::Polyline(const Point* pts, int count) {
  if (!pts || count < 2) return;
  if (impl_->inPath) {
    impl_->path.moveTo(pts[0].x, pts[0].y);
    for (int i = 1; i < count; ++i) impl_->path.lineTo(pts[i].x, pts[i].y);
    return;
  }
  if (!Prepare()) return;
  impl_->p.drawPolyline(QPts(pts), count);
  Changed();
}

void Canvas::PolyPolyline(const Point* pts, const int* counts, int polylines) {
  if (!pts || !counts || polylines <= 0) return;
  if (impl_->inPath) {
    const Point* p = pts;
    for (int i = 0; i < polylines; ++i) {
      if (counts[i] > 0) Polyline(p, counts[i]);
      // Moves on by every positive count, even one too short to draw, so the following polylines
      // still find their points.
      p += std::max(0, counts[i]);
    }
    return;
  }
  if (!Prepare()) return;
  const Point* p = pts;
  for (int i = 0; i < polylines; ++i) {
    int n = counts[i];
    if (n >= 2) impl_->p.drawPolyline(QPts(p), n);
    p += std::max(0, n);
  }
  Changed();
}

void Canvas::PolyBezier(const Point* pts, int count) {
  // Valid counts are one start point plus three for each arc: 4, 7, 10 and so on. Any other count
  // draws nothing at all.
  if (!pts || count < 4 || (count - 1) % 3 != 0) return;
  QPainterPath path;
  path.moveTo(pts[0].x, pts[0].y);
  for (int i = 1; i + 2 < count; i += 3)
    path.cubicTo(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, pts[i + 2].x, pts[i + 2].y);
  if (impl_->inPath) {
    impl_->path.addPath(path);
    return;
  }
  if (!Prepare()) return;
  // Only strokes the curve; drawPath would also fill it with the current brush.
  impl_->p.strokePath(path, impl_->p.pen());
  Changed();
}

void Canvas::PolyBezierTo(const Point* pts, int count) {
  if (!pts || count < 3 || count % 3 != 0) return;
  if (impl_->inPath) {
    if (impl_->path.elementCount() == 0) impl_->path.moveTo(penPos_.x, penPos_.y);
    for (int i = 0; i + 2 < count; i += 3)
      impl_->path.cubicTo(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, pts[i + 2].x, pts[i + 2].y);
    penPos_ = pts[count - 1];
    return;
  }
  std::vector<Point> all;
  all.reserve(size_t(count) + 1);
  // The old position becomes the first point for PolyBezier, so it must be read before the line
  // below moves it to the last point.
  all.push_back(penPos_);
  all.insert(all.end(), pts, pts + count);
  penPos_ = pts[count - 1];
  PolyBezier(all.data(), int(all.size()));
}

void Canvas::Polygon(const Point* pts, int count) {
  if (!pts || count < 2) return;
  if (impl_->inPath) {
    QPolygon poly(count);
    std::memcpy(static_cast<void*>(poly.data()), pts, sizeof(Point) * size_t(count));
    impl_->path.addPolygon(poly);
    // addPolygon leaves the figure open, so the closing edge is added explicitly; stroking the
    // path would miss it otherwise.
    impl_->path.closeSubpath();
    return;
  }
  if (!Prepare()) return;
  impl_->p.drawPolygon(QPts(pts), count, FillRuleOf(fillMode));
  Changed();
}

void Canvas::PolyPolygon(const Point* pts, const int* counts, int polygons) {
  if (!pts || !counts || polygons <= 0) return;
  if (polygons == 1) {
    Polygon(pts, counts[0]);
    return;
  }
  // All contours go into one path because the fill rule works across contours only within a single
  // draw. Drawn one after another, an inner contour would be painted over instead of leaving a
  // hole.
  QPainterPath path;
  path.setFillRule(FillRuleOf(fillMode));
  const Point* p = pts;
  for (int i = 0; i < polygons; ++i) {
    int n = counts[i];
    if (n >= 2) {
      path.moveTo(p[0].x, p[0].y);
      for (int k = 1; k < n; ++k) path.lineTo(p[k].x, p[k].y);
      path.closeSubpath();
    }
    p += std::max(0, n);
  }
  if (impl_->inPath) {
    impl_->path.addPath(path);
    return;
  }
  if (!Prepare()) return;
  impl_->p.drawPath(path);
  Changed();
}

// Orders a box's corners; inside a path adds the rectangle or ellipse to
// it. True when it is to be drawn now: not in a path, not empty, and
// something to draw with.
bool Canvas::PrepareBox(int& l, int& t, int& r, int& b, bool ellipse) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  if (impl_->inPath) {
    // The path runs through the first and last pixel positions, not the outer edge: corners (0, 0)
    // and (4, 4) add a box from 0 to 3.
    const QRectF box(l, t, r - l - 1, b - t - 1);
    if (ellipse)
      impl_->path.addEllipse(box);
    else
      impl_->path.addRect(box);
    return false;
  }
  return r - l >= 1 && b - t >= 1 && Prepare();
}

void Canvas::Rectangle(int l, int t, int r, int b) {
  if (!PrepareBox(l, t, r, b, false)) return;
  QPainter& p = impl_->p;
  const bool noPen = pen.style == PenStyle::Clear;
  const bool hasBrush = brush.style != BrushStyle::Clear;
  if (noPen) {
    // With no pen the fill stops one pixel short on the right and bottom.
    if (hasBrush && r - l > 1 && b - t > 1) p.fillRect(QRect(l, t, r - l - 1, b - t - 1), p.brush());
    Changed();
    return;
  }
  int w = pen.width > 1 ? pen.width : 1;
  if (pen.style == PenStyle::InsideFrame && w > 1) {
    // Moves the line inwards so that a thick frame stays within the box. With w = 3 and a box of
    // 0..10, l becomes 1 and r becomes 9. The line then runs from 1.5 to 8.5 and, three pixels
    // wide, covers 0 to 10.
    int in = w / 2;
    l += in;
    t += in;
    r -= w - 1 - in;
    b -= w - 1 - in;
    if (r - l < 1 || b - t < 1) return;
  }
  // Inside first, then the frame, so that no pixel is mixed twice.
  if (hasBrush && r - l > 2 && b - t > 2) p.fillRect(QRect(l + 1, t + 1, r - l - 2, b - t - 2), p.brush());
  // The inside is already painted, so the outline is drawn without a brush. The brush must be put
  // back afterwards, because Prepare still believes the painter holds it.
  QBrush keep = p.brush();
  p.setBrush(Qt::NoBrush);
  if (r - l == 1 && b - t == 1)
    p.drawPoint(l, t);
  else if (w == 1)
    p.drawRect(QRect(l, t, r - l - 1, b - t - 1));
  else
    p.drawRect(QRectF(l + 0.5, t + 0.5, r - l - 1, b - t - 1));
  p.setBrush(keep);
  Changed();
}

void Canvas::Ellipse(int l, int t, int r, int b) {
  if (!PrepareBox(l, t, r, b, true)) return;
  QPainter& p = impl_->p;
  if (pen.style == PenStyle::Clear) {
    if (r - l > 1 && b - t > 1) {
      QPen keep = p.pen();
      p.setPen(Qt::NoPen);
      p.drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
      p.setPen(keep);
    }
  } else {
    // The outline runs through the centres of the box's edge pixels.
    p.drawEllipse(QRectF(l + 0.5, t + 0.5, r - l - 1, b - t - 1));
  }
  Changed();
}

void Canvas::Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  if (r - l < 2 || b - t < 2) return;
  double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
  double a1 = ScreenAngle(cx, cy, x1, y1), a2 = ScreenAngle(cx, cy, x2, y2);
  double span = a2 - a1;
  // Keeps the sweep counter-clockwise: from 270 to 0 degrees gives -270 + 360 = 90. Two radials in
  // the same direction give the whole ellipse.
  if (span <= 0) span += 360.0;
  QRectF box(l, t, r - l - 1, b - t - 1);
  if (impl_->inPath) {
    impl_->path.moveTo(box.center());
    impl_->path.arcTo(box, a1, span);
    impl_->path.closeSubpath();
    return;
  }
  if (!Prepare()) return;
  // drawPie counts in sixteenths of a degree, so 90 degrees is passed as 1440. The arcTo call
  // above takes whole degrees.
  impl_->p.drawPie(box, int(std::lround(a1 * 16)), int(std::lround(span * 16)));
  Changed();
}

void Canvas::FillRect(const Rect& r) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  // Goes round Prepare, which would apply the pen's mix and draw nothing under NOP. The background
  // is set here because a hatched brush shows it between its lines.
  impl_->Begin();
  if (!impl_->active) return;
  Impl& m = *impl_;
  m.p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  m.p.setBackgroundMode(bkMode == BkMode::Opaque ? Qt::OpaqueMode : Qt::TransparentMode);
  m.p.setBackground(QBrush(ToQ(bkColor)));
  m.p.fillRect(QRect(r.left, r.top, r.Width(), r.Height()), MakeQBrush(brush, PenMode::Copy));
  // The mix and background were changed behind the record's back, so the next Prepare must apply
  // everything again.
  m.stateValid = false;
  Changed();
}

void Canvas::FrameRect(const Rect& r) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  impl_->Begin();
  if (!impl_->active) return;
  Impl& m = *impl_;
  m.p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // Takes only the brush's colour, so a hatched or clear brush still gives a solid frame. The
  // corners are painted twice, which does not show because the colour is opaque.
  QBrush br(ToQ(brush.color));
  m.p.fillRect(QRect(r.left, r.top, r.Width(), 1), br);
  m.p.fillRect(QRect(r.left, r.bottom - 1, r.Width(), 1), br);
  m.p.fillRect(QRect(r.left, r.top, 1, r.Height()), br);
  m.p.fillRect(QRect(r.right - 1, r.top, 1, r.Height()), br);
  m.stateValid = false;
  Changed();
}

// Drops any path collected earlier, closed or not, and starts at the current position so that a
// LineTo may follow directly.
void Canvas::BeginPath() {
  impl_->inPath = true;
  impl_->pathClosed = false;
  impl_->path = QPainterPath();
  impl_->path.moveTo(penPos_.x, penPos_.y);
}

// Without a matching BeginPath this does nothing, so a closed path still waiting to be drawn is
// kept.
void Canvas::EndPath() {
  if (!impl_->inPath) return;
  impl_->inPath = false;
  impl_->pathClosed = true;
}

void Canvas::AbortPath() {
  impl_->inPath = false;
  impl_->pathClosed = false;
  impl_->path = QPainterPath();
}

void Canvas::CloseFigure() {
  if (impl_->inPath) impl_->path.closeSubpath();
}

void Canvas::StrokePath() {
  QPainterPath path;
  if (!impl_->TakeClosedPath(path)) return;
  if (!Prepare()) return;
  impl_->p.strokePath(path, impl_->p.pen());
  Changed();
}

void Canvas::FillPath() {
  QPainterPath path;
  if (!impl_->TakeClosedPath(path)) return;
  // The fill rule is the one in force when the path is drawn, not the one at BeginPath.
  path.setFillRule(FillRuleOf(fillMode));
  if (!Prepare()) return;
  impl_->p.fillPath(path, impl_->p.brush());
  Changed();
}

void Canvas::StrokeAndFillPath() {
  QPainterPath path;
  if (!impl_->TakeClosedPath(path)) return;
  path.setFillRule(FillRuleOf(fillMode));
  if (!Prepare()) return;
  impl_->p.drawPath(path);
  Changed();
}

// The clip is recorded even with no painter open, and Begin applies it later. A region that is
// present but empty still counts as a clip and lets nothing through, unlike null.
void Canvas::SelectClipRegion(const Region* r) {
  Impl& m = *impl_;
  m.hasClip = r != nullptr;
  m.clip = r ? r->impl()->rgn : QRegion();
  if (m.active) {
    if (m.hasClip)
      m.p.setClipRegion(m.clip);
    else
      m.p.setClipping(false);
  }
}

bool Canvas::HasClip() const { return impl_->hasClip; }

Color Canvas::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0xFFFFFFFF;
  return ReadPixel(impl_->img, x, y);
}

void Canvas::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return;
  // This writes to the image without the painter, so the clip has to be tested by hand.
  if (impl_->hasClip && !impl_->clip.contains(QPoint(x, y))) return;
  // Writing to shared pixels moves the image to new memory, so an open painter must end first.
  // With unshared pixels it can stay open, which keeps runs of SetPixel cheap.
  if (!impl_->img.isDetached()) Flush();
  WritePixel(impl_->img, x, y, c);
  Changed();
}

bool Canvas::FloodFill(int x, int y, Color c, FloodFillType type) {
  const int w = Width(), h = Height();
  if (x < 0 || y < 0 || x >= w || y >= h) return false;
  QImage& img = impl_->img;
  // ReadPixel returns 24-bit colours, so a top byte in c would never compare equal.
  c &= 0xFFFFFF;
  auto inside = [&](int px, int py) {
    Color v = ReadPixel(img, px, py);
    return type == FloodFillType::Border ? v != c : v == c;
  };
  if (!inside(x, y)) return false;
  // Scan-line fill over 4-connected pixels; the spans found are painted
  // with the brush afterwards, so the test never sees its own paint.
  std::vector<uint8_t> seen(size_t(w) * size_t(h), 0);
  std::vector<QRect> spans;
  std::vector<std::pair<int, int>> stack{{x, y}};
  while (!stack.empty()) {
    auto [sx, sy] = stack.back();
    stack.pop_back();
    // The same run can be pushed from the row above and from the row below, so a start already
    // covered is dropped here.
    if (seen[size_t(sy) * size_t(w) + size_t(sx)] || !inside(sx, sy)) continue;
    int l = sx, r = sx;
    while (l > 0 && !seen[size_t(sy) * size_t(w) + size_t(l - 1)] && inside(l - 1, sy)) --l;
    while (r + 1 < w && !seen[size_t(sy) * size_t(w) + size_t(r + 1)] && inside(r + 1, sy)) ++r;
    std::memset(&seen[size_t(sy) * size_t(w) + size_t(l)], 1, size_t(r - l + 1));
    spans.emplace_back(l, sy, r - l + 1, 1);
    // Pushes one start for each run in the neighbouring rows. If the span is 2..9 and the row
    // below matches at 3..5 and 8..9, only 3 and 8 are pushed; each run is widened to its full
    // length when popped.
    for (int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= h) continue;
      bool prev = false;
      for (int i = l; i <= r; ++i) {
        bool in = !seen[size_t(ny) * size_t(w) + size_t(i)] && inside(i, ny);
        if (in && !prev) stack.emplace_back(i, ny);
        prev = in;
      }
    }
  }
  // The search ignores the clip, which limits only the painting. The result is true once a valid
  // start was found, even if the mix or the clip lets nothing be painted.
  if (!Prepare()) return true;
  for (const QRect& s : spans) impl_->p.fillRect(s, impl_->p.brush());
  Changed();
  return true;
}

// --- Text ------------------------------------------------------------------

namespace {

// Ascent plus descent of a family per em, to turn a cell height into the
// toolkit's pixel size.
double CellPerEm(const QString& family) {
  static std::map<QString, double> cache;
  auto it = cache.find(family);
  if (it != cache.end()) return it->second;
  QFont f(family);
  f.setPixelSize(1000);
  QFontMetricsF fm(f);
  double v = (fm.ascent() + fm.descent()) / 1000.0;
  // The negated test also catches a value that is not a number. An implausible ratio is replaced
  // by 1.15, so the division in MakeQFont has a usable divisor.
  if (!(v > 0.5 && v < 3.0)) v = 1.15;
  cache[family] = v;
  return v;
}

}  // namespace

static QFont MakeQFont(const Font& f, bool aliased) {
  QString family = FaceToQt(f.name);
  QFont q(family);
  int h = f.height == 0 ? 16 : f.height;
  // A positive height is a cell height and is divided by the family's ratio: 16 / 1.15 gives 14
  // pixels. A negative one is the character height itself, so -12 gives 12 pixels. Zero counts as
  // a cell of 16.
  int px = h > 0 ? int(std::lround(h / CellPerEm(family))) : -h;
  q.setPixelSize(std::max(1, px));
  // Zero or less means no weight was chosen and becomes 400, the normal weight; the rest is held
  // within 100..900.
  q.setWeight(QFont::Weight(std::clamp(f.weight <= 0 ? 400 : f.weight, 100, 900)));
  q.setItalic(f.italic);
  q.setUnderline(f.underline);
  q.setStrikeOut(f.strikeout);
  if (aliased) q.setStyleStrategy(QFont::NoAntialias);
  return q;
}

// The toolkit's font for the canvas's font, made again only when the font
// changed (captions ask for extents and draw many times with one font).
static const QFont& CurrentQFont(Canvas::Impl& m, const Font& font) {
  if (!m.fontValid || !(m.aFont == font)) {
    EnsureGuiApplication();
    m.qfont = MakeQFont(font, false);
    m.aFont = font;
    m.fontValid = true;
  }
  return m.qfont;
}

void Canvas::TextMetrics(int& ascent, int& descent) {
  QFontMetrics fm(CurrentQFont(*impl_, font));
  ascent = fm.ascent();
  descent = fm.descent();
}

Size Canvas::TextExtent(std::string_view text) {
  QFontMetrics fm(CurrentQFont(*impl_, font));
  QString s = QString::fromStdU16String(sys::Cp1251ToUtf16(text));
  // Uses the same font and the same sums as TextOutUnicode, so the extent matches the background
  // cell painted there. Escapement is ignored.
  return {fm.horizontalAdvance(s), fm.ascent() + fm.descent()};
}

void Canvas::TextOut(int x, int y, std::string_view text) { TextOutUnicode(x, y, sys::Cp1251ToUtf16(text)); }

// Works out the cell's offset from the reference point, then moves and turns the coordinate system
// so that cell and text rotate together. It does not go through Prepare, so the pen's mix, NOP
// included, has no effect on text.
void Canvas::TextOutUnicode(int x, int y, std::u16string_view text) {
  if (text.empty()) return;
  Impl& m = *impl_;
  m.Begin();
  if (!m.active) return;
  CurrentQFont(m, font);
  QString s = QString::fromUtf16(text.data(), qsizetype(text.size()));
  QFontMetrics fm(m.qfont);
  int asc = fm.ascent(), desc = fm.descent(), width = fm.horizontalAdvance(s);
  int dx = 0;
  // TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM. The wider value
  // must be tested first and with its full mask, or centred text would be taken for right-aligned.
  if ((textAlign & TA_CENTER) == TA_CENTER)
    dx = -width / 2;
  else if (textAlign & TA_RIGHT)
    dx = -width;
  int dy;  // baseline below the reference point
  if ((textAlign & TA_BASELINE) == TA_BASELINE)
    dy = 0;
  else if (textAlign & TA_BOTTOM)
    dy = -desc;
  else
    dy = asc;
  QPainter& p = m.p;
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setBackgroundMode(Qt::TransparentMode);  // the cell is filled below
  QTransform keep = p.worldTransform();
  QTransform t;
  t.translate(x, y);
  // Escapement is in tenths of a degree counter-clockwise, while the painter turns clockwise,
  // hence the minus sign: 900 becomes -90 degrees. Turning after the translation makes (x, y) the
  // pivot.
  if (font.escapement % 3600 != 0) t.rotate(-font.escapement / 10.0);
  p.setWorldTransform(t);
  if (bkMode == BkMode::Opaque) p.fillRect(QRect(dx, dy - asc, width, asc + desc), ToQ(bkColor));
  p.setFont(m.qfont);
  p.setPen(QPen(ToQ(font.color)));
  p.drawText(QPoint(dx, dy), s);
  p.setWorldTransform(keep);
  // Pen, mix and background mode were all changed above, so the next Prepare must set them again.
  m.stateValid = false;
  if (textAlign & TA_UPDATECP) penPos_.x += width;
  Changed();
}

void Canvas::TextRect(const Rect& r, int x, int y, std::string_view text) {
  Impl& m = *impl_;
  m.Begin();
  if (!m.active) return;
  // save and restore bracket the temporary clip, so the canvas's own clip returns afterwards. With
  // a clip selected, the text shows only where both allow it.
  m.p.save();
  m.p.setClipRect(QRect(r.left, r.top, r.Width(), r.Height()), m.hasClip ? Qt::IntersectClip : Qt::ReplaceClip);
  uint32_t keep = textAlign;
  // TextOut reads textAlign from the canvas, so it is replaced for this one call and put back. The
  // value used has no TA_UPDATECP, so the current position does not move.
  textAlign = TA_TOP | TA_LEFT;
  TextOut(x, y, text);
  textAlign = keep;
  m.p.restore();
  m.stateValid = false;
}

// --- Block transfers ---------------------------------------------------------

bool Canvas::StretchBlt(int dx, int dy, int dw, int dh, Canvas& src, int sx, int sy, int sw, int sh, uint32_t rop) {
  if (dw == 0 || dh == 0) return false;
  Impl& m = *impl_;
  m.Begin();
  if (!m.active) return false;
  QPainter& p = m.p;
  // A negative size extends to the left or upwards: dx = 10 with dw = -4 covers columns 6..9.
  QRect target(std::min(dx, dx + dw), std::min(dy, dy + dh), std::abs(dw), std::abs(dh));
  // Every way on from here may leave the painter with another mix, so the record is dropped once
  // for all of them.
  m.stateValid = false;
  // These three codes use no source, so the source size is not looked at and may be zero.
  if (rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT) {
    p.setCompositionMode(rop == DSTINVERT ? QPainter::RasterOp_NotDestination : QPainter::CompositionMode_Source);
    p.fillRect(target, rop == WHITENESS ? Qt::white : Qt::black);
    Changed();
    return true;
  }
  bool known;
  QPainter::CompositionMode cm = RopMode(rop, known);
  if (!known || sw == 0 || sh == 0) return false;
  // The direct copy takes only unscaled, unturned transfers from another canvas. Within one canvas
  // the rows could overlap, and memcpy does not allow that.
  if (dw == sw && dh == sh && dw > 0 && dh > 0 && &src != this && BlitDirect(dx, dy, dw, dh, src, sx, sy, rop)) {
    Changed();
    return true;
  }
  QRect source(std::min(sx, sx + sw), std::min(sy, sy + sh), std::abs(sw), std::abs(sh));
  p.setCompositionMode(cm);
  // Only a difference in sign turns the picture; when both widths are negative, the two turns
  // cancel out.
  bool mirror = (dw < 0) != (sw < 0) || (dh < 0) != (sh < 0);
  if (&src == this || mirror) {
    // Copy the source first: it may overlap the target, or must be turned.
    QImage part = src.impl_->img.copy(source);
    if (mirror) part = part.mirrored((dw < 0) != (sw < 0), (dh < 0) != (sh < 0));
    p.drawImage(target, part);
  } else {
    p.drawImage(target, src.impl_->img, source);
  }
  Changed();
  return true;
}

bool Canvas::StretchDIBits(int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, const Dib& dib,
                           uint32_t rop) {
  if (!dib.bits || dib.width <= 0 || dib.height <= 0 || dw == 0 || dh == 0 || sw <= 0 || sh <= 0) return false;
  QImage::Format f;
  switch (dib.bitsPerPixel) {
    case 8: f = QImage::Format_Indexed8; break;
    case 24: f = QImage::Format_BGR888; break;
    case 32: f = QImage::Format_RGB32; break;
    default: return false;
  }
  if (dib.bitsPerPixel == 8 && (!dib.palette || dib.paletteSize <= 0 || dib.paletteSize > 256)) return false;
  // The least a row can take, without padding: five 24-bit pixels need 15 bytes. The packed
  // default below rounds that up to 16. A stride shorter than the minimum is refused, as
  // neighbouring rows would overlap.
  const int64_t minStride = (int64_t(dib.width) * dib.bitsPerPixel + 7) / 8;
  const int64_t stride = dib.stride > 0 ? dib.stride : ((int64_t(dib.width) * dib.bitsPerPixel + 31) / 32) * 4;
  if (stride < minStride || stride > (int64_t(1) << 31)) return false;
  // The caller's rows as they lie in memory (no copy).
  QImage view(static_cast<const uchar*>(dib.bits), dib.width, dib.height, qsizetype(stride), f);
  if (view.isNull()) return false;
  if (f == QImage::Format_Indexed8) {
    // Filled up to 256 entries with black, so every possible pixel byte has a colour even when the
    // palette is shorter.
    QList<QRgb> table;
    for (int i = 0; i < dib.paletteSize; ++i)
      table.push_back(qRgb(GetRValue(dib.palette[i]), GetGValue(dib.palette[i]), GetBValue(dib.palette[i])));
    while (table.size() < 256) table.push_back(qRgb(0, 0, 0));
    view.setColorTable(table);
  }
  QRect source(sx, sy, sw, sh);
  QImage part;
  if (dib.bottomUp) {
    // Rows of the source rectangle counted from the top of the picture lie
    // from the bottom of the memory.
    QRect mem(sx, dib.height - sy - sh, sw, sh);
    part = view.copy(mem).mirrored(false, true);
  } else {
    part = view.copy(source);
  }
  if (part.isNull()) return false;
  Impl& m = *impl_;
  m.Begin();
  if (!m.active) return false;
  bool known;
  // Codes that need no source, such as BLACKNESS, are not in RopMode and give false here, unlike
  // in StretchBlt.
  QPainter::CompositionMode cm = RopMode(rop, known);
  if (!known) return false;
  m.p.setCompositionMode(cm);
  m.stateValid = false;
  m.p.drawImage(QRect(std::min(dx, dx + dw), std::min(dy, dy + dh), std::abs(dw), std::abs(dh)),
                dw < 0 || dh < 0 ? part.mirrored(dw < 0, dh < 0) : part);
  Changed();
  return true;
}

// Unscaled copies and the three combining codes between bitmaps of one
// pixel format combine the bytes themselves, clip rectangle by clip
// rectangle: for the small tiles of patterns and signs the painter's cost per
// call would outweigh the pixels many times. False when the case is not one
// of these (the painter then does it).
bool Canvas::BlitDirect(int dx, int dy, int w, int h, Canvas& src, int sx, int sy, uint32_t rop) {
  if (rop != SRCCOPY && rop != SRCAND && rop != SRCPAINT && rop != SRCINVERT) return false;
  QImage& dst = impl_->img;
  const QImage& from = src.impl_->img;
  // Shared pixels are left to the painter: bits() would move the image to new memory while a
  // painter is open on the old.
  if (dst.format() != from.format() || !dst.isDetached()) return false;
  if (dst.format() != QImage::Format_BGR888 && dst.format() != QImage::Format_RGB32) return false;
  const int bpp = dst.format() == QImage::Format_BGR888 ? 3 : 4;
  // Only where both the target and the source have pixels, as the painter.
  const QRect inSource = QRect(sx, sy, w, h).intersected(from.rect()).translated(dx - sx, dy - sy);
  const QRect target = QRect(dx, dy, w, h).intersected(dst.rect()).intersected(inSource);
  if (target.isEmpty()) return true;
  uchar* const dbase = dst.bits();
  const uchar* const sbase = from.constBits();
  const qsizetype dstride = dst.bytesPerLine(), sstride = from.bytesPerLine();
  const int tl = target.left(), tt = target.top(), tr = target.right(), tb = target.bottom();
  // Each target pixel reads the source pixel at the same offset from (sx, sy) as it has from (dx,
  // dy), so a clip rectangle can start anywhere in the target. The caller's max and min may
  // produce an empty range, which is skipped.
  auto apply = [&](int l, int t, int r, int b) {  // inclusive, already within the target
    if (l > r || t > b) return;
    const size_t n = size_t(r - l + 1) * size_t(bpp);
    for (int y = t; y <= b; ++y) {
      uchar* d = dbase + y * dstride + qsizetype(l) * bpp;
      const uchar* q = sbase + (y - dy + sy) * sstride + qsizetype(l - dx + sx) * bpp;
      switch (rop) {
        case SRCCOPY: std::memcpy(d, q, n); break;
        case SRCAND: for (size_t i = 0; i < n; ++i) d[i] &= q[i]; break;
        case SRCPAINT: for (size_t i = 0; i < n; ++i) d[i] |= q[i]; break;
        default:
          for (size_t i = 0; i < n; ++i) d[i] ^= q[i];
          if (bpp == 4)  // keep the unused byte as the painter keeps it
            for (size_t i = 3; i < n; i += 4) d[i] = 0xFF;
          break;
      }
    }
  };
  if (impl_->hasClip) {
    // The region's rectangles run in bands from the top: only the bands
    // across the target are visited.
    const QRect* first = impl_->clip.begin();
    const QRect* last = impl_->clip.end();
    // Finds the first rectangle that ends at or below the target's top row. The loop stops at the
    // first one that begins below its last row.
    first = std::lower_bound(first, last, tt, [](const QRect& c, int top) { return c.bottom() < top; });
    for (; first != last && first->top() <= tb; ++first)
      apply(std::max(tl, first->left()), std::max(tt, first->top()), std::min(tr, first->right()),
            std::min(tb, first->bottom()));
  } else {
    apply(tl, tt, tr, tb);
  }
  return true;
}

bool Canvas::BitBlt(int dx, int dy, int w, int h, Canvas& src, int sx, int sy, uint32_t rop) {
  // Only StretchBlt takes negative sizes to mirror; here they are refused.
  if (w <= 0 || h <= 0) return false;
  return StretchBlt(dx, dy, w, h, src, sx, sy, w, h, rop);
}

void Canvas::CopyRect(const Rect& dest, Canvas& src, const Rect& source) {
  // The void forms draw what can be drawn: an empty rectangle or a canvas
  // without a surface draws nothing, as it does on Windows.
  (void)StretchBlt(dest.left, dest.top, dest.Width(), dest.Height(), src, source.left, source.top, source.Width(),
                   source.Height(), copyMode);
}

// Making the source's canvas is what lets a plain bitmap take part in a transfer. If src is the
// bitmap being drawn into, src.canvas() is its own canvas, and StretchBlt then copies the source
// part first.
void Canvas::Draw(int x, int y, Bitmap& src) {
  if (src.Empty()) return;
  (void)BitBlt(x, y, src.Width(), src.Height(), src.canvas(), 0, 0, copyMode);  // see CopyRect
}

void Canvas::StretchDraw(const Rect& dest, Bitmap& src) {
  if (src.Empty()) return;
  (void)StretchBlt(dest.left, dest.top, dest.Width(), dest.Height(), src.canvas(), 0, 0, src.Width(),  // see CopyRect
                   src.Height(), copyMode);
}

}  // namespace gdi
