#pragma once
// Points, gems and hit points come from content values; adding them must
// never overflow, so sums stop at the ends of the int range.
#include <climits>

inline int saturatingAdd(int a, int b) {
    int r = 0;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT_MAX : INT_MIN;
    return r;
}

inline int saturatingSub(int a, int b) {
    int r = 0;
    if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? INT_MAX : INT_MIN;
    return r;
}
