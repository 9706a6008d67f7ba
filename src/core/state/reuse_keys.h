// What a run may take over from the previous one: the keys of the files the
// catalogue answer, SExtractor's catalogues and the loaded pixels were made
// for, and the files as this window last wrote them.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "core/file_identity.h"
#include "core/private_folder.h"

namespace vellumar {

struct ReuseKeys {
  // fileSetKey of the images SExtractor's catalogues were made for; written
  // by the SExtractor runs, cleared at start-up.
  std::string sexFileSet;
  // The query the saved catalogue answer holds; written by the download.
  std::string lastDownloadKey;
  // fileSetKey of the images whose pixels imageData holds; written by the
  // loaders (fits) and the measurement images (sextractor), cleared at
  // start-up and when a load begins.
  std::string pixelFileSet;
  // The catalogue answer and SExtractor's catalogues "r.txt", "g.txt",
  // "b.txt" (by channel) as this window last wrote them (the download, the
  // SExtractor runs). Another window or script working in the same program
  // folder may have replaced them since: then they are made again rather
  // than taken over.
  std::optional<FileIdentity> answerFile;
  std::array<std::optional<FileIdentity>, 4> sextractorCatalogueFiles;
  // The folder of this window's own in the program's folder where SExtractor
  // writes its catalogues and from which they are read: made afresh (mode
  // 0700) by each set of SExtractor runs, removed with the window. None
  // before the first runs.
  std::shared_ptr<PrivateFolder> sextractorFolder;
};

}  // namespace vellumar
