// The four file fields driven as a user does: a path typed into a field is
// taken when the field is left for another control or on Enter, and the file
// dialogs open in the folder last used.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <deque>
#include <functional>

#include "support/fits_writer.h"
#include "synthetic_sky/synthetic_sky.h"
#include "ui_harness.h"

namespace vellumar::testing {
namespace {

namespace fs = std::filesystem;

// Stands in for the user in front of the real file dialogs: notes the folder
// each one opens in, then picks the next file of its queue, or cancels when
// the queue says nothing.
class FileDialogUser {
 public:
  FileDialogUser() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
  }
  void queue(std::optional<fs::path> file) { answers_.push_back(std::move(file)); }
  const std::vector<std::string>& openedIn() const { return openedIn_; }

 private:
  void poll() {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    openedIn_.push_back(
        fs::path(dialog->directory().absolutePath().toStdString()).lexically_normal().string());
    std::optional<fs::path> file;
    if (!answers_.empty()) {
      file = answers_.front();
      answers_.pop_front();
    }
    if (!file) {
      dialog->reject();
      return;
    }
    dialog->selectFile(QString::fromStdString(file->string()));
    static_cast<QDialog*>(dialog)->accept();
  }
  QTimer timer_;
  std::deque<std::optional<fs::path>> answers_;
  std::vector<std::string> openedIn_;
};

class FileFields : public WindowFixture {
 protected:
  void SetUp() override {
    startFolder = fs::current_path();
    // Small images of every kind the fields take.
    for (const char* name : {"a", "b", "c"}) fs::create_directories(images.file(name));
    red = images.file("a") / "red.fit";
    green = images.file("a") / "green.fit";
    blue = images.file("b") / "blue.fit";
    wcs = images.file("c") / "wcs.fit";
    synthetic::FieldOptions options;
    options.width = 300;
    options.height = 200;
    options.counts.crowded = 0;
    const synthetic::SyntheticField field = synthetic::generateField(options, images.path());
    fs::copy_file(field.red, red);
    fs::copy_file(field.green, green);
    fs::copy_file(field.blue, blue);
    fs::copy_file(field.wcs, wcs);
  }
  // The settings' lastPath moves the working folder; the next test starts
  // where this one did.
  void TearDown() override { fs::current_path(startFolder); }

 public:
  // What the ways of leaving a field (below) use.
  using WindowFixture::settle;
  using WindowFixture::w;
  using WindowFixture::win;
  QLineEdit* field(Control c) { return w<QLineEdit>(c); }
  void type(Control c, const std::string& text) {
    QLineEdit* edit = field(c);
    edit->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(text));
  }
  void doubleClick(Control c) {
    QTest::mouseDClick(field(c), Qt::LeftButton);
    settle();
  }

 protected:
  std::string chosen(int slot) { return state().images.imageInfo[slot].fileName; }

  fs::path startFolder;
  ScratchFolder images;
  fs::path red, green, blue, wcs;
};

// How the user leaves a field after typing, and whether that takes the path.
struct Exit {
  const char* name;
  std::function<void(FileFields&, Control)> leave;
  bool taken;
};

void PrintTo(const Exit& e, std::ostream* out) { *out << e.name; }

class LeavingAField : public FileFields, public ::testing::WithParamInterface<Exit> {};

