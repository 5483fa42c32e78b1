#!/usr/bin/python3
"""The image check against the faults it is there for: each row plants one in
a scratch copy of the shipped image (bytes a wrong build option or a broken
resource file would leave) and the check must refuse that copy, saying why.
The image itself must pass first, or a row would prove nothing.

  check_image_faults.py IMAGE VERSION [--keep DIR]

--keep leaves the planted copies in DIR, one a row, named by the row."""
import argparse
import os
import re
import sys
import tempfile

import pefile

import check_image


def replace(data, old, new):
    """Bytes changed where they stand, the file's size and layout kept."""
    assert len(old) == len(new) and data.count(old) == 1, f"{old!r} is not in the image once"
    at = data.index(old)
    data[at:at + len(old)] = new


def utf16(text):
    return text.encode("utf-16-le")


def put(data, offset, value, size):
    data[offset:offset + size] = value.to_bytes(size, "little")


def resource_type(pe, type_id):
    return next(e for e in pe.DIRECTORY_ENTRY_RESOURCE.entries if e.id == type_id)


def retyped(type_id, new_id):
    def plant(pe, data):
        put(data, resource_type(pe, type_id).struct.get_field_absolute_offset("Name"), new_id, 4)
    return plant


def renumbered(type_id, new_id):
    def plant(pe, data):
        named = resource_type(pe, type_id).directory.entries[0]
        put(data, named.struct.get_field_absolute_offset("Name"), new_id, 4)
    return plant


def header(structure, field, value, size):
    def plant(pe, data):
        put(data, getattr(pe, structure).get_field_absolute_offset(field), value, size)
    return plant


def fixed_version(field, value):
    def plant(pe, data):
        put(data, pe.VS_FIXEDFILEINFO[0].get_field_absolute_offset(field), value, 4)
    return plant


def text(old, new):
    def plant(pe, data):
        replace(data, old, new)
    return plant


def imported(old, new):
    def plant(pe, data):
        entry = next(e for e in pe.DIRECTORY_ENTRY_IMPORT if e.dll == old)
        at = pe.get_offset_from_rva(entry.struct.Name)
        data[at:at + len(new)] = new
    return plant


def translation(language, code_page):
    def plant(pe, data):
        var = next(v for info in pe.FileInfo for i in info if i.Key == b"VarFileInfo" for v in i.Var)
        at = var.get_file_offset() + var.Length - var.ValueLength
        put(data, at, language, 2)
        put(data, at + 2, code_page, 2)
    return plant


def translation_added(language, code_page):
    """A second pair after the first in the Translation value, as a resource
    file that lists two languages makes it. The version resource grows by the
    pair's four bytes: what follows it in its section moves up by as much as
    keeps its alignment, into the section's slack (the file's size kept), and
    every length and place that names them follows."""
    def plant(pe, data):
        entries = [leaf.data.struct for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries
                   for named in kind.directory.entries for leaf in named.directory.entries]
        version = resource_type(pe, 16).directory.entries[0].directory.entries[0].data.struct
        section = pe.get_section_by_rva(version.OffsetToData)
        at = pe.get_offset_from_rva(version.OffsetToData)
        info = next(i for infos in pe.FileInfo for i in infos if i.Key == b"VarFileInfo")
        var = info.Var[-1]
        # The Translation value ends the resource, so the pair goes last.
        assert var.get_file_offset() + var.Length == at + version.Size, "the Translation value does not end it"
        block = bytearray(data[at:at + version.Size])
        for length_at in (0, info.get_file_offset() - at, var.get_file_offset() - at):
            put(block, length_at, int.from_bytes(block[length_at:length_at + 2], "little") + 4, 2)
        put(block, var.get_file_offset() - at + 2, var.ValueLength + 4, 2)
        block += language.to_bytes(2, "little") + code_page.to_bytes(2, "little")
        used_end = section.VirtualAddress + section.Misc_VirtualSize
        after = version.OffsetToData + version.Size
        shift = (len(block) - version.Size + 7) & ~7
        assert used_end + shift <= section.VirtualAddress + section.SizeOfRawData, "no room left in the section"
        tail = bytes(data[at + version.Size:at + version.Size + used_end - after])
        data[at:at + len(block)] = block
        data[at + version.Size + shift:at + version.Size + shift + len(tail)] = tail
        for entry in entries:
            if entry.OffsetToData >= after:
                put(data, entry.get_field_absolute_offset("OffsetToData"), entry.OffsetToData + shift, 4)
        put(data, version.get_field_absolute_offset("Size"), len(block), 4)
        put(data, section.get_field_absolute_offset("Misc_VirtualSize"), section.Misc_VirtualSize + shift, 4)
        directory = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]]
        put(data, directory.get_field_absolute_offset("Size"), directory.Size + shift, 4)
    return plant


