/*
 * Opens a medium stored in the program's own file and answers questions about it as if it were a
 * folder. Get finds and checks the index once per process; Open makes a temporary folder as the
 * root and writes only the script and its readme there. Find and Children turn paths below that
 * root into entries, and give nothing before Open has set it. The bytes of an entry stay in the
 * program's file until Stream reads them in pieces and compares them with the digest.
 */
#include "setup/system/carried_medium_win.h"

#include <windows.h>
#include <sddl.h>

#include <algorithm>

#include "setup/script/mapstring.h"
#include "setup/script/pathedge.h"
#include "setup/script/profile.h"
#include "setup/script/script_keys.h"
#include "setup/system/files_win.h"
#include "setup/system/guard_win.h"

namespace tol {
namespace {

// 262144 bytes: the most that one ReadFile call asks for, and the size of the buffer in Stream,
// whose pieces therefore always fit.
constexpr std::size_t kPiece = 256 << 10;

// Reads exactly size bytes or fails; the end of the file before that is a failure. Each read names
// its own position, so it does not matter where the file pointer stands. Position 0x100000010 is
// split into OffsetHigh 1 and Offset 0x10.
bool ReadAt(HANDLE file, std::uint64_t offset, char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED at{};
    const std::uint64_t position = offset + done;
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD read = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, kPiece));
    if (!ReadFile(file, buffer + done, want, &read, &at) || read == 0) return false;
    done += read;
  }
  return true;
}

std::string Upper(std::string_view text) { return MapString(text, kMapUpperCase); }

bool Ascii(std::string_view text) {
  // Without the cast a byte from 0x80 up would be negative where char is signed, and would pass as
  // ASCII.
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The hash of a path upper-cased (text), and that of its folder: the part before its last
// "\", "" for a name at the top. ASCII is upper-cased here, other text by the system first.
struct PathHashes {
  std::uint64_t path;
  std::uint64_t folder;
};
// The hash of an empty path, and so also the folder hash of a name at the top; Children of the
// root looks for this value.
constexpr std::uint64_t kHashStart = 14695981039346656037ull;

PathHashes HashesOf(std::string_view text) {
  std::string mapped;
  if (!Ascii(text)) text = mapped = Upper(text);
  PathHashes h{kHashStart, kHashStart};
  for (char c : text) {
    // Taken before the "\" itself is hashed: for "A\B\C" the folder hash ends as that of "A\B",
    // equal to the path hash of "A\B" alone. Children relies on this equality.
    if (c == '\\') h.folder = h.path;
    h.path = (h.path ^ static_cast<unsigned char>(AsciiUpper(c))) * 1099511628211ull;
  }
  return h;
}

// Whether a path upper-cased is upper (itself upper-cased).
bool SameUpper(std::string_view path, std::string_view upper) {
  // Settles what equal hashes only suggest. ASCII keeps its length when upper-cased, so it is
  // compared byte by byte without making a string.
  if (!Ascii(path)) return Upper(path) == upper;
  if (path.size() != upper.size()) return false;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (AsciiUpper(path[i]) != upper[i]) return false;
  return true;
}

std::string_view FolderPart(std::string_view path) {
  // Splits at the same place as the folder hash: "A\B\C" gives "A\B", and "C" gives "". The result
  // points into the argument.
  const std::size_t cut = path.rfind('\\');
  return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut);
}

std::string Hex(unsigned value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) text[i] = kDigits[value & 15];
  return text;
}

// Set while Get opens the medium, so Fault calls Get before it reads this.
std::string g_fault;

}  // namespace

// The mark that the medium maker turns on in the copy of the program that carries a medium.
extern "C" {
// Volatile makes the program read the byte that is really in its file; otherwise the '0' written
// here could be built into the test in Get, and a copy with the mark turned on would not notice
// it.
__attribute__((used)) volatile const char kCarryMark[pack::kCarryMarkSize + 1] = "TOLLIK-CARRIES-MEDIUM=0";
}

const std::string& CarriedMedium::Fault() {
  Get();
  return g_fault;
}

