#include "Dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "FYesNotCancel.h"
#include "ProjectFile.h"

std::optional<std::string> Dialogs::AskSaveTarget(QWidget* parent, const SaveFileKind& kind) {
  const auto chosen = AskSaveFile(parent, kind);
  if (!chosen) return std::nullopt;
  // the question is about the name that will be written, not the one typed
  return ConfirmedSaveTarget(*chosen, kind.extension,
                             [this, parent](const std::string& path) { return AskReplace(parent, path); });
}

std::optional<std::string> QtDialogs::AskOpenFile(QWidget* parent) {
  QFileDialog dialog(parent, "Open", QString(), "Brenmal file  (*.g!s)");
  dialog.setDefaultSuffix("g!s");
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::ReadOnly, true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

std::optional<std::string> QtDialogs::AskSaveFile(QWidget* parent, const SaveFileKind& kind) {
  QFileDialog dialog(parent, kind.title, QString(), kind.filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The program gives the extension itself and then asks about the name it
  // will really write; the dialog would ask about the name as typed.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

bool QtDialogs::AskReplace(QWidget* parent, const std::string& path) {
  const QString name = QFileInfo(QString::fromStdString(path)).fileName();
  return QMessageBox::question(parent, "Confirm", name + " already exists. Replace?",
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

Dialogs::Answer QtDialogs::AskSaveChanges(QWidget* parent) {
  TYesNotCancel dialog(parent);
  switch (dialog.exec()) {
    case TYesNotCancel::kYes: return Answer::Yes;
    case TYesNotCancel::kNo: return Answer::No;
    default: return Answer::Cancel;
  }
}
