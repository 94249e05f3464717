// Entry functions of the fuzz targets. The libFuzzer harnesses call them,
// and the corpus replay test of the normal build feeds them every committed
// corpus file, so that a crash found once stays fixed.
//
// Each input is written to a scratch file (the readers take paths); the
// scratch folder is one per process under the temporary folder. A broken
// invariant ends the process with a trap, as a crash would.
#pragma once

#include "common/CUIniFile.h"
#include "common/EncryptPC1.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "translator/HandMadeTables.h"
#include "translator/runtime/Lex.h"
#include "translator/runtime/Yacc.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace fuzz {

// The process's scratch folder (with a trailing '/'), made on first use,
// with the sub-folders "in/" and "out/".
inline const std::string& ScratchFolder() {
  static const std::string folder =
      platform::GetTempPath() + "va_fuzz_" + std::to_string(::getpid()) + "/";
  platform::CreateDirectories(folder + "in");
  platform::CreateDirectories(folder + "out");
  return folder;
}

inline void RemoveScratchFolder() {
  const std::string& f = ScratchFolder();
  for (const char* sub : {"in/", "out/"}) {
    for (const std::string& name : platform::ListDirectory(f + sub)) platform::DeleteFile(f + sub + name);
    platform::RemoveDirectory(f + sub);
  }
  platform::RemoveDirectory(f);
}

inline std::string WriteInput(const char* name, const uint8_t* data, size_t size) {
  const std::string path = ScratchFolder() + "in/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) __builtin_trap();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  return path;
}

inline void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The ini reader: load, walk every section and key with the getters, save,
// and load the saved file again.
inline int IniReader(const uint8_t* data, size_t size) {
  const std::string path = WriteInput("fuzz.ini", data, size);
  C_CUIniFile ini(path.c_str());
  if (!ini.Load()) return 0;
  const int sections = ini.GetSectionCount();
  for (int s = 0; s < sections; ++s) {
    const std::string name = ini.GetSectionName(s);
    Check(ini.FindSection(name.c_str()) >= 0);
    const int keys = ini.GetKeyCount(name.c_str());
    for (int k = 0; k < keys; ++k) {
      const char* key = ini.GetKeyName(name.c_str(), k);
      Check(key != nullptr);
      const std::string keyText = key;
      Check(ini.GetString(name.c_str(), keyText.c_str(), 0, 0) != nullptr);
      ini.GetInt(name.c_str(), keyText.c_str(), 0);
      ini.GetFloat(name.c_str(), keyText.c_str(), 0);
      ini.GetString(name.c_str(), keyText.c_str(), 5, 0);
      ini.GetStringList(name.c_str(), keyText.c_str(), 0, 0);
    }
    Check(ini.GetKeyName(name.c_str(), keys) == nullptr);
  }
  ini.GetErrorText();
  ini.SetFileName((ScratchFolder() + "out/saved.ini").c_str());
  Check(ini.Save());
  C_CUIniFile again((ScratchFolder() + "out/saved.ini").c_str());
  Check(again.Load());
  return 0;
}

// The enciphered-header reader of both layouts: header information, the
// password list in a buffer of the size it asked for, and deciphering,
// whose output must stay in the destination's folder.
inline int EncipheredHeader(const uint8_t* data, size_t size) {
  const std::string path = WriteInput("fuzz.wif", data, size);
  const std::string out = ScratchFolder() + "out/";
  C_EncryptNewPC1 wenc;
  C_EncryptPC1 classic;
  for (C_EncryptPC1* enc : {static_cast<C_EncryptPC1*>(&wenc), &classic}) {
    uint32_t count = 0, need = 0;
    if (!enc->GetHeaderInfo(path.c_str(), &count, &need)) {
      Check(count == 0 && need == 0);
      continue;
    }
    std::vector<char> buffer(need);
    Check(enc->GetPasswords(path.c_str(), buffer.data(), need) == 0);
    const char* password = count ? buffer.data() : C_CUIniFile::kPassPhrase;
    char dest[512];
    std::snprintf(dest, sizeof dest, "%sdest.tmp", out.c_str());
    if (enc->DecryptFile(path.c_str(), dest, sizeof dest, password, nullptr) == 0) {
      const std::string written = dest;
      Check(written.compare(0, out.size(), out) == 0);
      Check(written.find('/', out.size()) == std::string::npos);
      Check(platform::FileExists(written));
      platform::DeleteFile(written);
    }
    enc->DecryptFileTo(path.c_str(), (out + "exact.tmp").c_str(), password, nullptr);
    platform::DeleteFile(out + "exact.tmp");
  }
  return 0;
}

// The scanner and parser runtime. The first byte chooses what the rest is:
// 0 a TBLEX image, whose lines (when it loads) scan the sample lines; 1 a
// TBYACC image, which (when it loads) parses the sample lines with the
// tiny grammar's scanner; 2 lines that ParseString parses on the tiny
// grammar's tables. Afterwards both pools must have every block free: a
// lexeme or stack element kept by mistake stays inside a pool, where the
// sanitizer cannot see it.
inline void ScanSampleLines(TbLex& lexer) {
  for (const std::string& line : tables::SampleLines()) {
    TbLexStringConsumer input(line.c_str(), TbLexConsumer::kModeBinary);
    lexer.SetConsumer(&input);
    try {
      while (TbLexLexeme* lexeme = lexer.Next()) lexeme->Release();
    } catch (const TbException&) {
    }
    lexer.SetConsumer(nullptr);
  }
}

inline int ParserRuntime(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::vector<uint8_t> rest(data + 1, data + size);
  tables::TinyRecord record;
  record.record = false;
  switch (data[0] % 3) {
    case 0: {
      C_Lex lexer;
      lexer.SetThrowing(false);
      if (lexer.LoadTable(rest.data(), rest.size())) ScanSampleLines(lexer);
      break;
    }
    case 1: {
      TbYaccTable check;
      check.SetThrowing(false);
      if (!check.Load(rest.data(), rest.size())) break;
      tables::C_TinyParser parser(&record, rest);
      for (const std::string& line : tables::SampleLines()) parser.ParseString(line.c_str());
      break;
    }
    default: {
      tables::C_TinyParser parser(&record);
      size_t start = 0;
      while (start < rest.size()) {
        size_t end = start;
        while (end < rest.size() && rest[end] != '\n') ++end;
        if (end < rest.size()) ++end;  // the line keeps its LF
        parser.ParseString(reinterpret_cast<const char*>(rest.data() + start), end - start);
        start = end;
      }
      break;
    }
  }
  Check(C_LexLexeme::Pool().FreeBlocks() == C_LexLexeme::Pool().TotalBlocks());
  Check(C_YaccStackElement::Pool().FreeBlocks() == C_YaccStackElement::Pool().TotalBlocks());
  return 0;
}

}  // namespace fuzz
