#include "fits/planes_at_once.h"

#include <fitsio.h>

#include <algorithm>
#include <new>

#include "core/errors.h"
#include "core/parallel_work.h"
#include "fits/cfitsio_file.h"
#include "fits/pixel_chunks.h"

namespace vellumar {

namespace {

// A piece is at least this many values, so that opening its handle is
// small beside reading it.
constexpr size_t smallestPiece = size_t(1) << 18;

struct Piece {
  size_t request;
  size_t first;  // value index in the plane
  size_t count;
};

}  // namespace

std::vector<PlaneRead> readFloatPlanesAtOnce(const std::vector<PlaneRequest>& requests) {
  std::vector<PlaneRead> reads(requests.size());
  std::vector<std::optional<CfitsioFile>> files(requests.size());
  std::vector<ImageLayout> layouts(requests.size());
  const unsigned cores = fits_is_reentrant() ? usableCores() : 1;

  // Each file opened, its plane found and its memory claimed, the files at
  // once (a tile-compressed image is checked here, once).
  forEachInParallel(requests.size(), cores, [&](size_t r, unsigned) {
    try {
      ImageLayout layout = requests[r].layout ? *requests[r].layout : primaryPlaneLayout(requests[r].path, 1);
      CfitsioFile file = CfitsioFile::openForReading(requests[r].path);
      reads[r].opened = file.identity();
      file.moveToPixels(layout.hdu);
      FloatPlane& plane = reads[r].plane;
      plane.width = layout.width;
      plane.height = layout.height;
      loading::growFor(plane.values, requests[r].path, [&](auto& v) {
        v.resize(static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height));
      });
      layouts[r] = layout;
      files[r].emplace(std::move(file));
    } catch (...) {
      reads[r].failure = std::current_exception();
    }
  });

  // Pieces of whole rows, about as many per plane as there are cores.
  std::vector<Piece> pieces;
  for (size_t r = 0; r < requests.size(); ++r) {
    if (reads[r].failure) continue;
    const size_t width = static_cast<size_t>(layouts[r].width),
                 height = static_cast<size_t>(layouts[r].height);
    size_t rows = std::max<size_t>({1, (height + cores - 1) / cores, smallestPiece / width});
    for (size_t y = 0; y < height; y += rows)
      pieces.push_back({r, y * width, std::min(rows, height - y) * width});
  }
  std::vector<std::exception_ptr> pieceFailures(pieces.size());
  forEachInParallel(pieces.size(), cores, [&](size_t k, unsigned) {
    const Piece& p = pieces[k];
    try {
      CfitsioFile again = files[p.request]->openAgain();
      const ImageLayout& layout = layouts[p.request];
      const size_t planeSize = reads[p.request].plane.values.size();
      int status = 0, anyNull = 0;
      fits_read_img(again.get(), TFLOAT,
                    static_cast<LONGLONG>(layout.plane - 1) * static_cast<LONGLONG>(planeSize) +
                        static_cast<LONGLONG>(p.first) + 1,
                    static_cast<LONGLONG>(p.count), nullptr, reads[p.request].plane.values.data() + p.first,
                    &anyNull, &status);
      again.check(status, "Cannot read the pixels of");
    } catch (...) {
      pieceFailures[k] = std::current_exception();
    }
  });
  // A plane's first failing piece (in file order) is its failure.
  for (size_t k = 0; k < pieces.size(); ++k)
    if (pieceFailures[k] && !reads[pieces[k].request].failure)
      reads[pieces[k].request].failure = pieceFailures[k];
  for (PlaneRead& read : reads)
    if (read.failure) read.plane = FloatPlane{};
  return reads;
}

}  // namespace vellumar
