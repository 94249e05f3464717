#include "resources/converter/ResBinFileConverter.h"

#include "common/CUUtil.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "resources/converter/ResBinInsAgent.h"
#include "resources/object/ConvertToAsmFile.h"
#include "resources/object/ConvertToObjFile.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

namespace {

// Ranges are copied in pieces of this size (a multiple of the text
// writer's eight items a line, so the text is the same as in one piece).
constexpr uint32_t kCopyChunk = 64 * 1024;
// Ranges of at least this size go to an object by reference to the file.
constexpr uint32_t kReferFrom = 64 * 1024;

struct FileCloser {
  void operator()(FILE* file) const {
    if (file) fclose(file);
  }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

FilePtr OpenBinary(const char* path) {
  if (!path || !*path) return nullptr;
  // The name as given first: the build names its binaries as it wrote
  // them, and a look-up of the name before the open would be a second
  // walk of their (large) folder. Only a name not found that way is looked
  // up without regard to case. Only a regular file is read; the stream
  // keeps its descriptor, whose bytes the object writer takes where they
  // lie, and every read is bounded by the sizes of the file and its ranges.
  const int fd = platform::OpenInputFile(path, nullptr);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "rb");
  if (!file) close(fd);
  return FilePtr(file);
}

// The chip names whose last range ends without an end label and whose end
// label marks the middle of the resource instead.
bool IsHalfEndChip(const char* chip) {
  return HasPrefixNoCase(chip, "R840") || HasPrefixNoCase(chip, "K840");
}

}  // namespace

bool HasPrefixNoCase(const char* text, const char* prefix) {
  if (!text || !prefix) return false;
  const size_t n = strlen(prefix);
  return strlen(text) >= n && strncasecmp(text, prefix, n) == 0;
}

C_ResBinFileConverter::C_ResBinFileConverter(platform::HWND owner) : m_owner(owner) {}

C_ResBinFileConverter::~C_ResBinFileConverter() = default;

C_CUString C_ResBinFileConverter::Upper(const C_CUString& text) {
  C_CUString upper = text;
  upper.MakeUpper();
  return upper;
}

I_CUList<I_PrjStatAddrRange>* C_ResBinFileConverter::RangeList(I_PrjStatResInfo* res) {
  if (!res) return nullptr;
  void* out = nullptr;
  if (!res->QueryInterface(kPrjStatMainPartId, &out) || !out) return nullptr;
  return static_cast<I_PrjStatResUIDInfo*>(out)->GetAddrRangeList();
}

I_ResBinInsAgent* C_ResBinFileConverter::OpenInstrumentAgent(const char* path, uint32_t kind) {
  auto agent = std::make_unique<C_InsInfoAgent>(m_owner, path, kind);
  if (!agent->Open()) return nullptr;
  return new C_ResBinInsAgent(std::move(agent));
}

int C_ResBinFileConverter::WriteAndCommit(I_PrjStatResInfo* res, FILE* stream,
                                          C_ConvertToFile* writer, const char* chip) {
  // Nothing reaches the target unless the whole resource was written.
  if (!WriteResource(res, stream, writer, chip)) {
    writer->Abandon();
    return 0;
  }
  return writer->Finish() ? 1 : 0;
}

int C_ResBinFileConverter::ToAsm(I_PrjStatResInfo* res, const char* binaryPath,
                                 const char* asmPath, const char* chip) {
  FilePtr stream = OpenBinary(binaryPath);
  if (!stream) return 0;
  C_ConvertToAsmFile writer(asmPath);
  return WriteAndCommit(res, stream.get(), &writer, chip);
}

int C_ResBinFileConverter::ToObj(I_PrjStatResInfo* res, const char* binaryPath,
                                 const char* objectPath, const char* chip) {
  FilePtr stream = OpenBinary(binaryPath);
  if (!stream) return 0;
  C_ConvertToObjFile writer(objectPath, 0);
  // An object that already holds these bytes and is newer than its binary
  // is current: it is not written again, so that it keeps its time. An
  // object the caller found missing is not sought.
  if (!m_objectMissing) writer.KeepSameObjectNewerThan(binaryPath);
  return WriteAndCommit(res, stream.get(), &writer, chip);
}

C_CUString C_ResBinFileConverter::GetStartLabel(const char* name) {
  return C_CUString("_") + C_CUFilePath(name).GetFileName();
}

C_CUString C_ResBinFileConverter::GetEndLabel(const char* name) {
  return C_CUString("_END_") + C_CUFilePath(name).GetFileName();
}

