// The sse2 variant of the strength converter.
#include <immintrin.h>

#include <cstring>

#include "exact_gray.h"
#include "pixel_rows.h"
#include "strength_rows.h"

#pragma GCC target("sse2")

#include "strength_vector_rows.h"

namespace velmora::rows {

const gray::StrengthRowConverter kSse2StrengthRow = strengthBgrxRow<__m128i>;

}  // namespace velmora::rows