const CarriedMedium* CarriedMedium::Get() {
  // Run once, so a fault stays for the life of the process. A null result means either no medium
  // or one that cannot be used; Fault tells the two apart.
  static const std::unique_ptr<CarriedMedium> medium = []() -> std::unique_ptr<CarriedMedium> {
    // A program made to carry a medium that has none (cut short) may not run as a plain
    // one, which reads the files beside it.
    const bool carries = kCarryMark[pack::kCarryMarkSize - 1] == '1';
    // Without the mark the reason is dropped: a plain program has no trailer, and that is no
    // fault.
    auto fault = [carries](const std::string& why) -> std::unique_ptr<CarriedMedium> {
      if (carries) g_fault = why;
      return nullptr;
    };
    HANDLE file = HeldFile(ProgramFile());
    LARGE_INTEGER size{};
    if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &size))
      return fault("the program's own file cannot be read: " + SystemErrorText(GetLastError()));
    const std::uint64_t fileSize = static_cast<std::uint64_t>(size.QuadPart);
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, 4096)), '\0');
    if (!ReadAt(file, 0, head.data(), head.size())) return fault("the program's own file cannot be read");
    const std::optional<std::uint64_t> end = pack::MediumEnd(head, fileSize);
    if (!end || *end < pack::kTrailerSize) return fault("the program's file is cut: its signature is not whole");
    // The smaller of the two sizes keeps *end - tail.size() from going below zero when little lies
    // before the end.
    std::string tail(static_cast<std::size_t>(std::min<std::uint64_t>(*end, pack::kTrailerSize + 8)), '\0');
    if (!ReadAt(file, *end - tail.size(), tail.data(), tail.size())) return fault("the program's own file cannot be read");
    const std::optional<pack::Trailer> trailer = pack::ParseTrailer(tail);
    if (!trailer) return fault("the medium in the program's file has no end: the file is cut");
    const pack::Trailer& t = *trailer;
    if (!carries) return nullptr;  // a medium added to a program not made for it
    // The size is compared with the room left, not added to the offset, because a sum of two large
    // values could wrap round. With an end of 1000 and an offset of 900, a size of 101 is refused.
    // The limit of 256 MiB bounds the memory taken before the digest is checked.
    if (t.programSize > t.indexOffset || t.indexOffset > *end || t.indexSize > *end - t.indexOffset ||
        t.indexSize > (256u << 20))
      return fault("the medium in the program's file is cut or its end is changed");
    std::string index(static_cast<std::size_t>(t.indexSize), '\0');
    if (!ReadAt(file, t.indexOffset, index.data(), index.size()) || Sha256Of(index) != t.indexDigest)
      return fault("the index of the medium in the program's file does not match its digest");
    std::string why;
    std::optional<std::vector<pack::Entry>> entries = pack::ParseIndex(index, t, why);
    if (!entries) return fault("the medium in the program's file cannot be used: " + why);
    std::unique_ptr<CarriedMedium> medium(new CarriedMedium());
    medium->file_ = file;
    medium->trailer_ = t;
    medium->entries_ = std::move(*entries);
    return medium;
  }();
  return medium.get();
}

CarriedMedium::~CarriedMedium() {
  // In the reverse order of their making: a file before its folder, a folder before its parent.
  for (auto it = written_.rbegin(); it != written_.rend(); ++it)
    if (!DeleteFileW(Wide(*it).c_str())) RemoveDirectoryW(Wide(*it).c_str());
  // The folder was opened without delete-sharing, so it cannot be removed before this handle is
  // closed. RemoveDirectoryW takes only an empty folder; one that holds anything else stays.
  if (rootHandle_) CloseHandle(rootHandle_);
  if (!root_.empty()) RemoveDirectoryW(Wide(root_).c_str());
}