uint32_t C_ResBinFileConverter::GetRangeSize(I_PrjStatAddrRange* range) {
  if (!range) return 0;
  uint32_t start = 0, end = 0;
  range->GetStart(nullptr, &start);
  range->GetEnd(nullptr, &end);
  // In 64 bits: a range ending before its start, or one "ending" at
  // start - 1 written as a 32-bit wrap, must not ask for gigabytes.
  const int64_t size = static_cast<int64_t>(end) - static_cast<int64_t>(start) + 1;
  if (size < 0 || size > static_cast<int64_t>(UINT32_MAX)) return 0;
  return static_cast<uint32_t>(size);
}

int64_t C_ResBinFileConverter::ReadSome(FILE* stream, uint8_t* buffer, uint32_t size) {
  if (m_eof || size == 0) return 0;
  const size_t got = fread(buffer, 1, size, stream);
  if (got < size) {
    if (!feof(stream)) return -1;
    m_eof = 1;
  }
  return static_cast<int64_t>(got);
}

int C_ResBinFileConverter::ReferBytes(FILE* stream, C_ConvertToObjFile* writer, uint32_t size) {
  if (size == 0) return 1;
  if (m_eof) return writer->WriteData(nullptr, 0, size);
  struct stat st;
  const int fd = fileno(stream);
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const off_t at = ftello(stream);
  if (at < 0) return -1;
  // As many bytes as the file holds from here, as a read would give them.
  const uint64_t left = st.st_size > at ? static_cast<uint64_t>(st.st_size - at) : 0;
  const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(size, left));
  if (count < size) m_eof = 1;
  if (fseeko(stream, at + static_cast<off_t>(count), SEEK_SET) != 0) return 0;
  return writer->WriteFileData(fd, static_cast<uint64_t>(at), count, size);
}

int C_ResBinFileConverter::CopyBytes(FILE* stream, C_ConvertToFile* writer, uint32_t size) {
  // The object writer takes the bytes of a large range where they lie in
  // the file and reads them as it writes the object; the stream only moves
  // past them. A small range is copied: the stream holds it already, where
  // referring to it would cost a look at the file, a second descriptor and
  // a read of its own for each object.
  auto* object = size >= kReferFrom ? dynamic_cast<C_ConvertToObjFile*>(writer) : nullptr;
  if (object) {
    const int referred = ReferBytes(stream, object, size);
    if (referred >= 0) return referred;
  }
  std::vector<uint8_t> buffer(std::min(size, kCopyChunk));
  while (size > 0) {
    const uint32_t piece = std::min(size, kCopyChunk);
    const int64_t got = ReadSome(stream, buffer.data(), piece);
    if (got < 0) return 0;
    if (!writer->WriteData(buffer.data(), static_cast<uint32_t>(got), piece)) return 0;
    size -= piece;
  }
  return 1;
}

int C_ResBinFileConverter::CopyRangeLabelFirst(FILE* stream, C_ConvertToFile* writer,
                                               I_PrjStatAddrRange* range, const char* label,
                                               S_BlockRule*) {
  if (label && !writer->WriteLabel(label)) return 0;
  return CopyBytes(stream, writer, GetRangeSize(range));
}

int C_ResBinFileConverter::CopyRangeLabelLast(FILE* stream, C_ConvertToFile* writer,
                                              I_PrjStatAddrRange* range, const char* label,
                                              S_BlockRule*) {
  if (!CopyBytes(stream, writer, GetRangeSize(range))) return 0;
  return label ? writer->WriteLabel(label) : 1;
}

int C_ResBinFileConverter::WriteInstrumentNames(I_ResBinInsAgent* agent,
                                                C_ConvertToFile* writer) {
  C_CUStringList publics, equates;
  agent->GetPublicNames(&publics);
  agent->GetEquateLines(&equates);
  for (int32_t i = 0; i < publics.GetCount(); ++i) {
    if (!writer->WritePublic(publics.GetAt(i))) return 0;
  }
  for (int32_t i = 0; i < equates.GetCount(); ++i) {
    if (!writer->WriteLine(equates.GetAt(i))) return 0;
  }
  return 1;
}

int C_ResBinFileConverter::WriteRangeSection(C_ConvertToFile* writer, I_PrjStatAddrRange* range) {
  return writer->WriteSection(Upper(range->GetName()).GetText());
}

int C_ResBinFileConverter::WriteResource(I_PrjStatResInfo* res, FILE* stream,
                                         C_ConvertToFile* writer, const char* chip) {
  if (!stream || !writer) return 0;
  I_CUList<I_PrjStatAddrRange>* ranges = RangeList(res);
  if (!ranges || ranges->GetCount() == 0) return 0;
  m_eof = 0;
  return WriteRanges(res, stream, ranges, writer, chip);
}

