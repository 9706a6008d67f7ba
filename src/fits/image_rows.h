// Rows of the primary image of a FITS file read through cfitsio, for a
// measurement that needs only a part of an image (the stars' width): no
// load of the whole image, and any pixel form cfitsio reads.
#pragma once

#include <filesystem>
#include <vector>

namespace vellumar {

struct PrimaryImageSize {
  long width = 0;   // NAXIS1
  long height = 0;  // NAXIS2
};

// primaryImageSize: NAXIS1 and NAXIS2 of the primary image (a third axis,
// planes, is not counted). Raises OperationError naming the file when it
// cannot be read or its primary header holds no image of two or three axes.
PrimaryImageSize primaryImageSize(const std::filesystem::path& path);

// readPrimaryImageRows: rows firstRow .. firstRow + rows - 1 (row 0 first
// stored) of the primary image's first plane as physical values (BZERO and
// BSCALE applied), blank pixels (BLANK, NaN) as NaN; width * rows values,
// row by row. Each call opens the file afresh, so calls may run on several
// threads at once. Raises OperationError naming the file.
std::vector<float> readPrimaryImageRows(const std::filesystem::path& path, long firstRow, long rows);

}  // namespace vellumar
