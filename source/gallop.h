#pragma once

#include <algorithm>
#include <iterator>

namespace declsift::source {

// The first element of [first, last) for which `before` is false, where
// `before` holds for a prefix of the range (std::partition_point), found
// from `hint`: the search gallops from there with steps of 1, 2, 4... So
// it costs little when the answer lies near the hint, as it does for
// lookups made in ascending order that keep the last answer as their hint,
// and never more than twice a binary search.
template <typename Iterator, typename Before>
Iterator gallopingPartitionPoint(Iterator first, Iterator last, Iterator hint, Before before) {
  if (hint == last || !before(*hint)) {
    if (hint == first || before(*std::prev(hint))) return hint;
    return std::partition_point(first, hint, before);
  }
  Iterator low = hint;  // before(*low) holds
  typename std::iterator_traits<Iterator>::difference_type step = 1;
  while (last - low > step && before(*(low + step))) {
    low += step;
    step *= 2;
  }
  Iterator high = last - low > step ? low + step : last;
  return std::partition_point(std::next(low), high, before);
}

}  // namespace declsift::source
