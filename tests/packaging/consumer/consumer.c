/* A program as a user of the Grayscale library writes it, built against
 * nothing but what a release ships: Grayscale.h and the library to link
 * with. It converts every 24-bit colour in one call and compares each pixel
 * with the conversion written out below; the padding bytes at the end of
 * each row must come back untouched. Exits 0 when everything agrees. */
#include <Grayscale.h>
#include <stdio.h>
#include <stdlib.h>

/* 4099 pixels a row: 12297 bytes, padded with 3 bytes to 12300. */
enum { kWidth = 4099, kColours = 1 << 24, kPadding = 0xA5 };

static int modelGray(int red, int green, int blue) {
    double sum = red * 0.299;
    sum = sum + green * 0.587;
    sum = sum + blue * 0.114;
    return (int)sum;
}

static long colourAt(long row, long x) { return (row * kWidth + x) % kColours; }

int main(void) {
    const long pitch = (3L * kWidth + 3) & ~3L;
    const long height = (kColours + kWidth - 1) / kWidth;
    uint8_t* pixels = malloc((size_t)(pitch * height));
    if (pixels == NULL) {
        fputs("consumer: out of memory\n", stderr);
        return 1;
    }
    for (long row = 0; row < height; ++row) {
        uint8_t* line = pixels + row * pitch;
        for (long x = 0; x < kWidth; ++x) {
            const long colour = colourAt(row, x);
            line[3 * x] = (uint8_t)colour;
            line[3 * x + 1] = (uint8_t)(colour >> 8);
            line[3 * x + 2] = (uint8_t)(colour >> 16);
        }
        for (long byte = 3L * kWidth; byte < pitch; ++byte) line[byte] = kPadding;
    }

    const int32_t result = ConvertToGray(pixels, kWidth, (int32_t)height);

    long wrong = 0;
    for (long row = 0; row < height; ++row) {
        const uint8_t* line = pixels + row * pitch;
        for (long x = 0; x < kWidth; ++x) {
            const long colour = colourAt(row, x);
            const int gray = modelGray((int)(colour >> 16), (int)(colour >> 8) & 0xFF, (int)colour & 0xFF);
            const uint8_t* pixel = line + 3 * x;
            if (pixel[0] != gray || pixel[1] != gray || pixel[2] != gray) {
                if (++wrong <= 5) {
                    fprintf(stderr, "consumer: colour %06lX became %d %d %d, not %d\n", (unsigned long)colour,
                            pixel[2], pixel[1], pixel[0], gray);
                }
            }
        }
        for (long byte = 3L * kWidth; byte < pitch; ++byte) {
            if (line[byte] != kPadding && ++wrong <= 5) {
                fprintf(stderr, "consumer: padding byte %ld of row %ld changed\n", byte, row);
            }
        }
    }
    free(pixels);
    if (result != 1) {
        fprintf(stderr, "consumer: ConvertToGray returned %d, not 1\n", (int)result);
        return 1;
    }
    if (wrong != 0) {
        fprintf(stderr, "consumer: %ld pixels or padding bytes wrong\n", wrong);
        return 1;
    }
    printf("consumer: all %d colours gray as expected\n", kColours);
    return 0;
}
