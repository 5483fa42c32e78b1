// The real Updater.exe on a Wine workstation: each row sets up the registry
// and the files, runs the program, answers its boxes as a user would, and
// checks what it left behind, what it started and what it showed.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "ready_workstation.h"
#include "updater_driver.h"
#include "workstation.h"

namespace {

namespace ws = Workstation;
using namespace ReadyWorkstation;

// Configurations as the firewall tool writes them; the bytes differ even where
// the stamps agree, so that a replaced file shows.
const char* const kInstalledV5 = "[VERSION]\nVERSION=5\n[RULES]\nallow=udp:53\n";
const char* const kInstalledMinus1 = "[VERSION]\r\nVERSION=-1\r\n[RULES]\r\nallow=none\r\n";
const char* const kDeliveredNoStamp = "[RULES]\r\nallow=tcp:22\r\n";
const char* const kDeliveredV3 = "[VERSION]\r\nVERSION=3\r\n[RULES]\r\nallow=tcp:8080\r\n";
const char* const kStaleV99 = "[VERSION]\r\nVERSION=99\r\n[RULES]\r\nallow=any\r\n";

// A configuration of many rules, as the tool writes it: [VERSION], then one
// rule a line.
std::string RuleFile(int version, int rules) {
  std::string text = "[VERSION]\r\nVERSION=" + std::to_string(version) + "\r\n\r\n[RULES]\r\n";
  for (int rule = 1; rule <= rules; ++rule) {
    text += "rule" + std::to_string(rule) + "=allow tcp:" + std::to_string(10000 + rule) + " in\r\n";
  }
  return text;
}
// About 1 KB installed against 20 KB delivered: a cut copy of the new one
// is as long as a whole old one, or longer.
const std::string kInstalledV3Rules40 = RuleFile(3, 40);
const std::string kDeliveredV4Rules720 = RuleFile(4, 720);

const char* const kKeptInTheFolder = "whatever made this folder keeps it";
const char* const kToolOnE = "E:\\APP\\FIREWALL";
const char* const kToolOnSmallDrive = "F:\\APP\\FIREWALL";

const Notice kNotRegistered{"Information", "PC Configuration Error"};
// The failure display: captioned with the application title, a full stop
// added to a message that ends above it.
Notice Failure(std::string text) {
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return {"Updater", text};
}
// The program's sentence, then what the system says of error, in its own
// words: the helpdesk's cause.
std::string Reasoned(const std::string& sentence, DWORD error) {
  char text[512] = {};
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) --length;
  return sentence + ": " + (length > 0 ? std::string(text, length) : "error " + std::to_string(error));
}
const std::string kNotInstalledOnC =
    "The firewall configuration could not be installed to C:\\APP\\FIREWALL\\instfire.ini";
const std::string kNotInstalledOnE =
    "The firewall configuration could not be installed to E:\\APP\\FIREWALL\\instfire.ini";
const std::string kNotInstalledOnF =
    "The firewall configuration could not be installed to F:\\APP\\FIREWALL\\instfire.ini";
const std::string kNotStaged = "The delivered configuration .\\data.vor could not be staged as C:\\data.ini";

// Unchanged: what was installed before; Backup: what a killed run left under
// the backup name, put back.
enum class Installed { Unchanged, Delivered, Backup };
// Another process holds a file open, shared with nobody, during the run.
enum class Held { Nothing, Installed, Delivered };
// The free room left on the tool's drive (the small drive F:) before the run.
enum class Room {
  Plenty,
  None,                 // one allocation unit: room for neither the new file nor a second copy
  DeliveredButNotBoth,  // room for the delivered file in place of the old, not beside it
};
enum class Staging {
  Removed,    // nothing at C:\data.ini after the run
  Untouched,  // the file set up beforehand, byte for byte
  Delivered,  // the delivered configuration, left by a failure
  Folder,     // the folder set up beforehand, still there
};

