// The prompt of the file fields ("Double click to select image") is the
// field's text, as the logic reads it, until the user edits the field: the
// first edit (a key, a paste, a drop, an input method's text) takes the
// prompt away before it acts, so that what the user types or pastes is the
// field's whole text. A field whose prompt was taken away and that is left
// empty shows its prompt again.
#pragma once

#include <QObject>
#include <QString>
#include <map>

class QLineEdit;

namespace vellumar::ui {

class FieldPrompts : public QObject {
  Q_OBJECT
 public:
  explicit FieldPrompts(QObject* parent);

  // `field` shows `prompt` whenever its text is the prompt.
  void watch(QLineEdit* field, const QString& prompt);

  // The user has left `field` (for another control, or with Enter): when its
  // prompt was taken away since it was last left and it is empty now, it
  // shows the prompt again, unmodified, and this gives true.
  bool restoreIfEmpty(QLineEdit* field);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Watched {
    QString prompt;
    QString shown;         // the text before the edit under way
    bool removed = false;  // the prompt was taken away since the field was last left
  };
  // Takes the prompt away when the field shows it.
  void removePrompt(QLineEdit* field, Watched& watched);
  // An edit that came another way (the context menu's Paste): the text it
  // put into the prompt is kept, the prompt around it goes.
  void keepOnlyTheEdit(QLineEdit* field, Watched& watched, const QString& edited);

  std::map<QLineEdit*, Watched> fields_;
};

}  // namespace vellumar::ui
