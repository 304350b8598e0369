// png_reader_test.cpp -- the PNG reader on fixtures built here: metadata
// carried and replaced, reader limits, damaged and truncated files, pixel
// formats, and identification by content.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "core/picture.hpp"
#include "core/png_chunks.hpp"
#include "support/png_builder.hpp"
#include "support/temp_dir.hpp"

namespace velomir {
namespace {

using test::bytes_of;
using test::chunk;

// The reader puts these six bytes before the data of an eXIf chunk, so the expected values below
// are built with them. A text chunk with the keyword "exif" is given out as stored, without them.
const Bytes kExifHeader = {'E', 'x', 'i', 'f', 0, 0};
const Bytes kTiff = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};

// The first argument is taken by value and extended, so a caller's named array stays unchanged.
Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// By value, because the decoder consumes its input: the parameter of a test, or a file that is
// decoded and then used again, keeps its bytes.
Picture decode(Bytes file) { return decode_picture(std::move(file)); }

// A pattern that depends on the position: i * 7 alone would repeat after 256 bytes, and i / 251
// shifts it, so byte 251 is 1757 + 1 = 1758, cut to 222. Lost or moved blocks would therefore show
// in a comparison.
Bytes profile_bytes(std::size_t size) {
  Bytes p(size);
  for (std::size_t i = 0; i < size; ++i) p[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return p;
}

// The two changed bytes lie in the middle, so the stream header is still good and the damage is
// met only while inflating. An XOR with a mask other than zero is sure to change the byte.
Bytes damaged_stream() {
  Bytes z = test::zlib_compress(profile_bytes(3000));
  z[z.size() / 2] ^= 0xFF;
  z[z.size() / 2 + 1] ^= 0x55;
  return z;
}

// The first half of a good stream: no byte in it is wrong, but the end and the check value are
// gone.
Bytes cut_stream() {
  Bytes z = test::zlib_compress(profile_bytes(3000));
  z.resize(z.size() / 2);
  return z;
}

// --- Metadata that converts -------------------------------------------------

struct MetaCase {
  const char* name;
  std::vector<Bytes> before, after;  // chunks around the IDAT chunk
  // Three states matter here: nullopt means that the picture has no such data, empty Bytes a
  // profile that was there but could not be inflated, and anything else the data itself.
  std::optional<Bytes> icc, exif;
};

// The rule behind most rows is that the last one in file order wins, whether it stands before or
// after the image data and, for Exif, whether it is an eXIf chunk or a text chunk. A damaged
// profile does not fail the file; it gives an empty profile, which a later good one replaces.
std::vector<MetaCase> meta_cases() {
  const Bytes icc_a = profile_bytes(600), icc_b = profile_bytes(900);
  // The zeros at positions 1 and 4 would cut a value read as a C string to "a"; all six bytes must
  // come back.
  const Bytes text_with_nul = {'a', 0, 'b', 0xFF, 0, 'c'};
  // The second block is three bytes longer than the first, so the result shows which of the two
  // was kept.
  const Bytes exif_a = kTiff, exif_b = concat(kTiff, {1, 2, 3});
  return {
      {"Nothing", {}, {}, std::nullopt, std::nullopt},
      {"ExifAfterImageData",
       {},
       {test::exif_chunk(exif_a)},
       std::nullopt,
       concat(kExifHeader, exif_a)},
      {"ExifBeforeImageData",
       {test::exif_chunk(exif_a)},
       {},
       std::nullopt,
       concat(kExifHeader, exif_a)},
      {"LaterExifWins",
       {test::exif_chunk(exif_a)},
       {test::exif_chunk(exif_b)},
       std::nullopt,
       concat(kExifHeader, exif_b)},
      {"TextExifAsStoredNotCutAtNul",
       {},
       {test::text_chunk("exif", text_with_nul)},
       std::nullopt,
       text_with_nul},
      {"TextExifAfterExifChunkWins",
       {test::exif_chunk(exif_a)},
       {test::text_chunk("exif", bytes_of("raw"))},
       std::nullopt,
       bytes_of("raw")},
      {"ExifChunkAfterTextExifWins",
       {test::text_chunk("exif", bytes_of("raw"))},
       {test::exif_chunk(exif_b)},
       std::nullopt,
       concat(kExifHeader, exif_b)},
      {"OtherTextKeywordsGiveNoExif",
       {test::text_chunk("Exif", bytes_of("x")), test::ztxt_chunk("exif", bytes_of("y")),
        test::itxt_chunk("exif", bytes_of("z"), false)},
       {},
       std::nullopt,
       std::nullopt},
      {"ProfileAfterImageData",
       {},
       {test::iccp_chunk("icc", 0, test::zlib_compress(icc_a))},
       icc_a,
       std::nullopt},
      {"LaterProfileWins",
       {test::iccp_chunk("first", 0, test::zlib_compress(icc_a))},
       {test::iccp_chunk("second", 0, test::zlib_compress(icc_b))},
       icc_b,
       std::nullopt},
      {"DamagedProfileIsEmpty",
       {test::iccp_chunk("icc", 0, damaged_stream())},
       {},
       Bytes{},
       std::nullopt},
      {"CutProfileIsEmpty", {test::iccp_chunk("icc", 0, cut_stream())}, {}, Bytes{}, std::nullopt},
      {"GoodProfileReplacesDamagedOne",
       {test::iccp_chunk("icc", 0, damaged_stream())},
       {test::iccp_chunk("icc", 0, test::zlib_compress(icc_a))},
       icc_a,
       std::nullopt},
      {"ProfileOfExactlyTheLimit",
       {test::iccp_chunk("icc", 0, test::zlib_compress(profile_bytes(kMaxInflatedChunk)))},
       {},
       profile_bytes(kMaxInflatedChunk),
       std::nullopt},
      {"BothTogether",
       {test::iccp_chunk("icc", 0, test::zlib_compress(icc_a))},
       {test::exif_chunk(exif_a)},
       icc_a,
       concat(kExifHeader, exif_a)},
  };
}

class PngMetadata : public ::testing::TestWithParam<MetaCase> {};

// The pixels are compared too, so a chunk that disturbed the decoding of the image data would be
// noticed, not only one whose content was lost.
TEST_P(PngMetadata, IsCarriedWithThePixels) {
  const MetaCase& c = GetParam();
  const Picture pic = decode(test::rgb_png(5, 3, c.before, c.after));
  EXPECT_EQ(pic.icc_profile, c.icc);
  EXPECT_EQ(pic.exif, c.exif);
  EXPECT_EQ(pic.pixels, test::sample_pixels(5, 3, 3));
}

// The row's name becomes part of the test's name, so it must be unique within its table and hold
// only letters, digits and underscores. The same holds for the other named tables here.
INSTANTIATE_TEST_SUITE_P(Fixtures, PngMetadata, ::testing::ValuesIn(meta_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Text chunks within the limits ------------------------------------------

struct TextCase {
  const char* name;
  std::vector<Bytes> chunks;
};

// Rows that sit exactly on a limit or carry harmless damage. Their counterparts one step further
// are in bad_cases(), so a changed limit must be followed in both tables.
std::vector<TextCase> accepted_text_cases() {
  const Bytes mib = Bytes(kMaxInflatedChunk, 'a');
  std::vector<Bytes> many_small;
  for (int i = 0; i < 1500; ++i) many_small.push_back(test::text_chunk("Comment", bytes_of("x")));
  // 64 copies of one chunk, each inflating to the limit for a single chunk, reach the total limit
  // for texts exactly. A run of one letter compresses to very little, so the file itself stays
  // small.
  std::vector<Bytes> sixty_four_mib(64, test::ztxt_chunk("Comment", mib));
  std::vector<Bytes> whole_budget = sixty_four_mib;
  // The profile does not count as text but does count towards the inflate budget, which is thus 65
  // times the limit of a single chunk: 64 texts and one profile.
  whole_budget.push_back(test::iccp_chunk("icc", 0, test::zlib_compress(profile_bytes(kMaxInflatedChunk))));
  Bytes broken_text = bytes_of(std::string(100, 'k'));  // no NUL: fields not separable
  // The explicit length 9 in the damaged text keeps "Comment", its NUL and the compression method
  // 0; without it the string would end at the first NUL. Damaged text is tolerated, unlike text
  // that is too long.
  return {
      {"CompressedTextOfExactlyTheLimit", {test::ztxt_chunk("Comment", mib)}},
      {"InternationalTextOfExactlyTheLimit", {test::itxt_chunk("Comment", mib, true)}},
      {"TextsOfExactlyTheTotalLimit", sixty_four_mib},
      {"MoreThanAThousandTextChunks", many_small},
      {"ProfileAndTextsOfExactlyTheInflateBudget", whole_budget},
      {"DamagedCompressedText",
       {chunk("zTXt", concat(bytes_of(std::string("Comment\0\0", 9)), damaged_stream()))}},
      {"TextWithoutSeparator", {chunk("tEXt", broken_text), chunk("zTXt", broken_text)}},
  };
}

class PngTextLimits : public ::testing::TestWithParam<TextCase> {};

TEST_P(PngTextLimits, AcceptsTextWithinTheLimits) {
  EXPECT_NO_THROW(decode(test::rgb_png(4, 4, GetParam().chunks)));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PngTextLimits, ::testing::ValuesIn(accepted_text_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Files that fail ----------------------------------------------------------

struct BadCase {
  const char* name;
  Bytes file;
};

// The XOR guarantees a changed byte whatever was there before, and at() throws for an offset
// outside the file instead of writing past its end.
Bytes with_byte(Bytes file, std::size_t at, std::uint8_t xor_mask) {
  file.at(at) ^= xor_mask;
  return file;
}

// keep must not exceed the size, since resize would then add zero bytes instead of cutting.
Bytes cut(Bytes file, std::size_t keep) {
  file.resize(keep);
  return file;
}

// Most rows change one thing in a file that would otherwise decode, so a refusal can be traced to
// that thing.
std::vector<BadCase> bad_cases() {
  // One byte more than a single chunk may inflate to.
  const Bytes over = Bytes(kMaxInflatedChunk + 1, 'a');
  const Bytes good = test::rgb_png(4, 4);
  const Bytes ihdr = test::ihdr(4, 4, 8, 2);
  // 12 bytes for each of 4 rows: 4 pixels of 3 channels. ImageDataTooShort joins this same chunk
  // to a header that promises 5 rows.
  const Bytes idat = test::idat_for(test::sample_pixels(4, 4, 3), 12, 4);
  const Bytes iend = chunk("IEND", {});
  // The offsets below count on the order signature, IHDR, IDAT, IEND in the good file. IHDR takes
  // 25 bytes (length 4, type 4, data 13, CRC 4), so IDAT starts at 8 + 25 = 33, and its data 8
  // bytes later.
  const std::size_t idat_at = 8 + ihdr.size();
  std::vector<Bytes> too_much_text(64, test::ztxt_chunk("Comment", Bytes(kMaxInflatedChunk, 'a')));
  // Copied before the extra text is added further down, so this list still holds exactly the
  // permitted total of text.
  std::vector<Bytes> over_budget = too_much_text;
  over_budget.push_back(test::iccp_chunk("icc", 0, test::zlib_compress(profile_bytes(kMaxInflatedChunk))));
  // The 64 texts and the full profile use up the budget, and this single byte goes over it. The
  // replaced profile still counts, because the work of inflating it has been done.
  over_budget.push_back(test::iccp_chunk("icc", 0, test::zlib_compress(bytes_of("p"))));
  // One byte of plain text is enough to pass the total, which shows that uncompressed tEXt chunks
  // count towards it as well.
  too_much_text.push_back(test::text_chunk("Comment", bytes_of("1")));
  return {
      {"ProfileCompressionMethodOne",
       test::rgb_png(4, 4, {test::iccp_chunk("icc", 1, test::zlib_compress(bytes_of("p")))})},
      {"ProfileOverTheLimit",
       test::rgb_png(4, 4, {test::iccp_chunk("icc", 0, test::zlib_compress(over))})},
      {"ProfileOverTheLimitAfterImageData",
       test::rgb_png(4, 4, {}, {test::iccp_chunk("icc", 0, test::zlib_compress(over))})},
      {"ProfileWithoutNameEnd", test::rgb_png(4, 4, {chunk("iCCP", Bytes(90, 'n'))})},
      {"CompressedTextOverTheLimit", test::rgb_png(4, 4, {test::ztxt_chunk("Comment", over)})},
      {"InternationalTextOverTheLimit",
       test::rgb_png(4, 4, {}, {test::itxt_chunk("Comment", over, true)})},
      {"CompressedTextMethodOne",
       test::rgb_png(4, 4,
                     {chunk("zTXt", concat(bytes_of(std::string("k\0\1", 3)),
                                           test::zlib_compress(bytes_of("t"))))})},
      {"TextsOverTheTotalLimit", test::rgb_png(4, 4, too_much_text)},
      // Within every other limit; the later profile replaces the earlier one.
      {"ProfileAndTextsOneByteOverTheInflateBudget", test::rgb_png(4, 4, over_budget)},
      {"Empty", {}},
      {"SignatureOnly", cut(good, 8)},
      {"BadSignature", with_byte(good, 1, 0x20)},
      {"CutInHeader", cut(good, 20)},
      {"CutInImageData", cut(good, idat_at + idat.size() - 6)},
      {"MissingEnd", cut(good, good.size() - iend.size())},
      {"CutInEnd", cut(good, good.size() - 2)},
      {"BadHeaderCrc", with_byte(good, 8 + ihdr.size() - 1, 0x01)},
      {"BadImageDataCrc", with_byte(good, idat_at + idat.size() - 1, 0x01)},
      {"BadImageDataByte", with_byte(good, idat_at + 10, 0x01)},
      {"BadAncillaryCrc",
       with_byte(test::rgb_png(4, 4, {test::text_chunk("Comment", bytes_of("hello"))}),
                 8 + ihdr.size() + 8 + 6, 0x01)},
      {"BadEndCrc", with_byte(good, good.size() - 1, 0x01)},
      {"HeaderNotFirst", test::png_file({chunk("tEXt", bytes_of("a\0b")), ihdr, idat, iend})},
      {"SecondHeader", test::png_file({ihdr, ihdr, idat, iend})},
      {"NoImageData", test::png_file({ihdr, iend})},
      {"ImageDataNotInOneRun",
       test::png_file({ihdr, chunk("IDAT", {}), test::text_chunk("a", {}), idat, iend})},
      {"UnknownCriticalChunk", test::png_file({ihdr, chunk("ABCD", {}), idat, iend})},
      {"BadChunkType", test::png_file({ihdr, chunk("ab1d", {}), idat, iend})},
      {"PaletteAfterImageData",
       test::png_file({test::ihdr(4, 4, 8, 2), idat, chunk("PLTE", Bytes(6, 1)), iend})},
      {"EndWithData", test::png_file({ihdr, idat, chunk("IEND", {0})})},
      {"ZeroWidth", test::png_file({test::ihdr(0, 4, 8, 2), idat, iend})},
      {"ColourTypeOne", test::png_file({test::ihdr(4, 4, 8, 1), idat, iend})},
      {"RgbOfFourBits", test::png_file({test::ihdr(4, 4, 4, 2), idat, iend})},
      {"PaletteOfSixteenBits", test::png_file({test::ihdr(4, 4, 16, 3), idat, iend})},
      {"GreyOfThreeBits", test::png_file({test::ihdr(4, 4, 3, 0), idat, iend})},
      {"InterlaceTwo", test::png_file({test::ihdr(4, 4, 8, 2, 2), idat, iend})},
      {"PaletteMissing", test::png_file({test::ihdr(4, 4, 8, 3), idat, iend})},
      {"ImageDataTooShort", test::png_file({test::ihdr(4, 5, 8, 2), idat, iend})},
      {"NotAPicture", bytes_of("GIF89a not a picture this program reads")},
  };
}

class PngFailure : public ::testing::TestWithParam<BadCase> {};

// The type matters: an exception other than ReadError fails the test just as a decoded picture
// would.
TEST_P(PngFailure, FailsTheFile) { EXPECT_THROW(decode(GetParam().file), ReadError); }

INSTANTIATE_TEST_SUITE_P(Fixtures, PngFailure, ::testing::ValuesIn(bad_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The image data's zlib stream ---------------------------------------------

// A zlib stream of `raw` whose deflate data ends in `empty_blocks` empty
// stored blocks and the final (empty) block, then the Adler-32 check, right
// or wrong.  Returned in two parts: the stream up to the final block, and
// the final block with the check.
std::pair<Bytes, Bytes> stream_with_empty_blocks(const Bytes& raw, int empty_blocks, bool right_check) {
  // The negative window size asks zlib for bare deflate data without header or check value. Both
  // are written by hand below, so that the check can be made wrong.
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound reckons with a stream finished by Z_FINISH; the extra 16 bytes leave room for the
  // empty block that the sync flush adds.
  Bytes body(deflateBound(&zs, static_cast<uLong>(raw.size())) + 16);
  // zlib declares its input pointer without const by default, but deflate only reads from it.
  zs.next_in = const_cast<Bytef*>(raw.data());
  zs.avail_in = static_cast<uInt>(raw.size());
  zs.next_out = body.data();
  zs.avail_out = static_cast<uInt>(body.size());
  EXPECT_EQ(deflate(&zs, Z_SYNC_FLUSH), Z_OK);  // ends on a byte with an empty stored block
  // avail_out is what is left of the buffer, so this keeps just the bytes written. The sync flush
  // did not mark a last block, which is why more blocks may follow.
  body.resize(body.size() - zs.avail_out);
  deflateEnd(&zs);
  // The two bytes of the zlib header; read as one number, 0x78DA, they are a multiple of 31, as
  // the format demands.
  body.insert(body.begin(), {0x78, 0xDA});
  // An empty stored block: a zero byte for "not last, stored", the length 0 and its complement
  // FFFF. It can be appended as whole bytes only because the flush ended on a byte boundary.
  for (int i = 0; i < empty_blocks; ++i) body.insert(body.end(), {0x00, 0x00, 0x00, 0xFF, 0xFF});
  // The same empty block with the lowest bit set, which marks it as the last one.
  Bytes end = {0x01, 0x00, 0x00, 0xFF, 0xFF};
  // The inner call gives the starting value of the sum. The check covers the uncompressed bytes,
  // so the empty blocks do not change it.
  uLong check = adler32(adler32(0L, Z_NULL, 0), raw.data(), static_cast<uInt>(raw.size()));
  if (!right_check) check ^= 0xFFFFFFFFu;
  // The zlib format stores the check with its highest byte first, hence the shifts 24, 16, 8 and
  // 0.
  for (int shift = 24; shift >= 0; shift -= 8) end.push_back(static_cast<std::uint8_t>(check >> shift));
  return {body, end};
}

struct StreamCase {
  const char* name;
  std::vector<Bytes> idat;  // the data of each IDAT chunk
  bool decodes;
};

std::vector<StreamCase> stream_cases() {
  Bytes raw;  // the filtered rows of sample_pixels(4, 4, 3), filter 0
  const Bytes pixels = test::sample_pixels(4, 4, 3);
  // Each row is a filter byte of 0 and then its 12 pixel bytes, so raw comes to 4 * 13 = 52 bytes.
  for (int y = 0; y < 4; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), pixels.begin() + y * 12, pixels.begin() + y * 12 + 12);
  }
  const auto join = [](Bytes a, const Bytes& b) { return concat(std::move(a), b); };
  // 2000 empty blocks: 10 KB after the last row, more than libspng reads at once.
  const auto [right_body, right_end] = stream_with_empty_blocks(raw, 2000, true);
  // Same data and same blocks, but all bits of the check are flipped; the two streams differ in
  // nothing else.
  const auto [wrong_body, wrong_end] = stream_with_empty_blocks(raw, 2000, false);
  // The first two rows show that the check is reached and compared even behind 10,000 bytes that
  // yield no pixel. The last shows that bytes behind a finished stream, in the same chunk, do not
  // fail the picture.
  return {
      {"EmptyBlocksThenTheRightCheck", {join(right_body, right_end)}, true},
      {"EmptyBlocksThenAWrongCheck", {join(wrong_body, wrong_end)}, false},
      // A decoder stops with the chunk that holds the last row.
      {"AWrongCheckInTheNextChunk", {wrong_body, wrong_end}, true},
      {"DataAfterTheStream", {join(test::zlib_compress(raw), Bytes(20000, 0xFF))}, true},
  };
}

class PngImageData : public ::testing::TestWithParam<StreamCase> {};

// The verdict is the one of a decoder that is handed each IDAT chunk whole:
// the stream is followed past the last row to the end of that chunk.  From
// memory and from a file alike.
TEST_P(PngImageData, IsJudgedToTheEndOfTheChunkWithTheLastRow) {
  const StreamCase& c = GetParam();
  // The header must agree with the rows built in stream_cases(): 4 by 4 pixels, 8 bits, colour
  // type 2 (RGB).
  std::vector<Bytes> chunks = {test::ihdr(4, 4, 8, 2)};
  for (const Bytes& data : c.idat) chunks.push_back(chunk("IDAT", data));
  chunks.push_back(chunk("IEND", {}));
  const Bytes file = test::png_file(chunks);
  test::TempDir dir;
  // The same bytes also go to disk, since reading from a file may hand the decoder its input in
  // other portions than reading from memory.
  test::write_bytes(dir.path() / "m.png", file);
  if (c.decodes) {
    EXPECT_EQ(decode(file).pixels, test::sample_pixels(4, 4, 3));
    EXPECT_EQ(read_picture(dir.path() / "m.png").pixels, test::sample_pixels(4, 4, 3));
  } else {
    EXPECT_THROW(decode(file), ReadError);
    EXPECT_THROW(read_picture(dir.path() / "m.png"), ReadError);
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, PngImageData, ::testing::ValuesIn(stream_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Data after IEND is not part of the picture.
TEST(PngStructure, IgnoresBytesAfterTheEnd) {
  Bytes file = concat(test::rgb_png(4, 4), bytes_of("trailing bytes"));
  EXPECT_EQ(decode(file).pixels, test::sample_pixels(4, 4, 3));
}

// --- The pixel limit ----------------------------------------------------------

struct LimitCase {
  std::uint32_t width, height;
  bool accepted;
};

// The limit is 178,956,970 pixels, tried from both sides: 2 * 89,478,485 meets it exactly, and
// 89,478,486 * 2 is two over. The last row guards the multiplication: in 32 bits, 0x7FFFFFFF
// squared would wrap to 1 and seem tiny.
const LimitCase kLimitCases[] = {
    {9500, 9500, true},     // 90,250,000 pixels: accepted without a message
    {13380, 13380, false},  // 179,024,400 pixels
    {1, 178956970, true},  {1, 178956971, false},           {2, 89478485, true},
    {89478486, 2, false},  {0x7FFFFFFF, 0x7FFFFFFF, false},
};

class PngPixelLimit : public ::testing::TestWithParam<LimitCase> {};

// The scanner judges the header alone: these files hold a one-byte IDAT
// chunk, so passing the scan shows that no pixel was needed, and a refusal
// comes before any pixel memory exists.
TEST_P(PngPixelLimit, IsJudgedFromTheHeader) {
  const LimitCase& c = GetParam();
  const Bytes file =
      test::png_file({test::ihdr(c.width, c.height, 1, 0), chunk("IDAT", {0}), chunk("IEND", {})});
  if (c.accepted) {
    // Only the scan is run for accepted sizes; the one-byte image data could not be decoded to a
    // picture.
    EXPECT_NO_THROW(scan_png(file));
  } else {
    // Written out instead of EXPECT_THROW so that the message can be checked: the word "pixels"
    // shows that the size was refused, and not some other trait of this minimal file.
    try {
      scan_png(file);
      ADD_FAILURE() << "accepted";
    } catch (const ReadError& e) {
      EXPECT_NE(std::string(e.what()).find("pixels"), std::string::npos) << e.what();
    }
    // The full decoder must refuse such a header as well, not only the scanner when called by
    // itself.
    EXPECT_THROW(decode(file), ReadError);
  }
}

INSTANTIATE_TEST_SUITE_P(Headers, PngPixelLimit, ::testing::ValuesIn(kLimitCases));

// A zero side would make the product 0 and let any other side through. Counted as one, 0 by
// 178,956,970 just fits, 178,956,971 by 0 does not, and 0 by 0 counts as a single pixel.
TEST(PixelLimit, CountsAZeroSideAsOne) {
  EXPECT_TRUE(within_pixel_limit(0, 178956970));
  EXPECT_FALSE(within_pixel_limit(178956971, 0));
  EXPECT_TRUE(within_pixel_limit(0, 0));
}

// --- Pixel formats, with values worked out by hand ----------------------------

Bytes two_byte(std::uint16_t v) {
  // PNG stores 16-bit values with the high byte first: 0x12FF becomes 12 FF.
  return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// row_data holds the packed rows without filter bytes, and its size must be a multiple of h, which
// must not be 0: 24 bytes for 2 rows make rows of 12. The extra chunks go between IHDR and IDAT,
// where PLTE and tRNS have to stand.
Bytes png_of(std::uint32_t w, std::uint32_t h, std::uint8_t depth, std::uint8_t colour,
             const Bytes& row_data, std::vector<Bytes> extra = {}) {
  std::vector<Bytes> chunks = {test::ihdr(w, h, depth, colour)};
  chunks.insert(chunks.end(), extra.begin(), extra.end());
  chunks.push_back(test::idat_for(row_data, row_data.size() / h, static_cast<int>(h)));
  chunks.push_back(chunk("IEND", {}));
  return test::png_file(chunks);
}

TEST(PngPixels, TruecolourTransparencyColourHasNoEffect) {
  const Bytes rgb = {10, 20, 30, 40, 50, 60};
  // The transparent colour equals the first pixel exactly. Were it applied, the picture would get
  // a fourth channel and that pixel an alpha of 0.
  Bytes trns = concat(concat(two_byte(10), two_byte(20)), two_byte(30));
  const Picture pic = decode(png_of(2, 1, 8, 2, rgb, {chunk("tRNS", trns)}));
  EXPECT_EQ(pic.channels, 3);
  EXPECT_EQ(pic.pixels, rgb);
}

// The tRNS chunk has two entries for three colours, so colours 0 and 1 get the alphas 0 and 128,
// and colour 2, without an entry, is opaque at 255.
TEST(PngPixels, PaletteTransparencyGivesAlpha) {
  const Bytes palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  const Picture pic =
      decode(png_of(3, 1, 8, 3, {0, 1, 2}, {chunk("PLTE", palette), chunk("tRNS", {0, 128})}));
  EXPECT_EQ(pic.channels, 4);
  EXPECT_EQ(pic.pixels, (Bytes{255, 0, 0, 0, 0, 255, 0, 128, 0, 0, 255, 255}));
}

TEST(PngPixels, PaletteWithoutTransparencyIsRgb) {
  const Bytes palette = {1, 2, 3, 4, 5, 6};
  // One bit for each pixel, from the highest down: 0x40 is 01000000, so the two pixels are the
  // entries 0 and 1, and the other six bits are padding.
  const Picture pic = decode(png_of(2, 1, 1, 3, {0x40}, {chunk("PLTE", palette)}));
  EXPECT_EQ(pic.channels, 3);
  EXPECT_EQ(pic.pixels, (Bytes{1, 2, 3, 4, 5, 6}));
}

// Samples are multiplied by 255, 85 or 17 for 1, 2 or 4 bits, so that the largest becomes 255.
// 0x1B is 00 01 10 11 and gives 0, 85, 170, 255; 0x1F is 1 and 15 and gives 17 and 255. Grey comes
// out as three equal channels.
TEST(PngPixels, LowGreyDepthsScaleToFullRange) {
  const Picture one = decode(png_of(2, 1, 1, 0, {0x40}));  // 0, 1
  EXPECT_EQ(one.pixels, (Bytes{0, 0, 0, 255, 255, 255}));
  const Picture two = decode(png_of(4, 1, 2, 0, {0x1B}));  // 0, 1, 2, 3
  EXPECT_EQ(two.pixels, (Bytes{0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255}));
  const Picture four = decode(png_of(2, 1, 4, 0, {0x1F}));  // 1, 15
  EXPECT_EQ(four.pixels, (Bytes{17, 17, 17, 255, 255, 255}));
}

// The low byte is dropped, not rounded: scaling to the nearest value would turn 0x12FF into 0x13
// and 0x00FF into 1.
TEST(PngPixels, SixteenBitSamplesKeepTheirHighByte) {
  const Bytes row = concat(concat(two_byte(0x12FF), two_byte(0x3480)), two_byte(0x00FF));
  const Picture rgb = decode(png_of(1, 1, 16, 2, row));
  EXPECT_EQ(rgb.pixels, (Bytes{0x12, 0x34, 0x00}));
  const Picture grey = decode(png_of(1, 1, 16, 0, two_byte(0xABFF)));
  EXPECT_EQ(grey.pixels, (Bytes{0xAB, 0xAB, 0xAB}));
}

// The transparent grey value is compared with the whole 16-bit sample,
// before the sample is cut to 8 bits.
TEST(PngPixels, GreyTransparencyMatchesTheFullSample) {
  // Both samples are 0x12 after the cut, so a comparison made afterwards would make both pixels
  // transparent; only the first may be.
  const Bytes row = concat(two_byte(0x1234), two_byte(0x1299));
  const Picture pic = decode(png_of(2, 1, 16, 0, row, {chunk("tRNS", two_byte(0x1234))}));
  EXPECT_EQ(pic.channels, 4);
  EXPECT_EQ(pic.pixels, (Bytes{0x12, 0x12, 0x12, 0, 0x12, 0x12, 0x12, 255}));
}

// The second pixel has alpha 0 and still keeps its grey of 200: colour under full transparency is
// neither cleared nor multiplied by the alpha.
TEST(PngPixels, GreyWithAlphaBecomesRgba) {
  const Picture pic = decode(png_of(2, 1, 8, 4, {7, 100, 200, 0}));
  EXPECT_EQ(pic.channels, 4);
  EXPECT_EQ(pic.pixels, (Bytes{7, 7, 7, 100, 200, 200, 200, 0}));
}

TEST(PngPixels, RgbaPassesUnchanged) {
  // The sides differ, 3 by 2, so a swap of width and height would show.
  const Bytes rgba = test::sample_pixels(3, 2, 4);
  const Picture pic = decode(png_of(3, 2, 8, 6, rgba));
  EXPECT_EQ(pic.width, 3);
  EXPECT_EQ(pic.height, 2);
  EXPECT_EQ(pic.channels, 4);
  EXPECT_EQ(pic.pixels, rgba);
}

// --- Identification by content -------------------------------------------------

TEST(ReadPicture, IdentifiesByContentNotByName) {
  test::TempDir dir;
  // A good PNG under a foreign extension must be read, while text under ".png" must fail: the name
  // plays no part in the decision.
  test::write_bytes(dir.path() / "picture.jpg", test::rgb_png(4, 4));
  test::write_bytes(dir.path() / "fake.png", bytes_of("this is text, not a picture"));
  test::write_bytes(dir.path() / "empty.png", {});
  EXPECT_EQ(read_picture(dir.path() / "picture.jpg").pixels, test::sample_pixels(4, 4, 3));
  EXPECT_THROW(read_picture(dir.path() / "fake.png"), ReadError);
  EXPECT_THROW(read_picture(dir.path() / "empty.png"), ReadError);
  // A file that cannot be opened gives the same ReadError as one with bad content, so a caller
  // needs to handle only one type here.
  EXPECT_THROW(read_picture(dir.path() / "missing.png"), ReadError);
}

}  // namespace
}  // namespace velomir
