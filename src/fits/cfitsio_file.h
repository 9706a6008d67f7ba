// Files read and written through cfitsio, for the image forms beyond a
// primary array: extensions, tile-compressed images, colour planes, and the
// mono copies of planes. Paths are taken literally (no cfitsio extended
// file-name syntax). Every cfitsio failure raises OperationError with a text
// that names the file and cfitsio's reason; the file is closed when the
// object goes away, on every path.
#pragma once

#include <fitsio.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/file_identity.h"

namespace vellumar {

class CfitsioFile {
 public:
  // Opens the file read-only, at its primary HDU. The file is opened as the
  // other image readers open it (openPlainFile: without waiting, a plain
  // file only) and cfitsio reads that very file, whatever is put at the
  // path meanwhile.
  static CfitsioFile openForReading(const std::filesystem::path& path);
  // Another handle on the very file this one reads, at its current HDU,
  // with cfitsio's state of its own (cfitsio shares one state between two
  // handles of one name): what is done through it leaves this one as it is.
  CfitsioFile openAgain() const;
  // Creates the file: cfitsio writes it in memory, and close() writes it
  // afresh and renames it into place (core/file_replace.h), replacing any file
  // or link of that name, never writing through a link.
  static CfitsioFile create(const std::filesystem::path& path);
  ~CfitsioFile();
  CfitsioFile(CfitsioFile&& other) noexcept;
  CfitsioFile(const CfitsioFile&) = delete;
  CfitsioFile& operator=(const CfitsioFile&) = delete;
  CfitsioFile& operator=(CfitsioFile&&) = delete;

  fitsfile* get() const { return file_; }
  const std::filesystem::path& path() const { return path_; }
  // The file opened for reading, as it was when opened.
  const FileIdentity& identity() const { return identity_; }

  // The number of HDUs in the file.
  int hduCount();
  // Moves to HDU `hdu` (1 the primary); raises when there is none.
  void moveTo(int hdu);
  // Moves to HDU `hdu` to read its pixels: a tile-compressed image is
  // checked first (checkCompressedTiles, fits/compressed_tiles.h) and
  // refused when cfitsio could not decompress it safely.
  void moveToPixels(int hdu);
  // True when the current HDU is an image, plain or tile-compressed.
  bool currentIsImage();
  bool currentIsCompressed();
  // The current HDU's header as 80-character cards, END last; for a
  // tile-compressed image, the header of the image it holds.
  std::vector<std::string> imageHeaderCards();

  // Raises OperationError "<what> \"<path>\": <cfitsio's reason>" unless
  // status is 0.
  void check(int status, const std::string& what) const;
  // Closes a file being written and puts it in place, raising when the last
  // writes fail there.
  void close();

 private:
  CfitsioFile(fitsfile* file, std::filesystem::path path) : file_(file), path_(std::move(path)) {}
  fitsfile* file_ = nullptr;
  std::filesystem::path path_;
  int fd_ = -1;                // a file opened for reading: held while cfitsio reads it
  FileIdentity identity_;      // of that file
  void* memory_ = nullptr;     // a file being created: its bytes, as cfitsio writes them
  size_t memorySize_ = 0;
};

}  // namespace vellumar
