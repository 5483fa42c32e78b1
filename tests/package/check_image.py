#!/usr/bin/python3
"""Reads a shipped image's headers and resources with pefile and fails on
anything the shipped program must not be: another format, a console program,
a non-system DLL, a link time stamped into it, an application manifest that is
missing, not well-formed, or not the one Windows must read, or a version
resource that Explorer would not show, or that is not, field by field, the one
the build sets. The workstation check (--program UpdaterCheck) is held to the
same, as the console program it is, with its own manifest and description.

  check_image.py IMAGE VERSION [--program UpdaterCheck] [--manifest-out FILE]

Debian's /usr/bin/python3, whose python3-pefile scripts/setup installs."""
import argparse
import sys
import xml.etree.ElementTree as ElementTree

import pefile

# The images are linked statically: only these are left to import.
SYSTEM_DLLS = {"KERNEL32.DLL", "USER32.DLL", "ADVAPI32.DLL", "MSVCRT.DLL"}
RT_VERSION, RT_MANIFEST = 16, 24
# The resource id Windows reads a program's manifest from.
CREATEPROCESS_MANIFEST_RESOURCE_ID = 1
VS_VERSION_INFO = 1

ASM1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"
SMI2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SMI2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"

PROGRAMS = {
    "Updater": {
        "subsystem": pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"],
        "subsystem_name": "GUI",
        "execution_level": "highestAvailable",
        "description": "Updater: brings the firewall configuration of a ZEMO workstation up to date",
    },
    "UpdaterCheck": {
        "subsystem": pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_CUI"],
        "subsystem_name": "console",
        "execution_level": "asInvoker",
        "description": "Updater check: what Updater.exe would do on this workstation, read-only",
    },
}


class Refused(Exception):
    """What the image must not be, in a sentence."""


def differences(actual, expected, what):
    """What sets two lists apart, a line each: those only in the actual one
    ("not expected"), those only in the expected one ("missing"), or, when both
    hold the same lines, that they come in another order."""
    lines = [f"  not expected: {line}" for line in actual if line not in expected]
    lines += [f"  missing: {line}" for line in expected if line not in actual]
    return "\n" + "\n".join(lines or [f"  the same {what} in another order"])


def resource(pe, image, resource_type, resource_id, what):
    """The bytes of the resource of a type and id, its first language, found
    as Windows' loader finds it: type, then name, then language."""
    directory = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    if directory is None:
        raise Refused(f"{image} has no resource section")
    entry = next((e for e in directory.entries if e.id == resource_type), None)
    if entry is None:
        raise Refused(f"{image} has no {what} resource")
    named = next((e for e in entry.directory.entries if e.id == resource_id), None)
    if named is None:
        raise Refused(f"{image} has no {what} with id {resource_id} resource")
    if not named.directory.entries:
        raise Refused(f"{image} has no {what} language resource")
    data = named.directory.entries[0].data.struct
    return pe.get_data(data.OffsetToData, data.Size)


def check_headers(pe, image, program):
    # Machine and optional-header magic together: a PE32+ or another CPU's
    # image is not the file the workstations run.
    if pe.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"] or \
            pe.OPTIONAL_HEADER.Magic != pefile.OPTIONAL_HEADER_MAGIC_PE:
        raise Refused(f"{image} is not a PE32 i686 image")
    if pe.OPTIONAL_HEADER.Subsystem != program["subsystem"]:
        raise Refused(f"{image} is not a {program['subsystem_name']}-subsystem program")
    imports = [entry.dll.decode("ascii", "replace") for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]
    for dll in imports:
        if dll.upper() not in SYSTEM_DLLS:
            raise Refused(f"{image} imports {dll}, which is not a system DLL")
    # Two builds of one commit must be byte for byte the same.
    if pe.FILE_HEADER.TimeDateStamp != 0:
        raise Refused(f"{image} carries a link time ({pe.FILE_HEADER.TimeDateStamp} seconds after 1970)")
    return imports