TEST_P(LeavingAField, TakesTheTypedPathOnlyForAnotherControlOrEnter) {
  open();
  const Exit& exit = GetParam();
  const struct {
    Control field;
    int slot;
    const fs::path& file;
  } fields[] = {{Control::Edit1, redIndex, red},
                {Control::Edit2, greenIndex, green},
                {Control::Edit3, blueIndex, blue},
                {Control::Edit5, wcsIndex, wcs}};
  for (const auto& f : fields) {
    SCOPED_TRACE(controlName(f.field));
    type(f.field, f.file.string());
    exit.leave(*this, f.field);
    settle();
    EXPECT_EQ(chosen(f.slot), exit.taken ? f.file.string() : "");
  }
  EXPECT_EQ(w<QPushButton>(Control::Button3)->isEnabled(), exit.taken);
  EXPECT_EQ(!port().text(Control::raLabel).empty(), exit.taken);
  EXPECT_EQ(dialogs->texts(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Exits, LeavingAField,
    ::testing::Values(
        Exit{"enter", [](FileFields& t, Control c) { QTest::keyClick(t.field(c), Qt::Key_Return); }, true},
        Exit{"tab", [](FileFields& t, Control c) { QTest::keyClick(t.field(c), Qt::Key_Tab); }, true},
        Exit{"clickIntoAnotherField",
             [](FileFields& t, Control) { QTest::mouseClick(t.field(Control::edMinMag), Qt::LeftButton); },
             true},
        // A menu, or another program's window taking the focus (the user
        // fetching a path from elsewhere), is no exit.
        Exit{"menu",
             [](FileFields& t, Control) {
               QMenu* menu = t.w<QMenu>(Control::File1);
               menu->popup(t.win().mapToGlobal(QPoint(0, 0)));
               ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
               menu->hide();
             },
             false},
        Exit{"anotherWindow",
             [](FileFields& t, Control) {
               QWidget other;
               other.show();
               other.activateWindow();
               ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
               other.close();
               t.win().activateWindow();
               ASSERT_TRUE(QTest::qWaitForWindowActive(&t.win()));
             },
             false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileFields, ATypedPathIsCheckedAsTheDialogsChoiceOnceAndTheRedFileWordIsNoPath) {
  open();
  // A name that is no file: the messages the dialog's choice of a vanished
  // file gives, the red field emptied; leaving it again repeats nothing.
  const std::string missing = (images.path() / "missing.fit").string();
  type(Control::Edit1, missing);
  QTest::keyClick(field(Control::Edit1), Qt::Key_Tab);
  settle();
  ASSERT_EQ(dialogs->texts().size(), 3u);
  EXPECT_EQ(dialogs->texts()[0].rfind("Cannot open file \"" + missing + "\"", 0), 0u) << dialogs->texts()[0];
  EXPECT_EQ(dialogs->texts()[2], "function loadFitsheader failed the RED image.");
  EXPECT_EQ(field(Control::Edit1)->text(), "");
  QTest::keyClick(field(Control::Edit1), Qt::Key_Tab);
  settle();
  EXPECT_EQ(dialogs->texts().size(), 3u);

  // The red-file mode's word stays as typed, no file is read.
  type(Control::Edit5, "Using Red File");
  QTest::keyClick(field(Control::Edit5), Qt::Key_Return);
  settle();
  EXPECT_EQ(field(Control::Edit5)->text(), "Using Red File");
  EXPECT_EQ(dialogs->texts().size(), 3u);
  // In it, a typed red image carries the plate solution.
  type(Control::Edit1, red.string());
  QTest::keyClick(field(Control::Edit1), Qt::Key_Return);
  settle();
  EXPECT_EQ(dialogs->texts().size(), 3u);
  EXPECT_FALSE(port().text(Control::raLabel).empty());
}

TEST_F(FileFields, TheDialogsOpenInTheFolderLastUsedInAnyField) {
  // The start: the folder of the last session's red image.
  open("[Vellumar]\nlastPath=" + (images.path() / "c").string() + "/\n");
  FileDialogUser user;
  const std::string a = (images.path() / "a").string(), b = (images.path() / "b").string(),
                    c = (images.path() / "c").string();
  user.queue(red);           // red field: opens in c, picks from a
  user.queue(std::nullopt);  // green: opens in a, cancelled
  user.queue(blue);          // blue: still a, picks from b
  user.queue(std::nullopt);  // plate-solved image: b
  doubleClick(Control::Edit1);
  doubleClick(Control::Edit2);
  doubleClick(Control::Edit3);
  doubleClick(Control::Edit5);
  EXPECT_EQ(user.openedIn(), (std::vector<std::string>{c, a, a, b}));
  EXPECT_EQ(chosen(redIndex), red.string());
  EXPECT_EQ(chosen(blueIndex), blue.string());

  // A typed path counts as the folder used too; a folder gone since sends
  // the dialog back to the start.
  type(Control::Edit2, green.string());
  QTest::keyClick(field(Control::Edit2), Qt::Key_Return);
  user.queue(std::nullopt);
  doubleClick(Control::Edit5);
  fs::remove_all(images.path() / "a");
  user.queue(std::nullopt);
  doubleClick(Control::Edit5);
  EXPECT_EQ(user.openedIn(), (std::vector<std::string>{c, a, a, b, a, c}));
  EXPECT_EQ(dialogs->texts(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vellumar::testing
