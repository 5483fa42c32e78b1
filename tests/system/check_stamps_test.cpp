// UpdaterCheck.exe /stamp beside the program's own reading of the same files:
// every text of the conversion's table, the profile lookup's own cases, and
// whole files in each encoding the lookup reads.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "check_run.h"
#include "stamp_texts.h"
#include "update/version_stamps.h"
#include "workstation.h"

namespace {

using namespace Workstation;
using namespace CheckRun;

// The profile lookup's own part: quotation marks, and more than it
// delivers; and the release examples of the admins' guide.
const std::vector<std::string> kLookupTexts = {
    "\"  42\"", "'-7'", "\"42", "\"\"", std::string(3000, '0') + "42", "1.2", "2026-12-15", "20261215", "$07EA0C0F"};

// Whole files: where the profile lookup finds [VERSION] VERSION= at all, and
// in which encodings.
const std::vector<std::string> kStampFiles = {
    "[version]\r\nversion=5\r\n",
    "  [VERSION]  \r\n  VERSION  =  6  \r\n",
    "[RULES]\r\nVERSION=7\r\n[VERSION]\r\nVERSION=8\r\n",
    "[VERSION]\r\nVERSION=9\r\nVERSION=10\r\n",
    "[VERSION]\r\n;VERSION=11\r\nVERSION=12\r\n",
    "VERSION=13\r\n",
    "[VERSION]\nVERSION=14\n",
    "",
    Utf16WithMark("[VERSION]\r\nVERSION=15\r\n"),
    "\xEF\xBB\xBF[VERSION]\r\nVERSION=16\r\n",
};

// Every text of the conversion's table as the value of [VERSION] VERSION=,
// each in a file of its own, and the whole files: the check's stamp is the
// one the program reads from that file. One run of the check reads them all.
TEST(CheckWorkstationStamps, AreTheProgramsOwnReading) {
  Clear();
  const std::string directory = CaseDirectory("Stamps");
  MakeDirectories(directory);
  std::vector<std::string> texts;
  for (const StampTexts::IntegerCase& row : StampTexts::kStampTexts) texts.push_back(Configuration(row.text));
  for (const std::string& text : kLookupTexts) texts.push_back(Configuration(text));
  texts.insert(texts.end(), kStampFiles.begin(), kStampFiles.end());
  std::string arguments = "/stamp";
  std::vector<std::string> files;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Named as an admin names them, from the current directory.
    files.push_back(std::to_string(i) + ".ini");
    WriteFile(directory + "\\" + files.back(), texts[i]);
    arguments += " " + files.back();
  }
  const CheckOutput output = RunCheck(arguments, directory);
  ASSERT_EQ(output.exitCode, 0u) << output.text;
  const std::string lines = "\n" + output.text;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string path = directory + "\\" + files[i];
    // The stamp, then the line's end or why a text that reads as 0 does.
    const std::string expected = files[i] + ": " + std::to_string(ReadVersionStamp(AnsiString(path.c_str())));
    const bool found = lines.find("\n" + expected + "\r\n") != std::string::npos ||
                       lines.find("\n" + expected + " (the text \"") != std::string::npos;
    EXPECT_TRUE(found) << "row " << i << " (a file of " << texts[i].size() << " bytes, starting \""
                       << texts[i].substr(0, 24) << "\"): expected \"" << expected << "\" in\n"
                       << output.text.substr(0, 4000);
  }
  // A text that is not a whole number is named as such, never shown as a plain 0.
  const std::size_t dotted = std::size(StampTexts::kStampTexts) + 5;  // "1.2", the sixth of the lookup's texts
  EXPECT_NE(lines.find("\n" + files[dotted] + ": 0 (the text \"1.2\" is not a whole number)\r\n"), std::string::npos)
      << output.text.substr(0, 4000);
  Clear();
}

}  // namespace
