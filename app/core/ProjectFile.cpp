#include "ProjectFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string_view>

#include "MemoryHints.h"

namespace {

const char* const kCouldNotRead = "Could not read the file";

// Thrown by the readers below and caught only by ReadProjectLines, which turns
// it into the error of the result; nothing read before it reaches the caller.
struct ReadError {
  std::string message;
};

[[noreturn]] void Fail(std::string message = kCouldNotRead) { throw ReadError{std::move(message)}; }

int Index(Editor e) { return static_cast<int>(e); }

// Decimal with an optional sign; blanks around the number are tolerated
// because a hand-edited file easily gets them.
int32_t ReadInteger(const std::string& line) {
  std::string_view s = line;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) Fail();
  return value;
}

// Hands out the lines one by one; running past the end is a read error, never
// an access outside the list.
class LineCursor {
 public:
  LineCursor(const std::vector<std::string>& lines, size_t next) : lines_(lines), next_(next) {}

  const std::string& Next() {
    if (next_ >= lines_.size()) Fail();
    return lines_[next_++];
  }
  void Expect(const char* marker) {
    if (Next() != marker) Fail();
  }
  // The lines up to the next line equal to marker, joined with "\n"; the
  // marker is consumed.
  std::string LinesUpTo(const char* marker) {
    std::string text;
    bool first = true;
    for (;;) {
      const std::string& line = Next();
      if (line == marker) return text;
      if (!first) text += '\n';
      text += line;
      first = false;
    }
  }

 private:
  const std::vector<std::string>& lines_;
  size_t next_;
};

std::string JoinFrom(const std::vector<std::string>& lines, size_t first, const char* separator) {
  std::string text;
  for (size_t i = first; i < lines.size(); ++i) {
    if (i > first) text += separator;
    text += lines[i];
  }
  return text;
}

// Kind codes of "120411" and later: 4 x (1 for R^3) + inputKind, kind 3 unused.
void DecodeKindCode(int32_t code, ProjectRead& read) {
  if (code < 0 || code > 6 || (code & 3) == 3) Fail();
  read.input.inputKind = code & 3;
  read.input.coordHigh = (code >> 2) == 0 ? 3 : 2;
  read.setsCoordHigh = true;
}

// The older code of "110120": 0..2 the kinds in R^4, 3 1-forms in R^3, and
// anything larger meant Dirichlet in R^3.
void DecodeKindCode110120(int32_t code, ProjectRead& read) {
  if (code < 0) Fail();
  if (code < 3) {
    read.input.inputKind = code;
    read.input.coordHigh = 3;
  } else {
    read.input.inputKind = code == 3 ? kHyperplanes : kDirichlet;
    read.input.coordHigh = 2;
  }
  read.setsCoordHigh = true;
}

void ReadVectorLines(const std::vector<std::string>& lines, size_t first, ProjectRead& read) {
  read.input.texts.constraints = JoinFrom(lines, first, "\n");
  read.setsTexts[Index(Editor::Constraints)] = true;
}

void MarkDirichletTexts(ProjectRead& read) {
  for (Editor e : {Editor::QForm, Editor::PointQ, Editor::WordLength, Editor::GenMatrix})
    read.setsTexts[Index(e)] = true;
}

// "160322": sections opened by "#0".."#4". Each marker is the first line
// equal to it after the previous one and must have a line after it; the
// lines of a section are joined without separator.
void ReadDirichletSections(const std::vector<std::string>& lines, ProjectRead& read) {
  const size_t n = lines.size();
  size_t i = 3;
  while (i < n - 1 && lines[i] != "#0") ++i;
  if (i >= n - 1) Fail();

  const struct {
    const char* marker;
    std::string* text;
  } sections[] = {{"#1", &read.input.texts.qForm},
                  {"#2", &read.input.texts.pointQ},
                  {"#3", &read.input.texts.wrdLen},
                  {"#4", &read.input.texts.genMatrix}};
  for (const auto& section : sections) {
    std::string text;
    ++i;
    while (i < n - 1 && lines[i] != section.marker) text += lines[i++];
    if (i >= n - 1) Fail();
    *section.text = std::move(text);
  }
  read.input.texts.conj = JoinFrom(lines, i + 1, "");
  MarkDirichletTexts(read);
  read.setsTexts[Index(Editor::Conj)] = true;
}