def manifest_rows(program, version):
    """What Windows must read in the manifest, each as a path below the
    assembly element, what to take there, and the value it must give. Names
    are matched with their namespaces, as Windows does."""
    privileges = f"{ASM3}trustInfo/{ASM3}security/{ASM3}requestedPrivileges/{ASM3}requestedExecutionLevel"
    supported = f"{COMPAT}compatibility/{COMPAT}application/{COMPAT}supportedOS"
    settings = f"{ASM3}application/{ASM3}windowsSettings"
    controls = f"{ASM1}dependency/{ASM1}dependentAssembly/{ASM1}assemblyIdentity"
    rows = [
        ("execution level", privileges, "@level", program["execution_level"]),
        ("no UI access", privileges, "@uiAccess", "false"),
        ("one execution level", privileges, "count", "1"),
        ("Windows Vista", f"{supported}[@Id='{{e2011457-1546-43c5-a5fe-008deee3d3f0}}']", "count", "1"),
        ("Windows 7", f"{supported}[@Id='{{35138b9a-5d96-4fbd-8e2d-a2440225f93a}}']", "count", "1"),
        ("Windows 8", f"{supported}[@Id='{{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}}']", "count", "1"),
        ("Windows 8.1", f"{supported}[@Id='{{1f676c76-80e1-4239-95bb-83d0f6d0da78}}']", "count", "1"),
        ("Windows 10 and 11", f"{supported}[@Id='{{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}}']", "count", "1"),
        ("program version", f"{ASM1}assemblyIdentity", "@version", f"{version}.0"),
    ]
    if program["name"] == "Updater":
        rows += [
            ("DPI aware", f"{settings}/{SMI2005}dpiAware", "text", "true"),
            ("DPI awareness", f"{settings}/{SMI2016}dpiAwareness", "text", "PerMonitorV2"),
            ("Common Controls", controls, "@name", "Microsoft.Windows.Common-Controls"),
            ("Common Controls version", controls, "@version", "6.0.0.0"),
            ("Common Controls key", controls, "@publicKeyToken", "6595b64144ccf1df"),
            ("Common Controls architecture", controls, "@processorArchitecture", "*"),
        ]
    return rows


def expected_manifest(program, version):
    """The whole manifest, element by element in document order: its depth,
    its name with the namespace resolved, its attributes sorted, its own
    text."""
    lines = [
        f"0 {ASM1}assembly @manifestVersion=1.0",
        f"1 {ASM1}assemblyIdentity @name=ZEMO.{program['name']} @processorArchitecture=* @type=win32 "
        f"@version={version}.0",
        f"1 {ASM1}description '{program['description']}'",
        f"1 {ASM3}trustInfo",
        f"2 {ASM3}security",
        f"3 {ASM3}requestedPrivileges",
        f"4 {ASM3}requestedExecutionLevel @level={program['execution_level']} @uiAccess=false",
        f"1 {COMPAT}compatibility",
        f"2 {COMPAT}application",
    ]
    lines += [f"3 {COMPAT}supportedOS @Id={{{guid}}}" for guid in (
        "e2011457-1546-43c5-a5fe-008deee3d3f0", "35138b9a-5d96-4fbd-8e2d-a2440225f93a",
        "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38", "1f676c76-80e1-4239-95bb-83d0f6d0da78",
        "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a")]
    if program["name"] == "Updater":
        lines += [
            f"1 {ASM3}application",
            f"2 {ASM3}windowsSettings",
            f"3 {SMI2005}dpiAware 'true'",
            f"3 {SMI2016}dpiAwareness 'PerMonitorV2'",
            f"1 {ASM1}dependency",
            f"2 {ASM1}dependentAssembly",
            f"3 {ASM1}assemblyIdentity @language=* @name=Microsoft.Windows.Common-Controls "
            "@processorArchitecture=* @publicKeyToken=6595b64144ccf1df @type=win32 @version=6.0.0.0",
        ]
    return lines


