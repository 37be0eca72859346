// Project files (extension g!s): the user's input as plain text lines, the
// current format "160322" and the five older formats the program still opens,
// and the file I/O around them. Window-free: the main-window model decides
// what an opened file does to the editors.
//
// Layout of "160322":
//   g!s
//   160322
//   <kind code>        4 x (1 for R^3, 0 for R^4) + inputKind: 0 1 2 4 5 6
//   then for 1-forms and rays: the lines of ConstraintsEditor1;
//   for Dirichlet input: "#0" Q form, "#1" base point, "#2" word length,
//   "#3" generating matrices, "#4" conjugating matrix up to the end.
//   A field line equal to a marker is written with a leading blank, which
//   the input parser passes over, so that it does not end its section.
//   An empty Q form, base point, word length or conjugating matrix is written
//   as a line holding one blank, so every marker has a line after it.
//
// How read texts come back (the editors receive them like this):
//   - ConstraintsEditor1, and the legacy GenMatrixEditor lines: the file lines
//     joined with "\n", no line end after the last one.
//   - The "160322" Dirichlet sections: the section's lines joined without any
//     separator (a Q form typed on three lines comes back as one line). The
//     input parser skips line breaks, so it reads the same numbers either way.
//   - Single lines of the older Dirichlet layouts: the line as it stands.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AppTypes.h"

inline constexpr const char* kProjectHeader = "g!s";
inline constexpr const char* kProjectVersion = "160322";
inline constexpr const char* kProjectExtension = ".g!s";

// The part of the window's state that a project file holds.
struct ProjectInput {
  int32_t inputKind = kHyperplanes;
  int32_t coordHigh = 3;  // 3 = R^4, 2 = R^3
  InputTexts texts;
};

// The lines of the current version for this input. Multi-line editor texts
// (line ends "\n", "\r\n" or "\r") become one file line per text line; the
// entries themselves never hold a line end.
std::vector<std::string> FillStringList(const ProjectInput& input);

struct ProjectRead {
  bool ok = false;
  std::string error;        // for the status bar when !ok
  std::string fileVersion;  // line 2 as read
  ProjectInput input;       // see the flags below for what is meaningful
  // The editor texts the file provides, indexed by Editor. An editor whose
  // flag is false keeps what the user typed. Only a "160322" Dirichlet file
  // provides a conjugating matrix; the window empties ConjEdit for every
  // other file, so that an old matrix does not conjugate the new input.
  bool setsTexts[6] = {};
  // inputKind is set by every file that reads; the dimension is not set by a
  // "030904" file nor by a "101008" file without vector lines, and the
  // window then keeps its own.
  bool setsCoordHigh = false;

  bool Sets(Editor e) const { return setsTexts[static_cast<int>(e)]; }
};

// Reads the lines of a project file of the current or an older version.
// All or nothing: on any error ok is false, error says why and input holds
// nothing from the file.
ProjectRead ReadProjectLines(const std::vector<std::string>& lines);

// Reads a project file whole, as LoadTextFile gives it; the same result as
// ReadProjectLines(SplitLines(text)). The vectors of a file of 1-forms or
// rays become the editor text where they stand in text, without a copy per
// line.
ProjectRead ReadProjectText(std::string text);

// Splits a text into lines at "\r\n", "\n" or "\r". A line end at the very
// end does not start another line, so "" gives no lines and "a\n" one.
std::vector<std::string> SplitLines(const std::string& text);

// The largest project file that is opened.
inline constexpr int64_t kMaxProjectFileBytes = int64_t{1} << 30;

// Loads a regular text file of at most kMaxProjectFileBytes as it is, but
// for a leading UTF-8 byte order mark, which is dropped. Devices, pipes and
// folders are refused without reading a byte. False with a readable error
// text; an allocation failure propagates as std::bad_alloc.
bool LoadTextFile(const std::string& path, std::string& text, std::string& error);
// The same as lines (any line end).
bool LoadTextFile(const std::string& path, std::vector<std::string>& lines, std::string& error);

// Writes the lines, each followed by "\n", to path; a symbolic link is
// followed to the file it names. The file keeps its permission bits, owner,
// group and hard links, and a file that its user may not write is refused.
// The lines go into a new temporary file beside the old one that then
// replaces it, so that a failed save leaves the old file whole.
// Where that would change the owner or split a hard link, or the folder
// allows no new file, the old file is rewritten in place:
//   - first its old text is copied to NAME~ beside it (NAME: the file's name
//     once the links are followed; NAME~2 ... NAME~10 where that is taken, a
//     name that is taken is never touched). The copy keeps the file's owner,
//     group and read and write bits, or is the saving user's alone (0600)
//     where the owners cannot be kept. It is synced, and so is its name;
//   - then the room for the new text is reserved, the new text written and
//     synced, and the copy removed.
// A save killed on the way leaves the old text whole in the file or in the
// copy. A write that fails halfway puts the old text back from the copy;
// where even that fails, the error text ends with
// '; the previous text is in "/path/NAME~"' and the copy stays. Where no copy
// can be made (a folder that takes no new file, no free name, any failure
// while copying) the file is rewritten in place without one.
// False with an error text that names path and the system's reason.
bool SaveTextFile(const std::string& path, const std::vector<std::string>& lines, std::string& error);
// The same for any bytes (the exported picture and graph among them).
bool SaveFileData(const std::string& path, std::string_view data, std::string& error);

// For tests only; the program never sets it. An in-place rewrite (the new
// text, or the old one put back from the copy) is written in blocks of 1 MiB,
// and hook is called with each block's offset in the file before the block
// is written: false fails the write there as an I/O error (EIO) would, and a
// test may also end the process there. An empty hook removes it.
void SetInPlaceWriteHookForTests(std::function<bool(int64_t offset)> hook);

// The name a save really writes: chosenPath with extension appended unless
// its fourth character from the end is "." (a name with a three-character
// extension keeps it).
std::string FinalFileName(const std::string& chosenPath, const std::string& extension);

// The file a save chosen in a dialog writes: the final name; when something
// of that name exists already, confirmReplace(final name) decides, and
// nothing is written when it says no.
std::optional<std::string> ConfirmedSaveTarget(const std::string& chosenPath, const std::string& extension,
                                               const std::function<bool(const std::string&)>& confirmReplace);

// The window caption after Save As: the file name without its directory and
// without its last four characters ("/home/u/cube.g!s" gives "cube").
std::string CaptionAfterSaveAs(const std::string& path);