// "110120" and "120411": one line per field after its marker "0", "1", "3";
// between base point and word length either "2" and one ignored line, or just
// one ignored line; the matrices after "4" up to a line "5".
void ReadDirichlet110120(const std::vector<std::string>& lines, ProjectRead& read) {
  LineCursor cursor(lines, 3);
  InputTexts& texts = read.input.texts;
  cursor.Expect("0");
  texts.qForm = cursor.Next();
  cursor.Expect("1");
  texts.pointQ = cursor.Next();
  if (cursor.Next() == "2") cursor.Next();
  cursor.Expect("3");
  texts.wrdLen = cursor.Next();
  cursor.Expect("4");
  texts.genMatrix = cursor.LinesUpTo("5");
  MarkDirichletTexts(read);
}

// "140930": markers "0" to "3" before Q form, base point, word length and
// matrices; the matrices up to a line "4".
void ReadDirichlet140930(const std::vector<std::string>& lines, ProjectRead& read) {
  LineCursor cursor(lines, 3);
  InputTexts& texts = read.input.texts;
  cursor.Expect("0");
  texts.qForm = cursor.Next();
  cursor.Expect("1");
  texts.pointQ = cursor.Next();
  cursor.Expect("2");
  texts.wrdLen = cursor.Next();
  cursor.Expect("3");
  texts.genMatrix = cursor.LinesUpTo("4");
  MarkDirichletTexts(read);
}

void ReadAfterKind(const std::vector<std::string>& lines, const std::string& version, ProjectRead& read) {
  if (read.input.inputKind != kDirichlet)
    ReadVectorLines(lines, 3, read);
  else if (version == "160322")
    ReadDirichletSections(lines, read);
  else if (version == "140930")
    ReadDirichlet140930(lines, read);
  else
    ReadDirichlet110120(lines, read);
}

void ReadProject(const std::vector<std::string>& lines, ProjectRead& read) {
  if (lines.empty() || lines[0] != kProjectHeader) Fail("Not a project file");
  if (lines.size() < 2) Fail();
  const std::string& version = lines[1];
  read.input.inputKind = kHyperplanes;

  if (version == "030904") {
    // its six lines hold nothing this program reads; they must be there, though
    if (lines.size() < 8) Fail();
  } else if (version == "101008") {
    // the version knew only 1-forms in R^4; a file without vectors leaves the dimension alone
    if (lines.size() > 2) {
      read.input.coordHigh = 3;
      read.setsCoordHigh = true;
      ReadVectorLines(lines, 2, read);
    }
  } else if (version == "110120" || version == "120411" || version == "140930" || version == "160322") {
    if (lines.size() < 3) Fail();
    const int32_t code = ReadInteger(lines[2]);
    if (version == "110120")
      DecodeKindCode110120(code, read);
    else
      DecodeKindCode(code, read);
    ReadAfterKind(lines, version, read);
  } else {
    Fail("Unknown project file version: " + version);
  }
  read.fileVersion = version;
}

// The line that starts at text[start], without its line end ("\r\n", "\n"
// or "\r"); start moves past that line end.
std::string_view TakeLine(const std::string& text, size_t& start) {
  const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
  const std::string_view line(text.data() + start, end - start);
  start = end;
  if (start < text.size() && text[start++] == '\r' && start < text.size() && text[start] == '\n') ++start;
  return line;
}

