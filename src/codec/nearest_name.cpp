#include "codec/nearest_name.h"

#include <algorithm>
#include <vector>

namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Edits from a to b, a swap of neighbours counting as one (optimal string alignment).
size_t Distance(std::string_view a, std::string_view b) {
  const size_t n = a.size(), m = b.size();
  std::vector<size_t> d((n + 1) * (m + 1));
  auto at = [&](size_t i, size_t j) -> size_t& { return d[i * (m + 1) + j]; };
  for (size_t i = 0; i <= n; ++i) at(i, 0) = i;
  for (size_t j = 0; j <= m; ++j) at(0, j) = j;
  for (size_t i = 1; i <= n; ++i)
    for (size_t j = 1; j <= m; ++j) {
      const size_t cost = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
      if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) &&
          Lower(a[i - 2]) == Lower(b[j - 1]))
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
    }
  return at(n, m);
}

}  // namespace

std::string NearestName(std::string_view Typed, std::span<const std::string> Known) {
  // A name is meant when at most a third of it (and at least one letter) is wrong.
  std::string best;
  size_t bestDistance = 0;
  for (const std::string& name : Known) {
    const size_t d = Distance(Typed, name);
    const size_t allowed = std::max<size_t>(1, std::max(name.size(), Typed.size()) / 3);
    if (d <= allowed && (best.empty() || d < bestDistance)) {
      best = name;
      bestDistance = d;
    }
  }
  return best;
}
