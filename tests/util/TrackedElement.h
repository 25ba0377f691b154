// TrackedElement: an array element that counts its assignments and
// destructions, so tests can see when a SharedArray copies or frees.
#ifndef TESTS_UTIL_TRACKEDELEMENT_H
#define TESTS_UTIL_TRACKEDELEMENT_H

#include <vector>

#include "namer/util/SharedArray.h"

// Both counters are static, so every instance adds to the same two totals; tests call
// ResetCounters before the step they measure. Copy construction leaves the counts alone, so only
// operator= shows up in assignments.
struct TrackedElement {
    static inline int assignments = 0;
    static inline int destructions = 0;

    int value = 0;

    TrackedElement() = default;
    explicit TrackedElement(int v) : value(v) {}
    TrackedElement(const TrackedElement& other) : value(other.value) {}
    TrackedElement& operator=(const TrackedElement& other) {
        value = other.value;
        ++assignments;
        return *this;
    }
    ~TrackedElement() { ++destructions; }

    static void ResetCounters() { assignments = destructions = 0; }
};

typedef SharedArray<TrackedElement> TrackedArray;

inline TrackedArray MakeTracked(const std::vector<int>& values) {
    TrackedArray array;
    for (int v : values) {
        // Each temporary TrackedElement(v) is destroyed once Append returns, which adds one to
        // destructions per value. Reset the counters after MakeTracked to count only later steps.
        array.Append(TrackedElement(v));
    }
    return array;
}

inline std::vector<int> ValuesOf(const TrackedArray& array) {
    std::vector<int> values;
    for (uint32_t i = 0; i < array.Count(); ++i) {
        values.push_back(array[i].value);
    }
    return values;
}

#endif