def setting_added(pe, data):
    """An element where a comment stood, padded to the comment's length."""
    comment = re.search(rb"<!--[^>]*Windows Vista[^>]*-->", data).group(0)
    element = b"<maxversiontested Id='10.0.22621.1'" + b" " * (len(comment) - 37) + b"/>"
    replace(data, comment, element)


# name, the fault planted, a part of what the check must say.
ROWS = [
    ("x86-64 machine", header("FILE_HEADER", "Machine", 0x8664, 2), "is not a PE32 i686 image"),
    ("PE32+ optional header", header("OPTIONAL_HEADER", "Magic", 0x20B, 2), "is not a PE32 i686 image"),
    ("console subsystem", header("OPTIONAL_HEADER", "Subsystem", 3, 2), "is not a GUI-subsystem program"),
    ("DLL that is not the system's", imported(b"msvcrt.dll", b"msvcrx.dll"), "which is not a system DLL"),
    ("link time", header("FILE_HEADER", "TimeDateStamp", 0x5F000000, 4), "carries a link time"),
    ("no manifest", retyped(24, 25), "has no manifest"),
    ("manifest under another id", renumbered(24, 2), "with id 1"),
    ("manifest not well-formed", text(b"</assembly>", b"</assembla>"), "not well-formed XML"),
    ("execution level asInvoker",
     text(b'level="highestAvailable"', b'level="asInvoker"       '), "execution level: 'asInvoker'"),
    ("UI access", text(b'uiAccess="false"', b'uiAccess="true" '), "no UI access: 'true'"),
    ("Windows 10 left out", text(b"8e0f7a12-bfb3", b"8e0f7a12-bfb4"), "Windows 10 and 11: '0'"),
    ("Common Controls 5", text(b'version="6.0.0.0"', b'version="5.0.0.0"'), "Common Controls version: '5.0.0.0'"),
    ("DPI unaware", text(b">true</dpiAware>", b">fals</dpiAware>"), "DPI aware: 'fals'"),
    ("manifest setting added", setting_added, "not expected: 3 {urn:schemas-microsoft-com:compatibility.v1}"),
    ("no version resource", retyped(16, 17), "has no version"),
    ("no fixed part", fixed_version("Signature", 0), "is not a VS_VERSION_INFO with its fixed part"),
    ("translation names no block", translation(0x0409, 0x04B0), "Explorer would show none of them"),
    # Explorer shows the first pair's block; the resource names one language.
    ("second translation", translation_added(0x0407, 0x04E4), "not expected: VarFileInfo Translation=0x4e40407"),
    ("file version changed", fixed_version("FileVersionLS", 1), "missing: fixed file version, low="),
    ("description changed", text(utf16("brings"), utf16("bringz")), "not expected: StringFileInfo 040904E4 "
     "FileDescription=Updater: bringz"),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("image")
    parser.add_argument("version")
    parser.add_argument("--keep")
    arguments = parser.parse_args()
    try:
        check_image.check(arguments.image, arguments.version, "Updater", None)
    except check_image.Refused as why:
        print(f"FAILED: the image itself does not pass, so no planted fault shows anything:\n{why}")
        return 1
    with open(arguments.image, "rb") as image:
        original = image.read()
    scratch = arguments.keep or tempfile.mkdtemp(prefix="check-image-faults.")
    os.makedirs(scratch, exist_ok=True)
    failed = 0
    for name, plant, says in ROWS:
        data = bytearray(original)
        plant(pefile.PE(data=original), data)
        if data == original:
            failed += 1
            print(f"FAILED {name}: the row changes nothing in the image")
            continue
        copy = os.path.join(scratch, name.replace(" ", "-").replace("'", "") + ".exe")
        with open(copy, "wb") as out:
            out.write(data)
        try:
            check_image.check(copy, arguments.version, "Updater", None)
            failed += 1
            print(f"FAILED {name}: the check passed the planted copy {copy}")
        except check_image.Refused as why:
            if says not in str(why):
                failed += 1
                print(f"FAILED {name}: the check refused the copy, but not with '{says}':\n{why}")
            else:
                print(f"ok {name}: " + str(why).replace("\n", "\n    "))
    if not arguments.keep:
        for entry in os.listdir(scratch):
            os.remove(os.path.join(scratch, entry))
        os.rmdir(scratch)
    print(f"{len(ROWS) - failed} of {len(ROWS)} planted faults refused as they must be")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
