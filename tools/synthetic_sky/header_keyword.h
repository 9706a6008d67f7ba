// One FITS header keyword as the generator writes it.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace vellumar::synthetic {

struct HeaderKeyword {
  std::string name;
  std::variant<std::string, double, long long> value;
  std::string comment;
};

using HeaderKeywords = std::vector<HeaderKeyword>;

}  // namespace vellumar::synthetic
