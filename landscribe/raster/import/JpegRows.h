// JPEG images read row by row straight from libjpeg, for the image import:
// the same decoder and the same settings as FreeImage's default JPEG load
// (fast integer DCT, no fancy upsampling), so the pixels are the ones
// FreeImage gives, but without holding the whole image and with rows
// already in red-green-blue order. Only grey and three-channel images are
// taken; anything else is left to FreeImage.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

class TJpegRows {
 public:
  TJpegRows();
  ~TJpegRows();
  TJpegRows(const TJpegRows&) = delete;
  TJpegRows& operator=(const TJpegRows&) = delete;

  // False for a file that is no JPEG of one or three channels.
  [[nodiscard]] bool Open(const std::string& FileName);
  // The next Count rows (from the top) into Buf, Width * BytesPP bytes a
  // row; false on a decoding error or past the last row.
  [[nodiscard]] bool ReadRows(uint8_t* Buf, int32_t Count);
  void Close();

  int32_t Width() const { return fWidth; }
  int32_t Height() const { return fHeight; }
  int32_t BytesPP() const { return fBytesPP; }

  struct Impl;  // libjpeg's state

 private:
  std::unique_ptr<Impl> fImpl;
  int32_t fWidth = 0, fHeight = 0, fBytesPP = 0;
};
