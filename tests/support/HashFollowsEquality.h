#pragma once
// Checks that a described record's std::hash agrees with its equality: an equal copy hashes alike, and a value
// with any one described field changed compares unequal and hashes differently, so sets and maps of the record
// tell its values apart field by field.
#include "model/DescribedRecord.h"
#include "support/PerturbedValue.h"

#include <gtest/gtest.h>

#include <functional>

namespace dorvik::test {

template <DescribedRecord T>
void expectHashFollowsEquality(const T& sample) {
    const std::hash<T> hash;
    const T copy = sample;
    EXPECT_EQ(copy, sample);
    EXPECT_EQ(hash(copy), hash(sample));
    forEachField<T>([&](auto field) {
        T changed = sample;
        changed.*field.pointer = perturbedValue(sample.*field.pointer);
        EXPECT_NE(changed, sample) << field.name;
        EXPECT_NE(hash(changed), hash(sample)) << field.name;
    });
}

}  // namespace dorvik::test
