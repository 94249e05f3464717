/*
 * Builds and reads zip packages through libzip, with one object for one package. The mode decides
 * what may run: Create and Open start only from None and lead to Writing or Reading, and the other
 * calls test the mode before they use the archive handle. Failures after the argument and mode
 * checks are mostly told through the reporter, while the caller gets only 0, false or null. Close
 * ends the object's life, so neither the object nor an entry it handed out may be used afterwards.
 */
#include "outside/Bundlekit/BundlePackage.h"

#include "platform/File.h"
#include "platform/Path.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace {

// The 22 bytes of a zip archive without entries: libzip removes the file of
// an archive that it closes empty, but an empty package is still a package.
constexpr char kEmptyArchive[22] = {'P', 'K', 5, 6};

// Copies the whole text or nothing: "a.txt" has 5 characters and needs a size of at least 6. A
// text that does not fit leaves an empty string in the buffer and gives 0, never a shortened name.
int32_t CopyText(const std::string& text, char* buffer, uint32_t size) {
  if (!buffer || size == 0) return 0;
  if (text.size() >= size) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return 1;
}

// Entry names compare without regard to case, as file names do.
std::string UpperCase(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char above 127 can have.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string ZipError(zip_t* zip) {
  const char* text = zip ? zip_strerror(zip) : nullptr;
  return text ? text : "unknown error";
}

// When zip_open fails there is no archive to ask for a message, only this code. The text is copied
// before zip_error_fini, which may free it.
std::string OpenError(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

int32_t C_BundleEntry::GetFileName(char* buffer, uint32_t size) { return CopyText(name, buffer, size); }

int32_t C_BundleEntry::GetOriginalPath(char* buffer, uint32_t size) {
  return CopyText(originalPath, buffer, size);
}

C_BundlePackage::~C_BundlePackage() { Abandon(); }

bool C_BundlePackage::IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string::npos;
}

int32_t C_BundlePackage::Create(const char* path) {
  if (m_mode != E_Mode::None || !path || !*path) return 0;
  std::string folder = platform::PathFolder(path);
  if (platform::IsDirectory(path) || !platform::IsDirectory(folder)) {
    m_report.Error(std::string("cannot create package ") + path);
    return 0;
  }
  // A fresh name beside the package; libzip creates the file at Close.
  m_temp = platform::GetTempFileName(folder, "bkt");
  // The temporary file itself must be gone before zip_open, since ZIP_EXCL refuses a path that
  // already exists.
  if (m_temp.empty() || !platform::DeleteFile(m_temp)) {
    m_report.Error(std::string("cannot create a temporary file beside ") + path);
    m_temp.clear();
    return 0;
  }
  int code = 0;
  m_zip = zip_open(m_temp.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
  if (!m_zip) {
    m_report.Error(std::string("cannot create package ") + path + ": " + OpenError(code));
    m_temp.clear();
    return 0;
  }
  // Path and mode are set last, so a Create that failed leaves the object in None.
  m_path = path;
  m_mode = E_Mode::Writing;
  return 1;
}

int32_t C_BundlePackage::Open(const char* path) {
  if (m_mode != E_Mode::None || !path || !*path) return 0;
  if (!platform::FileExists(path)) {
    m_report.Error(std::string("package ") + path + " does not exist");
    return 0;
  }
  int code = 0;
  m_zip = zip_open(path, ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!m_zip) {
    m_report.Error(std::string("package ") + path + " is damaged: " + OpenError(code));
    return 0;
  }
  // Set before the checks below, whose messages name the package; Abandon puts the mode back to
  // None when one of them fails.
  m_path = path;
  m_mode = E_Mode::Reading;
  // Exactly kBundleMaxEntries entries are still accepted, which agrees with AddFile: it refuses
  // only once that many are present.
  if (zip_get_num_entries(m_zip, 0) > kBundleMaxEntries) {
    m_report.Error("package " + m_path + " holds more entries than a package may");
    Abandon();
    return 0;
  }
  if (!AllEntriesReadable()) {
    Abandon();
    return 0;
  }
  return 1;
}

// Reads every entry once, so that a package with a damaged entry is
// refused as a whole before anything is extracted from it.
bool C_BundlePackage::AllEntriesReadable() {
  // The bytes read are thrown away. Reading to the end is what makes libzip compare an entry's
  // checksum.
  std::vector<char> buffer(1 << 16);
  zip_int64_t count = zip_get_num_entries(m_zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_file_t* file = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(i), 0);
    // An entry that cannot be opened starts at -1 and so takes the same path as a failed read.
    zip_int64_t got = file ? 0 : -1;
    while (file && (got = zip_fread(file, buffer.data(), buffer.size())) > 0) {
    }
    // The message is fetched before zip_fclose, which frees the file object that holds it.
    std::string why = file ? zip_file_strerror(file) : ZipError(m_zip);
    if (file) zip_fclose(file);
    if (got < 0) {
      m_report.Error("package " + m_path + " is damaged: " + why);
      return false;
    }
  }
  return true;
}

// Only a package being written has work left that can fail; in the other modes the result is 1. It
// is kept in a local because the members are gone after the delete.
int32_t C_BundlePackage::Close(int32_t /*reserved*/) {
  int32_t result = m_mode == E_Mode::Writing ? FinishWriting() : 1;
  delete this;
  return result;
}

int32_t C_BundlePackage::FinishWriting() {
  bool empty = zip_get_num_entries(m_zip, 0) == 0;
  bool written = false;
  if (empty) {
    zip_discard(m_zip);
    m_zip = nullptr;
    // The length is passed because the record contains zero bytes, at which a string built from
    // the pointer alone would end. Writing to the temporary path lets the rename below serve both
    // cases.
    written = platform::WriteWholeFile(m_temp, std::string(kEmptyArchive, sizeof kEmptyArchive));
  } else {
    // libzip frees the archive only when zip_close succeeds. After a failure the handle is still
    // valid, so it is kept for the message and for Abandon to discard.
    written = zip_close(m_zip) == 0;
    if (!written) m_report.Error("cannot write package " + m_path + ": " + ZipError(m_zip));
    if (written) m_zip = nullptr;
  }
  if (written && !platform::RenameReplace(m_temp, m_path)) {
    m_report.Error("cannot put package " + m_path + " in place");
    written = false;
  }
  // Forgetting the name keeps Abandon from looking for a file that has been renamed; after a
  // failure the name stays, and Abandon deletes the file.
  if (written) m_temp.clear();
  m_mode = E_Mode::None;
  Abandon();
  return written ? 1 : 0;
}

// Drops whatever is open and the temporary file of an unfinished package.
void C_BundlePackage::Abandon() {
  // zip_discard closes without writing changes. Handle and names are reset here, so the second
  // call, from the destructor after FinishWriting, finds nothing to do.
  if (m_zip) zip_discard(m_zip);
  m_zip = nullptr;
  m_names.clear();
  m_nextSuffix.clear();
  if (!m_temp.empty() && platform::FileExists(m_temp)) platform::DeleteFile(m_temp);
  m_temp.clear();
  m_mode = E_Mode::None;
}

int32_t C_BundlePackage::GetEntryCount() {
  if (m_mode == E_Mode::None) return 0;
  return static_cast<int32_t>(zip_get_num_entries(m_zip, 0));
}

// The name itself, else "stem~n.ext" with the first free n from 2 on; the
// search for a name goes on where it last stopped, so that many files of
// one name do not make it slow.
std::string C_BundlePackage::UniqueEntryName(const std::string& name) {
  // With "a.txt" present, "A.TXT" has the taken key "A.TXT" and becomes "A~2.TXT". The name is not
  // reserved here; AddFile records it once the entry is complete.
  std::string key = UpperCase(name);
  if (!m_names.count(key)) return name;
  // Only the last dot counts: "a.tar.gz" becomes "a.tar~2.gz", and a name without a dot gets the
  // suffix at its end.
  size_t dot = name.rfind('.');
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  // A reference into the map, so the increments below are remembered for the next file with this
  // name.
  int& next = m_nextSuffix.try_emplace(key, 2).first->second;
  for (;; ++next) {
    std::string candidate = stem + "~" + std::to_string(next) + ext;
    if (!m_names.count(UpperCase(candidate))) return candidate;
  }
}

int32_t C_BundlePackage::AddFile(const char* path) {
  if (m_mode != E_Mode::Writing || !path || !*path) return 0;
  if (!platform::FileExists(path)) {
    m_report.Error(std::string("file ") + path + " does not exist");
    return 0;
  }
  if (zip_get_num_entries(m_zip, 0) >= kBundleMaxEntries) {
    m_report.Error(std::string("package ") + m_path + " is full; " + path + " not added");
    return 0;
  }
  std::string name = UniqueEntryName(platform::PathFileName(path));
  // Start 0 and length 0 mean the whole file. libzip reads the contents when the archive is
  // closed, so the file must stay in place until Close.
  zip_source_t* source = zip_source_file(m_zip, path, 0, 0);
  zip_int64_t index = source ? zip_file_add(m_zip, name.c_str(), source, ZIP_FL_ENC_GUESS) : -1;
  if (index < 0) {
    // zip_file_add takes over the source only when it succeeds; after a failure it still has to be
    // freed here.
    if (source) zip_source_free(source);
    m_report.Error(std::string("cannot add ") + path + ": " + ZipError(m_zip));
    return 0;
  }
  size_t length = std::strlen(path);
  // A zip comment's length is a 16-bit field, so a longer path is refused before the cast could
  // cut its length.
  if (length > 0xFFFF || zip_file_set_comment(m_zip, static_cast<zip_uint64_t>(index), path,
                                              static_cast<zip_uint16_t>(length),
                                              ZIP_FL_ENC_GUESS) != 0) {
    zip_delete(m_zip, static_cast<zip_uint64_t>(index));
    m_report.Error(std::string("cannot record the path of ") + path);
    return 0;
  }
  m_names.insert(UpperCase(name));
  return 1;
}

// Every call fills the same m_entry, so a returned entry holds its values only until the next
// GetEntry or Close.
I_BundleEntry* C_BundlePackage::GetEntry(uint16_t index) {
  if (m_mode != E_Mode::Reading || index >= GetEntryCount()) return nullptr;
  const char* name = zip_get_name(m_zip, index, ZIP_FL_ENC_RAW);
  zip_uint32_t length = 0;
  const char* comment = zip_file_get_comment(m_zip, index, &length, ZIP_FL_ENC_RAW);
  if (!name) return nullptr;
  m_entry.name = name;
  // The comment comes with a length and need not end in a zero byte, hence the explicit length. An
  // entry without a comment gets an empty path.
  m_entry.originalPath = comment ? std::string(comment, length) : std::string();
  return &m_entry;
}

int32_t C_BundlePackage::ExtractEntry(uint16_t index, const char* folder) {
  if (m_mode != E_Mode::Reading || index >= GetEntryCount() || !folder || !*folder) return 0;
  const char* name = zip_get_name(m_zip, index, ZIP_FL_ENC_RAW);
  if (!name || !IsPlainName(name)) {
    m_report.Error(std::string("entry \"") + (name ? name : "") + "\" of " + m_path +
                   " is not a plain file name; not extracted");
    return 0;
  }
  if (!platform::IsDirectory(folder)) {
    m_report.Error(std::string("folder ") + folder + " does not exist");
    return 0;
  }
  return ExtractTo(index, platform::PathAppend(folder, name)) ? 1 : 0;
}

// The entry's bytes through a temporary file, which takes the entry's time.
bool C_BundlePackage::ExtractTo(zip_uint64_t index, const std::string& path) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  zip_file_t* file = zip_fopen_index(m_zip, index, 0);
  platform::AtomicFile out;
  // The output is opened only after the entry and its data could be found, so a bad entry never
  // starts a file.
  bool good = file && zip_stat_index(m_zip, index, 0, &stat) == 0 && out.Open(path);
  std::vector<char> buffer(1 << 16);
  zip_int64_t got = 0;
  while (good && (got = zip_fread(file, buffer.data(), buffer.size())) > 0) {
    good = out.Write(buffer.data(), static_cast<size_t>(got));
  }
  // The loop also ends on a read error, where got is -1; only 0, the true end of the entry, allows
  // the commit.
  good = good && got == 0;
  if (file) zip_fclose(file);
  platform::FileTime time;
  time.seconds = static_cast<int64_t>(stat.mtime);
  // The time is used only when libzip marks it as valid; otherwise the file is committed without
  // one.
  good = good && ((stat.valid & ZIP_STAT_MTIME) ? out.CommitWithTime(&time) : out.Commit());
  if (!good) m_report.Error("cannot extract " + path + " from " + m_path);
  return good;
}