// Makes text the lines from text[start] on joined with "\n", as reading it
// line by line would give them, where it stands: a file of a million
// vectors is not copied line by line.
void KeepLinesFrom(std::string& text, size_t start) {
  text.erase(0, start);
  if (text.find('\r') != std::string::npos) {
    size_t kept = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      text[kept++] = c == '\r' ? '\n' : c;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    text.resize(kept);
  }
  // the line end of the last line starts no other line
  if (!text.empty() && text.back() == '\n') text.pop_back();
}

bool IsSectionMarker(const std::string& line) {
  return line.size() == 2 && line[0] == '#' && line[1] >= '0' && line[1] <= '4';
}

// Counts code points of UTF-8 text, so that a multi-byte character in a file
// name counts once and is never cut in half.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte offset of the k-th character from the end (k >= 1), or npos when
// the text has fewer characters.
size_t OffsetOfCharFromEnd(const std::string& s, int k) {
  size_t pos = s.size();
  while (k > 0) {
    if (pos == 0) return std::string::npos;
    --pos;
    while (pos > 0 && IsContinuationByte(s[pos])) --pos;
    --k;
  }
  return pos;
}

// "Could not save "/home/u/cube.g!s": Permission denied"
std::string FileError(const std::string& what, const std::string& path, const std::string& why) {
  return what + " \"" + path + "\": " + why;
}

std::string SystemError(const std::string& what, const std::string& path, int err) {
  return FileError(what, path, std::strerror(err));
}

// Writes data at offset; false with errno set.
bool WriteAll(int fd, std::string_view data, off_t offset) {
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    const ssize_t written = ::pwrite(fd, p, left, offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += written;
    offset += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}

// An in-place rewrite goes in blocks of this size, each announced to the
// tests' hook before it is written.
constexpr size_t kInPlaceBlockBytes = size_t{1} << 20;

std::function<bool(int64_t)>& InPlaceWriteHook() {
  static std::function<bool(int64_t)> hook;
  return hook;
}

// False, with errno EIO, where a test wants the block at offset to fail.
bool MayWriteBlockAt(off_t offset) {
  const auto& hook = InPlaceWriteHook();
  if (!hook || hook(static_cast<int64_t>(offset))) return true;
  errno = EIO;
  return false;
}

// Overwrites the file from its first byte with data.
bool OverwriteInBlocks(int fd, std::string_view data) {
  for (size_t at = 0; at < data.size(); at += kInPlaceBlockBytes) {
    const off_t offset = static_cast<off_t>(at);
    if (!MayWriteBlockAt(offset) || !WriteAll(fd, data.substr(at, kInPlaceBlockBytes), offset)) return false;
  }
  return true;
}

// Copies the whole of from to the start of to and tells how many bytes that
// was; inPlace when to is the saved file itself. False with errno set.
bool CopyInBlocks(int from, int to, bool inPlace, off_t& copied) {
  std::string block(kInPlaceBlockBytes, '\0');
  copied = 0;
  for (;;) {
    const ssize_t got = ::pread(from, block.data(), block.size(), copied);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    if (inPlace && !MayWriteBlockAt(copied)) return false;
    if (!WriteAll(to, std::string_view(block.data(), static_cast<size_t>(got)), copied)) return false;
    copied += got;
  }
}

// A name in the target's directory that no other save uses at the same time.
// It does not contain the target's name, which may already be as long as a
// name can be; the leading dot keeps a leftover of a crash out of the way.
std::string TemporaryNameFor(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  static const unsigned seed = std::random_device{}();
  char name[64];
  std::snprintf(name, sizeof name, ".save-%ld-%x-%x.tmp", static_cast<long>(::getpid()), seed, counter++);
  return (target.parent_path() / name).string();
}

}  // namespace

