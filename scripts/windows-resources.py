#!/usr/bin/python3
"""Reads the version resource and the icon groups of a Windows program (a PE
file) and checks them. A helper of scripts/windows-wine.sh and of the test
windows_version_resource; it needs nothing but Python.

    scripts/windows-resources.py FILE [--expect-version VERSION]

Prints the fixed file and product versions, every string of the version
resource and each icon group with the sizes of its icons. --expect-version
checks what Explorer shows of Tarvik's program and installer: the product
Tarvik by HALVERN, a file description, FileVersion and ProductVersion VERSION
(and the fixed versions the same, as four numbers), and an icon group whose
every icon is present. Exit code 1 names what is missing.
"""

import argparse
import struct
import sys

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
RESOURCE_DIRECTORY = 2
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD


class PeFile:
    """The sections of a PE file and its resource tree."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not a PE file (no MZ header)")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file (no PE signature)")
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + {0x10B: 96, 0x20B: 112}[magic]
        self.resource_rva, self.resource_size = struct.unpack_from(
            "<II", data, directories + 8 * RESOURCE_DIRECTORY)
        self.sections = []
        table = optional + optional_size
        for index in range(sections):
            virtual_size, rva, raw_size, raw_offset = struct.unpack_from(
                "<IIII", data, table + 40 * index + 8)
            self.sections.append((rva, max(virtual_size, raw_size), raw_offset))

    def offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError(f"address 0x{rva:x} is in no section")

    def resources(self):
        """{type: {name: bytes}} of the first language of each resource."""
        if not self.resource_rva:
            return {}
        base = self.offset(self.resource_rva)
        found = {}
        for kind, types in self._entries(base, base):
            found[kind] = {}
            for name, languages in self._entries(base, types):
                _, entry = self._entries(base, languages)[0]
                rva, size = struct.unpack_from("<II", self.data, base + entry)
                found[kind][name] = self.data[self.offset(rva):self.offset(rva) + size]
        return found

    def _entries(self, base, directory):
        """The (id or name, offset) pairs of one resource directory."""
        named, numbered = struct.unpack_from("<HH", self.data, directory + 12)
        entries = []
        for index in range(named + numbered):
            key, target = struct.unpack_from("<II", self.data, directory + 16 + 8 * index)
            if key & 0x80000000:
                at = base + (key & 0x7FFFFFFF)
                length = struct.unpack_from("<H", self.data, at)[0]
                key = self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            entries.append((key, base + (target & 0x7FFFFFFF) if target & 0x80000000 else target))
        return entries


def version_blocks(data, at=0):
    """One version block (wLength, wValueLength, wType, key, value, children),
    as (key, value, children); value is text for text blocks, else bytes."""
    length, value_length, text = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    if text:
        value = data[value_at:value_at + 2 * value_length].decode("utf-16-le").rstrip("\0")
        value_end = value_at + 2 * value_length
    else:
        value = data[value_at:value_at + value_length]
        value_end = value_at + value_length
    children = []
    child = (value_end + 3) & ~3
    while child < end:
        children.append(version_blocks(data, child))
        child = (child + struct.unpack_from("<H", data, child)[0] + 3) & ~3
    return key, value, children


def version_info(data):
    """The fixed file and product versions and the strings of a version resource."""
    key, fixed, children = version_blocks(data)
    if key != "VS_VERSION_INFO" or len(fixed) < 52:
        raise ValueError("the version resource has no fixed file information")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    if signature != FIXED_FILE_INFO_SIGNATURE:
        raise ValueError("the fixed file information has a wrong signature")

    def dotted(ms, ls):
        return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"

    strings = {}
    for block, _, tables in children:
        if block == "StringFileInfo":
            for _, _, entries in tables:
                for name, value, _ in entries:
                    strings[name] = value
    return dotted(file_ms, file_ls), dotted(product_ms, product_ls), strings


def icon_groups(resources):
    """{group name: [(size, present)]} from the icon groups and icons."""
    icons = resources.get(RT_ICON, {})
    groups = {}
    for name, data in resources.get(RT_GROUP_ICON, {}).items():
        _, kind, count = struct.unpack_from("<HHH", data)
        entries = []
        for index in range(count if kind == 1 else 0):
            width, _, _, _, _, _, _, icon = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * index)
            entries.append((width or 256, icon in icons))
        groups[name] = entries
    return groups


def four_numbers(version):
    """A version text as the fixed file information holds it: four numbers."""
    parts = version.split(".")
    return ".".join((parts + ["0"] * 4)[:4])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("file")
    parser.add_argument("--expect-version", metavar="VERSION")
    options = parser.parse_args()

    with open(options.file, "rb") as file:
        resources = PeFile(file.read()).resources()
    failures = []
    versions = resources.get(RT_VERSION, {})
    strings = {}
    if versions:
        file_version, product_version, strings = version_info(next(iter(versions.values())))
        print(f"fixed file version {file_version}, product version {product_version}")
        for name, value in strings.items():
            print(f"{name}: {value}")
    else:
        print("no version resource")
        file_version = product_version = None
    groups = icon_groups(resources)
    for name, entries in groups.items():
        sizes = ", ".join(f"{size}" + ("" if present else " (missing)") for size, present in entries)
        print(f"icon group {name}: {sizes} px")

    version = options.expect_version
    if version:
        expected = {"ProductName": "Tarvik", "CompanyName": "HALVERN",
                    "FileVersion": version, "ProductVersion": version}
        for name, value in expected.items():
            if strings.get(name) != value:
                failures.append(f"{name} is {strings.get(name)!r}, not {value!r}")
        if not strings.get("FileDescription"):
            failures.append("no FileDescription")
        for name, fixed in (("file", file_version), ("product", product_version)):
            if fixed != four_numbers(version):
                failures.append(f"the fixed {name} version is {fixed}, not {four_numbers(version)}")
        if not any(entries and all(present for _, present in entries)
                   for entries in groups.values()):
            failures.append("no complete icon group")
    for failure in failures:
        print(f"windows-resources: {options.file}: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
