/* png_oracle.c -- an independent PNG decoder for the tests (libpng). */
#include "support/png_oracle.h"

#include <png.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Decodes a PNG with libpng into a malloc'ed buffer that the caller releases with oracle_free().
   oracle_decode_png() reads the header, lets oracle_transforms() set the pixel format, then sizes
   the buffer from the result and reads the rows. A libpng error comes through this handler, which
   stores the message in the OraclePicture and jumps back to the setjmp in oracle_decode_png(), so
   it never returns to libpng. */
static void oracle_error(png_structp png, png_const_charp message) {
  OraclePicture *out = (OraclePicture *)png_get_error_ptr(png);
  snprintf(out->error, sizeof out->error, "%s", message);
  png_longjmp(png, 1);
}

static void oracle_warning(png_structp png, png_const_charp message) {
  (void)png;
  (void)message;
}

/* Sets the transforms; returns the channel count libpng will deliver. */
static int oracle_transforms(png_structp png, png_infop info, OraclePicture *out) {
  /* Read before png_read_update_info, which changes what info reports to the transformed format;
     the tests need the values from IHDR. */
  out->colour_type = png_get_color_type(png, info);
  out->bit_depth = png_get_bit_depth(png, info);
  out->has_trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (out->colour_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (out->colour_type == PNG_COLOR_TYPE_GRAY && out->bit_depth < 8) {
    png_set_expand_gray_1_2_4_to_8(png);
  }
  /* A truecolour tRNS colour has no effect: not expanded, never alpha. */
  if (out->has_trns && out->colour_type != PNG_COLOR_TYPE_RGB) {
    png_set_tRNS_to_alpha(png);
  }
  if (out->bit_depth == 16) png_set_strip_16(png);
  if (!(out->colour_type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  /* Without this update png_get_channels would give the file's own count, and the pixel buffer
     sized from it could be too small. */
  png_read_update_info(png, info);
  return png_get_channels(png, info);
}

int oracle_decode_png(const char *path, OraclePicture *out) {
  FILE *file;
  png_structp png;
  png_infop info = NULL;
  /* Set after setjmp and read after a longjmp, hence volatile. */
  png_bytep *volatile rows = NULL;
  volatile int ok = 0;

  /* Leaves pixels NULL, so the cleanup may free it even when decoding stops before the malloc. A
     picture still holding pixels must be freed first. */
  memset(out, 0, sizeof *out);
  file = fopen(path, "rb");
  if (file == NULL) {
    snprintf(out->error, sizeof out->error, "cannot open %s", path);
    return 0;
  }
  png = png_create_read_struct(PNG_LIBPNG_VER_STRING, out, oracle_error, oracle_warning);
  if (png != NULL) info = png_create_info_struct(png);
  if (png == NULL || info == NULL) {
    snprintf(out->error, sizeof out->error, "out of memory");
    goto done;
  }
  /* Has to precede the reading calls: an error in any of them resumes here with a nonzero value
     and leaves with ok still 0. */
  if (setjmp(png_jmpbuf(png))) goto done;
  png_init_io(png, file);
  png_read_info(png, info);
  out->channels = oracle_transforms(png, info, out);
  out->width = (int)png_get_image_width(png, info);
  out->height = (int)png_get_image_height(png, info);
  out->pixels = (unsigned char *)malloc((size_t)out->width * out->height * out->channels);
  rows = (png_bytepp)malloc(sizeof(png_bytep) * (size_t)out->height);
  if (out->pixels == NULL || rows == NULL) {
    snprintf(out->error, sizeof out->error, "out of memory");
    goto done;
  }
  for (int y = 0; y < out->height; ++y) {
    rows[y] = out->pixels + (size_t)y * out->width * out->channels;
  }
  png_read_image(png, rows);
  /* Reads on to IEND, so an error in the chunks after the pixels fails the decode too. */
  png_read_end(png, NULL);
  ok = 1;
done:
  free(rows);
  png_destroy_read_struct(png != NULL ? &png : NULL, info != NULL ? &info : NULL, NULL);
  fclose(file);
  if (!ok) {
    free(out->pixels);
    out->pixels = NULL;
  }
  return ok;
}

void oracle_free(OraclePicture *picture) {
  free(picture->pixels);
  picture->pixels = NULL;
}