std::vector<std::string> FillStringList(const ProjectInput& input) {
  const int32_t kindCode = 4 * (input.coordHigh == 2 ? 1 : 0) + input.inputKind;
  std::vector<std::string> lines{kProjectHeader, kProjectVersion, std::to_string(kindCode)};
  // Inside a Dirichlet section a line "#0".."#4" would end the section when
  // the file is read; a leading blank keeps it the field's own line.
  const bool sections = input.inputKind == kDirichlet;
  auto addLines = [&lines, sections](const std::string& text) {
    for (std::string& line : SplitLines(text)) {
      if (sections && IsSectionMarker(line)) line.insert(0, 1, ' ');
      lines.push_back(std::move(line));
    }
  };
  // the blank keeps a line between two markers, which the reader needs
  auto addField = [&](const std::string& text) {
    if (text.empty())
      lines.push_back(" ");
    else
      addLines(text);
  };
  const InputTexts& t = input.texts;
  if (input.inputKind == kDirichlet) {
    lines.push_back("#0");
    addField(t.qForm);
    lines.push_back("#1");
    addField(t.pointQ);
    lines.push_back("#2");
    addField(t.wrdLen);
    lines.push_back("#3");
    addLines(t.genMatrix);
    lines.push_back("#4");
    addField(t.conj);
  } else {
    addLines(t.constraints);
  }
  return lines;
}

ProjectRead ReadProjectLines(const std::vector<std::string>& lines) {
  ProjectRead read;
  try {
    ReadProject(lines, read);
    read.ok = true;
    return read;
  } catch (const ReadError& e) {
    ProjectRead failed;
    failed.error = e.message;
    return failed;
  }
}

ProjectRead ReadProjectText(std::string text) {
  std::vector<std::string> head;
  size_t body = 0;
  while (head.size() < 3 && body < text.size()) head.emplace_back(TakeLine(text, body));
  // A file of vectors is known by its first three lines (a "101008" file
  // has no kind code: its vectors start on line 3).
  if (head.size() == 3 && head[1] != "101008") {
    ProjectRead read = ReadProjectLines(head);
    if (read.ok && read.Sets(Editor::Constraints)) {
      KeepLinesFrom(text, body);
      read.input.texts.constraints = std::move(text);
      return read;
    }
  }
  return ReadProjectLines(SplitLines(text));
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) lines.emplace_back(TakeLine(text, start));
  return lines;
}

bool LoadTextFile(const std::string& path, std::string& text, std::string& error) {
  // Not blocking in the open: a FIFO would wait there for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = SystemError("Could not open", path, errno);
    return false;
  }
  auto refuse = [&](const std::string& message) {
    ::close(fd);
    error = message;
    return false;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return refuse(SystemError("Could not open", path, errno));
  if (!S_ISREG(st.st_mode)) return refuse(FileError("Could not open", path, "not a regular file"));
  const std::string tooLarge = FileError("Could not open", path, "larger than 1 GB");
  if (st.st_size > kMaxProjectFileBytes) return refuse(tooLarge);

  // The bytes go straight to where they stay. A file that grows while it
  // is read (or one whose size the system does not tell) is read on through
  // a buffer.
  std::string bytes;
  bytes.reserve(static_cast<size_t>(st.st_size));
  AdviseLargePages(bytes.data(), bytes.capacity());
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t filled = 0;
  char more[1 << 16];
  for (;;) {
    const bool inPlace = filled < bytes.size();
    const ssize_t got =
        inPlace ? ::read(fd, bytes.data() + filled, bytes.size() - filled) : ::read(fd, more, sizeof more);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return refuse(SystemError("Could not read", path, errno));
    }
    if (!inPlace) bytes.append(more, static_cast<size_t>(got));
    filled += static_cast<size_t>(got);
    if (static_cast<int64_t>(filled) > kMaxProjectFileBytes) return refuse(tooLarge);
  }
  ::close(fd);
  bytes.resize(filled);
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  text = std::move(bytes);
  return true;
}

bool LoadTextFile(const std::string& path, std::vector<std::string>& lines, std::string& error) {
  std::string text;
  if (!LoadTextFile(path, text, error)) return false;
  lines = SplitLines(text);
  return true;
}

