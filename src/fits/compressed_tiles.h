// Tile-compressed images looked at before cfitsio decompresses them.
// cfitsio (4.2) trusts a compressed image's table and codes: a tile whose
// bytes are cut short or damaged makes its Rice, PLIO and HCOMPRESS
// decoders read past the tile's bytes (HCOMPRESS also writes as many pixels
// as the code says), gzip data that end early make it grow its buffer
// without end, and a damaged tile it can decode gives pixels made of
// whatever the damage left. These checks refuse such an image with the
// reason instead, and verify its checksums where it carries them.
#pragma once

#include "fits/cfitsio_file.h"

namespace vellumar {

// checkCompressedTiles: the tile-compressed image at the file's current
// HDU, before its pixels are read. Refused unless
//   - the file holds the whole table and its heap, and the table has a row
//     for every tile of the image;
//   - where the HDU carries DATASUM, its data match it (the header's own
//     CHECKSUM is not looked at: editing a header leaves the pixels as they
//     were);
//   - every tile's data lie within the heap and cfitsio's decoder reads its
//     code within its bytes into exactly the tile's pixels (tile_codes.h);
//     a tile stored uncompressed holds exactly the tile's pixels;
//   - where the HDU carries ZDATASUM and the compression is lossless, the
//     decompressed pixels match it (DATASUM does not see tiles swapped in
//     the table: the sum of the data stays the same).
// Raises OperationError "Cannot read the pixels of "PATH": <reason>" (for
// a tile: "tile N of its compressed image cannot be decompressed: ...",
// tiles numbered from 1 in the order of the table's rows). Reads the file
// only; the file stays at its HDU.
void checkCompressedTiles(CfitsioFile& file);

}  // namespace vellumar