// Each field's default is the ready workstation, and what a whole update
// leaves there: a row names only what differs, and nullptr where the ready
// workstation has something the row's has not.
struct Scenario {
  const char* name;
  const char* tail = "";
  const char* platform = "ZEMO";  // nullptr: no value
  DWORD platformType = REG_SZ;
  const char* tool = kToolProgramOnC;  // the registered command line; nullptr: none
  DWORD toolType = REG_SZ;
  bool autostartKeyMissing = false;
  const char* toolDirectory = kToolOnC;  // made when set; the expected working directory of the tool
  bool toolProgram = true;               // the stand-in copied there as Firewall.exe
  const char* installed = kInstalledV1;  // instfire.ini in the tool directory
  const char* delivered = kDeliveredV5;  // data.vor in the current directory
  DWORD deliveredAttributes = 0;
  const char* staleStaging = nullptr;  // C:\data.ini before the run
  DWORD staleStagingAttributes = 0;
  bool staleStagingFolder = false;  // a folder at C:\data.ini before the run
  DWORD installedAttributes = 0;
  const char* staleWork = nullptr;  // instfire.new left in the tool directory by a killed run
  DWORD staleWorkAttributes = 0;
  const char* staleBackup = nullptr;  // instfire.bak left in the tool directory by a killed run
  const char* folderNamed = nullptr;  // a folder of that name in the tool directory, with a file in it
  Held held = Held::Nothing;
  Room room = Room::Plenty;
  // What the run must leave: by default the delivery installed, the tool
  // started with the whole registered command line in toolDirectory and
  // awaited, and then the notice.
  Installed installedAfter = Installed::Delivered;
  Staging stagingAfter = Staging::Removed;
  bool toolStarted = true;
  std::vector<Notice> boxes = {kFinished};
};

void PrintTo(const Scenario& row, std::ostream* out) { *out << row.name; }