int C_ResBinFileConverter::WriteRanges(I_PrjStatResInfo* res, FILE* stream,
                                       I_CUList<I_PrjStatAddrRange>* ranges,
                                       C_ConvertToFile* writer, const char* chip) {
  if (!writer->WriteHeader(chip)) return 0;
  const C_CUString start = Upper(GetStartLabel(res->GetKey()));
  const C_CUString end = Upper(GetEndLabel(res->GetKey()));
  if (!writer->WritePublic(start.GetText()) || !writer->WritePublic(end.GetText())) return 0;

  const bool halfEnd = IsHalfEndChip(chip);
  const int32_t count = ranges->GetCount();
  uint64_t total = 0;
  I_PrjStatAddrRange* last = nullptr;
  ranges->ResetToHead();
  for (int32_t number = 1; I_PrjStatAddrRange* range = ranges->GetNext(); ++number) {
    total += GetRangeSize(range);
    last = range;
    if (number == 1) {
      if (!WriteRangeSection(writer, range)) return 0;
      range->SetSectionName(start.GetText());
      if (!writer->WriteLabel(start.GetText())) return 0;
    }
    if (number < count) {
      if (!WriteRangeSection(writer, range) ||
          !CopyRangeLabelFirst(stream, writer, range, nullptr, nullptr))
        return 0;
    } else {
      const char* label = halfEnd ? nullptr : end.GetText();
      if (label) range->SetSectionName(label);
      if (!WriteRangeSection(writer, range) ||
          !CopyRangeLabelLast(stream, writer, range, label, nullptr))
        return 0;
    }
  }
  if (halfEnd && last) {
    last->SetSectionName(end.GetText());
    if (!writer->DefineSymbol(end.GetText(), static_cast<uint32_t>(total / 2))) return 0;
  }
  return 1;
}

void C_ResBinFileConverter::MarkStartLabel(I_PrjStatResInfo* res) {
  I_CUList<I_PrjStatAddrRange>* ranges = RangeList(res);
  I_PrjStatAddrRange* first = ranges ? ranges->GetAt(0) : nullptr;
  if (first) first->SetSectionName(GetStartLabel(res->GetKey()).GetText());
}

namespace {

// Folder + the file-name part of the resource's name.
C_CUString OutputBase(const char* folder, I_PrjStatResInfo* res) {
  return C_CUString(folder) + C_CUFilePath(res->GetKey()).GetFileName();
}

}  // namespace

int C_ResBinFileConverter::ToAsmIfNewer(I_PrjStatResInfo* res, const char* folder,
                                        const char* binaryExt, const char* asmExt,
                                        const char* thirdExt, const char* chip) {
  if (!res || !binaryExt || !asmExt || !thirdExt) return 0;
  const C_CUString base = OutputBase(folder, res);
  const C_CUString binary = base + binaryExt, text = base + asmExt, third = base + thirdExt;
  const char* resource = res->GetKey();
  if (!IsFileNewer(resource, third.GetText())) return 1;
  if (IsFileNewer(resource, binary.GetText())) return 0;  // the binary is stale
  if (IsFileNewer(binary.GetText(), text.GetText()))
    return ToAsm(res, binary.GetText(), text.GetText(), chip);
  return 1;
}

int C_ResBinFileConverter::ToObjIfNewer(I_PrjStatResInfo* res, const char* folder,
                                        const char* binaryExt, const char* objectExt,
                                        const char* chip) {
  if (!res || !binaryExt || !objectExt) return 0;
  const C_CUString base = OutputBase(folder, res);
  const C_CUString binary = base + binaryExt, object = base + objectExt;
  const char* resource = res->GetKey();
  if (IsFileNewer(resource, object.GetText())) {
    if (IsFileNewer(resource, binary.GetText())) return 0;
    if (IsFileNewer(binary.GetText(), object.GetText()))
      return ToObj(res, binary.GetText(), object.GetText(), chip);
  }
  MarkStartLabel(res);
  return 1;
}

int C_ResBinFileConverter::ToAsmAll(I_ModuleStatInfoMgr* hub, const char* folder,
                                    const char* binaryExt, const char* asmExt,
                                    const char* thirdExt, const char* chip) {
  I_PrjStatResInfoList* list = hub ? hub->GetResInfoList() : nullptr;
  if (!list) return 0;
  list->ResetToHead();
  while (I_PrjStatResInfo* res = list->GetNext()) {
    if (!ToAsmIfNewer(res, folder, binaryExt, asmExt, thirdExt, chip)) return 0;
  }
  return 1;
}

int C_ResBinFileConverter::ToObjAll(I_ModuleStatInfoMgr* hub, const char* folder,
                                    const char* binaryExt, const char* objectExt,
                                    const char* chip) {
  I_PrjStatResInfoList* list = hub ? hub->GetResInfoList() : nullptr;
  if (!list) return 0;
  list->ResetToHead();
  while (I_PrjStatResInfo* res = list->GetNext()) {
    if (!ToObjIfNewer(res, folder, binaryExt, objectExt, chip)) return 0;
  }
  return 1;
}
