#include "ui/field_prompts.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>

namespace vellumar::ui {

namespace {

// A key that changes a line edit's text: the erasing keys, the paste and cut
// shortcuts, and a key whose text the line edit takes as typed (its own
// rule: not with Control alone or Control and Shift).
bool editsText(const QKeyEvent* key) {
  if (key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut)) return true;
  if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) return true;
  const QString text = key->text();
  if (text.isEmpty()) return false;
  const Qt::KeyboardModifiers modifiers = key->modifiers();
  const QChar c = text.front();
  if (c.category() == QChar::Other_Format) return true;
  if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) return false;
  return c.isPrint() || c.category() == QChar::Other_PrivateUse ||
         (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

}  // namespace

FieldPrompts::FieldPrompts(QObject* parent) : QObject(parent) {}

void FieldPrompts::watch(QLineEdit* field, const QString& prompt) {
  fields_[field] = {prompt, field->text(), false};
  field->installEventFilter(this);
  connect(field, &QLineEdit::textChanged, this, [this, field](const QString& text) { fields_[field].shown = text; });
  // textEdited comes before textChanged: `shown` is still the text before.
  connect(field, &QLineEdit::textEdited, this, [this, field](const QString& text) {
    Watched& watched = fields_[field];
    if (watched.shown == watched.prompt) keepOnlyTheEdit(field, watched, text);
  });
}

void FieldPrompts::removePrompt(QLineEdit* field, Watched& watched) {
  if (field->text() != watched.prompt || field->isReadOnly()) return;
  // Unmodified and without the prompt: the edit about to act makes the text.
  field->setText(QString());
  watched.removed = true;
}

void FieldPrompts::keepOnlyTheEdit(QLineEdit* field, Watched& watched, const QString& edited) {
  // The edit replaced [start, end) of the prompt and left the cursor at the
  // end of what it put in.
  const QString& prompt = watched.prompt;
  const qsizetype cursor = field->cursorPosition();
  const qsizetype end = prompt.size() - (edited.size() - cursor);
  qsizetype same = 0;
  while (same < std::min(prompt.size(), edited.size()) && prompt[same] == edited[same]) ++same;
  const qsizetype start = std::clamp<qsizetype>(std::min(same, end), 0, cursor);
  const QString kept = edited.mid(start, cursor - start);
  watched.removed = true;
  // Not inside the line edit's own signal: it is still finishing the edit.
  QTimer::singleShot(0, field, [field, kept] {
    field->setText(kept);
    field->setModified(true);
  });
}

bool FieldPrompts::restoreIfEmpty(QLineEdit* field) {
  const auto found = fields_.find(field);
  if (found == fields_.end()) return false;
  Watched& watched = found->second;
  const bool restore = watched.removed && field->text().isEmpty();
  watched.removed = false;
  if (!restore) return false;
  field->setText(watched.prompt);
  field->setModified(false);
  return true;
}

bool FieldPrompts::eventFilter(QObject* watched, QEvent* event) {
  auto* field = qobject_cast<QLineEdit*>(watched);
  const auto found = field ? fields_.find(field) : fields_.end();
  if (found == fields_.end()) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress:
      if (editsText(static_cast<QKeyEvent*>(event))) removePrompt(field, found->second);
      break;
    case QEvent::InputMethod: {
      const auto* input = static_cast<QInputMethodEvent*>(event);
      if (!input->commitString().isEmpty() || !input->preeditString().isEmpty()) removePrompt(field, found->second);
      break;
    }
    case QEvent::Drop:
      if (static_cast<QDropEvent*>(event)->mimeData()->hasText()) removePrompt(field, found->second);
      break;
    case QEvent::MouseButtonRelease: {
      // The middle button pastes the selection where the system has one.
      const QClipboard* clipboard = QGuiApplication::clipboard();
      if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton && clipboard->supportsSelection() &&
          !clipboard->text(QClipboard::Selection).isEmpty())
        removePrompt(field, found->second);
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace vellumar::ui
