// The questions the windows ask the user, behind an interface so that tests
// can answer them.
#pragma once

#include <optional>
#include <string>

class QWidget;

// What a save dialog offers: its title, its filter and the extension that a
// name without a three-character one gets.
struct SaveFileKind {
  const char* title;
  const char* filter;
  const char* extension;
};

inline constexpr SaveFileKind kProjectFileKind{"Save project", "Quorvel32 File (*.g!s)", ".g!s"};

class Dialogs {
 public:
  enum class Answer { Yes, No, Cancel };
  virtual ~Dialogs() = default;
  // A project file to open; nothing when cancelled.
  virtual std::optional<std::string> AskOpenFile(QWidget* parent) = 0;
  // The path the user chose to save to, as typed (no extension added, no
  // question about an existing file); nothing when cancelled.
  virtual std::optional<std::string> AskSaveFile(QWidget* parent, const SaveFileKind& kind) = 0;
  // "<name> already exists. Replace?": true to replace it.
  virtual bool AskReplace(QWidget* parent, const std::string& path) = 0;
  // "Save changes?" with OK, No and Cancel.
  virtual Answer AskSaveChanges(QWidget* parent) = 0;

  // The file a save writes: the chosen path with the kind's extension rule,
  // and when that file exists already, the user agreed to replace it.
  // Nothing when the user cancelled or declined.
  std::optional<std::string> AskSaveTarget(QWidget* parent, const SaveFileKind& kind);
};

// The real dialogs.
class QtDialogs : public Dialogs {
 public:
  std::optional<std::string> AskOpenFile(QWidget* parent) override;
  std::optional<std::string> AskSaveFile(QWidget* parent, const SaveFileKind& kind) override;
  bool AskReplace(QWidget* parent, const std::string& path) override;
  Answer AskSaveChanges(QWidget* parent) override;
};