std::string CarriedMedium::Open(const std::string& temporaryParent) const {
  if (!root_.empty()) return {};
  // Only administrators (and the owner, the program itself when it does not run elevated)
  // may write in it; made anew, so that nothing in it is anybody else's.
  win32::LocalMemory<PSECURITY_DESCRIPTOR> descriptor;
  // P keeps out the rights that the temporary folder would pass down, and OICI passes these three
  // on to the files and folders made inside, which is why those are created without a descriptor
  // of their own.
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;OW)",
                                                            SDDL_REVISION_1, descriptor.Put(), nullptr))
    return "no rights for the medium's folder: " + SystemErrorText(GetLastError());
  SECURITY_ATTRIBUTES security{sizeof security, descriptor.Get(), FALSE};
  const unsigned seed = GetTickCount() ^ (GetCurrentProcessId() << 12);
  std::string folder;
  for (unsigned attempt = 0; folder.empty() && attempt < 100; ++attempt) {
    // Only a name already taken leads to another try, never to the use of that folder. From a seed
    // of 0x1000 the names end in 00001000, then 00002EEF.
    const std::string candidate = AddEdgeSlash(temporaryParent, "B") + "~TOLMEDIUM." + Hex(seed + attempt * 7919);
    if (CreateDirectoryW(Wide(candidate).c_str(), &security)) folder = candidate;
    else if (GetLastError() != ERROR_ALREADY_EXISTS) return "the medium's folder cannot be made in " +
                                                            temporaryParent + ": " + SystemErrorText(GetLastError());
  }
  if (folder.empty()) return "the medium's folder cannot be made in " + temporaryParent;
  // Held without delete-sharing, so that it cannot be renamed or swapped while it is used,
  // and checked where it really lies.
  HANDLE held = CreateFileW(Wide(folder).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  // Set before the checks that follow, so that the destructor removes the folder even when one of
  // them fails. The closing "\" keeps a sibling whose name merely begins the same from counting as
  // inside.
  root_ = folder + "\\";
  if (held == INVALID_HANDLE_VALUE) return "the medium's folder cannot be held: " + SystemErrorText(GetLastError());
  rootHandle_ = held;
  // Checked against the parent folder alone: the system's other places are not needed here.
  if (PathGuard::LocationOf(held) != PathGuard({temporaryParent}).ExpectedLocation(folder))
    return "the medium's folder " + folder + " is not where it was made";
  std::string script;
  for (std::string name : {std::string(script::kScriptFileName), std::string()}) {
    // The empty name stands for the readme, whose name is known only from the script read in the
    // first turn.
    if (name.empty()) name = ProfileValueFromBytes(script, script::kReadme, script::kFile, "");
    const pack::Entry* entry = name.empty() ? nullptr : Find(root_ + name);
    if (!entry || entry->folder) continue;  // missing, as it would be from a folder
    std::string bytes;
    // The digest is checked before anything of this file reaches the disk.
    if (std::string why = Read(*entry, bytes); !why.empty()) return why;
    if (script.empty()) script = bytes;
    // The folders on the way, inside the run's own folder.
    for (std::size_t cut = entry->path.find('\\'); cut != std::string::npos; cut = entry->path.find('\\', cut + 1)) {
      // For "DOC\JA\A.TXT" this makes DOC, then DOC\JA. Only folders made here are noted for
      // removal; a failure shows when the file is created.
      const std::string folderPath = root_ + entry->path.substr(0, cut);
      if (CreateDirectoryW(Wide(folderPath).c_str(), nullptr)) written_.push_back(folderPath);
    }
    const std::string path = root_ + entry->path;
    win32::UniqueFile out(CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    if (!out.Valid()) return path + ": " + SystemErrorText(GetLastError());
    // Noted before the writing, so that a file written only in part is deleted too.
    written_.push_back(path);
    DWORD done = 0;
    if (!WriteFile(out.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) || done != bytes.size())
      return path + ": " + SystemErrorText(GetLastError());
  }
  return {};
}

std::string CarriedMedium::RelativePath(std::string_view path) const {
  // The root itself and a path outside it both give ""; Children asks Covers first to tell them
  // apart. With the root "C:\T\", the path "c:\t\Doc\" gives "Doc".
  if (root_.empty() || path.size() <= root_.size()) return {};
  if (Upper(path.substr(0, root_.size())) != Upper(root_)) return {};
  std::string rest(path.substr(root_.size()));
  if (!rest.empty() && rest.back() == '\\') rest.pop_back();
  return rest;
}

bool CarriedMedium::Covers(std::string_view path) const {
  return !root_.empty() && path.size() >= root_.size() && Upper(path.substr(0, root_.size())) == Upper(root_);
}

void CarriedMedium::Index() const {
  // Built at the first lookup. The slots hold positions in entries_, which must not change
  // afterwards.
  if (!byPath_.empty() || entries_.empty()) return;
  byPath_.reserve(entries_.size());
  byFolder_.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const pack::Entry& e = entries_[i];
    // Left out of both tables, so the program's entry is neither found nor listed; ProgramBytes
    // looks for it in entries_ directly.
    if (e.path == pack::kProgramEntry) continue;
    const PathHashes h = HashesOf(e.path);
    byPath_.push_back({h.path, i});
    byFolder_.push_back({h.folder, i});
  }
  std::sort(byPath_.begin(), byPath_.end());
  std::sort(byFolder_.begin(), byFolder_.end());
}

