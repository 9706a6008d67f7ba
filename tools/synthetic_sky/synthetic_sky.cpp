#include "synthetic_sky.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <future>
#include <stdexcept>
#include <system_error>

#include <fitsio.h>

#include "fits_output.h"
#include "image_defects.h"
#include "image_render.h"
#include "plate_solution.h"
#include "star_catalogue.h"
#include "star_population.h"

namespace vellumar::synthetic {

namespace {

enum class Channel { Red, Green, Blue, Plate };

// Each image draws its noise from its own stream of the one seed.
std::uint64_t imageSeed(std::uint64_t seed, Channel channel) {
  return seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull * (static_cast<std::uint64_t>(channel) + 1);
}

HeaderKeywords commonKeywords(const FieldOptions& o) {
  HeaderKeywords k = {
      {"OBJECT", std::string("Synthetic field"), "invented stars with known colours"},
      {"CREATOR", std::string("vellumar-synthetic-sky"), "program that wrote the file"},
      {"EXPTIME", 300.0, "exposure time, s"},
  };
  if (o.pixInsight)
    k.push_back({"PROGRAM", std::string("PixInsight 1.8.9"), "data in 0..1 like PixInsight's"});
  if (!o.observationDate.empty())
    k.push_back({"DATE-OBS", o.observationDate, "start of the exposure (UTC)"});
  return k;
}

// "HH MM SS.SS" of a right ascension or "+DD MM SS.S" of a declination,
// degrees given.
std::string sexagesimal(double degrees, bool hours) {
  // Rounded to the last written figure first (0.01 s, 0.1"), so that no
  // field reads 60.
  const double steps = hours ? 360000.0 : 36000.0;  // per hour or per degree
  const long long total = std::llround((hours ? degrees / 15.0 : std::abs(degrees)) * steps);
  const long long perMinute = static_cast<long long>(steps) / 60;
  const long long whole = total / static_cast<long long>(steps);
  const long long minutes = total % static_cast<long long>(steps) / perMinute;
  const double seconds = static_cast<double>(total % perMinute) / (perMinute / 60.0);
  char text[32];
  if (hours)
    std::snprintf(text, sizeof text, "%02lld %02lld %05.2f", whole, minutes, seconds);
  else
    std::snprintf(text, sizeof text, "%c%02lld %02lld %04.1f", degrees < 0 ? '-' : '+', whole, minutes, seconds);
  return text;
}

// What a capture program notes for a plate solver: the pointing and the
// optics of the pixel scale (a 3.76 micrometre pixel, unbinned).
HeaderKeywords hintKeywords(const FieldOptions& o, double middleRa, double middleDec) {
  constexpr double pixelMicrons = 3.76;
  const double focal = 206.264806 * pixelMicrons / o.pixelScale;
  return {
      {"OBJCTRA", sexagesimal(middleRa, true), "pointing, right ascension (hours)"},
      {"OBJCTDEC", sexagesimal(middleDec, false), "pointing, declination (degrees)"},
      {"FOCALLEN", focal, "focal length, mm"},
      {"XPIXSZ", pixelMicrons, "pixel width, micrometres"},
      {"XBINNING", 1ll, "binning"},
  };
}

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw std::runtime_error("Cannot write " + path.string() + ".");
}

}  // namespace

std::string kindName(StarKind kind) {
  switch (kind) {
    case StarKind::Solar:
      return "solar";
    case StarKind::Border:
      return "border";
    case StarKind::OffImage:
      return "off-image";
    case StarKind::OffColour:
      return "off-colour";
    case StarKind::OffMagnitude:
      return "off-magnitude";
    case StarKind::Crowded:
      return "crowded";
    case StarKind::Outlier:
      return "outlier";
  }
  return "unknown";
}

FieldOptions benchmarkField() {
  FieldOptions o;
  o.width = 6000;
  o.height = 4000;
  o.format = PixelFormat::Unsigned16;
  o.counts = {
      .solar = 4000, .border = 150, .offImage = 100, .offColour = 400, .offMagnitude = 250, .crowded = 100};
  return o;
}

int StarCounts::total() const {
  return solar + border + offImage + offColour + offMagnitude + crowded + outlier;
}

