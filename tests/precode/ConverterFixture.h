// A converter run in-process: a program folder (where the program "is"),
// a work folder with an OBJ and its test-code file, and the expected files
// of a good conversion, built from the layout.
#pragma once

#include "precode/FakePrecodeEnv.h"
#include "precode/ObjFixture.h"
#include "precode/PrecodeConverter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env.programPath = program / "K630LP";
    obj = objfixture::MakeObj(spec);
    objfixture::WriteBytes(work / "out.obj", obj);
    objfixture::WriteBytes(work / "K630LP320.TST", objfixture::TestCodeText(code));
  }

  // Runs the converter with these arguments after the program.
  int Run(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"K630LP"};
    argv.insert(argv.end(), args.begin(), args.end());
    C_PrecodeConverter converter(env);
    int rc = converter.Run(argv);
    kind = converter.CallerKind();
    out = env.OutText();
    err = env.ErrText();
    return rc;
  }

  // A folder of its own for one case: the fixture's OBJ and test code
  // written into `fresh`, and `local` set up as the fixture's program.
  void PrepareCase(const objfixture::ScratchDir& fresh, FakePrecodeEnv& local) const {
    objfixture::WriteBytes(fresh / "out.obj", obj);
    objfixture::WriteBytes(fresh / "K630LP320.TST", objfixture::TestCodeText(code));
    local.programPath = program / "K630LP";
  }

  std::string Password() const {
    char text[8];
    std::snprintf(text, sizeof text, "%x", objfixture::ChecksumWord(obj));
    return text;
  }
  // All six answers: OBJ, speech IC, target, customer ID, password, CP test.
  std::vector<std::string> Answers(const std::string& cp = "0") const {
    return {work / "out.obj", "K630LP120", "K630LP120", "-", Password(), cp};
  }

  // optionBase: the chip record's, K630LP120's unless another speech IC is typed.
  objfixture::Bytes ExpectedBin(bool ide = false, uint32_t optionBase = 0xFF304120) const {
    return objfixture::ReferenceImage(obj, ide ? objfixture::Bytes(2192, 0xFF) : code,
                                      ide ? objfixture::kWordMask0 | 0x10000 : objfixture::kWordMask0,
                                      optionBase, ide);
  }
  // "%02x" a byte, a space between, CRLF after every 16th.
  static std::string HexText(const objfixture::Bytes& image) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(image.size() * 3 + image.size() / 16);
    for (size_t i = 0; i < image.size(); ++i) {
      text += digits[image[i] >> 4];
      text += digits[image[i] & 15];
      text += i % 16 == 15 ? "\r\n" : " ";
    }
    return text;
  }

  std::string Bin() const { return objfixture::ReadBytes(work / "out.bin"); }
  bool Has(const std::string& name) const { return objfixture::Exists(work / name); }
  // The output files of an interactive job, and the batch's.
  static std::vector<std::string> AllOutputs() {
    return {"out.bin", "out.hex", "out.NoLock", "out.si8", "out.row", "out.p",
            "out.t",   "out.chk", "out_hex.chk", "out_bin.chk"};
  }
  std::vector<std::string> Present() const {
    std::vector<std::string> present;
    for (const std::string& name : AllOutputs())
      if (Has(name)) present.push_back(name);
    return present;
  }
  // The console text after the banner's last row of stars.
  std::string AfterBanner() const {
    const std::string stars(78, '*');
    size_t at = err.rfind(stars);
    return at == std::string::npos ? err : err.substr(at + 79);
  }

  objfixture::ScratchDir program, work;
  FakePrecodeEnv env;
  objfixture::ObjSpec spec;
  objfixture::Bytes obj;
  objfixture::Bytes code = objfixture::TestCodeBytes();
  int kind = -1;
  std::string out, err;
};