def normalized(text):
    return " ".join((text or "").split())


def manifest_lines(element, depth=0):
    # A setting added (say an activeCodePage that would turn the program's
    # ANSI texts into UTF-8) fails as surely as one missing or changed;
    # comments and the way namespaces are declared do not count.
    line = f"{depth} {element.tag}" + "".join(f" @{name}={value}" for name, value in sorted(element.attrib.items()))
    if normalized(element.text):
        line += f" '{normalized(element.text)}'"
    yield line
    for child in element:
        yield from manifest_lines(child, depth + 1)


def check_manifest(pe, image, program, version, manifest_out):
    manifest = resource(pe, image, RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID,
                        "manifest (RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID)")
    if manifest_out:
        with open(manifest_out, "wb") as out:
            out.write(manifest)
    try:
        root = ElementTree.fromstring(manifest)
    except ElementTree.ParseError as why:
        raise Refused(f"The manifest in {image} is not well-formed XML:\n{why}") from None
    wrong = []
    if root.tag != f"{ASM1}assembly":
        wrong.append(f"  root element: '{root.tag}', must be '{ASM1}assembly'")
    for name, path, take, expected in manifest_rows(program, version):
        found = root.findall(path) if root.tag == f"{ASM1}assembly" else []
        if take == "count":
            actual = str(len(found))
        elif take == "text":
            actual = normalized(found[0].text) if found else ""
        else:
            actual = found[0].get(take[1:], "") if found else ""
        if actual != expected:
            wrong.append(f"  {name}: '{actual}', must be '{expected}'")
    if wrong:
        raise Refused(f"The manifest in {image} is not the one Windows must read:\n" + "\n".join(wrong))
    actual = list(manifest_lines(root))
    expected = expected_manifest(program, version)
    if actual != expected:
        raise Refused(f"The manifest in {image} is not the expected one, element by element:"
                      + differences(actual, expected, "elements"))
    return len(manifest)


def translations(pe, var):
    """Every (language, code page) pair of a Translation value, in order
    (pefile keeps the last alone); the value is the last ValueLength bytes of
    the entry."""
    end = var.get_file_offset() + var.Length
    value = pe.__data__[end - var.ValueLength:end]
    return [(int.from_bytes(value[at:at + 2], "little"), int.from_bytes(value[at + 2:at + 4], "little"))
            for at in range(0, len(value) - 3, 4)]