const pack::Entry* CarriedMedium::Find(std::string_view path) const {
  const std::string key = Upper(RelativePath(path));
  if (key.empty()) return nullptr;
  Index();
  const std::uint64_t hash = HashesOf(key).path;
  // Different paths can share a hash, so every slot with this hash is compared until one fits.
  for (auto it = std::lower_bound(byPath_.begin(), byPath_.end(), Slot{hash, 0}); it != byPath_.end() && it->hash == hash;
       ++it)
    if (SameUpper(entries_[it->entry].path, key)) return &entries_[it->entry];
  return nullptr;
}

std::vector<const pack::Entry*> CarriedMedium::Children(std::string_view folderPath) const {
  std::vector<const pack::Entry*> children;
  if (!Covers(folderPath)) return children;
  Index();
  // The root gives an empty key, which matches the entries without a "\". Only direct children
  // match, since the whole folder part is compared.
  const std::string key = Upper(RelativePath(folderPath));
  const std::uint64_t hash = HashesOf(key).path;
  for (auto it = std::lower_bound(byFolder_.begin(), byFolder_.end(), Slot{hash, 0});
       it != byFolder_.end() && it->hash == hash; ++it)
    if (SameUpper(FolderPart(entries_[it->entry].path), key)) children.push_back(&entries_[it->entry]);
  return children;
}

std::string CarriedMedium::Stream(const pack::Entry& entry, bool check,
                                  const std::function<bool(std::string_view)>& sink) const {
  // Shared by all calls: a sink must use or copy its piece before it returns, and must not start
  // another Stream. An entry of 600 KiB comes as pieces of 256, 256 and 88 KiB.
  static std::string buffer(kPiece, '\0');
  Sha256 sha;
  for (std::uint64_t done = 0; done < entry.size;) {
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(entry.size - done, kPiece));
    if (!ReadAt(static_cast<HANDLE>(file_), entry.offset + done, buffer.data(), take))
      return entry.path + " cannot be read from the program's file: " + SystemErrorText(GetLastError());
    if (check) sha.Update(buffer.data(), take);
    if (!sink(std::string_view(buffer.data(), take))) return entry.path + ": not written";
    done += take;
  }
  // Known only after the last piece, so the sink has by then received everything; a caller must
  // drop it when a reason comes back. An empty file is checked too, against the digest of no
  // bytes.
  if (check && sha.Final() != entry.digest)
    return entry.path + " in the medium does not match its digest: it was changed";
  return {};
}

std::string CarriedMedium::Read(const pack::Entry& entry, std::string& bytes) const {
  bytes.clear();
  // On failure bytes may hold a part of the file or changed content, so the returned text has to
  // be looked at first.
  return Stream(entry, true, [&bytes](std::string_view piece) {
    bytes.append(piece);
    return true;
  });
}

std::string CarriedMedium::CheckAll() const {
  for (const pack::Entry& e : entries_) {
    if (e.folder) continue;
    // The sink throws the pieces away, since only the digest matters; the first entry that fails
    // ends the check.
    if (std::string why = Stream(e, true, [](std::string_view) { return true; }); !why.empty()) return why;
  }
  return {};
}

std::string CarriedMedium::ProgramBytes(std::string& bytes) const {
  for (const pack::Entry& e : entries_)
    if (e.path == pack::kProgramEntry) return Read(e, bytes);
  // Without an entry of its own, the program is the first programSize bytes of the running file;
  // Get has checked that this lies before the index. The mark is on in those bytes, and a copy
  // that kept it without a medium would report a fault in Get.
  bytes.assign(static_cast<std::size_t>(trailer_.programSize), '\0');
  if (!ReadAt(static_cast<HANDLE>(file_), 0, bytes.data(), bytes.size()))
    return "the program cannot be read from its own file: " + SystemErrorText(GetLastError());
  pack::SetCarryMark(bytes, false);  // alone, it carries nothing
  return {};
}

}  // namespace tol
