/*
 * Decodes a JPEG row by row through libjpeg, so that a large image never has to be in memory
 * whole. Open reads the header and starts the decoder, ReadRows then yields the rows strictly
 * downwards, and Close frees everything at any stage. Errors inside libjpeg come back by longjmp
 * to the two helpers that call it and turn into false.
 */
#include "landscribe/raster/import/JpegRows.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "platform/sys/path.h"

extern "C" {
#include <jpeglib.h>
}

// Kept on the heap at a fixed address, since cinfo points to the error manager beside it. The
// flags record how far Open got: created tells Close what to destroy, started lets ReadRows run.
struct TJpegRows::Impl {
  jpeg_decompress_struct cinfo{};
  struct Err {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
  } err{};
  FILE* fp = nullptr;
  bool created = false, started = false;
  std::vector<JSAMPROW> rows;
};

namespace {

// The error manager is the first member of Impl::Err, so the jump buffer
// beside it is reached from the manager's address.
void ErrorExit(j_common_ptr c) { std::longjmp(reinterpret_cast<TJpegRows::Impl::Err*>(c->err)->jump, 1); }

// Drops the messages libjpeg would otherwise print to stderr.
void Silent(j_common_ptr) {}

// Each libjpeg call that may fail runs alone between setjmp and the call,
// with no C++ object in between for the jump to skip.
bool ReadHeaderAndStart(jpeg_decompress_struct* ci, std::jmp_buf& jump, bool& started) {
  if (setjmp(jump)) return false;
  if (jpeg_read_header(ci, TRUE) != JPEG_HEADER_OK) return false;
  // Grey gives 1 byte a pixel, colour 3 in red-green-blue. Others, such as four-component CMYK,
  // are refused, and ImportImageFile turns to FreeImage.
  if (ci->num_components == 1) {
    ci->out_color_space = JCS_GRAYSCALE;
  } else if (ci->num_components == 3 && (ci->jpeg_color_space == JCS_YCbCr || ci->jpeg_color_space == JCS_RGB)) {
    ci->out_color_space = JCS_RGB;
  } else {
    return false;
  }
  // FreeImage's default load.
  ci->dct_method = JDCT_IFAST;
  ci->do_fancy_upsampling = FALSE;
  if (!jpeg_start_decompress(ci)) return false;
  started = true;
  return true;
}

bool ReadScanlines(jpeg_decompress_struct* ci, std::jmp_buf& jump, JSAMPROW* rows, int32_t count) {
  if (setjmp(jump)) return false;
  int32_t done = 0;
  // libjpeg may return fewer rows than asked for, so the rest is requested again; 0 rows means no
  // progress and would loop forever.
  while (done < count) {
    const JDIMENSION n = jpeg_read_scanlines(ci, rows + done, JDIMENSION(count - done));
    if (n == 0) return false;
    done += int32_t(n);
  }
  return true;
}

}  // namespace

TJpegRows::TJpegRows() = default;
TJpegRows::~TJpegRows() { Close(); }

bool TJpegRows::Open(const std::string& FileName) {
  Close();
  fImpl = std::make_unique<Impl>();
  Impl& m = *fImpl;
  m.fp = std::fopen(sys::ToSystemPath(FileName).c_str(), "rb");
  if (m.fp == nullptr) return Close(), false;
  // The error manager must be in place before jpeg_create_decompress, which already reports
  // through it.
  m.cinfo.err = jpeg_std_error(&m.err.mgr);
  m.err.mgr.error_exit = ErrorExit;
  m.err.mgr.output_message = Silent;
  jpeg_create_decompress(&m.cinfo);
  m.created = true;
  jpeg_stdio_src(&m.cinfo, m.fp);
  if (!ReadHeaderAndStart(&m.cinfo, m.err.jump, m.started)) return Close(), false;
  fWidth = int32_t(m.cinfo.output_width);
  fHeight = int32_t(m.cinfo.output_height);
  fBytesPP = m.cinfo.output_components;
  return true;
}

bool TJpegRows::ReadRows(uint8_t* Buf, int32_t Count) {
  if (!fImpl || !fImpl->started || Count < 1) return false;
  Impl& m = *fImpl;
  // Added in 64 bits so that a huge Count cannot overflow; asking beyond the last row fails
  // without reading any.
  if (int64_t(m.cinfo.output_scanline) + Count > fHeight) return false;
  m.rows.resize(size_t(Count));
  for (int32_t i = 0; i < Count; ++i) m.rows[size_t(i)] = Buf + size_t(i) * size_t(fWidth) * size_t(fBytesPP);
  return ReadScanlines(&m.cinfo, m.err.jump, m.rows.data(), Count);
}

void TJpegRows::Close() {
  if (fImpl) {
    // The decoder goes before the file it reads from. Safe to repeat, as the reset leaves nothing
    // to free.
    if (fImpl->created) jpeg_destroy_decompress(&fImpl->cinfo);
    if (fImpl->fp != nullptr) std::fclose(fImpl->fp);
  }
  fImpl.reset();
  fWidth = fHeight = fBytesPP = 0;
}