def check_version(pe, image, program, version):
    """The version resource, read back as Explorer's Details tab reads it: the
    first language and code page of the translation names the block of strings
    to show. A translation that names no block shows no file version and no
    product name."""
    resource(pe, image, RT_VERSION, VS_VERSION_INFO, "version (RT_VERSION, VS_VERSION_INFO)")
    fixed = getattr(pe, "VS_FIXEDFILEINFO", None)
    if not fixed or getattr(pe, "VS_VERSIONINFO", [None])[0].Key != b"VS_VERSION_INFO" or \
            fixed[0].Signature != 0xFEEF04BD:
        raise Refused(f"The version resource of {image} is not a VS_VERSION_INFO with its fixed part")
    fixed = fixed[0]
    # The whole resource, as lines: every field of the fixed part, every
    # translation, and every string of every block, in the resource's order.
    # A string dropped, added or changed fails as surely as a wrong version.
    actual = [f"fixed {name}={hex(getattr(fixed, field))}" for name, field in (
        ("signature", "Signature"), ("structure version", "StrucVersion"),
        ("file version, high", "FileVersionMS"), ("file version, low", "FileVersionLS"),
        ("product version, high", "ProductVersionMS"), ("product version, low", "ProductVersionLS"),
        ("flags mask", "FileFlagsMask"), ("flags", "FileFlags"), ("OS", "FileOS"), ("type", "FileType"),
        ("subtype", "FileSubtype"), ("date, high", "FileDateMS"), ("date, low", "FileDateLS"))]
    shown_translation = None
    blocks = []
    for info in (info for infos in getattr(pe, "FileInfo", []) for info in infos):
        if info.Key == b"VarFileInfo":
            for var in info.Var:
                key = next(iter(var.entry), b"").decode("ascii", "replace")
                pairs = translations(pe, var)
                # Each pair as the 32-bit word it is stored as, code page high.
                actual += [f"VarFileInfo {key}={hex(code_page << 16 | language)}" for language, code_page in pairs]
                if key == "Translation" and pairs and shown_translation is None:
                    shown_translation = "%04X%04X" % pairs[0]
        elif info.Key == b"StringFileInfo":
            for table in info.StringTable:
                block = table.LangID.decode("ascii", "replace")
                blocks.append(block)
                actual += [f"StringFileInfo {block} {key.decode('ascii', 'replace')}="
                           f"{value.decode('utf-8', 'replace')}" for key, value in table.entries.items()]
    if shown_translation is None:
        raise Refused(f"The version resource of {image} has no translation")
    # Names compare whatever their case.
    shown = next((block for block in blocks if block.upper() == shown_translation), None)
    if shown is None:
        raise Refused(f"The version resource of {image} names language and code page {shown_translation} in its "
                      f"translation, but its strings are in block(s) {';'.join(blocks)}: Explorer would show none "
                      "of them")
    # What the build sets (src/frame/version.rc or src/check/version.rc, the
    # version from the project).
    major, minor, patch = (int(number) for number in version.split("."))
    high, low = hex(major << 16 | minor), hex(patch << 16)
    expected = [
        "fixed signature=0xfeef04bd",
        "fixed structure version=0x10000",
        f"fixed file version, high={high}",
        f"fixed file version, low={low}",
        f"fixed product version, high={high}",
        f"fixed product version, low={low}",
        "fixed flags mask=0x3f",
        "fixed flags=0x0",
        "fixed OS=0x40004",
        "fixed type=0x1",
        "fixed subtype=0x0",
        "fixed date, high=0x0",
        "fixed date, low=0x0",
        "StringFileInfo 040904E4 ProductName=Updater",
        f"StringFileInfo 040904E4 FileDescription={program['description']}",
        f"StringFileInfo 040904E4 FileVersion={version}.0",
        f"StringFileInfo 040904E4 ProductVersion={version}.0",
        f"StringFileInfo 040904E4 OriginalFilename={program['name']}.exe",
        f"StringFileInfo 040904E4 InternalName={program['name']}",
        "VarFileInfo Translation=0x4e40409",
    ]
    if actual != expected:
        raise Refused(f"The version resource of {image} (shown: block {shown}) is not the one the build sets, "
                      "field by field:" + differences(actual, expected, "fields"))
    return shown


def check(image, version, program_name, manifest_out):
    program = dict(PROGRAMS[program_name], name=program_name)
    try:
        pe = pefile.PE(image)
    except (OSError, pefile.PEFormatError) as why:
        raise Refused(f"pefile could not read {image}: {why}") from None
    imports = check_headers(pe, image, program)
    manifest_size = check_manifest(pe, image, program, version, manifest_out)
    shown = check_version(pe, image, program, version)
    return (f"{image}: PE32 i686, {program['subsystem_name']} subsystem, imports {';'.join(imports)}, no link time, "
            f"manifest ({manifest_size} bytes) as required, version resource whole, {version}.0 in block {shown} "
            "as its translation names")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("image")
    parser.add_argument("version")
    parser.add_argument("--program", choices=sorted(PROGRAMS), default="Updater")
    parser.add_argument("--manifest-out")
    arguments = parser.parse_args()
    try:
        print(check(arguments.image, arguments.version, arguments.program, arguments.manifest_out))
    except Refused as why:
        print(why, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
