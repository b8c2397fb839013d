// Display rows in the order an interlaced frame of each height (0 to 10) stores them, written
// out by hand from the format's four passes: every 8th row from row 0, every 8th from 4, every
// 4th from 2, every 2nd from 1.
#ifndef GIFDEC_TESTS_SUPPORT_INTERLACED_FILL_ORDER_H
#define GIFDEC_TESTS_SUPPORT_INTERLACED_FILL_ORDER_H

#include <vector>

namespace testhost {

inline const std::vector<std::vector<int>> kInterlacedFillOrder = {
    {},
    {0},
    {0, 1},
    {0, 2, 1},
    {0, 2, 1, 3},
    {0, 4, 2, 1, 3},
    {0, 4, 2, 1, 3, 5},
    {0, 4, 2, 6, 1, 3, 5},
    {0, 4, 2, 6, 1, 3, 5, 7},
    {0, 8, 4, 2, 6, 1, 3, 5, 7},
    {0, 8, 4, 2, 6, 1, 3, 5, 7, 9},
};

} // namespace testhost

#endif