const Scenario kScenarios[] = {
    // Not a ZEMO platform: nothing read beyond the platform, nothing touched, nothing shown.
    {.name = "OtherPlatform",
     .platform = "WINDOWS",
     .staleStaging = kStaleV99,
     .installedAfter = Installed::Unchanged,
     .stagingAfter = Staging::Untouched,
     .toolStarted = false,
     .boxes = {}},
    {.name = "ZemoInLowerCase",
     .platform = "zemo",
     .staleStaging = kStaleV99,
     .installedAfter = Installed::Unchanged,
     .stagingAfter = Staging::Untouched,
     .toolStarted = false,
     .boxes = {}},
    {.name = "NoPlatform",
     .platform = nullptr,
     .tool = nullptr,
     .toolDirectory = nullptr,
     .installed = nullptr,
     .staleStaging = kStaleV99,
     .installedAfter = Installed::Unchanged,
     .stagingAfter = Staging::Untouched,
     .toolStarted = false,
     .boxes = {}},

    // The tool is not registered: the staging file goes, then the notice unless quiet.
    {.name = "ToolNotRegistered",
     .tool = nullptr,
     .toolDirectory = nullptr,
     .installed = nullptr,
     .installedAfter = Installed::Unchanged,
     .toolStarted = false,
     .boxes = {kNotRegistered}},
    {.name = "ToolNotRegisteredQuiet",
     .tail = "SILENT",
     .tool = nullptr,
     .toolDirectory = nullptr,
     .installed = nullptr,
     .installedAfter = Installed::Unchanged,
     .toolStarted = false,
     .boxes = {}},
    {.name = "ToolNotRegisteredQuietLowerCase",
     .tail = "silent",
     .tool = nullptr,
     .toolDirectory = nullptr,
     .installed = nullptr,
     .installedAfter = Installed::Unchanged,
     .toolStarted = false,
     .boxes = {}},
    {.name = "TrailingBlankIsNotQuiet",
     .tail = "SILENT ",
     .tool = nullptr,
     .toolDirectory = nullptr,
     .installed = nullptr,
     .installedAfter = Installed::Unchanged,
     .toolStarted = false,
     .boxes = {kNotRegistered}},
    {.name = "AutostartKeyMissingIsCreated",
     .tool = nullptr,
     .autostartKeyMissing = true,
     .toolDirectory = nullptr,
     .installed = nullptr,
     .installedAfter = Installed::Unchanged,
     .toolStarted = false,
     .boxes = {kNotRegistered}},

    // Equal stamps: up to date, the staging file goes, no tool, no notice.
    {.name = "UpToDate",
     .installed = kInstalledV5,
     .installedAfter = Installed::Unchanged,
     .toolStarted = false,
     .boxes = {}},

    // Updated: installed, the tool started with its whole command line in its
    // directory and awaited, then the notice.
    {.name = "Updated", .tool = "C:\\APP\\FIREWALL\\Firewall.exe --exit=7 /rules all"},
    {.name = "UpdatedQuiet", .tail = "SILENT", .boxes = {}},
    {.name = "UpdatedQuietLowerCase", .tail = "silent", .boxes = {}},
    {.name = "UpdatedTrailingBlankIsNotQuiet", .tail = "SILENT "},
    // The notice waits for a tool that runs for a while (longer on a slower
    // machine: the stand-in scales its sleep as the tests scale their waits).
    {.name = "NoticeAfterToolEnded", .tool = "C:\\APP\\FIREWALL\\Firewall.exe --sleep=1500"},
    {.name = "NoInstalledConfiguration", .installed = nullptr},
    // 0 from a delivered file without stamp is greater than an installed -1.
    {.name = "InstalledMinusOneAgainstNoStamp", .installed = kInstalledMinus1, .delivered = kDeliveredNoStamp},
    // The marks travel with the staging copy; the reset clears them, so the staging file still goes.
    {.name = "DeliveredReadOnlyAndHidden", .deliveredAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
    // The drive comes from the command line's first character, or the one after a leading quotation mark.
    {.name = "ToolOnDriveE", .tool = "E:\\APP\\FIREWALL\\Firewall.exe -q", .toolDirectory = kToolOnE},
    {.name = "QuotedToolCommandLine", .tool = "\"E:\\APP\\FIREWALL\\Firewall.exe\" -q", .toolDirectory = kToolOnE},

    // A failed install or start is reported, in quiet mode as well, never announced as finished.
    {.name = "InstallCopyFails",
     .held = Held::Installed,
     .installedAfter = Installed::Unchanged,
     .boxes = {Failure(Reasoned(kNotInstalledOnC, ERROR_SHARING_VIOLATION))}},
    {.name = "InstallCopyFailsQuiet",
     .tail = "SILENT",
     .held = Held::Installed,
     .installedAfter = Installed::Unchanged,
     .boxes = {Failure(Reasoned(kNotInstalledOnC, ERROR_SHARING_VIOLATION))}},
    // Windows refuses to replace a read-only configuration: reported, nothing
    // replaced, the tool started all the same.
    {.name = "InstalledReadOnly",
     .installedAttributes = FILE_ATTRIBUTE_READONLY,
     .installedAfter = Installed::Unchanged,
     .boxes = {Failure(Reasoned(kNotInstalledOnC, ERROR_FILE_READ_ONLY))}},
    {.name = "ToolCannotStart",
     .tool = "C:\\APP\\FIREWALL\\Firewall.exe -q",
     .toolProgram = false,
     .toolStarted = false,
     .boxes = {Failure(Reasoned("The firewall tool could not be started: C:\\APP\\FIREWALL\\Firewall.exe -q",
                                ERROR_FILE_NOT_FOUND))}},
    {.name = "ToolDirectoryMissing",
     .tool = "E:\\APP\\FIREWALL\\Firewall.exe -q",
     .toolDirectory = nullptr,
     .installed = nullptr,
     .installedAfter = Installed::Unchanged,
     .toolStarted = false,
     .boxes = {Failure(Reasoned(kNotInstalledOnE, ERROR_PATH_NOT_FOUND) + "\r\n" +
                       Reasoned("The firewall tool could not be started: E:\\APP\\FIREWALL\\Firewall.exe -q",
                                ERROR_FILE_NOT_FOUND))}},
    {.name = "ToolDirectoryMissingQuiet",
     .tail = "SILENT",
     .tool = "E:\\APP\\FIREWALL\\Firewall.exe -q",
     .toolDirectory = nullptr,
     .installed = nullptr,
     .installedAfter = Installed::Unchanged,
     .toolStarted = false,
     .boxes = {Failure(Reasoned(kNotInstalledOnE, ERROR_PATH_NOT_FOUND) + "\r\n" +
                       Reasoned("The firewall tool could not be started: E:\\APP\\FIREWALL\\Firewall.exe -q",
                                ERROR_FILE_NOT_FOUND))}},
    // The configuration is replaced whole or not at all. A full tool drive
    // keeps the old one byte for byte and reports it; so does one with room
    // for the new file in place of the old but not beside it.
    {.name = "ToolDriveFull",
     .tail = "SILENT",
     .tool = "F:\\APP\\FIREWALL\\Firewall.exe",
     .toolDirectory = kToolOnSmallDrive,
     .installed = kInstalledV3Rules40.c_str(),
     .delivered = kDeliveredV4Rules720.c_str(),
     .room = Room::None,
     .installedAfter = Installed::Unchanged,
     .boxes = {Failure(Reasoned(kNotInstalledOnF, ERROR_DISK_FULL))}},
    {.name = "ToolDriveWithoutRoomForBoth",
     .tool = "F:\\APP\\FIREWALL\\Firewall.exe",
     .toolDirectory = kToolOnSmallDrive,
     .installed = kInstalledV3Rules40.c_str(),
     .delivered = kDeliveredV4Rules720.c_str(),
     .room = Room::DeliveredButNotBoth,
     .installedAfter = Installed::Unchanged,
     .boxes = {Failure(Reasoned(kNotInstalledOnF, ERROR_DISK_FULL))}},
    // With room enough the same files make a whole update on that drive.
    {.name = "ToolDriveWithRoom",
     .tool = "F:\\APP\\FIREWALL\\Firewall.exe",
     .toolDirectory = kToolOnSmallDrive,
     .installed = kInstalledV3Rules40.c_str(),
     .delivered = kDeliveredV4Rules720.c_str()},
    // The delivery held open elsewhere cannot be staged: nothing installed, and
    // the failure display says why.
    {.name = "DeliveredHeldOpen",
     .held = Held::Delivered,
     .installedAfter = Installed::Unchanged,
     .toolStarted = false,
     .boxes = {Failure(Reasoned(kNotStaged, ERROR_SHARING_VIOLATION))}},
    // A work file left by a killed run is overwritten, never installed as it stands.
    {.name = "StaleWorkFile", .staleWork = kStaleV99},
    {.name = "StaleWorkFileReadOnly", .staleWork = kStaleV99, .staleWorkAttributes = FILE_ATTRIBUTE_READONLY},
    // A hidden configuration is replaced (on Windows it stays hidden, which
    // Wine does not show: see the test doubles).
    {.name = "InstalledHidden", .installedAttributes = FILE_ATTRIBUTE_HIDDEN},
    // Nothing delivered: a leftover staging file is removed, never installed, whatever its stamp.
    {.name = "StaleStagingFileNotInstalled",
     .delivered = nullptr,
     .staleStaging = kStaleV99,
     .installedAfter = Installed::Unchanged,
     .toolStarted = false,
     .boxes = {}},
    // C:\data.ini belongs to the run: a read-only leftover, such as a run
    // killed before it cleared the delivery's marks leaves, is cleared and
    // replaced, and the delivery installed.
    {.name = "StaleStagingFileReadOnly", .staleStaging = kStaleV99, .staleStagingAttributes = FILE_ATTRIBUTE_READONLY},
    // A folder there is no file of the run's: the staging copy fails, the
    // failure display says why, nothing is installed.
    {.name = "FolderAtTheStagingPath",
     .staleStagingFolder = true,
     .installedAfter = Installed::Unchanged,
     .stagingAfter = Staging::Folder,
     .toolStarted = false,
     .boxes = {Failure(Reasoned(kNotStaged, ERROR_ACCESS_DENIED))}},

    // Killed between the two renames of a replacement: the old configuration
    // comes back from the backup name before anything is compared, so an
    // older delivery is never installed over it, and a newer one is.
    {.name = "LoneBackupPutBackThenUpdated",
     .installed = nullptr,
     .staleWork = kDeliveredV5,
     .staleBackup = kInstalledV1},
    {.name = "LoneBackupNewerThanTheDelivery",
     .installed = nullptr,
     .delivered = kDeliveredV3,
     .staleBackup = kInstalledV5,
     .installedAfter = Installed::Backup,
     .toolStarted = false,
     .boxes = {}},
    {.name = "LoneBackupNothingDelivered",
     .installed = nullptr,
     .delivered = nullptr,
     .staleBackup = kInstalledV5,
     .installedAfter = Installed::Backup,
     .toolStarted = false,
     .boxes = {}},
    // Killed once the new configuration was in place: the backup goes.
    {.name = "BackupBesideAWholeConfiguration",
     .installed = kInstalledV5,
     .delivered = nullptr,
     .staleBackup = kInstalledV1,
     .installedAfter = Installed::Unchanged,
     .toolStarted = false,
     .boxes = {}},
    // A folder under one of our names is never moved; the run says where.
    {.name = "FolderNamedLikeTheConfiguration",
     .tail = "SILENT",
     .installed = nullptr,
     .folderNamed = "instfire.ini",
     .installedAfter = Installed::Unchanged,
     .toolStarted = false,
     .boxes = {Failure("The firewall configuration could not be installed to C:\\APP\\FIREWALL\\instfire.ini\r\n"
                       "A folder is in the way: C:\\APP\\FIREWALL\\instfire.ini.")}},
    {.name = "FolderNamedLikeTheWorkFile",
     .folderNamed = "instfire.new",
     .installedAfter = Installed::Unchanged,
     .toolStarted = false,
     .boxes = {Failure("The firewall configuration could not be installed to C:\\APP\\FIREWALL\\instfire.ini\r\n"
                       "A folder is in the way: C:\\APP\\FIREWALL\\instfire.new.")}},
    {.name = "FolderNamedLikeTheBackup",
     .folderNamed = "instfire.bak",
     .installedAfter = Installed::Unchanged,
     .toolStarted = false,
     .boxes = {Failure("The firewall configuration could not be installed to C:\\APP\\FIREWALL\\instfire.ini\r\n"
                       "A folder is in the way: C:\\APP\\FIREWALL\\instfire.bak.")}},

    // Registry values of a non-string type end the run through the failure display.
    {.name = "PlatformAsNumber",
     .platform = "\x05\x00\x00\x00",
     .platformType = REG_DWORD,
     .staleStaging = kStaleV99,
     .installedAfter = Installed::Unchanged,
     .stagingAfter = Staging::Untouched,
     .toolStarted = false,
     .boxes = {Failure("Type de donn\xE9"
                       "es incorrect pour 'Platform'")}},
    {.name = "PlatformAsNumberQuiet",
     .tail = "SILENT",
     .platform = "\x05\x00\x00\x00",
     .platformType = REG_DWORD,
     .staleStaging = kStaleV99,
     .installedAfter = Installed::Unchanged,
     .stagingAfter = Staging::Untouched,
     .toolStarted = false,
     .boxes = {Failure("Type de donn\xE9"
                       "es incorrect pour 'Platform'")}},
    {.name = "ToolCommandLineAsNumber",
     .tool = "\x01\x00\x00\x00",
     .toolType = REG_DWORD,
     .installedAfter = Installed::Unchanged,
     .stagingAfter = Staging::Delivered,
     .toolStarted = false,
     .boxes = {Failure("Type de donn\xE9"
                       "es incorrect pour 'Firewall.exe'")}},
};

// Registry data as RegSetValueExA takes it; a DWORD's four bytes hold NULs.
std::string RegistryData(const char* value, DWORD type) {
  return type == REG_DWORD ? std::string(value, 4) : std::string(value) + '\0';
}

class UpdateRun : public testing::TestWithParam<Scenario> {
 protected:
  static void SetUpTestSuite() { ws::Prepare(WindowsPathOf(UPDATER_PATH)); }
  static void TearDownTestSuite() { ws::Dismantle(); }
  void SetUp() override { ws::Clear(); }
  void TearDown() override { ws::Clear(); }

  static std::string InstalledPath(const Scenario& row) { return std::string(row.toolDirectory) + "\\instfire.ini"; }
  static std::string WorkPath(const Scenario& row) { return std::string(row.toolDirectory) + "\\instfire.new"; }
  static std::string BackupPath(const Scenario& row) { return std::string(row.toolDirectory) + "\\instfire.bak"; }
  static std::string FolderPath(const Scenario& row) { return std::string(row.toolDirectory) + "\\" + row.folderNamed; }
  static std::string DeliveredPath(const Scenario& row) { return ws::CaseDirectory(row.name) + "\\data.vor"; }

  // tmpfs allocates whole pages.
  static ULONGLONG Units(std::size_t bytes) { return (bytes + 4095) / 4096; }
  static ULONGLONG FreeBytes(const Scenario& row) {
    if (row.room == Room::None) return 4096;
    return (Units(std::strlen(row.delivered)) - Units(std::strlen(row.installed))) * 4096;
  }

  static void Arrange(const Scenario& row) {
    if (row.platform != nullptr) ws::SetPlatform(row.platformType, RegistryData(row.platform, row.platformType));
    if (row.autostartKeyMissing) ws::DeleteAutostartKey();
    if (row.tool != nullptr) ws::SetToolCommandLine(row.toolType, RegistryData(row.tool, row.toolType));
    if (row.toolDirectory != nullptr) {
      ws::MakeDirectories(row.toolDirectory);
      if (row.toolProgram) ws::InstallTool(WindowsPathOf(STANDIN_PATH), row.toolDirectory);
      if (row.installed != nullptr) ws::WriteFile(InstalledPath(row), row.installed);
      if (row.installedAttributes != 0) ws::SetAttributes(InstalledPath(row), row.installedAttributes);
      if (row.staleWork != nullptr) ws::WriteFile(WorkPath(row), row.staleWork);
      if (row.staleWorkAttributes != 0) ws::SetAttributes(WorkPath(row), row.staleWorkAttributes);
      if (row.staleBackup != nullptr) ws::WriteFile(BackupPath(row), row.staleBackup);
      if (row.folderNamed != nullptr) {
        ws::MakeDirectories(FolderPath(row));
        ws::WriteFile(FolderPath(row) + "\\kept.txt", kKeptInTheFolder);
      }
    }
    const std::string caseDirectory = ws::CaseDirectory(row.name);
    ws::MakeDirectories(caseDirectory);
    if (row.delivered != nullptr) {
      const std::string delivered = caseDirectory + "\\data.vor";
      ws::WriteFile(delivered, row.delivered);
      if (row.deliveredAttributes != 0) ws::SetAttributes(delivered, row.deliveredAttributes);
    }
    if (row.staleStaging != nullptr) ws::WriteFile(ws::kStagingFile, row.staleStaging);
    if (row.staleStagingAttributes != 0) ws::SetAttributes(ws::kStagingFile, row.staleStagingAttributes);
    if (row.staleStagingFolder) ws::MakeDirectories(ws::kStagingFile);
    // Last, once everything else on the drive is in place.
    if (row.room != Room::Plenty) ws::FillDriveLeaving(ws::kSmallDrive, FreeBytes(row));
  }
};

TEST_P(UpdateRun, EndsInItsOutcome) {
  const Scenario& row = GetParam();
  SCOPED_TRACE(row.name);
  Arrange(row);

  const std::string updater = ws::PlainUpdater();
  const std::string commandLine = *row.tail == '\0' ? updater : updater + " " + row.tail;
  RunOutcome outcome;
  if (row.held != Held::Nothing) {
    // Open and shared with nobody, so that nothing can replace it.
    const std::string held = row.held == Held::Installed ? InstalledPath(row) : DeliveredPath(row);
    const unique_hfile lock(CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock) << held;
    outcome = RunUpdater(updater, commandLine, ws::CaseDirectory(row.name));
  } else {
    outcome = RunUpdater(updater, commandLine, ws::CaseDirectory(row.name));
  }

  ASSERT_TRUE(outcome.ended) << Unfinished(outcome);
  EXPECT_EQ(outcome.exitCode, 0u);

  ASSERT_EQ(outcome.boxes.size(), row.boxes.size());
  for (std::size_t i = 0; i < row.boxes.size(); ++i) {
    const Box& shown = outcome.boxes[i];
    EXPECT_EQ(shown.caption, row.boxes[i].caption) << "box " << i;
    EXPECT_EQ(shown.text, row.boxes[i].text) << "box " << i;
    if (shown.caption == "Updater") {
      EXPECT_TRUE(shown.ownedByHiddenWindowOfProcess) << "the failure display belongs to the application window";
    } else {
      EXPECT_TRUE(shown.ownerless) << "a notice has no owner window";
    }
  }

  if (row.folderNamed != nullptr) {
    EXPECT_EQ(GetFileAttributesA(FolderPath(row).c_str()) & FILE_ATTRIBUTE_DIRECTORY, DWORD{FILE_ATTRIBUTE_DIRECTORY})
        << "the folder " << FolderPath(row) << " was moved";
    EXPECT_EQ(ws::ReadFile(FolderPath(row) + "\\kept.txt"), kKeptInTheFolder);
  }
  if (row.toolDirectory != nullptr &&
      (row.folderNamed == nullptr || std::strcmp(row.folderNamed, "instfire.ini") != 0)) {
    const std::string expected = row.installedAfter == Installed::Delivered ? row.delivered
                                 : row.installedAfter == Installed::Backup  ? row.staleBackup
                                 : row.installed != nullptr                 ? row.installed
                                                                            : "";
    EXPECT_EQ(ws::FileExists(InstalledPath(row)), !expected.empty());
    // Whole files of 20 KB: the lengths and where they part say more than both texts.
    const std::string after = ws::ReadFile(InstalledPath(row));
    EXPECT_TRUE(after == expected) << "installed configuration: " << after.size() << " bytes, expected "
                                   << expected.size() << ", the same up to byte "
                                   << std::mismatch(after.begin(),
                                                    after.begin() + std::min(after.size(), expected.size()),
                                                    expected.begin())
                                              .first -
                                          after.begin()
                                   << "; it begins: " << after.substr(0, 60);
    if (row.folderNamed == nullptr || std::strcmp(row.folderNamed, "instfire.new") != 0) {
      EXPECT_FALSE(ws::FileExists(WorkPath(row))) << "work file left";
    }
    if (row.folderNamed == nullptr || std::strcmp(row.folderNamed, "instfire.bak") != 0) {
      EXPECT_FALSE(ws::FileExists(BackupPath(row))) << "backup left";
    }
  }

  switch (row.stagingAfter) {
    case Staging::Removed:
      EXPECT_FALSE(ws::FileExists(ws::kStagingFile)) << "staging file left";
      break;
    case Staging::Untouched:
      EXPECT_EQ(ws::ReadFile(ws::kStagingFile), row.staleStaging != nullptr ? row.staleStaging : "");
      EXPECT_EQ(ws::FileExists(ws::kStagingFile), row.staleStaging != nullptr);
      break;
    case Staging::Delivered:
      EXPECT_EQ(ws::ReadFile(ws::kStagingFile), row.delivered) << "staging file";
      break;
    case Staging::Folder:
      EXPECT_NE(GetFileAttributesA(ws::kStagingFile) & FILE_ATTRIBUTE_DIRECTORY, 0u) << "the folder at C:\\data.ini";
      break;
  }

  auto record = ws::ToolRecord();
  if (row.toolStarted) {
    EXPECT_EQ(record["commandline"], std::vector<std::string>{row.tool});
    EXPECT_EQ(record["cwd"], std::vector<std::string>{row.toolDirectory});
    ASSERT_EQ(record["ended"].size(), 1u) << "the tool did not end";
    const DWORD toolEnded = std::stoul(record["ended"][0]);
    for (const Box& shown : outcome.boxes) {
      EXPECT_GE(static_cast<long>(shown.shownAt - toolEnded), 0) << "\"" << shown.text << "\" before the tool ended";
    }
  } else {
    EXPECT_TRUE(record.empty()) << "the tool was started: " << ws::ReadFile(ws::kRecord);
  }

  if (row.autostartKeyMissing) {
    EXPECT_TRUE(ws::AutostartKeyExists()) << "the lookup creates the autostart key";
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, UpdateRun, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace
