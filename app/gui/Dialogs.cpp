#include "Dialogs.h"

#include <QFileDialog>

#include "FYesNotCancel.h"

std::optional<std::string> QtDialogs::AskOpenFile(QWidget* parent) {
  QFileDialog dialog(parent, "Open", QString(), "Brenmal file  (*.g!s)");
  dialog.setDefaultSuffix("g!s");
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::ReadOnly, true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

std::optional<std::string> QtDialogs::AskSaveFile(QWidget* parent) {
  QFileDialog dialog(parent, "Save project", QString(), "Quorvel32 File (*.g!s)");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // the program gives the extension itself (a name without one gets .g!s)
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

Dialogs::Answer QtDialogs::AskSaveChanges(QWidget* parent) {
  TYesNotCancel dialog(parent);
  switch (dialog.exec()) {
    case TYesNotCancel::kYes: return Answer::Yes;
    case TYesNotCancel::kNo: return Answer::No;
    default: return Answer::Cancel;
  }
}
