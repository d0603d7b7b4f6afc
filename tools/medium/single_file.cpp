/*
 * Builds the executable front to back in one pass: marked program, file contents, optional signed
 * program, index, padding, trailer. Collect fills two parallel vectors, entries and source paths,
 * and the write loop fills in each entry's place, size and digest, so the index can only follow
 * the data. Once result.error is set the later stages are skipped and the part file is removed.
 * RunSigningCommand shares no state with this; it expands a command template and runs it.
 */
#include "tools/medium/single_file.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "setup/script/mapstring.h"
#include "setup/script/medium_pack.h"
#include "setup/script/sha256.h"
#include "tools/check/medium.h"

namespace fs = std::filesystem;

namespace medium {
namespace {

// 100-ns units since 1601, as the program sets a file's time.
std::uint64_t WindowsTime(const fs::file_time_type& time) {
  const auto system = std::chrono::file_clock::to_sys(time);
  const auto since1970 = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(
      system.time_since_epoch());
  // The constant is the distance from 1601 to 1970 in these units: one second after the start of
  // 1970 gives 116444736010000000.
  return static_cast<std::uint64_t>(since1970.count() + 116444736000000000LL);
}

std::string Upper(const std::string& text) { return tol::MapString(text, tol::kMapUpperCase); }

// The medium's entries, parents before children, in the order of their names.
bool Collect(const fs::path& folder, std::vector<tol::pack::Entry>& entries, std::vector<fs::path>& files,
             SingleFileResult& result) {
  std::error_code ec;
  std::vector<std::pair<std::string, fs::path>> found;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string path = check::Utf8Path(fs::relative(it->path(), folder, ec));
    std::replace(path.begin(), path.end(), '/', '\\');
    if (it->is_symlink(ec)) {
      result.skipped.push_back(path);
      it.disable_recursion_pending();
      continue;
    }
    // The path is relative, so only a top-level setup program is left out; "sub\setup.exe" is
    // still carried.
    if (Upper(path) == "SETUP.EXE") continue;  // the program is the file's own start
    if (!tol::pack::ValidMediumPath(path)) {
      result.error = "a name that the medium cannot carry: " + path;
      return false;
    }
    found.emplace_back(path, it->path());
  }
  if (ec) {
    result.error = check::Utf8Path(folder) + ": " + ec.message();
    return false;
  }
  // A folder's path is a prefix of its children's, so "DOCS" sorts before "DOCS\A.TXT". Upper
  // serves the comparison only; entries keep their own letter case.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return Upper(a.first) < Upper(b.first); });
  for (auto& [path, full] : found) {
    tol::pack::Entry e;
    e.path = path;
    e.folder = fs::is_directory(full, ec);
    if (!e.folder) e.writeTime = WindowsTime(fs::last_write_time(full, ec));
    entries.push_back(std::move(e));
    files.push_back(full);
  }
  return true;
}

}  // namespace

