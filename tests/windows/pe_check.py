#!/usr/bin/env python3
"""Static check of the Windows files, read with binutils (objdump -p and
windres), without running them.

  pe_check.py dll OBJDUMP WINDRES zenkode.dll zenkode.def
      The export table holds exactly the names of zenkode.def, undecorated,
      at its ordinals, and nothing else; the module name is zenkode.dll; the
      imports are system DLLs only; the version resource is the library's.
  pe_check.py exe OBJDUMP harvelle.exe
      A GUI program that imports system DLLs only (zenkode.dll is loaded at
      run time, never imported).
  pe_check.py self-test OBJDUMP WINDRES zenkode.dll zenkode.def
      Feeds the dll check with damaged copies of the real export and import
      tables and fails unless the check rejects every one of them.

Prints one line per finding and a closing "N passed, N failed" line; the
exit status is 0 only when nothing failed.
"""

import re
import subprocess
import sys

# DLLs that every Windows system has. The library may need only the first
# two: the kernel and the C runtime.
LIBRARY_IMPORTS = {"kernel32.dll", "msvcrt.dll"}
PROGRAM_IMPORTS = LIBRARY_IMPORTS | {
    "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll"}

VERSION = "1, 22, 0, 0"
STRINGS = {
    "Comments": "JIS X 0213:2000対応コード変換用ダイナミックリンクライブラリ",
    "FileDescription": "zenkode Dynamic Link Library",
    "FileVersion": "1.22.0.0",
    "InternalName": "zenkode",
    "OriginalFilename": "zenkode.dll",
    "ProductName": "zenkode Dynamic Link Library",
    "ProductVersion": "1.22.0.0",
}


