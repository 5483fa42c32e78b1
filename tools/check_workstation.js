// What "Updater.exe SILENT" would do on this workstation, and why, by the
// run's own rules, without changing anything: it only reads what a run reads.
// Started by check_workstation.cmd, which reads the registry values for it.
//
//   check_workstation.cmd [DELIVERY_FOLDER]
//       DELIVERY_FOLDER holds data.vor (default: the current directory, as for
//       a run). Prints each finding and a verdict. Exit code:
//         0  up to date: the delivered stamp is not greater than the installed
//            one, so a run installs nothing
//         1  a run would install the delivery
//         2  a run would not install it: not a ZEMO platform, no autostart
//            entry, nothing delivered, or the install would fail (it says why)
//   check_workstation.cmd /detect [DELIVERY_FOLDER]
//       For a deployment tool's detection rule: one line and exit code 0 when
//       up to date; nothing and exit code 0 otherwise.
//   check_workstation.cmd /stamp FILE...
//       The version stamp a run reads from each FILE ([VERSION] VERSION=).
//
// It runs as the account that would run the update: the autostart entry is
// this account's. It cannot see whether another run is under way.
var shell = new ActiveXObject("WScript.Shell");
var fso = new ActiveXObject("Scripting.FileSystemObject");
var environment = shell.Environment("PROCESS");

var detect = false;
function say(line) {
  if (!detect) WScript.Echo(line);
}

// ---------------------------------------------------------------------------
// The whole number a run reads from a text: leading spaces only; then $, x, X
// or 0x/0X and hexadecimal digits, at most eight after leading zeros, the
// 32-bit pattern read as a signed number; or an optional sign and decimal
// digits within the signed 32-bit range. null for any other text.
function integerFromText(text) {
  var p = 0;
  while (p < text.length && text.charAt(p) == " ") ++p;
  if (p == text.length) return null;
  var rest = text.substring(p);
  var hex = null;
  if (/^[$xX]/.test(rest)) hex = rest.substring(1);
  else if (/^0[xX]/.test(rest)) hex = rest.substring(2);
  if (hex !== null) {
    if (!/^[0-9A-Fa-f]+$/.test(hex)) return null;
    var significant = hex.replace(/^0+/, "");
    if (significant.length > 8) return null;
    var pattern = significant == "" ? 0 : parseInt(significant, 16);
    return pattern >= 0x80000000 ? pattern - 0x100000000 : pattern;
  }
  var match = /^([+-]?)([0-9]+)$/.exec(rest);
  if (!match) return null;
  var digits = match[2].replace(/^0+/, "");
  if (digits.length > 10) return null;
  var magnitude = digits == "" ? 0 : parseInt(digits, 10);
  var negative = match[1] == "-";
  if (magnitude > (negative ? 2147483648 : 2147483647)) return null;
  return negative ? -magnitude : magnitude;
}

// The value of [section] key= as the profile lookup delivers it, or null when
// there is none: blanks trimmed around lines, names and values; section and
// key names in any letter case; the first section of that name only, and its
// first key of that name; one pair of enclosing quotation marks removed; at
// most 2047 characters.
function isBlank(c) {
  return c == " " || c == "\t" || c == "\r" || c == "\n" || c == "\x0b" || c == "\x0c" || c == "\x1a";
}
function trim(text) {
  var from = 0, to = text.length;
  while (from < to && isBlank(text.charAt(from))) ++from;
  while (to > from && isBlank(text.charAt(to - 1))) --to;
  return text.substring(from, to);
}
function readText(path) {
  if (!fso.FileExists(path)) return null;
  try {
    var file = fso.OpenTextFile(path, 1, false, 0);  // for reading, ANSI
    var text = file.AtEndOfStream ? "" : file.ReadAll();
    file.Close();
    return text;
  } catch (e) {
    return null;
  }
}
function profileString(path, section, key) {
  var text = readText(path);
  if (text === null) return null;
  var lines = text.split("\n");
  var inSection = false, sectionSeen = false;
  for (var i = 0; i < lines.length; ++i) {
    var line = trim(lines[i]);
    if (line == "" || line.charAt(0) == ";") continue;
    if (line.charAt(0) == "[" && line.lastIndexOf("]") > 0) {
      if (inSection) return null;  // only the first section of that name counts
      var name = trim(line.substring(1, line.lastIndexOf("]")));
      inSection = name.toUpperCase() == section.toUpperCase() && !sectionSeen;
      if (inSection) sectionSeen = true;
      continue;
    }
    if (!inSection) continue;
    var equals = line.indexOf("=");
    var lineKey = trim(equals < 0 ? line : line.substring(0, equals));
    if (lineKey.toUpperCase() != key.toUpperCase()) continue;
    if (equals < 0) return "";
    var value = trim(line.substring(equals + 1));
    var quote = value.charAt(0);
    if ((quote == "'" || quote == '"') && value.length > 1 && value.charAt(value.length - 1) == quote) {
      value = value.substring(1);
      return value.length <= 2047 ? value.substring(0, value.length - 1) : value.substring(0, 2047);
    }
    return value.substring(0, 2047);
  }
  return null;
}

