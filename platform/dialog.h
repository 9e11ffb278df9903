#pragma once

#include <cstdint>
#include <string>

/// What the chooser hands the file-open dialog, and what the dialog writes back.
struct file_dialog {
  const char* filters = nullptr;      ///< pairs of display text and patterns ("*.jpg *.jpe"), each
                                      ///< zero-terminated, the table ended by an empty text
  const char* file = nullptr;         ///< the initial file name, such as "*.jp*"
  const char* initial_dir = nullptr;  ///< the folder the dialog opens in; null for its default
  const char* title = nullptr;
  bool multi_select = false;  ///< several files may be chosen at once
  uint16_t file_offset = 0;   ///< written on success: where the first name starts in the choice
  bool exact_names = false;   ///< written on success: the names are files, not patterns (true for
                              ///< a graphical dialog's, false for what was typed at the console)
};

/// Shows a file-open dialog. Returns false when the user cancelled or no dialog could be shown.
/// Otherwise `choice` holds one of two forms, with `file_offset` at its first name: the full path
/// of the one chosen file, zero-terminated (the byte before the name is a "/"); or the folder,
/// zero-terminated, then each chosen name, zero-terminated, then an empty text (the byte before
/// the first name is the folder's terminator). A graphical dialog (zenity, else kdialog) is used
/// when a display is available, else the console: the title and a prompt for a file name or
/// pattern, counted from the current folder.
bool open_file_dialog_posix(file_dialog& dialog, std::string& choice);

/// The dialog the chooser shows; tests point it at a scripted one.
extern bool (*open_file_dialog)(file_dialog& dialog, std::string& choice);

/// The console's form of the dialog, used where no graphical one can be shown.
bool console_file_dialog(file_dialog& dialog, std::string& choice);
