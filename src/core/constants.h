// Fixed indices of the per-image and per-family tables, and the mode codes.
#pragma once

namespace vellumar {

// Image slots. Per-channel tables run 1..3, per-image tables 1..4; every loop
// over the channels runs from red to blue.
inline constexpr int redIndex = 1;
inline constexpr int greenIndex = 2;
inline constexpr int blueIndex = 3;
inline constexpr int wcsIndex = 4;

// Settings families.
inline constexpr int classicSettings = 1;
inline constexpr int sextractorSettings = 2;

// PhotometricMethod: 1 "Use Local Background"; the only other value is 2,
// "Star Centers Only".
inline constexpr int localBackground = 1;
inline constexpr int starCentersOnly = 2;

// The catalogue mode: the NOMAD colour window and star-table layout.
inline constexpr int nomadMode = 2;

// Pixel-format codes.
inline constexpr int formatUnsupported = 0;
inline constexpr int formatUnsigned16 = 1;
inline constexpr int formatFloat32 = 2;
inline constexpr int formatInteger32 = 3;
inline constexpr int formatSigned16 = 4;
// Formats beyond the first four, read through cfitsio with BZERO and BSCALE
// applied: 8-bit, 16-bit with any other scaling, 64-bit integers, 64-bit
// floating point.
inline constexpr int formatUnsigned8 = 5;
inline constexpr int formatScaled16 = 6;
inline constexpr int formatInteger64 = 7;
inline constexpr int formatFloat64 = 8;

// A channel's saturation level when none applies: no pixel reaches it.
inline constexpr long long noSaturationLevel = 0x7fffffffffffffffLL;

// A floating-point keyword that is absent or not a number reads as this;
// anything above 19000 is taken as missing.
inline constexpr float missingKeywordValue = 20000.0f;
inline constexpr float missingKeywordLimit = 19000.0f;

}  // namespace vellumar
