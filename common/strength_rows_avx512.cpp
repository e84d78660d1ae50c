// The avx512 variant of the strength converter.
#include "pixel_rows.h"

// GCC 12 takes the deliberately undefined start values inside some AVX-512
// intrinsics for uninitialised variables.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

#include <cstring>

#include "exact_gray.h"
#include "strength_rows.h"

#pragma GCC target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi,avx512vnni")

#include "strength_vector_rows.h"

namespace velmora::rows {

const gray::StrengthRowConverter kAvx512StrengthRow = strengthBgrxRow<__m512i>;

}  // namespace velmora::rows
