#pragma once

#include <algorithm>
#include <vector>

namespace bench {

// The middle of the measured rounds: one slow round on a shared machine does not move it.
inline double Median(std::vector<double> values) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace bench
