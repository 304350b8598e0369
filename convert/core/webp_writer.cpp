// webp_writer.cpp -- the WebP writer.
#include "core/webp_writer.hpp"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/errors.hpp"

namespace velomir {

namespace {

// In lossless mode libwebp reads the quality field as compression effort, so this value affects
// time and file size, not the pixels.
constexpr float kLosslessEffort = 80.f;

// Owners of libwebp's structures, so every error path frees them.
struct PictureOwner {
  WebPPicture pic;
  ~PictureOwner() { WebPPictureFree(&pic); }
};
struct WriterOwner {
  WebPMemoryWriter writer;
  ~WriterOwner() { WebPMemoryWriterClear(&writer); }
};
struct MuxDelete {
  void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};
struct DataOwner {
  WebPData data;
  ~DataOwner() { WebPDataClear(&data); }
};

// WebPConfigInit fills every field with a default, so it has to run before the assignments.
// Validation comes last and judges the finished set, such as a quality outside 0 to 100.
WebPConfig make_config(const EncodeSettings& settings) {
  WebPConfig config;
  if (!WebPConfigInit(&config)) throw EncodeError("libwebp version mismatch");
  config.lossless = settings.lossless ? 1 : 0;
  config.quality = settings.lossless ? kLosslessEffort : static_cast<float>(settings.quality);
  config.alpha_quality = 100;
  config.method = 6;
  config.exact = settings.lossless ? 1 : 0;
  config.thread_level = 1;
  if (!WebPValidateConfig(&config)) throw EncodeError("invalid WebP settings");
  return config;
}

// Adds the ICCP and EXIF chunks to the encoded picture `bitstream`.
Bytes with_metadata(const WebPMemoryWriter& bitstream, const EncodeSettings& settings) {
  const WebPData image = {bitstream.mem, bitstream.size};
  // The 0 here and in the WebPMuxSetChunk calls means the mux borrows the bytes instead of copying
  // them. The bitstream and both metadata blocks must therefore stay alive and unchanged until
  // WebPMuxAssemble has returned.
  std::unique_ptr<WebPMux, MuxDelete> mux(WebPMuxCreate(&image, 0));
  if (!mux) throw EncodeError("cannot build the WebP container");
  if (!settings.icc.empty()) {
    const WebPData icc = {settings.icc.data(), settings.icc.size()};
    if (WebPMuxSetChunk(mux.get(), "ICCP", &icc, 0) != WEBP_MUX_OK) {
      throw EncodeError("cannot add the ICC profile");
    }
  }
  if (!settings.exif.empty()) {
    const WebPData exif = {settings.exif.data(), settings.exif.size()};
    if (WebPMuxSetChunk(mux.get(), "EXIF", &exif, 0) != WEBP_MUX_OK) {
      throw EncodeError("cannot add the EXIF block");
    }
  }
  DataOwner out;
  // Starts as an empty block, so the owner's destructor has nothing to free if assembly fails.
  WebPDataInit(&out.data);
  if (WebPMuxAssemble(mux.get(), &out.data) != WEBP_MUX_OK) {
    throw EncodeError("cannot assemble the WebP container");
  }
  return Bytes(out.data.bytes, out.data.bytes + out.data.size);
}

}  // namespace

Bytes encode_webp(Picture&& pic, const EncodeSettings& settings) {
  const WebPConfig config = make_config(settings);
  if (pic.channels != 3 && pic.channels != 4) throw EncodeError("bad channel count");
  // The import below gets a pointer and a stride but no buffer length, so a short buffer would be
  // read past its end. A 10 x 4 RGB picture needs exactly 120 bytes, with a stride of 30. Widening
  // each factor first keeps the product out of int arithmetic.
  if (pic.pixels.size() !=
      std::size_t(pic.width) * std::size_t(pic.height) * std::size_t(pic.channels)) {
    throw EncodeError("pixel buffer does not match the picture size");
  }

  PictureOwner picture;
  if (!WebPPictureInit(&picture.pic)) throw EncodeError("libwebp version mismatch");
  picture.pic.width = pic.width;
  picture.pic.height = pic.height;
  // As cwebp does: ARGB samples for lossless, YUV for lossy, so the import
  // converts once and the output matches cwebp's byte for byte.
  picture.pic.use_argb = settings.lossless ? 1 : 0;
  const int stride = pic.width * pic.channels;
  const int imported = pic.channels == 4
                           ? WebPPictureImportRGBA(&picture.pic, pic.pixels.data(), stride)
                           : WebPPictureImportRGB(&picture.pic, pic.pixels.data(), stride);
  // Swapping with an empty temporary gives the memory back, where clear() would keep the capacity.
  // It stands before the check so that a failed import releases the pixels too.
  Bytes().swap(pic.pixels);  // libwebp holds its own copy now
  if (!imported) throw EncodeError("libwebp cannot take the picture");

  WriterOwner writer;
  WebPMemoryWriterInit(&writer.writer);
  picture.pic.writer = WebPMemoryWrite;
  // WebPMemoryWrite finds its growing buffer through custom_ptr, so the writer has to be
  // initialised and stay in place while WebPEncode runs.
  picture.pic.custom_ptr = &writer.writer;
  if (!WebPEncode(&config, &picture.pic)) {
    throw EncodeError("WebP encoding failed, error " +
                      std::to_string(static_cast<int>(picture.pic.error_code)));
  }
  WebPPictureFree(&picture.pic);  // before the container copy; freeing twice is safe

  // With no metadata the encoder's output is already a complete file and skips the mux.
  if (settings.icc.empty() && settings.exif.empty()) {
    return Bytes(writer.writer.mem, writer.writer.mem + writer.writer.size);
  }
  return with_metadata(writer.writer, settings);
}

Bytes exif_for_encoder(const std::optional<Bytes>& exif) {
  static constexpr std::uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (!exif) return {};
  const Bytes& block = *exif;
  // The size test comes first so that a shorter block is never compared past its end. A 20-byte
  // block with the prefix yields 14 bytes, and one holding just the prefix yields none, so no EXIF
  // chunk is written.
  if (block.size() >= sizeof kExifHeader &&
      std::equal(kExifHeader, kExifHeader + sizeof kExifHeader, block.begin())) {
    return Bytes(block.begin() + sizeof kExifHeader, block.end());
  }
  return block;
}

// An absent profile and one left empty by damaged data give the same result here: encode_webp adds
// no ICCP chunk.
Bytes icc_for_encoder(const std::optional<Bytes>& icc) { return icc ? *icc : Bytes(); }

}  // namespace velomir
