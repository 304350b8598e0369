/* png_oracle.h -- an independent PNG decoder for the tests (libpng), with the
 * program's pixel rules applied by libpng's own transforms: palette and low
 * grey depths expanded, tRNS turned into alpha except in truecolour
 * pictures, 16-bit samples cut to their high byte, grey widened to RGB, no
 * gamma handling. */
#ifndef VELOMIR_TESTS_PNG_ORACLE_H
#define VELOMIR_TESTS_PNG_ORACLE_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OraclePicture {
  int width;
  int height;
  int channels;          /* 3 or 4 */
  int colour_type;       /* as in IHDR */
  int bit_depth;         /* as in IHDR */
  int has_trns;          /* the file has a tRNS chunk */
  unsigned char *pixels; /* malloc'ed, width * height * channels */
  char error[256];
} OraclePicture;

/* Decodes the file at `path`; returns 1 on success, 0 with `error` set. */
int oracle_decode_png(const char *path, OraclePicture *out);

/* Frees what oracle_decode_png allocated. */
void oracle_free(OraclePicture *picture);

#ifdef __cplusplus
}
#endif

#endif
