// Tests run once for every variant of a routine: each variant is a test
// result of its own, named after it, and a variant that this CPU or its
// operating system cannot run is reported as skipped, with its name.
//
//     class GrayBgrx : public VariantTest<RowConverter> {};
//     TEST_P(GrayBgrx, ...) { variant()(pixels, count); ... }
//     INSTANTIATE_TEST_SUITE_P(Variants, GrayBgrx, everyVariant(bgrxRowConverterVariants()), VariantName());
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "variant_dispatch.h"

namespace velmora::test {

template <typename Function>
class VariantTest : public ::testing::TestWithParam<Variant<Function>> {
protected:
    void SetUp() override {
        if (!this->GetParam().supportedByThisCpu) {
            GTEST_SKIP() << this->GetParam().name << " is not run by this CPU and system";
        }
    }

    Function variant() const { return this->GetParam().function; }
    const char* variantName() const { return this->GetParam().name; }
};

// The same with `Dispatch` pinned to the test's variant while it runs, so that
// the public entry choosing through that dispatch runs the variant.
template <typename Function, VariantDispatch<Function>& (*Dispatch)()>
class PinnedVariantTest : public VariantTest<Function> {
protected:
    void SetUp() override {
        VariantTest<Function>::SetUp();
        if (::testing::Test::IsSkipped()) return;
        ASSERT_TRUE(Dispatch().pin(this->GetParam().name)) << this->GetParam().name;
    }

    void TearDown() override { Dispatch().unpin(); }
};

template <typename Function>
auto everyVariant(std::span<const Variant<Function>> variants) {
    return ::testing::ValuesIn(variants.begin(), variants.end());
}

// Names each test after its variant.
struct VariantName {
    template <typename Function>
    std::string operator()(const ::testing::TestParamInfo<Variant<Function>>& info) const {
        return info.param.name;
    }
};

}  // namespace velmora::test
