// The questions the windows ask the user, behind an interface so that tests
// can answer them.
#pragma once

#include <optional>
#include <string>

class QWidget;

class Dialogs {
 public:
  enum class Answer { Yes, No, Cancel };
  virtual ~Dialogs() = default;
  // A project file to open; nothing when cancelled.
  virtual std::optional<std::string> AskOpenFile(QWidget* parent) = 0;
  // A path to save the project to; nothing when cancelled.
  virtual std::optional<std::string> AskSaveFile(QWidget* parent) = 0;
  // "Save changes?" with OK, No and Cancel.
  virtual Answer AskSaveChanges(QWidget* parent) = 0;
};

// The real dialogs.
class QtDialogs : public Dialogs {
 public:
  std::optional<std::string> AskOpenFile(QWidget* parent) override;
  std::optional<std::string> AskSaveFile(QWidget* parent) override;
  Answer AskSaveChanges(QWidget* parent) override;
};
