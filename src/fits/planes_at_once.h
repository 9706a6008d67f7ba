// Several image planes read at once, each cut into pieces of whole rows read
// on every core through cfitsio handles of their own on the very file opened
// first (CfitsioFile::openAgain). The values are those readFloatPlane gives.
#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/records.h"
#include "fits/float_planes.h"

namespace vellumar {

// One plane to read: the plane a chosen image's layout names or, without
// one, the first plane of the file's primary image (readFloatPlane's two
// forms).
struct PlaneRequest {
  std::filesystem::path path;
  std::optional<ImageLayout> layout;
};

// What became of one request: its plane and the identity of the file read,
// or the OperationError readFloatPlane would have raised for it.
struct PlaneRead {
  FloatPlane plane;
  FileIdentity opened;
  std::exception_ptr failure;
};

// Reads every request, the requests at once and each in pieces on every
// core (one piece at a time where cfitsio is not built for threads). Never
// raises for a request: its failure is kept in its PlaneRead, so that the
// caller reports them in its own order.
std::vector<PlaneRead> readFloatPlanesAtOnce(const std::vector<PlaneRequest>& requests);

}  // namespace vellumar