// The version stamp a run reads from a configuration: 0 for a missing file or
// key and for every text that is not a whole number.
function versionStamp(path) {
  var value = profileString(path, "VERSION", "VERSION");
  var number = value === null ? null : integerFromText(value);
  return number === null ? 0 : number;
}

// ---------------------------------------------------------------------------
// A registry value as check_workstation.cmd hands it over: reg's line
// "    NAME    TYPE    DATA". data is empty for a missing or empty value,
// which a run takes for absent.
function registryValue(variable, name) {
  var line = environment(variable);
  var head = "    " + name + "    ";
  if (line.indexOf(head) != 0) return { type: "", data: "" };
  var rest = line.substring(head.length);
  var type = rest.split(" ")[0];
  return { type: type, data: rest.substring(type.length + 4) };
}
function isString(value) {
  return value.type == "REG_SZ" || value.type == "REG_EXPAND_SZ";
}

function attributes(path) {
  if (fso.FolderExists(path)) return { exists: true, folder: true };
  if (!fso.FileExists(path)) return { exists: false };
  var marks = fso.GetFile(path).Attributes;
  return { exists: true, folder: false, readOnly: (marks & 1) != 0, hidden: (marks & 2) != 0 };
}

var result = 2;
function verdict(code, text) {
  result = code;
  say("Verdict: " + text);
}

