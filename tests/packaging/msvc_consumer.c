/* A program as Microsoft's tools build it: no C runtime, linked with the
 * archive's Grayscale.lib and a kernel32 import library only. It converts a
 * sweep of colours, with row padding, and ends with exit code 0 when every
 * pixel is what the conversion written out below gives and the padding is
 * untouched, 1 otherwise. */
#include <Grayscale.h>

__declspec(dllimport) void __stdcall ExitProcess(unsigned int exitCode);

/* Microsoft's C runtime defines it for programs that use floating point. */
int _fltused;

/* 7 pixels a row: 21 bytes, padded with 3 bytes to 24. */
enum { kWidth = 7, kPitch = 24, kHeight = 64, kPadding = 0xA5 };

static unsigned char pixels[kPitch * kHeight];

static int modelGray(int red, int green, int blue) {
    double sum = red * 0.299;
    sum = sum + green * 0.587;
    sum = sum + blue * 0.114;
    return (int)sum;
}

/* Spreads the pixels over the whole colour cube, white and black included. */
static unsigned long colourAt(int pixel) {
    return pixel == 0 ? 0xFFFFFFUL : (unsigned long)pixel * 37449UL % 0x1000000UL;
}

void __stdcall start(void) {
    for (int row = 0; row < kHeight; ++row) {
        for (int x = 0; x < kWidth; ++x) {
            const unsigned long colour = colourAt(row * kWidth + x);
            unsigned char* pixel = pixels + row * kPitch + 3 * x;
            pixel[0] = (unsigned char)colour;
            pixel[1] = (unsigned char)(colour >> 8);
            pixel[2] = (unsigned char)(colour >> 16);
        }
        for (int byte = 3 * kWidth; byte < kPitch; ++byte) pixels[row * kPitch + byte] = kPadding;
    }
    int failed = ConvertToGray(pixels, kWidth, kHeight) != 1;
    for (int row = 0; row < kHeight; ++row) {
        for (int x = 0; x < kWidth; ++x) {
            const unsigned long colour = colourAt(row * kWidth + x);
            const int gray = modelGray((int)(colour >> 16), (int)(colour >> 8) & 0xFF, (int)colour & 0xFF);
            const unsigned char* pixel = pixels + row * kPitch + 3 * x;
            failed |= pixel[0] != gray || pixel[1] != gray || pixel[2] != gray;
        }
        for (int byte = 3 * kWidth; byte < kPitch; ++byte) failed |= pixels[row * kPitch + byte] != kPadding;
    }
    ExitProcess(failed ? 1 : 0);
}