SyntheticField generateField(const FieldOptions& options, const std::filesystem::path& folder) {
  checkOptions(options);
  const PlateSolutionModel solution = makePlateSolution(options);
  Projection projection(solution);

  SyntheticField field;
  field.trueGreen = options.trueGreen;
  field.trueBlue = options.trueBlue;
  field.expectedGreenFactor = options.trueGreen * options.greenNomad;
  field.expectedBlueFactor = options.trueBlue * options.blueNomad;
  field.searchRadiusArcmin = searchRadiusArcmin(options);
  field.defaultDeadZone = defaultDeadZone(options);
  const SkyPosition middle = projection.toSky({(options.width + 1) / 2.0, (options.height + 1) / 2.0});
  field.middleRa = middle.ra;
  field.middleDec = middle.dec;
  field.stars = options.listedStars.empty() ? makeStars(options, projection) : makeListedStars(options, projection);
  drawCatalogueAnswers(options, field.stars);

  // The folder is made only once the options are known to make a field.
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder))
    throw std::runtime_error("Cannot create the folder " + folder.string() + ": " +
                             (error ? error.message() : "a file of that name is in the way") + ".");

  const std::string base = options.baseName;
  const std::string suffix = options.layout == ImageLayout::Compressed ? ".fits.fz" : ".fit";
  field.red = folder / (base + "_red" + suffix);
  field.green = folder / (base + "_green" + suffix);
  field.blue = folder / (base + "_blue" + suffix);
  field.wcs = folder / (base + "_wcs" + suffix);
  field.answer = folder / (base + "_nomad.tsv");
  if (options.gaiaAnswer) field.gaiaAnswer = folder / (base + "_gaia.csv");
  if (options.colourCube) field.cube = folder / (base + "_rgb" + suffix);
  if (options.headerOnly != HeaderOnlySolution::None) field.solution = folder / (base + "_solution.wcs");
  if (options.withoutSolution) field.truth = folder / (base + "_truth.wcs");
  if (options.starTable) field.starTable = folder / (base + "_stars.fits");
  // Every image's keywords start with these.
  const auto baseKeywords = [&] {
    HeaderKeywords k = commonKeywords(options);
    if (options.headerHints) {
      const HeaderKeywords hints = hintKeywords(options, field.middleRa, field.middleDec);
      k.insert(k.end(), hints.begin(), hints.end());
    }
    return k;
  };
  // The plate solution's keywords, none for a field without one.
  const auto solutionKeywords = [&](const PlateSolutionModel& model) {
    return options.withoutSolution ? HeaderKeywords{} : plateSolutionKeywords(model);
  };

  // The images are drawn and written side by side, one thread each (cfitsio
  // is built reentrant; each thread has its own file).
  const StoredFormat format{options.format, options.unsignedZero, options.pixInsight, options.normalised,
                            options.gain,   options.layout};
  const auto render = [&](Channel channel, const SkyModel& sky, const std::vector<StarImage>& drawn) {
    std::vector<float> adu =
        renderImage(options.width, options.height, sky, options.fwhm, drawn, imageSeed(options.seed, channel));
    if (options.clipLevel > 0) {
      const float clip = static_cast<float>(options.clipLevel);
      for (float& v : adu) v = std::min(v, clip);
    }
    blankPixels(options, adu);
    return adu;
  };
  // Each image's pixels just outside 0..1 are chosen from its own stream.
  const auto outside = [&](Channel channel, const std::vector<float>& adu) {
    return outsideUnitPixels(options, adu, imageSeed(options.seed, channel));
  };
  const auto writeImage = [&](const std::filesystem::path& path, Channel channel, SkyModel sky,
                              std::vector<StarImage> drawn, HeaderKeywords keywords) {
    const std::vector<float> adu = render(channel, sky, drawn);
    const StoredPixels given = outside(channel, adu);
    writeFitsImage(path, format, options.width, options.height, {&adu}, keywords, {&given});
  };
  // The images are written side by side; cfitsio sets itself up on its
  // first file, unguarded, so it is set up here first.
  fits_init_cfitsio();
  std::vector<std::future<void>> images;
  // The colour images' drawings and keywords, kept for the colour cube.
  std::vector<std::pair<SkyModel, std::vector<StarImage>>> colourDrawings;
  HeaderKeywords cubeKeywords = baseKeywords();

  struct ChannelImage {
    Channel channel;
    const std::filesystem::path* path;
    const char* filter;
    double sky;
  };
  const ChannelImage colours[] = {{Channel::Red, &field.red, "Red", options.skyRed},
                                  {Channel::Green, &field.green, "Green", options.skyGreen},
                                  {Channel::Blue, &field.blue, "Blue", options.skyBlue}};
  for (const ChannelImage& c : colours) {
    std::vector<StarImage> drawn(field.stars.size());
    for (std::size_t i = 0; i < field.stars.size(); ++i) {
      const SyntheticStar& s = field.stars[i];
      const double flux = c.channel == Channel::Red     ? s.redFlux
                          : c.channel == Channel::Green ? s.greenFlux
                                                        : s.blueFlux;
      drawn[i] = {s.rgbX, s.rgbY, flux};
    }
    HeaderKeywords keywords = baseKeywords();
    keywords.push_back({"FILTER", std::string(c.filter), "colour filter"});
    if (options.plateSolveColours) {
      const HeaderKeywords own =
          solutionKeywords(options.mirrorRgb ? mirroredRows(solution, options.height) : solution);
      keywords.insert(keywords.end(), own.begin(), own.end());
      if (c.channel == Channel::Red) cubeKeywords.insert(cubeKeywords.end(), own.begin(), own.end());
    }
    const SkyModel sky{c.sky, options.skyGradient, options.noise};
    if (options.colourCube) colourDrawings.push_back({sky, drawn});
    images.push_back(
        std::async(std::launch::async, writeImage, *c.path, c.channel, sky, std::move(drawn), std::move(keywords)));
  }

  // The colour cube: the three colour images again, drawn from the same
  // seeds, as the planes of one image.
  if (options.colourCube) {
    images.push_back(std::async(std::launch::async, [&, drawings = std::move(colourDrawings),
                                                     keywords = std::move(cubeKeywords)] {
      const std::vector<float> red = render(Channel::Red, drawings[0].first, drawings[0].second);
      const std::vector<float> green = render(Channel::Green, drawings[1].first, drawings[1].second);
      const std::vector<float> blue = render(Channel::Blue, drawings[2].first, drawings[2].second);
      const StoredPixels givenRed = outside(Channel::Red, red), givenGreen = outside(Channel::Green, green),
                         givenBlue = outside(Channel::Blue, blue);
      writeFitsImage(field.cube, format, options.width, options.height, {&red, &green, &blue}, keywords,
                     {&givenRed, &givenGreen, &givenBlue});
    }));
  }

  if (options.withoutSolution) {
    HeaderKeywords keywords = commonKeywords(options);
    keywords.push_back({"IMAGEW", static_cast<long long>(options.width), "width of the image"});
    keywords.push_back({"IMAGEH", static_cast<long long>(options.height), "height of the image"});
    const HeaderKeywords plate = plateSolutionKeywords(solution);
    keywords.insert(keywords.end(), plate.begin(), plate.end());
    writeHeaderOnly(field.truth, keywords);
  }
  if (options.starTable) writeStarTable(field.starTable, field.stars);

  if (options.headerOnly != HeaderOnlySolution::None) {
    HeaderKeywords keywords = commonKeywords(options);
    if (options.headerOnly == HeaderOnlySolution::WithSize) {
      keywords.push_back({"IMAGEW", static_cast<long long>(options.width), "width of the solved image"});
      keywords.push_back({"IMAGEH", static_cast<long long>(options.height), "height of the solved image"});
    }
    const HeaderKeywords plate = plateSolutionKeywords(solution);
    keywords.insert(keywords.end(), plate.begin(), plate.end());
    writeHeaderOnly(field.solution, keywords);
  }

  // The plate-solved image: the mean of the three channels, not mirrored.
  {
    std::vector<StarImage> drawn(field.stars.size());
    for (std::size_t i = 0; i < field.stars.size(); ++i) {
      const SyntheticStar& s = field.stars[i];
      drawn[i] = {s.wcsX - 1.0, s.wcsY - 1.0, (s.redFlux + s.greenFlux + s.blueFlux) / 3.0};
    }
    HeaderKeywords keywords = baseKeywords();
    const HeaderKeywords plate = solutionKeywords(solution);
    keywords.insert(keywords.end(), plate.begin(), plate.end());
    const SkyModel sky{(options.skyRed + options.skyGreen + options.skyBlue) / 3.0, options.skyGradient,
                       options.noise / std::sqrt(3.0)};
    images.push_back(std::async(std::launch::async, writeImage, field.wcs, Channel::Plate, sky,
                                std::move(drawn), std::move(keywords)));
  }
  // Wait for all four, then report the first failure.
  std::exception_ptr failure;
  for (auto& image : images) {
    try {
      image.get();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);

  writeText(field.answer, nomadAnswer(field.stars, field.middleRa, field.middleDec, field.searchRadiusArcmin));
  if (options.gaiaAnswer) writeText(field.gaiaAnswer, gaiaAnswer(field.stars));
  return field;
}

}  // namespace vellumar::synthetic
