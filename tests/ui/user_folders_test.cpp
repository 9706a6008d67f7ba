// The window over per-user folders, as a system-wide install runs it: the
// settings file in one folder, the working files in another.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include "run/startup.h"
#include "ui_harness.h"

namespace vellumar::testing {
namespace {

TEST(UserFolders, SettingsComeFromAndGoToTheSettingsFolderAndTheWorkFilesStayInTheWorkFolder) {
  ScratchFolder settings, work;
  writeFile(settings.file("VellNOMAD.ini"), "[Vellumar]\nserverLoc=4\nGridSize=14\n");
  writeFile(work.file("wcs_temp_vell.FIT"), "SIMPLE");
  {
    ui::MainWindow window(ProgramFolders{settings.path(), work.path(), shippedFolder()});
    window.state().addresses.webSite = "http://127.0.0.1:" + std::to_string(1);
    StartupOptions options;
    options.fetchNotices = false;
    window.start(options);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.state().settings.serverLoc, 4);
    EXPECT_EQ(window.state().settings.GridSize, 14);
    window.widget<QAction>(Control::HiloHawaii1)->trigger();
    ASSERT_TRUE(window.close());
  }
  EXPECT_NE(readFile(settings.file("VellNOMAD.ini")).find("serverLoc=8\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(work.file("VellNOMAD.ini")));
  EXPECT_FALSE(std::filesystem::exists(work.file("wcs_temp_vell.FIT")));
}

}  // namespace
}  // namespace vellumar::testing