class Report:
    def __init__(self, quiet=False):
        self.passed = 0
        self.failed = 0
        self.quiet = quiet

    def check(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            if not self.quiet:
                print("FAILED: " + what)


def run(*command):
    return subprocess.run(command, check=True, capture_output=True,
                          text=True, errors="replace").stdout


def def_exports(def_file):
    """name -> ordinal from lines "  Name=internal @ordinal"."""
    exports = {}
    for line in open(def_file, encoding="ascii"):
        m = re.match(r"\s+([^=\s]+)=\S+\s+@(\d+)\s*$", line)
        if m:
            exports[m.group(1)] = int(m.group(2))
    return exports


def export_table(dump):
    """(module name, {name: ordinal}, ordinals with an address)."""
    module = None
    names = {}
    addresses = set()
    base = 1
    section = None
    for line in dump.splitlines():
        if line.startswith("Name ") and "\t" in line:
            module = line.split()[-1]
        m = re.match(r"Ordinal Base\s+(\d+)", line)
        if m:
            base = int(m.group(1))
        if line.startswith("Export Address Table"):
            section = "addresses"
            continue
        if line.startswith("[Ordinal/Name Pointer] Table"):
            section = "names"
            continue
        if section and not line.strip():
            section = None
            continue
        m = re.match(r"\s+\[\s*(\d+)\]\s+(.*)$", line)
        if m and section == "names":
            names[m.group(2).strip()] = int(m.group(1)) + base
        elif m and section == "addresses":
            addresses.add(int(m.group(1)) + base)
    return module, names, addresses


def imported_dlls(dump):
    return [m.group(1) for m in re.finditer(r"DLL Name: (\S+)", dump)]


def check_exports(report, dump, expected):
    module, names, addresses = export_table(dump)
    report.check(module == "zenkode.dll", "module name is %r" % module)
    for name, ordinal in sorted(expected.items()):
        report.check(names.get(name) == ordinal,
                     "%s at ordinal %s, not %d" % (name, names.get(name),
                                                   ordinal))
    for name in sorted(set(names) - set(expected)):
        report.check(False, "export not in zenkode.def: %s" % name)
    extra = addresses - set(expected.values())
    report.check(not extra, "exports without a name at ordinals %s" %
                 sorted(extra))


def check_imports(report, dump, allowed):
    dlls = imported_dlls(dump)
    report.check(bool(dlls), "no import table found")
    for dll in dlls:
        report.check(dll.lower() in allowed, "imports %s" % dll)


def check_version(report, rc):
    m = re.search(r"FILEVERSION ([\d, ]+)\n", rc)
    report.check(m and m.group(1).strip() == VERSION,
                 "FILEVERSION %s" % (m and m.group(1)))
    m = re.search(r"PRODUCTVERSION ([\d, ]+)\n", rc)
    report.check(m and m.group(1).strip() == VERSION,
                 "PRODUCTVERSION %s" % (m and m.group(1)))
    report.check(re.search(r'VALUE "Translation", 0x411, 932', rc),
                 "translation Japanese, code page 932")
    for key, want in STRINGS.items():
        m = re.search(r'VALUE "%s", (L?)"((?:[^"\\]|\\.)*)"' % key, rc)
        got = None
        if m:
            # windres writes wide text as L"..." with \xHHHH escapes.
            got = re.sub(r"\\x([0-9a-fA-F]{4})",
                         lambda e: chr(int(e.group(1), 16)), m.group(2))
        report.check(got == want, "%s is %r" % (key, got))


def check_no_time_stamp(report, dump):
    # Two builds of the same sources must give the same bytes.
    report.check(re.search(r"^Time/Date\s+Thu Jan  1 00:00:00 1970$", dump,
                           re.M), "the PE header carries a link time")


def dll(objdump, windres, path, def_file, report):
    dump = run(objdump, "-p", path)
    check_no_time_stamp(report, dump)
    check_exports(report, dump, def_exports(def_file))
    check_imports(report, dump, LIBRARY_IMPORTS)
    check_version(report, run(windres, "-i", path, "-O", "rc"))


def exe(objdump, path, report):
    dump = run(objdump, "-p", path)
    check_no_time_stamp(report, dump)
    report.check(re.search(r"Subsystem\s+00000002\s+\(Windows GUI\)", dump),
                 "not a GUI program")
    check_imports(report, dump, PROGRAM_IMPORTS)


def self_test(objdump, path, def_file, report):
    dump = run(objdump, "-p", path)
    expected = def_exports(def_file)
    # Each damage, done to the real table, must be found.
    damages = {
        "an ordinal moved": lambda d: re.sub(
            r"(\[\s*)0\] GetZenkodeVersion", r"\g<1>2] GetZenkodeVersion", d),
        "a name changed": lambda d: d.replace("] EucToSjis", "] EucToSJIS"),
        "a decorated name": lambda d: d.replace("] GetKanjiCodeType",
                                                "] GetKanjiCodeType@8"),
        "an extra export": lambda d: d.replace(
            "[Ordinal/Name Pointer] Table\n",
            "[Ordinal/Name Pointer] Table\n\t[  65] zk_UTF7ToUnicode\n"),
        "an export without a name": lambda d: d.replace(
            "Export Address Table -- Ordinal Base 1\n",
            "Export Address Table -- Ordinal Base 1\n"
            "\t[   1] +base[   2] 1000 Export RVA\n"),
        "another module name": lambda d: re.sub(
            r"(Name \t+\S+ )zenkode\.dll", r"\1zenkode32.dll", d),
        "a runtime DLL imported": lambda d: d.replace(
            "DLL Name: msvcrt.dll", "DLL Name: libgcc_s_dw2-1.dll"),
    }
    for what, damage in damages.items():
        damaged = damage(dump)
        report.check(damaged != dump, "could not damage the table: " + what)
        inner = Report(quiet=True)
        check_exports(inner, damaged, expected)
        check_imports(inner, damaged, LIBRARY_IMPORTS)
        report.check(inner.failed > 0, "the check misses " + what)
    # And the real table passes.
    inner = Report()
    check_exports(inner, dump, expected)
    check_imports(inner, dump, LIBRARY_IMPORTS)
    report.check(inner.failed == 0, "the real table fails")


def main(argv):
    report = Report()
    if len(argv) == 6 and argv[1] == "dll":
        dll(argv[2], argv[3], argv[4], argv[5], report)
    elif len(argv) == 4 and argv[1] == "exe":
        exe(argv[2], argv[3], report)
    elif len(argv) == 6 and argv[1] == "self-test":
        self_test(argv[2], argv[4], argv[5], report)
    else:
        print(__doc__)
        return 2
    print("%s: %d passed, %d failed" % (argv[1], report.passed,
                                        report.failed))
    return 0 if report.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