function check(delivery) {
  say("Updater check of this workstation (read-only: nothing is changed here)");
  var platform = registryValue("UPDATER_CHECK_PLATFORM", "Platform");
  var view = environment("UPDATER_CHECK_VIEW") ? " (32-bit view)" : "";
  if (platform.data != "" && !isString(platform)) {
    say("  platform          HKLM\\SOFTWARE\\VORDA\\Platform" + view + " is of type " + platform.type);
    return verdict(2, "a run would show the failure display: the platform value is not a string.");
  }
  if (platform.data != "ZEMO") {
    say("  platform          HKLM\\SOFTWARE\\VORDA\\Platform" + view + " is not ZEMO" +
        (platform.data == "" ? " (missing)" : " but \"" + platform.data + "\""));
    if (registryValue("UPDATER_CHECK_PLATFORM_64", "Platform").data == "ZEMO") {
      say("                    it is ZEMO in the 64-bit view, where the 32-bit updater does not look; write it with");
      say("                    reg add \"HKLM\\SOFTWARE\\VORDA\" /v Platform /t REG_SZ /d ZEMO /reg:32 /f");
    }
    return verdict(2, "not a ZEMO platform: a run changes nothing and ends silently.");
  }
  say("  platform          HKLM\\SOFTWARE\\VORDA\\Platform" + view + " = ZEMO");

  // Staging: .\data.vor copied over C:\data.ini. A read-only or hidden
  // C:\data.ini refuses the copy; the run then clears its marks and removes
  // it, so the run after that stages again.
  var deliveredFile = delivery + "\\data.vor";
  var whyNotStaged = "";
  var vor = attributes(deliveredFile);
  if (!vor.exists) whyNotStaged = deliveredFile + " is missing";
  else if (vor.folder) whyNotStaged = deliveredFile + " is a folder";
  else if (readText(deliveredFile) === null) whyNotStaged = deliveredFile + " cannot be read";
  var staging = attributes("C:\\data.ini");
  if (staging.exists) {
    if (staging.folder) whyNotStaged = whyNotStaged || "C:\\data.ini is a folder, which the copy cannot replace";
    else if (staging.readOnly || staging.hidden)
      whyNotStaged = whyNotStaged || "C:\\data.ini is " + (staging.readOnly ? "read-only" : "hidden") +
                     ", which the copy cannot replace; a run removes it, and the run after that stages again";
    else say("  staging file      C:\\data.ini is there already (a killed run's, or another program's): a run replaces and removes it");
  }

  var entry = registryValue("UPDATER_CHECK_ENTRY", "Firewall.exe");
  if (entry.data != "" && !isString(entry)) {
    say("  autostart entry   HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Firewall.exe is of type " + entry.type);
    return verdict(2, "a run would show the failure display: the autostart entry is not a string.");
  }
  if (entry.data == "") {
    say("  autostart entry   none for this account (HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run, value Firewall.exe)");
    return verdict(2, "the firewall tool is not registered for this account: a run installs nothing and shows " +
                      "\"PC Configuration Error\" (not with SILENT).");
  }
  say("  autostart entry   HKCU\\...\\Run\\Firewall.exe = " + entry.data + (entry.type == "REG_EXPAND_SZ" ? " (REG_EXPAND_SZ, used as written)" : ""));
  // The tool folder is on the drive whose letter starts the entry, or follows
  // its opening quotation mark; nothing else of the entry counts.
  var drive = entry.data.charAt(0) == '"' && entry.data.length > 1 ? entry.data.charAt(1) : entry.data.charAt(0);
  var tool = drive + ":\\APP\\FIREWALL";
  say("  tool folder       " + tool + "\\ (the drive letter from the entry)");

  if (whyNotStaged) {
    say("  delivery          nothing staged: " + whyNotStaged);
    return verdict(2, "nothing delivered: a run installs nothing.");
  }
  var delivered = versionStamp(deliveredFile);
  say("  delivered         " + deliveredFile + ", version stamp " + delivered);
  // Which release would run: the version is in the file's properties only.
  if (fso.FileExists(delivery + "\\Updater.exe")) {
    var release = "";
    try { release = fso.GetFileVersion(delivery + "\\Updater.exe"); } catch (e) {}
    say("  program           " + delivery + "\\Updater.exe, version " + (release || "unknown"));
  }

  // The names a run's install uses in the tool folder: a folder under one of
  // them is left alone, and the run reports the configuration as not installed.
  var names = ["instfire.ini", "instfire.new", "instfire.bak"];
  for (var i = 0; i < names.length; ++i) {
    if (attributes(tool + "\\" + names[i]).folder) {
      say("  in the way        " + tool + "\\" + names[i] + " is a folder, which a run leaves alone");
      return verdict(2, "a run would report the configuration as not installed (the failure display, with SILENT too).");
    }
  }
  // What an interrupted install left is settled first: a lone instfire.bak
  // is put back as instfire.ini, instfire.new and a second backup removed.
  var installedFile = tool + "\\instfire.ini";
  var ini = attributes(installedFile), backup = attributes(tool + "\\instfire.bak");
  if (!ini.exists && backup.exists) {
    installedFile = tool + "\\instfire.bak";
    say("  left over         " + installedFile + " without instfire.ini: a run first puts instfire.bak back as instfire.ini");
  } else if (backup.exists) {
    say("  left over         " + tool + "\\instfire.bak beside instfire.ini: a run removes it");
  }
  if (attributes(tool + "\\instfire.new").exists) say("  left over         " + tool + "\\instfire.new: a run removes it");
  var installed = versionStamp(installedFile);
  if (attributes(installedFile).exists) say("  installed         " + installedFile + ", version stamp " + installed);
  else say("  installed         none (" + tool + "\\instfire.ini is missing): version stamp 0");

  if (delivered <= installed) {
    if (detect) WScript.Echo("up to date: delivered " + delivered + ", installed " + installed);
    return verdict(0, "up to date: delivered " + delivered + " is not greater than installed " + installed +
                      "; a run installs nothing.");
  }
  if (!fso.FolderExists(tool)) {
    return verdict(2, "a run would report the configuration as not installed: the folder " + tool + "\\ is missing.");
  }
  if (installedFile == tool + "\\instfire.ini" && ini.exists && ini.readOnly) {
    return verdict(2, "a run would report the configuration as not installed: " + installedFile +
                      " is read-only (frozen).");
  }
  return verdict(1, "a run would install version " + delivered + " over " + installed +
                    ", then restart the firewall tool and wait for it to end.");
}

var args = WScript.Arguments;
if (args.length > 0 && args(0).toLowerCase() == "/stamp") {
  for (var a = 1; a < args.length; ++a) WScript.Echo(args(a) + ": " + versionStamp(args(a)));
  WScript.Quit(0);
}
var first = 0;
if (args.length > 0 && args(0).toLowerCase() == "/detect") {
  detect = true;
  first = 1;
}
var folder = args.length > first ? fso.GetAbsolutePathName(args(first)) : shell.CurrentDirectory;
check(folder.replace(/\\$/, ""));
WScript.Quit(detect ? 0 : result);
