// Writes the seed corpus of every fuzz target into OUT/<target>/: FITS files
// written by cfitsio (tiny images of each pixel format, plate solutions,
// filters, PixInsight headers) and the small generated star field, a
// catalogue answer, SExtractor catalogue lines, settings files and raw HTTP
// answers. Usage: fuzz_seed_corpus OUT
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "corrupted_tiles/corrupted_tiles.h"
#include "sextractor/catalogue_lines.h"
#include "small_field.h"
#include "support/fits_writer.h"

namespace fs = std::filesystem;
using namespace vellumar::testing;
using vellumar::synthetic::PixelFormat;
using vellumar::synthetic::PlateSolution;

namespace {

fs::path out;

void put(const std::string& target, const std::string& name, const std::string& bytes) {
  fs::create_directories(out / target);
  std::ofstream file(out / target / name, std::ios::binary | std::ios::trunc);
  file << bytes;
  if (!file) throw std::runtime_error("cannot write seed " + target + "/" + name);
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void putFile(const std::vector<std::string>& targets, const std::string& name, const fs::path& from) {
  std::string bytes = slurp(from);
  for (const auto& target : targets) put(target, name, bytes);
}

std::vector<FitsKeyword> plateSolution(bool cdMatrix) {
  std::vector<FitsKeyword> keywords = {
      {"CTYPE1", std::string("RA---TAN"), ""}, {"CTYPE2", std::string("DEC--TAN"), ""},
      {"CRVAL1", 150.0, ""},                   {"CRVAL2", 30.0, ""},
      {"CRPIX1", 2.5, ""},                     {"CRPIX2", 2.0, ""}};
  if (cdMatrix) {
    keywords.push_back({"CD1_1", -3.3e-4, ""});
    keywords.push_back({"CD1_2", 0.0, ""});
    keywords.push_back({"CD2_1", 0.0, ""});
    keywords.push_back({"CD2_2", 3.3e-4, ""});
  } else {
    keywords.push_back({"CDELT1", -3.3e-4, ""});
    keywords.push_back({"CDELT2", 3.3e-4, ""});
    keywords.push_back({"CROTA1", 0.0, ""});
    keywords.push_back({"CROTA2", 0.0, ""});
  }
  return keywords;
}

// Tiny images of every pixel format the program reads and some it refuses.
void tinyImages(const fs::path& scratch) {
  struct Tiny {
    const char* name;
    int bitpix;
    std::vector<FitsKeyword> keywords;
    std::vector<double> stored;
  };
  std::vector<double> ramp = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  std::vector<double> unit = {0, 0.25, 0.5, 1.0, 0.125, 0.75, 0, 0.5, 1, 0, 0.5, 0.99};
  std::vector<Tiny> tiny = {
      {"u16.fit", 16, {{"BZERO", 32768.0, ""}, {"BSCALE", 1.0, ""}, {"FILTER", std::string("Red"), ""}},
       {-32768, -1, 0, 32767, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"u16_32767.fit", 16, {{"BZERO", RawCard{"BZERO   =              32767.0"}, ""}}, ramp},
      {"s16.fit", 16, {{"FILTER", std::string("Green"), ""}}, {-1, -32768, 0, 32767, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"i32.fit", 32, {{"FILTER", std::string("Blue"), ""}}, {-2147483648.0, 2147483647.0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"f32.fit", -32, {{"FILTER", std::string("INFRARED"), ""}}, {0.4999, 1.5, 2.5, -0.5, 3.5, 1e9, 0, 1, 2, 3, 4, 5}},
      {"f64.fit", -64, {}, ramp},
      {"u8.fit", 8, {}, ramp},
      {"bzero_exponent.fit", 16, {{"BZERO", RawCard{"BZERO   =             3.2768E4 / written with an exponent"}, ""}}, ramp},
      {"twice.fit", 16, {{"BZERO", RawCard{"BZERO   = 'text'"}, ""}, {"BZERO", 32768.0, ""}}, ramp},
  };
  auto cd = plateSolution(true);
  tiny.push_back({"pixinsight_f32.fit", -32, cd, unit});
  tiny.back().keywords.push_back({"PROGRAM", std::string("PixInsight 1.8"), ""});
  tiny.push_back({"pixinsight_i32.fit", 32, cd, ramp});
  tiny.back().keywords.push_back({"PROGRAM", std::string("PixInsight 1.8"), ""});
  tiny.push_back({"wcs_cdelt.fit", 16, plateSolution(false), ramp});
  tiny.push_back({"wcs_cd.fit", -32, cd, ramp});

  const std::vector<std::string> fitsTargets = {"fits_header", "pixel_loading", "image_selection"};
  for (auto& t : tiny) {
    FitsImage image;
    image.bitpix = t.bitpix;
    image.width = 4;
    image.height = 3;
    image.stored = t.stored;
    image.keywords = t.keywords;
    fs::path path = scratch / t.name;
    writeFits(path, image);
    putFile(fitsTargets, t.name, path);
  }

  // The forms beyond a primary array: a colour image, an image in the first
  // extension, a tile-compressed one, a header-only plate solution, and
  // plate solutions of other forms.
  struct Form {
    const char* name;
    int bitpix;
    int planes;
    FitsPlacement placement;
    std::vector<FitsKeyword> keywords;
  };
  std::vector<FitsKeyword> sip = cd;
  sip[0].value = std::string("RA---TAN-SIP");
  sip[1].value = std::string("DEC--TAN-SIP");
  sip.insert(sip.end(), {{"A_ORDER", 2ll, ""}, {"A_2_0", 1e-6, ""}, {"B_ORDER", 2ll, ""}, {"B_0_2", 1e-6, ""}});
  std::vector<FitsKeyword> galactic = plateSolution(false);
  galactic[0].value = std::string("GLON-ZEA");
  galactic[1].value = std::string("GLAT-ZEA");
  const std::vector<Form> forms = {
      {"colour_cube.fit", 16, 3, FitsPlacement::primary, cd},
      {"extension.fit", -32, 0, FitsPlacement::extension, cd},
      {"compressed.fits.fz", 16, 0, FitsPlacement::compressed, plateSolution(false)},
      {"sip.fit", 16, 0, FitsPlacement::primary, sip},
      {"galactic_zea.fit", 32, 0, FitsPlacement::primary, galactic},
  };
  for (const Form& f : forms) {
    FitsImage image;
    image.bitpix = f.bitpix;
    image.width = 4;
    image.height = 3;
    image.planes = f.planes;
    image.placement = f.placement;
    image.stored.assign(static_cast<size_t>(12 * std::max(f.planes, 1)), 1.0);
    image.keywords = f.keywords;
    fs::path path = scratch / f.name;
    writeFits(path, image);
    putFile(fitsTargets, f.name, path);
  }
  // Tile-compressed images of every form fpack writes, with and without
  // checksums, and damaged copies of each kind (codes, descriptors, table,
  // tile keywords, a cut file) for the pixel loaders.
  for (int bitpix : {16, -32}) {
    FitsImage image;
    image.bitpix = bitpix;
    image.width = 40;
    image.height = 20;
    for (int i = 0; i < 800; ++i) image.stored.push_back(100 + (i * 37) % 211);
    image.keywords = plateSolution(false);
    const fs::path source = scratch / ("tiles_" + std::to_string(bitpix < 0 ? 32 : bitpix) + ".fit");
    writeFits(source, image);
    uint64_t index = 0;
    for (const vellumar::corrupted::BaseForm& form : vellumar::corrupted::formsFor(bitpix)) {
      for (bool sums : {false, true}) {
        const std::string name = source.stem().string() + "_" + form.name + (sums ? "_sums" : "") + ".fits.fz";
        vellumar::corrupted::compressImage(source, scratch / name, form,
                                           sums ? vellumar::corrupted::Checksums::both : vellumar::corrupted::Checksums::none);
        putFile({"pixel_loading"}, name, scratch / name);
        if (sums) continue;
        for (const std::string& kind : vellumar::corrupted::damageKinds()) {
          vellumar::corrupted::Damage damage;
          put("pixel_loading", kind + "_" + name, vellumar::corrupted::damagedCopy(scratch / name, 7, index++, damage, kind));
        }
      }
    }
  }
  std::vector<std::string> solution = {card("SIMPLE", "T"), card("BITPIX", "8"), card("NAXIS", "0"),
                                       card("IMAGEW", "4"), card("IMAGEH", "3"), card("CTYPE1", "'RA---TAN'"),
                                       card("CTYPE2", "'DEC--TAN'"), card("CRVAL1", "150.0"),
                                       card("CRVAL2", "30.0"), card("CRPIX1", "2.5"), card("CRPIX2", "2.0"),
                                       card("CD1_1", "-3.3E-4"), card("CD2_2", "3.3E-4"), card("END")};
  put("image_selection", "header_only.wcs", headerRecords(solution));
  put("fits_header", "header_only.wcs", headerRecords(solution));

  // Headers cfitsio would not write as they stand.
  put("fits_header", "end_card_36.fit",
      headerRecords({card("SIMPLE", "T"), card("BITPIX", "16"), card("NAXIS", "0")}).substr(0, 2800) +
          std::string("END") + std::string(77, ' '));
  put("fits_header", "endtime.fit",
      headerRecords({card("SIMPLE", "T"), card("BITPIX", "-32"), card("NAXIS", "0"),
                     card("ENDTIME", "'12:00:00'"), card("end")}));
  put("fits_header", "no_end.fit", headerRecords({card("SIMPLE", "T"), card("BITPIX", "16")}));
  put("pixel_loading", "naxis_claims_more.fit",
      headerRecords({card("SIMPLE", "T"), card("BITPIX", "16"), card("NAXIS", "2"), card("NAXIS1", "100000"),
                     card("NAXIS2", "100000"), card("BZERO", "32768"), card("END")}) +
          std::string(2880, '\x7f'));
}

// Plate solutions for the targets that read them: the solvers' and
// observatories' headers of the selection tests, and the headers that
// corrupted wcslib's memory with their siblings (HST's distortion lookup
// tables beside SIP, stray distortion records, negative axis counts), as
// bare cards for the plate-solution target and as tiny images for the
// others.
void plateSolutionHeaders() {
  const fs::path solvers = fs::path(VELLUMAR_SOURCE_DIR) / "tests/selection/solver_headers";
  if (!fs::is_directory(solvers)) throw std::runtime_error("missing fixtures " + solvers.string());
  for (const auto& entry : fs::directory_iterator(solvers)) {
    std::ifstream in(entry.path());
    std::vector<std::string> cards;
    for (std::string line; std::getline(in, line);) cards.push_back(line.append(80, ' ').substr(0, 80));
    cards.push_back(card("END"));
    put("plate_solution", entry.path().stem().string() + ".hdr", headerRecords(cards));
  }

  const std::vector<std::string> tan = {
      card("CTYPE1", "'RA---TAN'"), card("CTYPE2", "'DEC--TAN'"), card("CRVAL1", "150.0"), card("CRVAL2", "30.0"),
      card("CRPIX1", "2.5"),        card("CRPIX2", "2.0"),        card("CD1_1", "-3.3E-4"), card("CD1_2", "0.0"),
      card("CD2_1", "0.0"),         card("CD2_2", "3.3E-4")};
  std::vector<std::string> sip = tan;
  sip[0] = card("CTYPE1", "'RA---TAN-SIP'");
  sip[1] = card("CTYPE2", "'DEC--TAN-SIP'");
  sip.insert(sip.end(), {card("A_ORDER", "2"), card("A_2_0", "1.0E-6"), card("B_ORDER", "2"), card("B_0_2", "1.0E-6")});
  auto plus = [](std::vector<std::string> cards, const std::vector<std::string>& more) {
    cards.insert(cards.end(), more.begin(), more.end());
    return cards;
  };
  std::vector<std::string> lookup;
  for (const char* axis : {"1", "2"}) {
    const std::string j(axis);
    lookup.insert(lookup.end(), {card("CPDIS" + j, "'Lookup'"), card("DP" + j, "'EXTVER: " + j + "'"),
                                 card("DP" + j, "'NAXES: 2'"), card("DP" + j, "'AXIS.1: 1'"),
                                 card("DP" + j, "'AXIS.2: 2'"), card("CPERR" + j, "0.05")});
  }
  lookup.insert(lookup.end(), {card("D2IMEXT", "'jref$d2i.fits'"), card("D2IMDIS2", "'Lookup'"),
                               card("D2IM2", "'EXTVER: 1'"), card("D2IM2", "'NAXES: 1'"), card("D2IM2", "'AXIS.1: 2'")});
  std::vector<std::string> tnx = tan;
  tnx[0] = card("CTYPE1", "'RA---TNX'");
  tnx[1] = card("CTYPE2", "'DEC--TNX'");
  std::vector<std::string> zpx = tan;
  zpx[0] = card("CTYPE1", "'RA---ZPX'");
  zpx[1] = card("CTYPE2", "'DEC--ZPX'");
  const std::vector<std::pair<std::string, std::vector<std::string>>> headers = {
      {"hst_sip_lookup", plus(sip, lookup)},
      {"tan_lookup", plus(tan, lookup)},
      {"stray_naxes", plus(sip, {card("DP1", "'NAXES: 2'")})},
      {"stray_extver", plus(tan, {card("DP2", "'EXTVER: 1'")})},
      {"stray_axis_numbers", plus(sip, {card("DP1", "'AXIS.99: 1'"), card("DQ2", "'AXIS.0: 5'")})},
      {"tpd_function", plus(tan, {card("CPDIS1", "'TPD'"), card("DP1", "'NAXES: 2'"), card("DP1", "'AXIS.1: 1'"),
                                  card("DP1", "'AXIS.2: 2'"), card("DP1", "'TPD.FWD.1: 1.0'")})},
      {"naxis_negative", plus({card("NAXIS", "-2147483649")}, sip)},
      {"wcsaxes_negative", plus({card("WCSAXES", "-2147483649")}, sip)},
      {"wcsaxesa_negative", plus(sip, {card("WCSAXESA", "-2147483649"), card("CTYPE1A", "'RA---TAN'")})},
      {"tnx_cd", plus(tnx, {card("WAT1_001", "'wtype=tnx axtype=ra lngcor = \"3. 3. 3. 2.'")})},
      {"wat_0th_card", plus(tan, {card("WAT1_000", "'w '"), card("WAT2_001", "'wtype=tnx axtype=dec'")})},
      {"zpx_cd", plus(zpx, {card("PV2_1", "1.0"), card("PV2_3", "220.0")})},
  };
  for (const auto& [name, cards] : headers) {
    std::vector<std::string> bare = plus({card("SIMPLE", "T"), card("BITPIX", "16")}, cards);
    bare.push_back(card("END"));
    put("plate_solution", name + ".hdr", headerRecords(bare));
    std::vector<std::string> image = plus({card("SIMPLE", "T"), card("BITPIX", "16"), card("NAXIS", "2"),
                                           card("NAXIS1", "4"), card("NAXIS2", "3")},
                                          cards);
    image.push_back(card("END"));
    const std::string file = headerRecords(image) + std::string(2880, '\0');
    for (const char* target : {"fits_header", "image_selection"}) put(target, name + ".fit", file);
  }
}

void smallFields(const fs::path& scratch) {
  struct Variant {
    const char* name;
    PixelFormat format;
    PlateSolution plate;
    bool pixInsight;
  };
  const Variant variants[] = {
      {"u16", PixelFormat::Unsigned16, PlateSolution::CdeltCrota, false},
      {"s16", PixelFormat::Signed16, PlateSolution::CdeltCrota, false},
      {"i32", PixelFormat::Integer32, PlateSolution::CdeltCrota, false},
      {"f32", PixelFormat::Float32, PlateSolution::CdeltCrota, false},
      {"f32_cd", PixelFormat::Float32, PlateSolution::CdMatrix, false},
      {"pixinsight", PixelFormat::Float32, PlateSolution::CdMatrix, true},
  };
  for (const auto& v : variants) {
    auto options = vellumar::fuzz::smallFieldOptions(v.format);
    options.plateSolution = v.plate;
    options.pixInsight = v.pixInsight;
    options.gaiaAnswer = v.format == PixelFormat::Unsigned16;
    auto field = vellumar::synthetic::generateField(options, scratch / v.name);
    putFile({"calibration"}, std::string("field_") + v.name + ".fit", field.red);
    putFile({"image_selection"}, std::string("field_wcs_") + v.name + ".fit", field.wcs);
    if (v.format == PixelFormat::Unsigned16) {
      putFile({"nomad_parser"}, "small_field_answer.tsv", field.answer);
      putFile({"gaia_answer"}, "small_field_gaia.csv", field.gaiaAnswer);
      putFile({"pixel_loading"}, "field_u16.fit", field.red);
    }
  }
  // The same field as one colour image: each field takes its plane.
  auto options = vellumar::fuzz::smallFieldOptions(PixelFormat::Unsigned16);
  options.colourCube = true;
  auto field = vellumar::synthetic::generateField(options, scratch / "cube");
  putFile({"calibration"}, "field_cube.fit", field.cube);
}

void catalogueAnswers() {
  // The catalogue tests' recorded answer of a real field.
  fs::path recorded = fs::path(VELLUMAR_SOURCE_DIR) / "tests/catalogue/data/m42_nomad.tsv";
  if (!fs::exists(recorded)) throw std::runtime_error("missing fixture " + recorded.string());
  putFile({"nomad_parser"}, "m42_nomad.tsv", recorded);
  put("nomad_parser", "header_only.tsv", std::string(74, '\n'));
  std::string rows;
  for (int i = 0; i < 52; ++i) rows += "#header " + std::to_string(i) + "\n";
  rows += "150.1\t30.1\t1\t2\t3\t4\t5\t6\t7\t8\t9\t17.5\tx\t16.9\tx\t16.5\r\n";
  rows += "150.2\t30.2\t\"q\tq\"\t2\t3\t4\t5\t6\t7\t8\t9\t17.5\tx\t16.9\tx\t16.5\r\n";
  rows += "150.3\t30.3\t1\t\t3\t4\t5\t6\t7\t8\t9\t17.5\tx\t16.9\tx\t16.5\r\n";
  for (int i = 0; i < 20; ++i) rows += "\t \t\n";
  rows += "#END#";
  put("nomad_parser", "edge_rows.tsv", rows);

  // A Gaia answer as a service might write it: quotes, nulls, a byte order
  // mark, columns in another order, proper motions; and a TAP error document.
  put("gaia_answer", "odd_rows.csv",
      "\xEF\xBB\xBF\"R_JKC_MAG\",dec,v_jkc_mag,ra,b_jkc_mag,pmdec,pmra,ref_epoch\r\n"
      "16.6,30.1,17.0,150.1,17.65,10362.4,-801.6,2016.0\r\n"
      "\"16.6\",\"30.2\",17.0,150.2,,,,\r\n"
      "16.6,-89.99,17.0,359.99,17.65,5000,5000,\n"
      "NaN,30.3,17.0,150.3,17.65\n\n");
  put("gaia_answer", "error.xml",
      "<?xml version=\"1.0\"?>\n<VOTABLE version=\"1.4\"><RESOURCE type=\"results\">"
      "<INFO name=\"QUERY_STATUS\" value=\"ERROR\">a &lt; b &#233; <![CDATA[</x>]]></INFO></RESOURCE></VOTABLE>\n");
}

void sextractorCatalogues() {
  std::string text;
  for (const auto& line : catalogueHeader()) text += line + "\n";
  text += sourceLine({}, 1) + "\n";
  text += sourceLine({.flux = 5000, .magErr = 0.08, .x = 40.5, .y = 12.25, .classStar = 0.5, .flags = 3}, 2) + "\r\n";
  text += sourceLine({.flux = 0, .magErr = 0.049, .x = 1, .y = 1, .classStar = 0.81, .flags = 0}, 3) + "\r";
  text += sourceLine({.flux = 1e9, .magErr = 0.01, .x = 3e5, .y = -7, .classStar = 1, .flags = 0}, 4) + "\n";
  text += sourceLine({}, 5).substr(0, 109) + "\n";
  put("sextractor_catalog", "catalogue.txt", text);
  put("sextractor_catalog", "header_only.txt", text.substr(0, text.find(sourceLine({}, 1))));
}

void settingsFiles() {
  put("settings_file", "full.ini",
      "[Vellumar]\r\nlastPath=/tmp/\r\nPhotometricMethod=2\r\ncalibrationMethod=2\r\nserverLoc=3\r\n"
      "GridSize=12\r\nApertureSize=4\r\nMinMag=14\r\nMaxMag=18\r\nMinStarVal=125\r\nMinMag2=15\r\n"
      "MaxMag2=18\r\nMinStarVal2=2000\r\ngreenNomadConstant=0.93\r\nblueNomadConstant=0.88\r\n"
      "serverAddress2=http://127.0.0.1:9/viz-bin/asu-tsv?\r\nwebSite=http://127.0.0.1:9\r\n");
  put("settings_file", "odd.ini",
      "\xEF\xBB\xBF; comment\n[other]\nGridSize=5\n[VELLUMAR]\n  gridsize = ERROR \ncalibrationMethod=3x\n"
      "ApertureSize=-1\nGridSize=99999999999\n[Vellumar]\nserverLoc=9\nno equals sign\n");
  put("settings_file", "empty.ini", "");
}

void httpAnswers() {
  auto answer = [](const std::string& head, const std::string& body) {
    return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  put("http_answer", "message.http", answer("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n",
                                            "//No Message\r\nFirst line\r\nSecond line\r\n"));
  put("http_answer", "update.http",
      answer("HTTP/1.1 200 OK\r\n", " 1.4 \nhttp://127.0.0.1:9/update.zip\nWhat is new.\n"));
  put("http_answer", "chunked.http",
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n1.4\r\n\r\n3\r\nab\n\r\n0\r\n\r\n");
  put("http_answer", "not_found.http", answer("HTTP/1.1 404 Not Found\r\n", "<html>missing</html>"));
  put("http_answer", "redirect.http", "HTTP/1.1 301 Moved\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n");
  put("http_answer", "latin1.http",
      answer("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=ISO-8859-1\r\n", "1.5\n\xE9t\xE9\n\xFF\x00z\n"));
  put("http_answer", "short.http", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this");
  put("http_answer", "no_length.http", "HTTP/1.0 200 OK\r\n\r\n1.0\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seed_corpus OUT\n");
    return 2;
  }
  try {
    out = argv[1];
    fs::path scratch = out / "scratch";
    fs::remove_all(out);
    fs::create_directories(scratch);
    tinyImages(scratch);
    plateSolutionHeaders();
    smallFields(scratch);
    catalogueAnswers();
    sextractorCatalogues();
    settingsFiles();
    httpAnswers();
    fs::remove_all(scratch);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fuzz_seed_corpus: %s\n", e.what());
    return 1;
  }
  return 0;
}
