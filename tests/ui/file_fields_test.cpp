// The four file fields driven as a user does: a path typed into a field is
// taken when the field is left for another control or on Enter, and the file
// dialogs open in the folder last used.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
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
  // Each file field, its slot and the file of the field's kind.
  struct FieldFile {
    Control field;
    int slot;
    fs::path file;
  };
  std::vector<FieldFile> fieldFiles() const {
    return {{Control::Edit1, redIndex, red},
            {Control::Edit2, greenIndex, green},
            {Control::Edit3, blueIndex, blue},
            {Control::Edit5, wcsIndex, wcs}};
  }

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
  for (const FieldFile& f : fieldFiles()) {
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
  // A name that is no file: one message in the user's words, the field
  // keeping the name to be mended; leaving it again repeats nothing.
  const std::string missing = (images.path() / "missing.fit").string();
  type(Control::Edit1, missing);
  QTest::keyClick(field(Control::Edit1), Qt::Key_Tab);
  settle();
  EXPECT_EQ(dialogs->texts(), std::vector<std::string>{"There is no file \"" + missing +
                                                       "\". Type the path of a FITS image into the Red field, "
                                                       "or double-click the field to choose one."});
  EXPECT_EQ(field(Control::Edit1)->text().toStdString(), missing);
  EXPECT_EQ(chosen(redIndex), "");
  field(Control::Edit1)->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(field(Control::Edit1), Qt::Key_Tab);
  settle();
  ASSERT_EQ(dialogs->texts().size(), 1u);

  // The red-file mode's word stays as typed, no file is read.
  type(Control::Edit5, "Using Red File");
  QTest::keyClick(field(Control::Edit5), Qt::Key_Return);
  settle();
  EXPECT_EQ(field(Control::Edit5)->text(), "Using Red File");
  EXPECT_EQ(dialogs->texts().size(), 1u);
  // In it, a typed red image carries the plate solution.
  type(Control::Edit1, red.string());
  QTest::keyClick(field(Control::Edit1), Qt::Key_Return);
  settle();
  EXPECT_EQ(dialogs->texts().size(), 1u);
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

// The ways a user puts text into a field that shows its prompt: each one's
// text is the field's whole text, the prompt gone.
struct FirstEdit {
  const char* name;
  void (*edit)(QLineEdit* field, const QString& text);
};

void PrintTo(const FirstEdit& e, std::ostream* out) { *out << e.name; }

class PromptingField : public FileFields, public ::testing::WithParamInterface<FirstEdit> {};

TEST_P(PromptingField, TheFirstEditTakesThePromptAway) {
  open();
  const QString prompt = "Double click to select image";
  for (const FieldFile& f : fieldFiles()) {
    SCOPED_TRACE(controlName(f.field));
    QLineEdit* edit = field(f.field);
    // A click into the field, between two letters of the prompt, changes
    // nothing yet: the prompt is the field's text.
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(edit->width() / 4, edit->height() / 2));
    settle();
    ASSERT_EQ(edit->text(), prompt);
    ASSERT_GT(edit->cursorPosition(), 0);
    ASSERT_LT(edit->cursorPosition(), prompt.size());
    EXPECT_EQ(port().text(f.field), prompt.toStdString());
    const QString typed = QString::fromStdString(f.file.string());
    GetParam().edit(edit, typed);
    settle();
    EXPECT_EQ(edit->text(), typed);
    EXPECT_TRUE(edit->isModified());
    // Taken when the field is left, as a typed path is.
    QTest::keyClick(edit, Qt::Key_Tab);
    settle();
    EXPECT_EQ(chosen(f.slot), f.file.string());
  }
  EXPECT_TRUE(w<QPushButton>(Control::Button3)->isEnabled());
  EXPECT_EQ(dialogs->texts(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Edits, PromptingField,
    ::testing::Values(
        FirstEdit{"typing", [](QLineEdit* e, const QString& t) { QTest::keyClicks(e, t); }},
        FirstEdit{"eraseThenType",
                  [](QLineEdit* e, const QString& t) {
                    QTest::keyClick(e, Qt::Key_Backspace);
                    EXPECT_EQ(e->text(), "");
                    QTest::keyClicks(e, t);
                  }},
        FirstEdit{"pasteShortcut",
                  [](QLineEdit* e, const QString& t) {
                    QGuiApplication::clipboard()->setText(t);
                    QTest::keySequence(e, QKeySequence::Paste);
                  }},
        // What the context menu's Paste runs.
        FirstEdit{"pasteCommand",
                  [](QLineEdit* e, const QString& t) {
                    QGuiApplication::clipboard()->setText(t);
                    e->paste();
                  }},
        FirstEdit{"pasteOverASelection",
                  [](QLineEdit* e, const QString& t) {
                    QGuiApplication::clipboard()->setText(t);
                    e->setSelection(7, 5);  // "click"
                    e->paste();
                  }},
        FirstEdit{"inputMethod",
                  [](QLineEdit* e, const QString& t) {
                    QInputMethodEvent input;
                    input.setCommitString(t);
                    QApplication::sendEvent(e, &input);
                  }},
        FirstEdit{"drop",
                  [](QLineEdit* e, const QString& t) {
                    QMimeData data;
                    data.setText(t);
                    const QPoint at(e->width() / 2, e->height() / 2);
                    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(e, &enter);
                    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(e, &move);
                    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(e, &drop);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileFields, APromptingFieldLeftEmptyShowsItsPromptAndATypedPathIsTaken) {
  open();
  const std::string prompt = "Double click to select image";
  QLineEdit* edit = field(Control::Edit2);
  // Passing through the field leaves it as it was.
  edit->setFocus(Qt::TabFocusReason);
  QTest::keyClick(edit, Qt::Key_Tab);
  settle();
  EXPECT_EQ(port().text(Control::Edit2), prompt);
  // Typed and erased again: the prompt is back, nothing chosen, no message.
  edit->setFocus(Qt::MouseFocusReason);
  QTest::keyClicks(edit, "/tm");
  for (int i = 0; i < 3; ++i) QTest::keyClick(edit, Qt::Key_Backspace);
  ASSERT_EQ(edit->text(), "");
  QTest::keyClick(edit, Qt::Key_Tab);
  settle();
  EXPECT_EQ(port().text(Control::Edit2), prompt);
  EXPECT_FALSE(edit->isModified());
  EXPECT_EQ(chosen(greenIndex), "");
  // A path typed over the prompt is the chosen file, with Enter too.
  edit->setFocus(Qt::MouseFocusReason);
  edit->end(false);
  QTest::keyClicks(edit, QString::fromStdString(green.string()));
  QTest::keyClick(edit, Qt::Key_Return);
  settle();
  EXPECT_EQ(port().text(Control::Edit2), green.string());
  EXPECT_EQ(chosen(greenIndex), green.string());
  // Emptied after a file was chosen, it stays empty and nothing is chosen.
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClick(edit, Qt::Key_Tab);
  settle();
  EXPECT_EQ(port().text(Control::Edit2), "");
  EXPECT_EQ(chosen(greenIndex), "");
  EXPECT_EQ(dialogs->texts(), std::vector<std::string>{});
}

// The middle button pastes the system's selection where there is one (X11,
// tests/ui runs this under Xvfb too): in place of the prompt. Where there is
// none (the offscreen platform) the click leaves the prompt as it is.
TEST_F(FileFields, AMiddleClickPastesTheSelectionInPlaceOfThePrompt) {
  open();
  QClipboard* clipboard = QGuiApplication::clipboard();
  QLineEdit* edit = field(Control::Edit3);
  const QString path = QString::fromStdString(blue.string());
  if (clipboard->supportsSelection()) clipboard->setText(path, QClipboard::Selection);
  QTest::mouseClick(edit, Qt::MiddleButton, Qt::NoModifier, QPoint(edit->width() / 3, edit->height() / 2));
  settle();
  EXPECT_EQ(edit->text().toStdString(),
            clipboard->supportsSelection() ? path.toStdString() : "Double click to select image");
  QTest::keyClick(edit, Qt::Key_Return);
  settle();
  EXPECT_EQ(chosen(blueIndex), clipboard->supportsSelection() ? blue.string() : "");
  EXPECT_EQ(dialogs->texts(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vellumar::testing
