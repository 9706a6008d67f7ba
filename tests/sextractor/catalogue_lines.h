// Catalogue lines laid out as SExtractor writes them with the shipped
// configuration: NUMBER, FLUX_AUTO, MAG_AUTO, MAGERR_AUTO, X_IMAGE, Y_IMAGE,
// FLUXERR_AUTO, FLUX_RADIUS, CLASS_STAR, A_IMAGE, FLAGS in widths 10, 12, 8,
// 8, 11, 11, 12, 10, 6, 9, 3, one blank between: 110 characters.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vellumar::testing {

struct SourceFields {
  double flux = 10000;
  double magErr = 0.01;
  double x = 100;
  double y = 100;
  double classStar = 0.95;
  int flags = 0;
};

inline std::string sourceLine(const SourceFields& s, int number = 1) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "%10d %12.1f %8.4f %8.4f %11.4f %11.4f %12.3f %10.3f %6.3f %9.3f %3d",
                number, s.flux, -10.0, s.magErr, s.x, s.y, 100.0, 1.5, s.classStar, 1.7, s.flags);
  return buffer;
}

// The 11 header lines, one per parameter.
inline std::vector<std::string> catalogueHeader() {
  const char* names[] = {"NUMBER",       "FLUX_AUTO",   "MAG_AUTO",   "MAGERR_AUTO", "X_IMAGE", "Y_IMAGE",
                         "FLUXERR_AUTO", "FLUX_RADIUS", "CLASS_STAR", "A_IMAGE",     "FLAGS"};
  std::vector<std::string> lines;
  for (int i = 0; i < 11; ++i) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "#%4d %-22s", i + 1, names[i]);
    lines.push_back(buffer);
  }
  return lines;
}

// The line with the text written over it from the 1-based position first.
inline std::string overwrite(std::string line, size_t first, const std::string& text) {
  line.replace(first - 1, text.size(), text);
  return line;
}

}  // namespace vellumar::testing