SingleFileResult WriteSingleFile(const fs::path& mediumFolder, std::string_view program,
                                 const std::optional<std::string>& signedProgram, const fs::path& output) {
  SingleFileResult result;
  std::vector<tol::pack::Entry> entries;
  std::vector<fs::path> sources;
  if (!Collect(mediumFolder, entries, sources, result)) return result;

  fs::path part = output;
  // Appends to the name itself, "a.exe" becoming "a.exe.part", in the same folder, so the final
  // rename need not cross volumes.
  part += ".part";
  std::ofstream out(part, std::ios::binary | std::ios::trunc);
  if (!out) {
    result.error = check::Utf8Path(part) + ": cannot be written";
    return result;
  }
  // Counts the bytes put so far, which is the offset of the next one. Everything must go through
  // put, which leaves write errors in the stream until the check after close.
  std::uint64_t at = 0;
  auto put = [&](std::string_view bytes) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    at += bytes.size();
  };
  // A copy, since the mark is set in place. Its length must stay program.size(), which the trailer
  // records.
  std::string marked(program);
  if (!tol::pack::SetCarryMark(marked, true)) {
    result.error = "the setup program has no mark for a medium it carries: is it the setup program of this build?";
    out.close();
    std::error_code ignored;
    fs::remove(part, ignored);
    return result;
  }
  put(marked);
  result.programBytes = program.size();
  std::vector<char> buffer(1 << 20);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    tol::pack::Entry& e = entries[i];
    e.offset = at;
    // A folder takes up no bytes, so the next entry gets the same offset.
    if (e.folder) continue;
    std::ifstream in(sources[i], std::ios::binary);
    tol::Sha256 sha;
    while (in) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      // The last read usually falls short and sets the fail state, yet its bytes count: 2.5 MiB
      // arrives as 1, 1 and 0.5 MiB.
      const std::size_t n = static_cast<std::size_t>(in.gcount());
      if (n == 0) break;
      sha.Update(buffer.data(), n);
      put(std::string_view(buffer.data(), n));
      e.size += n;
    }
    // A file that did not open skips the loop without reaching its end, so eof tells it from an
    // empty one.
    if (in.bad() || !in.eof()) {
      result.error = check::Utf8Path(sources[i]) + ": cannot be read";
      break;
    }
    e.digest = sha.Final();
    result.mediumBytes += e.size;
  }
  if (result.error.empty() && signedProgram) {
    tol::pack::Entry e;
    e.path = std::string(tol::pack::kProgramEntry);
    e.offset = at;
    e.size = signedProgram->size();
    e.digest = tol::Sha256Of(*signedProgram);
    put(*signedProgram);
    // Added after the sort, so it comes last in the index whatever its name.
    entries.push_back(std::move(e));
  }
  if (result.error.empty()) {
    tol::pack::Trailer trailer;
    trailer.programSize = program.size();
    const std::string index = tol::pack::WriteIndex(entries);
    // Taken before put moves `at` past the index.
    trailer.indexOffset = at;
    trailer.indexSize = index.size();
    trailer.indexDigest = tol::Sha256Of(index);
    put(index);
    // The trailer ends at a multiple of eight, where a signature may follow without padding.
    put(std::string((8 - (at + tol::pack::kTrailerSize) % 8) % 8, '\0'));
    // The outer % 8 above matters when the sum is already a multiple of eight: it gives no padding
    // instead of eight bytes. A remainder of 3 gives 5.
    put(tol::pack::WriteTrailer(trailer));
    result.fileBytes = at;
  }
  out.close();
  std::error_code ec;
  // Tested after close, because buffered bytes may fail to reach the disk only then.
  if (result.error.empty() && !out) result.error = check::Utf8Path(part) + ": cannot be written (is the disk full?)";
  if (result.error.empty()) {
    fs::rename(part, output, ec);
    if (ec) result.error = check::Utf8Path(output) + ": " + ec.message();
  }
  if (!result.error.empty()) {
    fs::remove(part, ec);
    return result;
  }
  result.ok = true;
  return result;
}

bool RunSigningCommand(const std::string& command, const fs::path& in, const fs::path& out, std::string& error) {
#ifdef _WIN32
  auto quote = [](const fs::path& p) { return "\"" + check::Utf8Path(p) + "\""; };
#else
  auto quote = [](const fs::path& p) {
    std::string text = "'";
    // Inside single quotes the shell expands nothing; a quote in the name closes, escapes and
    // reopens them: it's becomes 'it'\''s'.
    for (char c : check::Utf8Path(p)) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
  };
#endif
  std::string line;
  bool sawIn = false, sawOut = false;
  // Scans only the command, never the inserted paths, so a path containing "{out}" stays as it is.
  // A placeholder may occur more than once.
  for (std::size_t i = 0; i < command.size();) {
    if (command.compare(i, 4, "{in}") == 0) {
      line += quote(in);
      sawIn = true;
      i += 4;
    } else if (command.compare(i, 5, "{out}") == 0) {
      line += quote(out);
      sawOut = true;
      i += 5;
    } else {
      line += command[i++];
    }
  }
  if (!sawIn || !sawOut) {
    error = "the signing command must name {in} and {out}";
    return false;
  }
  std::error_code ec;
  // Clears an earlier result, so that a file found afterwards comes from this run.
  fs::remove(out, ec);
  const int status = std::system(line.c_str());
  if (status != 0 || !fs::is_regular_file(out, ec)) {
    error = "the signing command failed (" + std::to_string(status) + "): " + line;
    return false;
  }
  return true;
}

}  // namespace medium