namespace {

// The file a save writes: path with every symbolic link followed, also a link
// to a file that does not exist yet, which the save then creates.
bool FollowLinks(const std::string& path, std::filesystem::path& target, std::string& error) {
  namespace fs = std::filesystem;
  target = path;
  std::error_code ec;
  for (int hops = 0; fs::is_symlink(fs::symlink_status(target, ec)); ++hops) {
    const fs::path next = fs::read_symlink(target, ec);
    if (ec || hops == 40) {
      error = SystemError("Could not save", path, ec ? ec.value() : ELOOP);
      return false;
    }
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return true;
}

// Makes a name durable once it is written in its folder; the file is there
// whatever this says.
void SyncFolderOf(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

// The copy of the old text that an in-place rewrite keeps beside the file
// until the new text is synced: NAME~, or NAME~2 ... when that name is taken.
// A name that is taken is never opened: it may be the leftover of a save that
// was killed, which is the user's to look at, or a file of the user's own.
constexpr int kCopyNames = 10;

struct OldTextCopy {
  int fd = -1;  // open until the copy is removed or given up
  std::string name;

  // After the new text (or the old one again) is synced.
  void Remove() {
    ::close(fd);
    fd = -1;
    ::unlink(name.c_str());
  }
};

// Copies the old text of the file open as fd to a new file beside it that no
// one may read who may not read the file, and syncs the copy and its name.
// False when there is no free name, the folder takes no new file or anything
// fails on the way; nothing of the copy is left then.
bool CopyOldText(int fd, const std::filesystem::path& target, const struct stat& old, OldTextCopy& copy) {
  for (int n = 1; n <= kCopyNames && copy.fd < 0; ++n) {
    copy.name = target.string() + (n == 1 ? "~" : "~" + std::to_string(n));
    copy.fd = ::open(copy.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (copy.fd < 0 && errno != EEXIST) return false;
  }
  if (copy.fd < 0) return false;
  // the file's readers may read the copy only where it keeps the file's owner and group
  const bool sameOwners = ::fchown(copy.fd, old.st_uid, old.st_gid) == 0;
  off_t copied = 0;
  if (::fchmod(copy.fd, sameOwners ? old.st_mode & 0666 : 0600) != 0 || !CopyInBlocks(fd, copy.fd, false, copied) ||
      ::fsync(copy.fd) != 0) {
    copy.Remove();
    return false;
  }
  SyncFolderOf(copy.name);
  return true;
}

// Rewrites an existing file in place, where replacing it would lose its owner
// or its other names, or the folder takes no new file. A save killed halfway
// would leave the file torn, so the old text is first copied beside it (where
// the folder allows), and the copy is removed only once the new text is
// synced. The room for the new text is reserved before a byte of the old one
// is overwritten, so that a full disk or a size limit fails there.
bool WriteInPlace(const std::string& path, const std::filesystem::path& resolved, std::string_view data,
                  const struct stat& old, std::string& error) {
  // the old text is read through the same open file that is rewritten
  int fd = ::open(resolved.c_str(), O_RDWR | O_CLOEXEC);
  const bool readable = fd >= 0;
  if (!readable && errno == EACCES) fd = ::open(resolved.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    error = SystemError("Could not save", path, errno);
    return false;
  }
  OldTextCopy copy;
  const bool copied = readable && CopyOldText(fd, resolved, old, copy);
  auto giveUp = [&](int err) {
    ::close(fd);
    error = SystemError("Could not save", path, err);
    return false;
  };
  // After the file has changed: the old text goes back from the copy, or the
  // copy stays and the error says where it is.
  auto giveUpChanged = [&](int err) {
    if (!copied) return giveUp(err);
    off_t restored = 0;
    if (CopyInBlocks(copy.fd, fd, true, restored) && ::ftruncate(fd, restored) == 0 && ::fsync(fd) == 0) {
      copy.Remove();
      return giveUp(err);
    }
    ::close(copy.fd);
    giveUp(err);
    error += "; the previous text is in \"" + copy.name + "\"";
    return false;
  };
  if (!data.empty()) {
    const int reserved = ::posix_fallocate(fd, 0, static_cast<off_t>(data.size()));
    if (reserved != 0) {
      // an emulated reservation may have grown the file; its text is untouched
      if (::ftruncate(fd, old.st_size) != 0) return giveUpChanged(reserved);
      if (copied) copy.Remove();
      return giveUp(reserved);
    }
  }
  if (!OverwriteInBlocks(fd, data) || ::ftruncate(fd, static_cast<off_t>(data.size())) != 0 || ::fsync(fd) != 0)
    return giveUpChanged(errno);
  if (copied) copy.Remove();
  if (::close(fd) != 0) {
    error = SystemError("Could not save", path, errno);
    return false;
  }
  return true;
}

}  // namespace

void SetInPlaceWriteHookForTests(std::function<bool(int64_t offset)> hook) { InPlaceWriteHook() = std::move(hook); }

bool SaveTextFile(const std::string& path, const std::vector<std::string>& lines, std::string& error) {
  std::string data;
  for (const std::string& line : lines) {
    data += line;
    data += '\n';
  }
  return SaveFileData(path, data, error);
}

bool SaveFileData(const std::string& path, std::string_view data, std::string& error) {
  namespace fs = std::filesystem;
  fs::path resolved;
  if (!FollowLinks(path, resolved, error)) return false;
  const std::string target = resolved.string();

  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) {
    error = SystemError("Could not save", path, errno);
    return false;
  }
  if (exists && !S_ISREG(old.st_mode)) {
    error = FileError("Could not save", path, "not a regular file");
    return false;
  }
  // the file's own protection holds, even where the folder would allow a replacement
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    error = errno == EACCES ? FileError("Could not save", path, "the file is write-protected")
                            : SystemError("Could not save", path, errno);
    return false;
  }

  // a replacement would split the file from its other names
  if (exists && old.st_nlink > 1) return WriteInPlace(path, resolved, data, old, error);

  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = TemporaryNameFor(resolved);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    // a folder that takes no new file may still let its files be rewritten
    if (exists && (errno == EACCES || errno == EPERM)) return WriteInPlace(path, resolved, data, old, error);
    error = SystemError("Could not save", path, errno);
    return false;
  }
  auto giveUp = [&](int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    error = SystemError("Could not save", path, err);
    return false;
  };
  if (exists) {
    // the replacement must belong to whoever owned the file; if it cannot, rewrite in place
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      ::close(fd);
      ::unlink(temporary.c_str());
      return WriteInPlace(path, resolved, data, old, error);
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) return giveUp(errno);
  }
  if (!WriteAll(fd, data, 0)) return giveUp(errno);
  if (::fsync(fd) != 0) return giveUp(errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return giveUp(errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return giveUp(errno);

  SyncFolderOf(resolved);
  return true;
}

std::string FinalFileName(const std::string& chosenPath, const std::string& extension) {
  const size_t fourthFromEnd = OffsetOfCharFromEnd(chosenPath, 4);
  if (fourthFromEnd != std::string::npos && chosenPath[fourthFromEnd] == '.') return chosenPath;
  return chosenPath + extension;
}

std::optional<std::string> ConfirmedSaveTarget(const std::string& chosenPath, const std::string& extension,
                                               const std::function<bool(const std::string&)>& confirmReplace) {
  std::string target = FinalFileName(chosenPath, extension);
  std::error_code ec;
  // a dangling link counts: saving through it would create the file it names
  if (std::filesystem::exists(std::filesystem::symlink_status(target, ec)) && !confirmReplace(target))
    return std::nullopt;
  return target;
}

std::string CaptionAfterSaveAs(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t cut = OffsetOfCharFromEnd(name, 4);
  return cut == std::string::npos ? std::string() : name.substr(0, cut);
}
