// The avx2 variant of the strength converter.
#include <immintrin.h>

#include <cstring>

#include "exact_gray.h"
#include "pixel_rows.h"
#include "strength_rows.h"

#pragma GCC target("avx2")

#include "strength_vector_rows.h"

namespace velmora::rows {

const gray::StrengthRowConverter kAvx2StrengthRow = strengthBgrxRow<__m256i>;

}  // namespace velmora::rows
